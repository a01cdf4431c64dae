// The whole game played by the player from the build's base.olc, headless,
// keys pushed through the input layer as a person's would be: the intro, the
// menu, Play, the level with a fall, an extra and the goal, the score kept
// in the database and shown after a restart. And base.olc saved after a
// load plays as the original does.
#include "GamePlayerFixture.h"
#include "GameRunFixture.h"
#include "NuVector.h"
#include "OX3dEntity.h"
#include "OX3dObject.h"
#include "OXFile.h"
#include "OXObjectArray.h"

#include <regex>

namespace {

NuVector BallOf(GamePlayer& player)
{
    NuVector position;
    if (auto* ball = OX3dEntity::Cast(player.context->GetObjectByNameAndClass(game::BallName, OXCID_3DOBJECT)))
        ball->GetPosition(&position);
    return position;
}

// The ball and the state row after a frame.
struct Sample {
    int Frame = 0;
    NuVector Ball;
    State Row{};
    int operator[](int column) const { return Row[static_cast<size_t>(column)]; }
};

class GamePlayThroughTest : public GameRunTest
{
protected:
    GamePlayThroughTest() { m_PicturePrefix = "GamePlayThrough_"; }

    Sample Read(OXDataArray& state, int frame)
    {
        Sample sample;
        sample.Frame = frame;
        sample.Ball = BallOf(*m_Player);
        for (int column = 0; column < game::StateColumnCount; ++column)
            sample.Row[static_cast<size_t>(column)] = Cell(state, 0, column);
        return sample;
    }

    // The keys held from now on; the others are released.
    void Hold(std::set<int> keys)
    {
        for (int key : m_Held)
            if (!keys.count(key))
                PushKey(*m_Player, static_cast<SDL_Scancode>(key), false);
        for (int key : keys)
            if (!m_Held.count(key))
                PushKey(*m_Player, static_cast<SDL_Scancode>(key), true);
        m_Held = std::move(keys);
    }

