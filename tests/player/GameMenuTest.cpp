// The game's intro and menu played in this process as the program plays
// them, keys pushed through the input layer's events, the game's state read
// from its arrays frame by frame, and pictures of the intro and the menu
// compared with references.
#include "CommandLineArgs.h"
#include "DInputManager.h"
#include "GameParts.h"
#include "GamePlayer.h"
#include "MenuParts.h"
#include "NuWindowMessages.h"
#include "OX2dEntity.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXParameterIn.h"
#include "OXRenderContext.h"
#include "OxWindow.h"
#include "PlayerEntry.h"
#include "PlayerLogger.h"
#include "PlayerProgramSupport.h"

#include <SDL.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using State = std::array<int, game::StateColumnCount>;
constexpr OX_CLASSID OX2dEntityClass = OX2dEntity::ClassID;

struct Script
{
    std::vector<std::string> Options;
    int Frames = 0;
    // Keys pressed at the seconds given since the first frame, held for a
    // tenth of a second: the game counts its time as the clock does.
    std::vector<std::pair<double, SDL_Scancode>> Keys;
    // Clicks of the left button at a point of the window, as keys are.
    std::vector<std::pair<double, std::pair<int, int>>> Clicks;
    // Pictures taken at the frames given, by name.
    std::map<int, std::string> Pictures;
    // Run after the state was read, as a stand-in for the level.
    std::function<void(OXDataArray& state, int frame)> Level;
};

struct GameRun
{
    int Exit = -1;
    std::string Log;
    std::vector<State> States; // one a frame, from frame 1
    std::vector<int> HighScores;

    bool Says(const std::string& line) const { return Log.find("[INFO]: " + line + "\n") != std::string::npos; }
    // The seconds of the day at which the line was logged, or -1.
    double SecondsOf(const std::string& line) const
    {
        const size_t at = Log.find("] [INFO]: " + line + "\n");
        const size_t start = at == std::string::npos ? at : Log.rfind(' ', at);
        int hours = 0;
        int minutes = 0;
        double seconds = 0.0;
        if (start == std::string::npos ||
            std::sscanf(Log.c_str() + start + 1, "%d:%d:%lf", &hours, &minutes, &seconds) != 3)
            return -1.0;
        return hours * 3600.0 + minutes * 60.0 + seconds;
    }
    // The first frame whose state has the phase, or 0.
    int FirstFrameOf(game::Phase phase) const
    {
        for (size_t frame = 0; frame < States.size(); ++frame)
            if (States[frame][game::PhaseColumn] == phase)
                return static_cast<int>(frame) + 1;
        return 0;
    }
};

OXDataArray* ArrayOf(GamePlayer& player, const char* name)
{
    return player.context ? dynamic_cast<OXDataArray*>(player.context->GetObjectByNameAndClass(name, OXCID_DATAARRAY))
                          : nullptr;
}

int Cell(OXDataArray& array, int row, int column)
{
    int value = 0;
    array.GetElementValue(row, column, &value);
    return value;
}

void PushKey(GamePlayer& player, SDL_Scancode key, bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(player.mainWindow)));
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = key;
    event.key.keysym.sym = SDL_GetKeyFromScancode(key);
    SDL_PushEvent(&event);
}

// The mouse at the point of the window, its left button pressed (1),
// released (0) or left as it is (-1), through the input manager's
// injection: headless, the window has no focus that the mouse needs. The
// manager's class lives in its plug-in, whose type information this
// program does not link: its calls go unchecked.
__attribute__((no_sanitize("vptr"))) void PushClick(GamePlayer& player, int x, int y, int down)
{
    auto* input = static_cast<DInputManager*>(player.context->GetManagerByGuid(INPUT_MANAGER_GUID));
    if (!input)
        return;
    // The manager keeps the cursor on the screen, where the window lies.
    NuRect window;
    if (player.renderContext)
        player.renderContext->GetWindowRect(&window, 1);
    const Nu2DVector point(window.left + static_cast<float>(x), window.top + static_cast<float>(y));
    input->SetMousePosition(&point);
    if (down == 1)
        input->InjectMouseButtonDown(0);
    else if (down == 0)
        input->InjectMouseButtonUp(0);
}

// The block of that prototype in the script of that name.
OXBehavior* FindBlock(GamePlayer& player, const char* scriptName, OXGUID prototype)
{
    OXBehavior* script = OXBehavior::Cast(player.context->GetObjectByNameAndClass(scriptName, OXCID_BEHAVIOR));
    for (int index = 0; script && index < script->GetSubBehaviorCount(); ++index)
        if (OXBehavior* block = script->GetSubBehavior(index); block && block->GetPrototypeGuid() == prototype)
            return block;
    return nullptr;
}

