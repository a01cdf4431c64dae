// The Player program run as a user runs it, from a folder of its own.
#include "OxInstanceLock.h"
#include "PlayerEntry.h"
#include "PlayerProgramSupport.h"

#include <signal.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Pixels of the RGBA picture in the rectangle for which the test holds.
template <class Test>
int CountPixels(const unsigned char* rgba, int width, int left, int top, int right, int bottom, Test test)
{
    // Right and bottom are exclusive, so the corner 0, 0, 16, 16 holds 256 pixels. The rectangle
    // is not clipped to the picture; the caller has to keep it inside.
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // Four bytes to a pixel, rows from the top. With a width of 640 the pixel at x 240, y
            // 190 is number 190 * 640 + 240 = 121840 and begins at byte 487360. The fourth byte,
            // alpha, is not given to the test.
            const unsigned char* pixel = rgba + 4 * (static_cast<ptrdiff_t>(y) * width + x);
            count += test(pixel[0], pixel[1], pixel[2]) ? 1 : 0;
        }
    return count;
}

// The screenshot of an early frame of base.olc, read by a reader of its
// own: the intro's title in the middle, over the level's ball and track,
// the sky around.
void ExpectTheBaseCompositionsFrame(const std::string& file)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    // The 4 asks stb_image for RGBA whatever the file holds; channels receives the file's own
    // number. A failed load gives null, and the ASSERT then leaves this helper, not the test that
    // called it.
    unsigned char* rgba = stbi_load(file.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(rgba, nullptr) << stbi_failure_reason();
    // Written before the checks, so the picture can be looked at when they fail. The folder is
    // relative to the test's own current folder.
    std::filesystem::create_directories("pictures");
    stbi_write_png("pictures/PlayerProgramTest_BaseComposition.png", width, height, 4, rgba, width * 4);
    EXPECT_EQ(width, 640) << "the frame of the window's size";
    EXPECT_EQ(height, 480);
    // The EXPECTs on the size let the function go on after a mismatch. The rectangles below are
    // fixed for 640 by 480 and would reach outside a smaller buffer, while the buffer still has to
    // be freed at the end.
    if (width == 640 && height == 480) {
        // The ball, yellow and red, and the walls' orange, on the blue track.
        const auto yellow = [](int r, int g, int b) { return r > b + 30 && g > b + 20; };
        const auto blue = [](int r, int g, int b) { return b > r + 30 && b > g + 10; };
        // The rectangle has 320 * 300 = 96000 pixels, so 1000 is about one in a hundred: enough to
        // show that the colour is there without tying the test to exact rendering.
        EXPECT_GT(CountPixels(rgba, width, 160, 120, 480, 420, yellow), 1000);
        EXPECT_GT(CountPixels(rgba, width, 160, 120, 480, 420, blue), 1000);
        const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
        EXPECT_GT(CountPixels(rgba, width, 240, 190, 400, 235, white), 200) << "the title's white text";
        const auto sky = [](int r, int g, int b) { return b > r + 20 && b > g && b > 120; };
        EXPECT_EQ(CountPixels(rgba, width, 0, 0, 16, 16, sky), 256) << "the sky around it";
    }
    stbi_image_free(rgba);
}

} // namespace

// The statistics line of a frame: "frame N: D ms (E ms elapsed), F fps, ...".
struct FrameLine {
    int Frame = 0;
    // Milliseconds of this frame alone, while Elapsed runs on from the first frame through this
    // one.
    double Duration = 0.0;
    double Elapsed = 0.0;
    double Fps = 0.0;
};

// Lets sscanf try each line of the output and keeps those from which all four numbers were read,
// so log lines and the summary drop out. "frame 3: 2.5 ms (7.5 ms elapsed), 400 fps" becomes 3,
// 2.5, 7.5, 400; what follows the rate is not looked at.
std::vector<FrameLine> FrameLines(const std::string& text)
{
    std::vector<FrameLine> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        // Made anew for each line, so numbers from a half-matched line do not carry over into the
        // next.
        FrameLine parsed;
        if (std::sscanf(line.c_str(), "frame %d: %lf ms (%lf ms elapsed), %lf fps", &parsed.Frame, &parsed.Duration,
                        &parsed.Elapsed, &parsed.Fps) == 4)
            lines.push_back(parsed);
    }
    return lines;
}

