#pragma once
// The game played in this process as the program plays it: keys pushed
// through the input layer's events, clicks through the input manager, the
// game's state read from its arrays frame by frame, and pictures of frames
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
#include "OXTimeManager.h"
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
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using State = std::array<int, game::StateColumnCount>;
constexpr int FramesPerSecond = 30;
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
    // Run after the state was read, as a stand-in for the level or as the
    // player's hands.
    std::function<void(OXDataArray& state, int frame)> Level;
    // Ends the run before its frames once it answers true.
    std::function<bool()> Done;
    // The composition played, base.olc when empty.
    std::string Composition;
    // Every frame lasts 1/30 s of the game's time whatever the machine's
    // load, so that physics and timers play alike on every run.
    bool FixedFrameTime = false;
};

// Settings of a player whose folders lie in the folder given, its plug-ins
// the build's.
inline void InstallIn(PlayerSettings& settings, const TemporaryFolder& folder)
{
    for (const char* leaf : {"Sounds", "Textures"})
        std::filesystem::create_directory(folder / leaf);
    settings.SetPath(PlayerPathConfig, (folder / "Player.ini").c_str());
    settings.SetPath(PlayerPathRenderEngines, (runtime + "/RenderEngines").c_str());
    settings.SetPath(PlayerPathPlugins, (runtime + "/Plugins").c_str());
    settings.SetPath(PlayerPathManagers, (runtime + "/Managers").c_str());
    settings.SetPath(PlayerPathBuildingBlocks, (runtime + "/BuildingBlocks").c_str());
    settings.SetPath(PlayerPathSounds, (folder / "Sounds").c_str());
    settings.SetPath(PlayerPathBitmaps, (folder / "Textures").c_str());
    settings.SetPath(PlayerPathData, folder.Path().c_str());
}

// How often the console said the line.
inline int TimesSaid(const std::string& log, const std::string& line)
{
    int count = 0;
    for (size_t at = log.find("[INFO]: " + line + "\n"); at != std::string::npos;
         at = log.find("[INFO]: " + line + "\n", at + 1))
        ++count;
    return count;
}

struct GameRun
{
    int Exit = -1;
    std::string Log;
    std::vector<State> States; // one a frame, from frame 1
    std::vector<int> HighScores;
    // The frame after which each key of the script went down, 0 for none.
    std::vector<int> KeyFrames;