// The text the first block of the frame's first script shows.
std::string ShownText(GamePlayer& player, const char* frame)
{
    auto* entity = OXBeObject::Cast(player.context->GetObjectByNameAndClass(frame, OX2dEntity::ClassID));
    OXBehavior* script = entity && entity->GetScriptCount() ? entity->GetScript(0) : nullptr;
    OXBehavior* block = script && script->GetSubBehaviorCount() ? script->GetSubBehavior(0) : nullptr;
    const void* text = block ? block->GetInputParameter(1)->GetReadDataPtr() : nullptr;
    return text ? static_cast<const char*>(text) : "";
}

constexpr OXGUID SetDatabasePropertiesGuid(0x1436624F, 0x34E1290A);

// The game in this process, its database in a file of the test's own.
class GameMenuTest : public testing::Test
{
protected:
    GameRun Play(const Script& script)
    {
        GameRun run;
        for (const char* leaf : { "Sounds", "Textures" })
            std::filesystem::create_directories(m_Folder / leaf);
        std::vector<std::string> tokens = {
            "--config",      m_Folder / "Player.ini", "--log",        m_Folder / "Player.log",
            "--olc",         runtime + "/base.olc",   "--sound-path", m_Folder / "Sounds",
            "--bitmap-path", m_Folder / "Textures",   "--data-path",  m_Folder.Path()
        };
        for (const std::string& option : PluginFolders())
            tokens.push_back(option);
        tokens.insert(tokens.end(), script.Options.begin(), script.Options.end());
        CommandLineArgs args(tokens);
        m_Pressed.clear();
        run.Exit = RunPlayer(args, [&](GamePlayer& player) {
            // The database beside this test's files, not beside the suite.
            OXBehavior* properties = FindBlock(player, game::MenuScriptName, SetDatabasePropertiesGuid);
            OXParameter* file = properties ? properties->GetInputParameter(0)->GetDirectSource() : nullptr;
            ASSERT_TRUE(file);
            file->SetStringValue(Database().c_str());
            m_Player = &player;
            // The cursor off the window, wherever an earlier run left it.
            PushClick(player, -1000, -1000, -1);
            player.SetFrameObserver([&, &player = player](int frame) { OnFrame(player, script, frame, run); });
        });
        // The log written out whole.
        PlayerLog().Close();
        std::ifstream log(m_Folder / "Player.log");
        std::stringstream text;
        text << log.rdbuf();
        run.Log = text.str();
        return run;
    }

    std::string Database() const { return m_Folder / "scores.db"; }

    // The picture of the frame, kept under the suite's pictures, and its
    // difference from the reference: the largest mean difference per
    // channel, out of 255, of a tile of the picture.
    double Picture(GamePlayer& player, const std::string& name)
    {
        const std::string shot = m_Folder / (name + ".bmp");
        if (!player.renderContext || player.renderContext->DumpToFile(shot.c_str(), nullptr, 1) != 0)
            return 255.0;
        int width = 0;
        int height = 0;
        int channels = 0;
        unsigned char* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
        if (!pixels)
            return 255.0;
        std::filesystem::create_directories(PicturesFolder);
        const std::string kept = PicturesFolder + "/GameMenuTest_" + name + ".png";
        stbi_write_png(kept.c_str(), width, height, 3, pixels, width * 3);
        const std::string reference = ReferenceFolder + "/GameMenuTest_" + name + ".png";
        if (std::getenv("OX_UPDATE_REFERENCES"))
            std::filesystem::copy_file(kept, reference, std::filesystem::copy_options::overwrite_existing);
        int referenceWidth = 0;
        int referenceHeight = 0;
        unsigned char* expected = stbi_load(reference.c_str(), &referenceWidth, &referenceHeight, &channels, 3);
        // The worst tile's mean: a word missing or moved shows in its tile
        // however small it is beside the frame.
        double difference = 255.0;
        if (expected && referenceWidth == width && referenceHeight == height) {
            difference = 0.0;
            for (int top = 0; top < height; top += Tile)
                for (int left = 0; left < width; left += Tile) {
                    double sum = 0.0;
                    int count = 0;
                    for (int y = top; y < std::min(height, top + Tile); ++y)
                        for (int x = left; x < std::min(width, left + Tile); ++x)
                            for (int channel = 0; channel < 3; ++channel, ++count) {
                                const size_t at = (static_cast<size_t>(y) * width + x) * 3 + channel;
                                sum += std::abs(static_cast<int>(pixels[at]) - static_cast<int>(expected[at]));
                            }
                    difference = std::max(difference, sum / count);
                }
        }
        stbi_image_free(expected);
        stbi_image_free(pixels);
        m_Differences[name] = difference;
        RecordProperty("difference_" + name, std::to_string(difference));
        return difference;
    }

