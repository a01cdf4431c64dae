// The game the build writes, played by the program: a plain run edits its
// level script without a warning, and each setting the edits carry shows
// in what the game says and how fast it plays.
#include "PlayerProgramSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct GameRun {
    std::string Output;
    double MeanFrame = 0.0; // ms
    std::vector<double> FrameTimes; // ms, one a frame, from frame 1
    int ScreenModes = -1;

    // The median time of the frames after the first two, which load the
    // game and, on a busy machine, can take longer than all the others.
    double SteadyFrame() const
    {
        if (FrameTimes.size() < 3)
            return 0.0;
        std::vector<double> steady(FrameTimes.begin() + 2, FrameTimes.end());
        std::nth_element(steady.begin(), steady.begin() + steady.size() / 2, steady.end());
        return steady[steady.size() / 2];
    }
};

GameRun Play(const std::vector<std::string>& options, int frames)
{
    Installation installation;
    TemporaryFolder output;
    std::vector<std::string> arguments{"--frames", std::to_string(frames), "--olc", installation.File("base.olc")};
    arguments.insert(arguments.end(), options.begin(), options.end());
    ProgramRun run(Command(installation, arguments), output / "out.txt");
    GameRun result;
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    result.Output = run.Output();
    int played = 0;
    double total = 0.0;
    std::sscanf(run.LastLine().c_str(), "%d frames in %lf ms: %lf ms", &played, &total, &result.MeanFrame);
    std::istringstream lines(result.Output);
    for (std::string line; std::getline(lines, line);) {
        int frame = 0;
        double time = 0.0;
        if (std::sscanf(line.c_str(), "frame %d: %lf ms", &frame, &time) == 2)
            result.FrameTimes.push_back(time);
    }
    const std::string modes = "[INFO]: Tiltway: screen modes ";
    if (const size_t at = result.Output.find(modes); at != std::string::npos)
        result.ScreenModes = std::stoi(result.Output.substr(at + modes.size()));
    // Where the game runs, as the player told it.
    EXPECT_NE(result.Output.find("[INFO]: " + installation.Folder() + "\n"), std::string::npos) << result.Output;
    return result;
}

bool Says(const GameRun& run, const std::string& line)
{
    return run.Output.find("[INFO]: " + line + "\n") != std::string::npos;
}

} // namespace

TEST(BaseGameTest, EachSettingOfTheScriptEditsShowsInThePlay)
{
    // Long enough at the game's 30 frames a second for the opening's 1.5 s.
    constexpr int Frames = 75;
    const GameRun plain = Play({}, Frames);
    EXPECT_EQ(plain.Output.find("[WARN]"), std::string::npos) << plain.Output;
    EXPECT_TRUE(Says(plain, "Tiltway")) << plain.Output;
    EXPECT_TRUE(Says(plain, "Tiltway: intro"));
    EXPECT_TRUE(Says(plain, "Tiltway: intro done"));
    EXPECT_TRUE(Says(plain, "Tiltway: loading"));
    EXPECT_TRUE(Says(plain, "Tiltway: ready"));
    EXPECT_FALSE(Says(plain, "Tiltway: debug mode"));
    EXPECT_GT(plain.MeanFrame, 25.0) << "the frames are capped at 30 a second";
    EXPECT_GT(plain.ScreenModes, 0);

    const struct {
        const char* What;
        std::vector<std::string> Options;
        int Frames;
        std::vector<std::string> Said;
        std::vector<std::string> NotSaid;
    } cases[] = {
        {"the opening skipped", {"--skip-opening"}, Frames, {"Tiltway: loading", "Tiltway: ready"},
         {"Tiltway: intro", "Tiltway: intro done"}},
        {"the Chinese texts", {"--lang", "2"}, 5, {"\xE5\x80\xBE\xE6\x96\x9C\xE4\xB9\x8B\xE8\xB7\xAF"}, {"Tiltway"}},
        {"the debug mode", {"--debug"}, 5, {"Tiltway: debug mode"}, {}},
    };
    for (const auto& entry : cases) {
        const GameRun run = Play(entry.Options, entry.Frames);
        EXPECT_EQ(run.Output.find("[WARN]"), std::string::npos) << entry.What << "\n" << run.Output;
        for (const std::string& line : entry.Said)
            EXPECT_TRUE(Says(run, line)) << entry.What << ": " << line << "\n" << run.Output;
        for (const std::string& line : entry.NotSaid)
            EXPECT_FALSE(Says(run, line)) << entry.What << ": " << line << "\n" << run.Output;
    }

    // A capped game starts a frame no sooner than 33.3 ms after the last,
    // so an unlocked run whose usual frame is well under that shows the
    // limit gone (the sanitized build draws a frame in about 22 ms). The
    // loading frames are left out. A machine too busy to draw a frame in
    // that time cannot show it: the runs are tried again for a while, as
    // the other work comes and goes.
    constexpr double CappedFrame = 1000.0 / 30.0;
    GameRun unlocked;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (int attempt = 0; attempt < 20 && std::chrono::steady_clock::now() < deadline; ++attempt) {
        unlocked = Play({"--unlock-framerate"}, 30);
        if (unlocked.SteadyFrame() > 0.0 && unlocked.SteadyFrame() < CappedFrame * 0.9)
            break;
    }
    EXPECT_GT(unlocked.SteadyFrame(), 0.0) << unlocked.Output;
    EXPECT_LT(unlocked.SteadyFrame(), CappedFrame * 0.9) << unlocked.Output;

    // The options list: 4:3 modes from 640 to 1600 wide at the configured
    // depth, each unlock letting more through.
    const GameRun widescreen = Play({"--unlock-widescreen"}, 5);
    const GameRun everything = Play({"--unlock-widescreen", "--unlock-high-resolution"}, 5);
    EXPECT_GT(widescreen.ScreenModes, plain.ScreenModes) << widescreen.Output;
    EXPECT_GT(everything.ScreenModes, widescreen.ScreenModes) << everything.Output;
}