TEST(PlayerProgramTest, TheMainJobPlaysItsFramesWithAStatisticsLineEachAndASummary)
{
    Installation installation;
    TemporaryFolder output;
    constexpr int Frames = 6;
    ProgramRun run(Command(installation, {"--frames", std::to_string(Frames), "--verbose", "--screenshot",
                                          output / "shot.bmp"}),
                   output / "out.txt");
    // The output is examined after the program has ended; before that the summary could still be
    // missing from it.
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    const std::string text = run.Output();
    const std::vector<FrameLine> lines = FrameLines(text);
    // Fatal, because the mean below divides by Frames and the percentile is compared with the
    // longest of exactly these lines.
    ASSERT_EQ(lines.size(), static_cast<size_t>(Frames)) << text;
    // Each frame its own duration, summing to the time elapsed; the rate,
    // which the render context measures between its own renders (its
    // smoothing is tested with the render context), is there from frame 2 on.
    double sum = 0.0;
    for (const FrameLine& line : lines) {
        sum += line.Duration;
        // The durations are summed from printed numbers, so their rounding adds up. The allowance
        // grows with the run: at 200 ms elapsed it is 0.01 + 0.02 = 0.03 ms.
        EXPECT_NEAR(line.Elapsed, sum, 0.01 + line.Elapsed * 1e-4) << "frame " << line.Frame;
        if (line.Frame >= 2) {
            EXPECT_GT(line.Fps, 0.0) << "frame " << line.Frame << "\n" << text;
        }
    }
    EXPECT_NE(text.find(" triangles, "), std::string::npos);
    // The slash binds tighter than the plus, so the folder and the leaf are joined first and the
    // message is put before the finished path.
    EXPECT_NE(text.find("screenshot written to " + output / "shot.bmp"), std::string::npos) << text;
    ExpectTheBaseCompositionsFrame(output / "shot.bmp");
    // The run ends with its summary.
    int frames = 0;
    double total = 0.0;
    double mean = 0.0;
    double percentile = 0.0;
    double memory = 0.0;
    // A result of 5 means that the wording matched up to the last number. The unit after that
    // number is not checked, since sscanf does not report a mismatch behind its final conversion.
    ASSERT_EQ(std::sscanf(run.LastLine().c_str(),
                          "%d frames in %lf ms: %lf ms per frame on average, %lf ms at the 95th percentile, "
                          "peak memory %lf MiB",
                          &frames, &total, &mean, &percentile, &memory),
              5)
        << run.LastLine();
    EXPECT_EQ(frames, Frames);
    EXPECT_NEAR(mean, sum / Frames, 0.01);
    double longest = 0.0;
    for (const FrameLine& line : lines)
        longest = std::max(longest, line.Duration);
    // By nearest rank, 0.95 * 6 = 5.7 rounds up to the sixth of the sorted durations. With more
    // than 19 frames the rank falls below the last one, so a larger Frames needs another
    // expectation here.
    EXPECT_NEAR(percentile, longest, 0.001) << "of six frames the 95th percentile is the longest";
    EXPECT_GT(memory, 10.0);
    const std::string log = ReadText(installation.File("Player.log"));
    EXPECT_NE(log.find("[DEBUG]: Game is playing."), std::string::npos);
    EXPECT_NE(log.find("[DEBUG]: Player shut down."), std::string::npos);
    EXPECT_NE(ReadByConfigParser(installation.File("Player.ini")).find("Graphics.Width=640"), std::string::npos);
    // Sound libraries keep folders of their own there.
    EXPECT_EQ(run.RuntimeFolderContents().find("Tiltway-"), std::string::npos) << "the lock file goes with the player";
}