    void OnFrame(GamePlayer& player, const Script& script, int frame, GameRun& run)
    {
        OXDataArray* state = ArrayOf(player, game::StateName);
        State row{};
        for (int column = 0; state && column < game::StateColumnCount; ++column)
            row[static_cast<size_t>(column)] = Cell(*state, 0, column);
        run.States.push_back(row);
        if (state && script.Level)
            script.Level(*state, frame);
        if (frame == 1)
            m_Started = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_Started).count();
        for (size_t index = 0; index < script.Keys.size(); ++index) {
            const auto& [at, key] = script.Keys[index];
            int& pressed = m_Pressed[index];
            if (pressed == 0 && elapsed >= at)
                PushKey(player, key, true);
            else if (pressed == 1 && elapsed >= at + KeyHeld)
                PushKey(player, key, false);
            else
                continue;
            ++pressed;
        }
        for (size_t index = 0; index < script.Clicks.size(); ++index) {
            const auto& [at, point] = script.Clicks[index];
            int& pressed = m_Pressed[script.Keys.size() + index];
            if (pressed == 0 && elapsed >= at - KeyHeld) {
                // Over the button a moment before the press.
                PushClick(player, point.first, point.second, -1);
                pressed = elapsed >= at ? 1 : 0;
                if (pressed)
                    PushClick(player, point.first, point.second, 1);
            } else if (pressed == 1 && elapsed >= at + KeyHeld) {
                PushClick(player, point.first, point.second, 0);
                pressed = 2;
            }
        }
        if (auto picture = script.Pictures.find(frame); picture != script.Pictures.end())
            Picture(player, picture->second);
        if (frame < script.Frames)
            return;
        if (OXDataArray* scores = ArrayOf(player, game::HighScoresName))
            for (int rowIndex = 0; rowIndex < scores->GetRowCount(); ++rowIndex)
                run.HighScores.push_back(Cell(*scores, rowIndex, 0));
        NuPostMessage(player.mainWindow, NU_WM_CLOSE, 0, 0);
    }

    void SetUp() override
    {
        // The player's lock lives in a runtime folder of this test's own.
        setenv("XDG_RUNTIME_DIR", m_Runtime.Path().c_str(), 1);
    }

    inline static const std::string PicturesFolder = GAME_PICTURES_DIR;
    inline static const std::string ReferenceFolder = GAME_REFERENCE_DIR;
    static constexpr int Tile = 32;
    // What a tile may differ from its reference: the rasterizer's rounding,
    // and the intro's fade, which follows the time the frames took.
    static constexpr double Tolerance = 12.0;

    static constexpr double KeyHeld = 0.1;

    TemporaryFolder m_Folder;
    TemporaryFolder m_Runtime;
    std::chrono::steady_clock::time_point m_Started;
    std::map<size_t, int> m_Pressed; // 1 once down, 2 once up again
    GamePlayer* m_Player = nullptr;  // while it plays
    std::map<std::string, double> m_Differences;
};

constexpr int FramesPerSecond = 30;

} // namespace

TEST_F(GameMenuTest, TheIntroLeadsToTheMenuWhichStartsTheDemoWhenNoKeyComes)
{
    Script script;
    script.Frames = 6 * FramesPerSecond;
    script.Pictures = { { 6, "Intro" }, { 2 * FramesPerSecond + 10, "Menu" } };
    const GameRun run = Play(script);
    ASSERT_EQ(run.Exit, 0) << run.Log;
    EXPECT_EQ(run.Log.find("[WARN]"), std::string::npos) << run.Log;
    EXPECT_EQ(run.States.front()[game::PhaseColumn], game::IntroPhase);
    // The intro's 1.5 s, then the menu for 3 s without a key, then the demo.
    const int menu = run.FirstFrameOf(game::MenuPhase);
    const int demo = run.FirstFrameOf(game::PlayingPhase);
    EXPECT_GT(menu, FramesPerSecond);
    EXPECT_GT(demo, menu + 2 * FramesPerSecond);
    EXPECT_NEAR(run.SecondsOf("Tiltway: menu") - run.SecondsOf("Tiltway: intro"), 1.5, 0.2) << run.Log;
    EXPECT_NEAR(run.SecondsOf("Tiltway: demo start") - run.SecondsOf("Tiltway: menu"), 3.0, 0.2) << run.Log;
    EXPECT_EQ(run.States.back()[game::DemoColumn], 1);
    EXPECT_EQ(run.States.back()[game::LivesColumn], 3);
    for (const char* line : { "Tiltway: intro", "Tiltway: menu", "Tiltway: demo start" })
        EXPECT_TRUE(run.Says(line)) << line << "\n" << run.Log;
    EXPECT_FALSE(run.Says("Tiltway: level start"));
    for (const char* picture : { "Intro", "Menu" })
        EXPECT_LT(m_Differences[picture], Tolerance) << picture << " differs from its reference";
}