    std::set<int> m_Held;
};

// The console's lines without their times; the line naming the
// composition's folder names no folder.
std::vector<std::string> ConsoleLines(const std::string& log, const std::string& composition)
{
    const std::string folder = std::filesystem::path(composition).parent_path().string() + "/";
    std::vector<std::string> lines;
    std::istringstream text(log);
    const std::regex time(R"(^\[[^\]]*\] )");
    for (std::string line; std::getline(text, line);) {
        line = std::regex_replace(line, time, "");
        if (line == "[INFO]: " + folder)
            line = "[INFO]: <folder>";
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST_F(GamePlayThroughTest, TheKeysPlayFromTheIntroThroughAFallAndAnExtraToAHighScoreKeptOverARestart)
{
    enum Stage { Intro, Menu, ToTheBridge, OffTheBridge, ToTheGoal, AtTheGoal } stage = Intro;
    std::vector<Sample> samples;
    int menuFrame = 0, startFrame = 0, fallFrame = 0, backFrame = 0, goalFrame = 0;
    bool midShot = false;
    Script play;
    play.FixedFrameTime = true;
    play.Frames = 3000;
    play.Level = [&](OXDataArray& state, int frame) {
        samples.push_back(Read(state, frame));
        const Sample& now = samples.back();
        if (frame == 6)
            Picture(*m_Player, "Intro");
        switch (stage) {
        case Intro:
            if (now[game::PhaseColumn] == game::MenuPhase) {
                menuFrame = frame;
                stage = Menu;
            }
            break;
        case Menu: // a look at the menu, then Play, well before the demo starts
            if (frame == menuFrame + 10)
                Picture(*m_Player, "Menu");
            if (frame == menuFrame + 20)
                Hold({SDL_SCANCODE_RETURN});
            if (frame == menuFrame + 23)
                Hold({});
            if (now[game::PhaseColumn] == game::PlayingPhase) {
                startFrame = frame;
                stage = ToTheBridge;
            }
            break;
        case ToTheBridge:
            Hold(AlongTheTrack(samples, 4.0f));
            if (!midShot && now.Ball.z > 24.0f) {
                Picture(*m_Player, "Mid");
                midShot = true;
            }
            if (now.Ball.z > 30.0f)
                stage = OffTheBridge;
            break;
        case OffTheBridge: // over the edge, and back at the checkpoint
            Hold({SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP});
            if (now.Ball.y < -1.0f && fallFrame == 0)
                fallFrame = frame;
            if (fallFrame && now.Ball.y > 1.0f && frame > fallFrame + 2) {
                backFrame = frame;
                stage = ToTheGoal;
            }
            break;
        case ToTheGoal:
            Hold(AlongTheTrack(samples, now.Ball.z > 26.0f && now.Ball.z < 56.0f ? 3.0f : 4.5f));
            if (now[game::PhaseColumn] == game::GoalPhase) {
                goalFrame = frame;
                Hold({});
                Picture(*m_Player, "Goal");
                stage = AtTheGoal;
            }
            break;
        case AtTheGoal:
            break;
        }
    };
    // A second after the goal the menu has kept the score and is back.
    play.Done = [&] { return goalFrame && !samples.empty() && samples.back().Frame > goalFrame + FramesPerSecond; };
    const GameRun first = Play(play);
    ASSERT_EQ(first.Exit, 0) << first.Log;
    ASSERT_FALSE(samples.empty());
    const auto at = [&](int frame) { return samples[static_cast<size_t>(frame - 1)]; };

    // The intro's 1.5 s of game time, then the menu; Play starts the level
    // played by hand.
    EXPECT_EQ(samples.front()[game::PhaseColumn], game::IntroPhase);
    EXPECT_NEAR(menuFrame, 45, 5) << first.Log;
    ASSERT_NE(startFrame, 0) << "Play did not start the level\n" << first.Log;
    EXPECT_LE(startFrame, menuFrame + 25);
    EXPECT_EQ(at(startFrame)[game::DemoColumn], 0);
    EXPECT_EQ(first.Times("Tiltway: level start"), 1) << first.Log;
    EXPECT_FALSE(first.Says("Tiltway: demo start")) << first.Log;

    // The fall off the bridge, and the ball back at the checkpoint.
    ASSERT_NE(fallFrame, 0) << "the ball never fell off the bridge\n" << first.Log;
    ASSERT_NE(backFrame, 0) << "the ball never came back";
    EXPECT_EQ(at(backFrame)[game::LivesColumn], 2);
    EXPECT_EQ(at(backFrame)[game::CheckpointColumn], 1);
    EXPECT_NEAR(at(backFrame).Ball.z, 20.0f, 1.0f) << "back at checkpoint 1";
    EXPECT_EQ(first.Times("Tiltway: checkpoint 1"), 1) << first.Log;
    EXPECT_EQ(first.Times("Tiltway: fell, lives 2"), 1) << first.Log;

    // An extra taken, and the goal within the bound.
    ASSERT_NE(goalFrame, 0) << "the goal was not reached in " << samples.size() << " frames\n" << first.Log;
    EXPECT_LT(goalFrame - startFrame, 2000);
    const Sample goal = at(goalFrame);
    EXPECT_GE(goal[game::ExtrasColumn], 1);
    EXPECT_EQ(first.Times("Tiltway: extra 1"), 1) << first.Log;
    EXPECT_EQ(goal[game::CheckpointColumn], 2);
    const int score = goal[game::ScoreColumn];
    EXPECT_EQ(score, goal[game::ExtrasColumn] * 100 + 1000);
    // Each frame is 1/30 s of the game's time, whatever the machine took,
    // counted in whole milliseconds.
    EXPECT_NEAR(goal[game::TimeColumn], (goalFrame - startFrame) * (1000 / FramesPerSecond), 2 * 33);
    EXPECT_EQ(first.Times("Tiltway: goal, score " + std::to_string(score)), 1) << first.Log;
    EXPECT_FALSE(first.Says("Tiltway: lost"));

    // The score kept by the database, and the menu back.
    EXPECT_EQ(first.Times("Tiltway: high score " + std::to_string(score) + " saved"), 1) << first.Log;
    EXPECT_EQ(first.HighScores, (std::vector<int>{score, 0, 0, 0, 0}));
    EXPECT_EQ(samples.back()[game::PhaseColumn], game::MenuPhase);
    EXPECT_EQ(first.Times("Tiltway: menu"), 2) << first.Log;
    EXPECT_TRUE(std::filesystem::exists(Database()));
    for (const char* fault : {"[WARN]", "[ERROR]"})
        EXPECT_EQ(first.Log.find(fault), std::string::npos) << first.Log;
    for (const char* picture : {"Intro", "Menu"})
        EXPECT_LT(m_Differences[picture], Tolerance) << picture << " differs from its reference";
    // In the level the sparks fly at random and the ball turns as the
    // physics rounds: a tile may differ that much, the picture little.
    for (const char* picture : {"Mid", "Goal"}) {
        EXPECT_LT(m_Differences[picture], 64.0) << picture << " differs from its reference";
        EXPECT_LT(m_MeanDifferences[picture], 4.0) << picture << " differs from its reference";
    }

    // After a restart the menu's table shows the score.
    std::string table;
    Script again;
    again.FixedFrameTime = true;
    again.Options = {"--skip-opening"};
    again.Frames = 10;
    again.Level = [&](OXDataArray&, int frame) {
        if (frame == again.Frames)
            table = ShownText(*m_Player, game::HighScoreFrameName);
    };
    const GameRun second = Play(again);
    ASSERT_EQ(second.Exit, 0) << second.Log;
    EXPECT_EQ(table, "High Scores\n" + std::to_string(score) + "\n0\n0\n0\n0");
    EXPECT_EQ(second.HighScores, first.HighScores);
}

TEST_F(GamePlayThroughTest, BaseOlcSavedAfterALoadPlaysTheSameDemo)
{
    const std::string original = runtime + "/base.olc";
    const std::string copy = m_Folder / "base.olc";
    {
        TemporaryFolder folder;
        PlayerSettings settings;
        InstallIn(settings, folder);
        GamePlayer loader;
        ASSERT_TRUE(loader.Init(settings, settings, nullptr));
        OXObjectArray* objects = CreateOXObjectArray();
        OXFile* file = loader.context->CreateOXFile();
        ASSERT_EQ(file->OpenFile(original.c_str(), 0x83), OX_OK);
        ASSERT_EQ(file->LoadFileData(objects), OX_OK);
        loader.context->DeleteOXFile(file);
        EXPECT_EQ(loader.context->Save(copy.c_str(), objects, 0xFFFFFFFF), OX_OK);
        DeleteOXObjectArray(objects);
        loader.Shutdown();
        PlayerLog().Close();
        DrainMessages();
    }
    ASSERT_TRUE(std::filesystem::exists(copy));
    // The game's sounds in the player's sounds folder, as in an installation:
    // the copy has none beside it.
    std::filesystem::create_directories(m_Folder / "Sounds");
    for (const auto& sound : std::filesystem::directory_iterator(runtime + "/Sounds"))
        std::filesystem::copy_file(sound.path(), m_Folder / "Sounds/" + sound.path().filename().string());

    // The default run: the intro, the menu and the demo's ball rolling.
    std::vector<GameRun> runs;
    std::vector<std::vector<NuVector>> balls;
    for (const std::string& composition : {original, copy}) {
        Script demo;
        demo.FixedFrameTime = true;
        demo.Composition = composition;
        demo.Frames = 300;
        balls.emplace_back();
        demo.Level = [&](OXDataArray&, int) { balls.back().push_back(BallOf(*m_Player)); };
        std::filesystem::remove(Database());
        std::filesystem::remove(m_Folder / "Player.log");
        runs.push_back(Play(demo));
        ASSERT_EQ(runs.back().Exit, 0) << runs.back().Log;
    }
    EXPECT_TRUE(runs[0].Says("Tiltway: demo start")) << runs[0].Log;
    EXPECT_EQ(ConsoleLines(runs[1].Log, copy), ConsoleLines(runs[0].Log, original));
    ASSERT_EQ(runs[1].States.size(), runs[0].States.size());
    for (size_t frame = 0; frame < runs[0].States.size(); ++frame) {
        EXPECT_EQ(runs[1].States[frame], runs[0].States[frame]) << "frame " << frame + 1;
        EXPECT_NEAR(balls[1][frame].z, balls[0][frame].z, 0.01f) << "frame " << frame + 1;
    }
    EXPECT_GT(balls[0].back().z, balls[0].front().z + 5.0f) << "the demo rolls the ball";
}
