// The game's intro and menu played in this process as the program plays
// them, keys pushed through the input layer's events, the game's state read
// from its arrays frame by frame, and pictures of the intro and the menu
// compared with references.
#include "GameRunFixture.h"

namespace {

class GameMenuTest : public GameRunTest
{
};

} // namespace

TEST_F(GameMenuTest, TheIntroLeadsToTheMenuWhichStartsTheDemoWhenNoKeyComes)
{
    Script script;
    // The intro's fade follows the game's time: a frame of 1/30 s each,
    // however long the machine takes to draw it.
    script.FixedFrameTime = true;
    script.Frames = 6 * FramesPerSecond;
    script.Pictures = { { 6, "Intro" }, { 2 * FramesPerSecond + 10, "Menu" } };
    const GameRun run = Play(script);
    ASSERT_EQ(run.Exit, 0) << run.Log;
    EXPECT_EQ(run.Log.find("[WARN]"), std::string::npos) << run.Log;
    EXPECT_EQ(run.States.front()[game::PhaseColumn], game::IntroPhase);
    // The intro's 1.5 s, then the menu for 3 s without a key, then the demo.
    const int menu = run.FirstFrameOf(game::MenuPhase);
    const int demo = run.FirstFrameOf(game::PlayingPhase);
    EXPECT_NEAR(menu, 1.5 * FramesPerSecond, 3) << run.Log;
    EXPECT_NEAR(demo - menu, 3 * FramesPerSecond, 3) << run.Log;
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
    // Enter plays at once, counted in frames, since a busy machine draws
    // them late; and later than the demo's wait would have started it.
    const int played = run.FirstFrameOf(game::PlayingPhase);
    ASSERT_NE(run.KeyFrames[1], 0) << run.Log;
    EXPECT_GT(played, run.KeyFrames[1]) << run.Log;
    EXPECT_LE(played, run.KeyFrames[1] + 2) << run.Log;
    EXPECT_GT(run.SecondsOf("Tiltway: level start") - run.SecondsOf("Tiltway: menu"), 3.2) << run.Log;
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
    // Game time runs by frames, so that a loaded machine plays the goal and
    // the menu's wait in as many frames as an idle one.
    Script play;
    play.Options = { "--skip-opening" };
    play.FixedFrameTime = true;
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
    again.FixedFrameTime = true;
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