TEST_F(GameMenuTest, TheOpeningSkippedAndAKeyInTheMenuDelayTheDemoUntilItStartsTheLevel)
{
    Script script;
    script.Options = { "--skip-opening" };
    script.Frames = 5 * FramesPerSecond;
    // A key that changes nothing but the list shown waits anew; Enter plays.
    script.Keys = { { 2.0, SDL_SCANCODE_O }, { 4.0, SDL_SCANCODE_RETURN } };
    const GameRun run = Play(script);
    ASSERT_EQ(run.Exit, 0) << run.Log;
    EXPECT_FALSE(run.Says("Tiltway: intro")) << run.Log;
    EXPECT_LE(run.FirstFrameOf(game::MenuPhase), 3);
    EXPECT_NEAR(run.SecondsOf("Tiltway: level start") - run.SecondsOf("Tiltway: menu"), 4.0, 0.2) << run.Log;
    EXPECT_EQ(run.States.back()[game::DemoColumn], 0);
    EXPECT_TRUE(run.Says("Tiltway: level start")) << run.Log;
    EXPECT_FALSE(run.Says("Tiltway: demo start")) << run.Log;
}

TEST_F(GameMenuTest, AClickOnAButtonDoesWhatItsKeyDoes)
{
    const struct
    {
        const char* Button;
        std::pair<int, int> Point;
        game::Phase Phase; // at the end
        bool OptionsShown;
        bool Quit;
    } cases[] = {
        { "Play", { 180, 213 }, game::PlayingPhase, false, false },
        { "Options", { 180, 333 }, game::MenuPhase, true, false },
        { "Quit", { 180, 393 }, game::MenuPhase, false, true },
    };
    for (const auto& entry : cases) {
        Script script;
        script.Options = { "--skip-opening" };
        script.Frames = 2 * FramesPerSecond;
        script.Clicks = { { 0.5, entry.Point } };
        if (entry.OptionsShown)
            script.Pictures = { { script.Frames, "Options" } };
        bool optionsShown = false;
        script.Level = [&](OXDataArray&, int) {
            OXObject* options = m_Player->context->GetObjectByNameAndClass(game::OptionsFrameName, OX2dEntityClass);
            optionsShown = options && options->IsVisible();
        };
        const GameRun run = Play(script);
        ASSERT_EQ(run.Exit, 0) << run.Log;
        EXPECT_EQ(run.States.back()[game::PhaseColumn], entry.Phase) << entry.Button;
        EXPECT_EQ(run.Says("Tiltway: level start"), entry.Phase == game::PlayingPhase) << entry.Button;
        EXPECT_EQ(optionsShown, entry.OptionsShown) << entry.Button;
        if (entry.OptionsShown) {
            EXPECT_LT(m_Differences["Options"], Tolerance) << "the options list differs from its reference";
        }
        // Quitting ends the run before its frames.
        EXPECT_EQ(static_cast<int>(run.States.size()) < script.Frames, entry.Quit)
            << entry.Button << ": " << run.States.size() << " frames";
    }
}