    bool Says(const std::string& line) const { return Times(line) > 0; }
    int Times(const std::string& line) const { return TimesSaid(Log, line); }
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

inline OXDataArray* ArrayOf(GamePlayer& player, const char* name)
{
    return player.context ? dynamic_cast<OXDataArray*>(player.context->GetObjectByNameAndClass(name, OXCID_DATAARRAY))
                          : nullptr;
}

inline int Cell(OXDataArray& array, int row, int column)
{
    int value = 0;
    array.GetElementValue(row, column, &value);
    return value;
}

inline void PushKey(GamePlayer& player, SDL_Scancode key, bool down)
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
__attribute__((no_sanitize("vptr"))) inline void PushClick(GamePlayer& player, int x, int y, int down)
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
inline OXBehavior* FindBlock(GamePlayer& player, const char* scriptName, OXGUID prototype)
{
    OXBehavior* script = OXBehavior::Cast(player.context->GetObjectByNameAndClass(scriptName, OXCID_BEHAVIOR));
    for (int index = 0; script && index < script->GetSubBehaviorCount(); ++index)
        if (OXBehavior* block = script->GetSubBehavior(index); block && block->GetPrototypeGuid() == prototype)
            return block;
    return nullptr;
}

// The text the first block of the frame's first script shows.
inline std::string ShownText(GamePlayer& player, const char* frame)
{
    auto* entity = OXBeObject::Cast(player.context->GetObjectByNameAndClass(frame, OX2dEntity::ClassID));
    OXBehavior* script = entity && entity->GetScriptCount() ? entity->GetScript(0) : nullptr;
    OXBehavior* block = script && script->GetSubBehaviorCount() ? script->GetSubBehavior(0) : nullptr;
    const void* text = block ? block->GetInputParameter(1)->GetReadDataPtr() : nullptr;
    return text ? static_cast<const char*>(text) : "";
}

constexpr OXGUID SetDatabasePropertiesGuid(0x1436624F, 0x34E1290A);

// The game in this process, its database in a file of the test's own.
class GameRunTest : public testing::Test
{
protected:
    GameRun Play(const Script& script)
    {
        GameRun run;
        for (const char* leaf : { "Sounds", "Textures" })
            std::filesystem::create_directories(m_Folder / leaf);
        std::vector<std::string> tokens = {
            "--config",      m_Folder / "Player.ini", "--log",        m_Folder / "Player.log",
            "--olc",         script.Composition.empty() ? runtime + "/base.olc" : script.Composition,   "--sound-path", m_Folder / "Sounds",
            "--bitmap-path", m_Folder / "Textures",   "--data-path",  m_Folder.Path()
        };
        for (const std::string& option : PluginFolders())
            tokens.push_back(option);
        tokens.insert(tokens.end(), script.Options.begin(), script.Options.end());
        CommandLineArgs args(tokens);
        m_Pressed.clear();
        run.KeyFrames.assign(script.Keys.size(), 0);
        run.Exit = RunPlayer(args, [&](GamePlayer& player) {
            // The database beside this test's files, not beside the suite.
            OXBehavior* properties = FindBlock(player, game::MenuScriptName, SetDatabasePropertiesGuid);
            OXParameter* file = properties ? properties->GetInputParameter(0)->GetDirectSource() : nullptr;
            ASSERT_TRUE(file);
            file->SetStringValue(Database().c_str());
            m_Player = &player;
            if (script.FixedFrameTime) {
                OXTimeManager* time = player.context->GetTimeManager();
                time->SetMinimumDeltaTime(1000.0f / FramesPerSecond);
                time->SetMaximumDeltaTime(1000.0f / FramesPerSecond);
            }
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
        const std::string kept = PicturesFolder + "/" + m_PicturePrefix + name + ".png";
        stbi_write_png(kept.c_str(), width, height, 3, pixels, width * 3);
        const std::string reference = ReferenceFolder + "/" + m_PicturePrefix + name + ".png";
        if (std::getenv("OX_UPDATE_REFERENCES"))
            std::filesystem::copy_file(kept, reference, std::filesystem::copy_options::overwrite_existing);
        int referenceWidth = 0;
        int referenceHeight = 0;
        unsigned char* expected = stbi_load(reference.c_str(), &referenceWidth, &referenceHeight, &channels, 3);
        // The worst tile's mean: a word missing or moved shows in its tile
        // however small it is beside the frame.
        double difference = 255.0;
        double total = 0.0;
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
                    total += sum;
                }
            total /= static_cast<double>(width) * height * 3;
        } else {
            total = 255.0;
        }
        stbi_image_free(expected);
        stbi_image_free(pixels);
        m_Differences[name] = difference;
        m_MeanDifferences[name] = total;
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
            if (pressed == 0 && elapsed >= at) {
                PushKey(player, key, true);
                run.KeyFrames[index] = frame;
            } else if (pressed == 1 && elapsed >= at + KeyHeld)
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
        if (frame < script.Frames && !(script.Done && script.Done()))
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
    // The mean difference per channel over the whole picture.
    std::map<std::string, double> m_MeanDifferences;
    std::string m_PicturePrefix = "GameMenuTest_";
};

// Arrow keys that keep the ball on the track's middle (x = middle), going
// forward along +Z no faster than the speed given, in m/s; from samples of
// the ball's position (Ball) at their frames (Frame), the last one now.
template <class Sample>
std::set<int> AlongTheTrack(const std::vector<Sample>& samples, float speed, float middle = 0.0f)
{
    const Sample& now = samples.back();
    const Sample& before = samples[samples.size() > 3 ? samples.size() - 4 : 0];
    const float frames = static_cast<float>(std::max(1, now.Frame - before.Frame));
    const float forward = (now.Ball.z - before.Ball.z) * 30.0f / frames;
    const float sideways = (now.Ball.x - before.Ball.x) * 30.0f / frames;
    std::set<int> keys;
    if (forward < speed)
        keys.insert(SDL_SCANCODE_UP);
    else if (forward > speed + 1.5f)
        keys.insert(SDL_SCANCODE_DOWN);
    // Towards the middle, braking the drift before it gets there.
    const float aim = (now.Ball.x - middle) + 0.4f * sideways;
    if (aim > 0.12f)
        keys.insert(SDL_SCANCODE_LEFT);
    else if (aim < -0.12f)
        keys.insert(SDL_SCANCODE_RIGHT);
    return keys;
}