// The test process itself plays the first player: it takes the lock under the name the program
// would use, and the started program then has to find it taken.
TEST(PlayerProgramTest, ASecondPlayerFromTheSameFolderStopsAndOneElsewhereRuns)
{
    Installation installation;
    TemporaryFolder output;
    // The lock held here, in the runtime folder the second player looks in.
    TemporaryFolder runtimeFolder;
    const char* former = std::getenv("XDG_RUNTIME_DIR");
    // Copied before setenv, which may invalidate the pointer that getenv returned. The pointer
    // itself is later tested for null alone, to tell a variable that was unset from one that was
    // empty.
    const std::string formerValue = former ? former : "";
    setenv("XDG_RUNTIME_DIR", runtimeFolder.Path().c_str(), 1);
    OxPlatform::InstanceLock held;
    const OxPlatform::InstanceLockResult acquired = held.Acquire(PlayerInstanceName(installation.Folder()).c_str());
    // The environment is put back before the ASSERT below, which would otherwise leave the test
    // with the temporary folder still set for the tests after it.
    if (former)
        setenv("XDG_RUNTIME_DIR", formerValue.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(acquired, OxPlatform::InstanceLockResult::Acquired);
    // The lock is found when both the name and the runtime folder agree. The name follows from the
    // shared installation folder; the runtime folder is handed over here, as this process has
    // already restored its own variable.
    ProgramRun second(Command(installation, {"--frames", "1"}), output / "second.txt", false,
                      {"XDG_RUNTIME_DIR=" + runtimeFolder.Path()});
    EXPECT_EQ(second.Wait(), ExitFailure);
    EXPECT_NE(second.Output().find("Another player is running!"), std::string::npos);
    // The refused player must stop before it writes settings or a log, since those files belong to
    // the player that holds the lock.
    EXPECT_FALSE(std::filesystem::exists(installation.File("Player.ini")));
    EXPECT_FALSE(std::filesystem::exists(installation.File("Player.log")));

    Installation elsewhere;
    // The first lock is still held while this one runs; the installation folder differs, and the
    // lock's name with it.
    ProgramRun other(Command(elsewhere, {"--frames", "1"}), output / "other.txt");
    EXPECT_EQ(other.Wait(), 0) << other.Output();
}

TEST(PlayerProgramTest, TheLockIsNamedByTheFoldersCrc32)
{
    // A fixed value for a Windows path; its closing backslash is part of the text that is summed.
    EXPECT_EQ(PlayerInstanceName("C:\\Game\\Bin\\"), "Tiltway-5374B233");
    for (const std::string folder : {"/opt/tiltway/bin/", "/home/u/Spiele/Tiltway/", "/"}) {
        // Python's zlib serves as an independent reference. The folder stands in single quotes in
        // the shell command, so a folder added to the list must not contain one. %X pads with no
        // zeros, so the player's name must not either; print ends with the newline added in the
        // comparison.
        const std::string python =
            CommandOutput("python3 -c 'import sys, zlib; print(\"Tiltway-%X\" % zlib.crc32(sys.argv[1].encode()))' '" +
                          folder + "'");
        EXPECT_EQ(PlayerInstanceName(folder) + "\n", python) << folder;
    }
}

TEST(PlayerProgramTest, TheConfigurationToolSavesAndAnswersByItsExitCode)
{
    Installation installation;
    TemporaryFolder output;
    OxPlatform::InstanceLock held; // a game running from the folder does not stop the tool
    ASSERT_EQ(held.Acquire(PlayerInstanceName(installation.Folder()).c_str()), OxPlatform::InstanceLockResult::Acquired);
    ProgramRun tool({installation.Program(), "--width", "800", "--config-tool"}, output / "tool.txt");
    ASSERT_EQ(tool.Wait(), 0) << tool.Output();
    const std::string parsed = ReadByConfigParser(installation.File("Player.ini"));
    // The command line asked for 800 and the file holds 640: a width given for one run does not
    // end up in the saved settings.
    EXPECT_NE(parsed.find("Graphics.Width=640"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("Interface.UILanguage=0"), std::string::npos) << parsed;
    EXPECT_FALSE(std::filesystem::exists(installation.File("Player.log")));

    // On a Chinese system the tool speaks Chinese until the file says otherwise.
    Installation chinese;
    // A fresh installation is needed here: the first one already has a file with UILanguage=0,
    // which would outweigh the system's language. LC_ALL is set for this run alone.
    ProgramRun inChinese({chinese.Program(), "--config-tool"}, output / "chinese.txt", false, {"LC_ALL=zh_CN.UTF-8"});
    ASSERT_EQ(inChinese.Wait(), 0) << inChinese.Output();
    EXPECT_TRUE(HasLine(ReadByConfigParser(chinese.File("Player.ini")), "Interface.UILanguage=1"));

    // A folder under the file's name cannot be opened for writing, whatever rights the test runs
    // with, so saving is bound to fail.
    std::filesystem::create_directory(output / "blocked.ini");
    ProgramRun blocked({installation.Program(), "--config-tool", "--config", output / "blocked.ini"}, output / "blocked.txt");
    EXPECT_EQ(blocked.Wait(), 1);
}

TEST(PlayerProgramTest, AFailedLoadStillWritesTheIniButAFailedStartDoesNot)
{
    Installation installation;
    TemporaryFolder output;
    const std::string ini = installation.File("Player.ini");
    // Has no Graphics section, so finding Graphics.Width afterwards proves that the player rewrote
    // the file.
    WriteText(ini, "[Startup]\r\nVerbose=1\r\n");
    ProgramRun failedLoad(Command(installation, {"--olc", "missing.olc"}), output / "load.txt");
    EXPECT_EQ(failedLoad.Wait(), ExitFailure);
    EXPECT_NE(failedLoad.Output().find("Failed to load game composition!"), std::string::npos);
    EXPECT_NE(ReadByConfigParser(ini).find("Graphics.Width=640"), std::string::npos);

    // The run above has rewritten the file. It is set back to known bytes, which the last check of
    // this test compares exactly.
    WriteText(ini, "[Startup]\r\nVerbose=1\r\n");
    std::filesystem::create_directory(output / "NoEngines");
    // The folder is empty, so there is no render engine to be found and the start fails before a
    // composition is loaded.
    ProgramRun failedStart({installation.Program(), "--render-engine-path", output / "NoEngines"}, output / "start.txt");
    EXPECT_EQ(failedStart.Wait(), ExitFailure);
    EXPECT_NE(failedStart.Output().find("Failed to initialize player!"), std::string::npos);
    EXPECT_EQ(ReadText(ini), "[Startup]\r\nVerbose=1\r\n");
}

TEST(PlayerProgramTest, TerminationShutsDownAsAClosedWindowDoes)
{
    Installation installation;
    TemporaryFolder output;
    // A limit the run cannot reach in the test's time: even at 1 ms a frame it would take more
    // than 27 hours. The signal has to end it.
    ProgramRun run(Command(installation, {"--frames", "100000000", "--verbose"}), output / "out.txt");
    // Waiting for the first frame makes sure that the game loop is running. A signal sent too
    // early could arrive before the program handles SIGTERM and simply kill it.
    ASSERT_TRUE(run.WaitForOutput("frame 1: ")) << run.Output();
    kill(run.Pid(), SIGTERM);
    // An exit code of 0 shows that the signal was handled; its default action would have ended the
    // process without a normal exit.
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_NE(ReadText(installation.File("Player.log")).find("[DEBUG]: Player shut down."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(installation.File("Player.ini")));
}

TEST(PlayerProgramTest, WithAScreenItPlaysInItsWindowUntilTerminated)
{
    // The shell's "command -v" prints the path of a program it finds and nothing otherwise.
    if (CommandOutput("command -v xvfb-run").empty())
        GTEST_SKIP() << "xvfb-run is not installed";
    Installation installation;
    TemporaryFolder output;
    // With a file the first start's configuration dialog stays shut.
    WriteText(installation.File("Player.ini"), "[Startup]\r\nVerbose=1\r\n");
    // Pid() would give the process started here, xvfb-run, not the player below it. The shell
    // therefore starts the player in the background, writes its process id to this file, passed as
    // $0, and waits for it, so that the player's exit code becomes the shell's own.
    const std::string pidFile = output / "player.pid";
    // A screen of the player's default mode: a display lists only its own.
    std::vector<std::string> command{"xvfb-run", "-a", "-s", "-screen 0 640x480x24", "sh", "-c",
                                     "\"$@\" & echo $! > \"$0\"; wait $!", pidFile};
    // These words follow the pid file and so become "$@" in the shell script, the player's command
    // with its quoting intact.
    for (const std::string& part : Command(installation, {"--verbose"}))
        command.push_back(part);
    // SDL's X11 back end keeps a session-bus connection whose buffers the
    // system's D-Bus library frees only at a shutdown of its own, which
    // SDL leaves to the program; that is no leak of the player's.
    WriteText(output / "lsan.supp", "leak:libdbus-1.so\n");
    ProgramRun screen(command, output / "out.txt", true, {"LSAN_OPTIONS=suppressions=" + output / "lsan.supp"});
    // The loop ends on the log line or after two minutes without failing by itself; the ASSERTs
    // behind it report a player that did not get that far.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ReadText(installation.File("Player.log")).find("Game is playing.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // atoi turns an empty or missing number into 0. The ASSERT must stand before the kill: kill
    // with process id 0 would signal the test's own process group.
    const pid_t player = static_cast<pid_t>(std::atoi(ReadText(pidFile).c_str()));
    ASSERT_GT(player, 0) << screen.Output();
    ASSERT_NE(ReadText(installation.File("Player.log")).find("[DEBUG]: Main window created."), std::string::npos)
        << screen.Output();
    kill(player, SIGTERM);
    EXPECT_EQ(screen.Wait(), 0) << screen.Output();
    EXPECT_EQ(screen.Output().find("frame 1: "), std::string::npos); // no frame limit with a screen
    EXPECT_NE(ReadText(installation.File("Player.log")).find("[DEBUG]: Player shut down."), std::string::npos);
}

TEST(PlayerProgramTest, AProgramFolderOfAnyLengthBecomesTheCurrentFolder)
{
    std::string deep;
    // Five names of 60 letters and four slashes make 304 characters, past the 300 asserted below
    // even without the folder above them, while each single name stays well within what file
    // systems take.
    for (int level = 0; level < 5; ++level)
        deep += (level ? "/" : "") + std::string(60, static_cast<char>('a' + level));
    Installation installation(deep);
    ASSERT_GT(installation.Folder().size(), 300u);
    TemporaryFolder output;
    ProgramRun run(Command(installation, {"--frames", "1", "--verbose", "--olc", runtime + "/base.olc"}),
                   output / "out.txt");
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    // The relative log path and the default folders resolved in the program's
    // folder, shown as this system writes paths.
    const std::string log = ReadText(installation.File("Player.log"));
    // Folder() ends with a slash, so the name is appended directly.
    EXPECT_NE(log.find("[DEBUG]: Sounds path: " + installation.Folder() + "Sounds/\n"), std::string::npos) << log;
    EXPECT_EQ(log.find('\\'), std::string::npos) << log;
}

TEST(PlayerProgramTest, ARelativeFileIsTakenFromTheStartFolderFirstThenByThePlayersOwnRules)
{
    Installation installation;
    TemporaryFolder start;
    TemporaryFolder elsewhere;
    TemporaryFolder output;
    // Each name exists where its case needs it: good.olc in the start folder alone, base.olc in
    // the program's folder alone, absolute.olc in neither. A file found in the wrong place would
    // show in the path logged.
    std::filesystem::copy_file(installation.File("base.olc"), start / "good.olc");
    std::filesystem::copy_file(installation.File("base.olc"), elsewhere / "absolute.olc");
    WriteText(start / "shadow.olc", ""); // the program's folder has none of this name
    WriteText(start / "own.ini", "[Startup]\r\nVerbose=1\r\n");
    const std::string startFolder = start.Path() + "/";
    // A name found in the start folder is expected with its full path, as the player makes the
    // program's folder its current one. base.olc is not in the start folder and stays as given; a
    // name found in neither place is reported with both folders, in the order searched.
    const struct {
        std::vector<std::string> Options;
        int Exit;
        std::string Expected; // in the output
    } cases[] = {
        {{"--olc", "good.olc"}, 0, "[DEBUG]: Loading game composition: " + startFolder + "good.olc\n"},
        {{"--olc", "base.olc"}, 0, "[DEBUG]: Loading game composition: base.olc\n"},
        {{"--olc", elsewhere / "absolute.olc"}, 0, "[DEBUG]: Loading game composition: " + elsewhere / "absolute.olc"},
        {{"--olc", "missing.olc"}, ExitFailure,
         "Cannot play missing.olc: no such file in " + startFolder + ", " + installation.Folder() + "."},
        {{"--config", "own.ini", "--olc", "shadow.olc"}, ExitFailure,
         "Cannot play " + startFolder + "shadow.olc: the file is empty."},
    };
    for (const auto& test : cases) {
        std::vector<std::string> options = test.Options;
        options.insert(options.end(), {"--frames", "1", "--verbose"});
        // The last argument is the folder the program is started from. The cases share one output
        // file, which is read after each run has ended and before the next one begins.
        ProgramRun run(Command(installation, options), output / "out.txt", false, {}, start.Path());
        EXPECT_EQ(run.Wait(), test.Exit) << testing::PrintToString(test.Options) << "\n" << run.Output();
        EXPECT_NE(run.Output().find(test.Expected), std::string::npos)
            << testing::PrintToString(test.Options) << "\n" << run.Output();
    }
    // The settings file given by a relative name was the start folder's: it
    // was written back there.
    EXPECT_TRUE(HasLine(ReadByConfigParser(start / "own.ini"), "Graphics.Width=640")) << ReadText(start / "own.ini");
}

TEST(PlayerProgramTest, AScreenshotTakesTheFormatOfItsExtensionAndAFailedOneFailsTheRun)
{
    Installation installation;
    TemporaryFolder output;
    // Upper.TGA checks that the extension is recognised in capitals too.
    for (const char* leaf : {"shot.bmp", "shot.tga", "Upper.TGA"}) {
        ProgramRun run(Command(installation, {"--frames", "2", "--screenshot", output / leaf}), output / "out.txt");
        ASSERT_EQ(run.Wait(), 0) << run.Output();
        const std::string bytes = ReadText(output / leaf);
        const bool bitmap = std::string(leaf).find(".bmp") != std::string::npos;
        // A Targa header is 18 bytes long, so a longer file has something behind it. This also
        // keeps the reads of the first bytes below inside the string.
        ASSERT_GT(bytes.size(), 18u) << leaf;
        if (bitmap)
            EXPECT_EQ(bytes.substr(0, 2), "BM") << leaf;
        else
            EXPECT_EQ(bytes[2], 2) << leaf << ": an uncompressed true-colour Targa picture";
        // stb_image tells the format by the content, so the same checks serve both kinds of file.
        ExpectTheBaseCompositionsFrame(output / leaf);
    }
    // A name longer than the file system takes: written nowhere, and said why.
    const std::string overlong = output / (std::string(300, 'n') + ".bmp");
    ProgramRun failed(Command(installation, {"--frames", "2", "--screenshot", overlong}), output / "failed.txt");
    // The frames were played, yet the run does not end with 0: a script that asked for a picture
    // learns from the exit code that there is none.
    EXPECT_EQ(failed.Wait(), PlayerExitScreenshotFailed) << failed.Output();
    EXPECT_NE(failed.Output().find("no screenshot was written to " + overlong + ": File name too long"),
              std::string::npos)
        << failed.Output();
}