TEST_F(GameMenuTest, TheLanguageChoosesTheTextsOfTheMenu)
{
    const struct
    {
        const char* Language;
        const char* Picture;
        std::vector<std::string> Buttons; // in the font's code
    } cases[] = {
        { "1", "MenuEnglish", { "Play", "High Scores", "Options", "Quit" } },
        { "2", "MenuChinese", { "\x84\x85", "\x86\x87\x91", "\x88\x89", "\x8A\x8B" } },
        // The player's other languages read English.
        { "4", nullptr, { "Play", "High Scores", "Options", "Quit" } },
    };
    for (const auto& entry : cases) {
        Script script;
        script.Options = { "--skip-opening", "--lang", entry.Language };
        script.Frames = 10;
        if (entry.Picture)
            script.Pictures = { { script.Frames, entry.Picture } };
        std::vector<std::string> shown;
        std::string table;
        script.Level = [&](OXDataArray&, int frame) {
            if (frame != script.Frames)
                return;
            table = ShownText(*m_Player, game::HighScoreFrameName);
            // What each button shows: the source of its block's text.
            for (const char* name : { "Play Button", "High Scores Button", "Options Button", "Quit Button" }) {
                auto* button = OXBeObject::Cast(m_Player->context->GetObjectByNameAndClass(name, OX2dEntityClass));
                OXBehavior* script = button && button->GetScriptCount() ? button->GetScript(0) : nullptr;
                OXBehavior* block = script && script->GetSubBehaviorCount() ? script->GetSubBehavior(0) : nullptr;
                const void* text = block ? block->GetInputParameter(4)->GetReadDataPtr() : nullptr;
                shown.push_back(text ? static_cast<const char*>(text) : "");
            }
        };
        const GameRun run = Play(script);
        ASSERT_EQ(run.Exit, 0) << run.Log;
        EXPECT_EQ(shown, entry.Buttons) << entry.Language;
        if (entry.Picture) {
            EXPECT_LT(m_Differences[entry.Picture], Tolerance) << entry.Picture << " differs from its reference";
        }
        // The menu went on past its texts to its table.
        EXPECT_EQ(table.substr(table.find('\n') + 1), "0\n0\n0\n0\n0") << entry.Language;
    }
}

TEST_F(GameMenuTest, AScoreAtTheGoalIsKeptInTheDatabaseAndShownAfterARestart)
{
    // The level's stand-in: the run scores and reaches the goal a second in.
    constexpr int Score = 4321;
    int started = 0;
    std::string hud;
    Script play;
    play.Options = { "--skip-opening" };
    play.Frames = 3 * FramesPerSecond;
    play.Keys = { { 0.3, SDL_SCANCODE_RETURN } };
    play.Level = [&](OXDataArray& state, int frame) {
        if (Cell(state, 0, game::PhaseColumn) != game::PlayingPhase || Cell(state, 0, game::DemoColumn) != 0)
            return;
        if (!started)
            started = frame;
        // The heads-up display shows what the level writes, the time in
        // whole seconds.
        if (frame - started == 10) {
            int time = 12345;
            int lives = 2;
            state.SetElementValue(0, game::TimeColumn, &time, sizeof(time));
            state.SetElementValue(0, game::LivesColumn, &lives, sizeof(lives));
        }
        if (frame - started == 15)
            hud = ShownText(*m_Player, game::HudFrameName);
        if (frame - started == FramesPerSecond) {
            int score = Score;
            int phase = game::GoalPhase;
            state.SetElementValue(0, game::ScoreColumn, &score, sizeof(score));
            state.SetElementValue(0, game::PhaseColumn, &phase, sizeof(phase));
        }
    };
    const GameRun first = Play(play);
    ASSERT_EQ(first.Exit, 0) << first.Log;
    EXPECT_EQ(hud, "Time   12   Score   0   Lives   2");
    EXPECT_TRUE(first.Says("Tiltway: high score 4321 saved")) << first.Log;
    EXPECT_EQ(first.HighScores, (std::vector<int>{ Score, 0, 0, 0, 0 }));
    EXPECT_EQ(first.States.back()[game::PhaseColumn], game::MenuPhase);
    ASSERT_TRUE(std::filesystem::exists(Database()));

    // After a restart the table is the database's; a goal of the demo,
    // which plays itself, scores nothing.
    std::string table;
    Script again;
    again.Options = { "--skip-opening" };
    again.Frames = 5 * FramesPerSecond;
    again.Level = [&](OXDataArray& state, int frame) {
        if (frame == 10)
            table = ShownText(*m_Player, game::HighScoreFrameName);
        if (Cell(state, 0, game::PhaseColumn) == game::PlayingPhase && Cell(state, 0, game::DemoColumn) == 1) {
            int score = 99999;
            int phase = game::GoalPhase;
            state.SetElementValue(0, game::ScoreColumn, &score, sizeof(score));
            state.SetElementValue(0, game::PhaseColumn, &phase, sizeof(phase));
        }
    };
    const GameRun second = Play(again);
    ASSERT_EQ(second.Exit, 0) << second.Log;
    EXPECT_TRUE(second.Says("Tiltway: demo start")) << second.Log;
    EXPECT_EQ(table, "High Scores\n4321\n0\n0\n0\n0");
    EXPECT_EQ(second.HighScores, (std::vector<int>{ Score, 0, 0, 0, 0 })) << second.Log;
    EXPECT_EQ(second.Log.find("BF_LoadDatabase"), std::string::npos) << second.Log;
    EXPECT_EQ(second.Log.find("high score"), std::string::npos) << second.Log;
}
