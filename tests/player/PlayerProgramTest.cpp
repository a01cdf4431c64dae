// The Player program run as a user runs it, from a folder of its own.
#include "OxInstanceLock.h"
#include "PlayerEntry.h"
#include "PlayerProgramSupport.h"

#include <signal.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Pixels of the RGBA picture in the rectangle for which the test holds.
template <class Test>
int CountPixels(const unsigned char* rgba, int width, int left, int top, int right, int bottom, Test test)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const unsigned char* pixel = rgba + 4 * (static_cast<ptrdiff_t>(y) * width + x);
            count += test(pixel[0], pixel[1], pixel[2]) ? 1 : 0;
        }
    return count;
}

// The screenshot of a frame of base.olc, read by a reader of its own: the
// textured cube in the middle, the title at the top left.
void ExpectTheBaseCompositionsFrame(const std::string& file)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* rgba = stbi_load(file.c_str(), &width, &height, &channels, 4);
    ASSERT_NE(rgba, nullptr) << stbi_failure_reason();
    std::filesystem::create_directories("pictures");
    stbi_write_png("pictures/PlayerProgramTest_BaseComposition.png", width, height, 4, rgba, width * 4);
    EXPECT_EQ(width, 640) << "the frame of the window's size";
    EXPECT_EQ(height, 480);
    if (width == 640 && height == 480) {
        // The checkerboard's two colours, lit.
        const auto yellow = [](int r, int g, int b) { return r > b + 30 && g > b + 20; };
        const auto blue = [](int r, int g, int b) { return b > r + 30 && b > g + 10; };
        EXPECT_GT(CountPixels(rgba, width, 160, 120, 480, 420, yellow), 10000);
        EXPECT_GT(CountPixels(rgba, width, 160, 120, 480, 420, blue), 10000);
        const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
        EXPECT_GT(CountPixels(rgba, width, 16, 16, 176, 48, white), 40) << "the title's white text";
        const auto black = [](int r, int g, int b) { return r == 0 && g == 0 && b == 0; };
        EXPECT_EQ(CountPixels(rgba, width, 0, 0, 16, 16, black), 256) << "the background around it";
    }
    stbi_image_free(rgba);
}

} // namespace

TEST(PlayerProgramTest, TheMainJobPlaysItsFramesWithAStatisticsLineEach)
{
    Installation installation;
    TemporaryFolder output;
    ProgramRun run(Command(installation, {"--frames", "3", "--verbose", "--screenshot", output / "shot.bmp"}),
            output / "out.txt");
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    const std::string text = run.Output();
    for (const char* frame : {"frame 1: ", "frame 2: ", "frame 3: "})
        EXPECT_NE(text.find(frame), std::string::npos) << text;
    EXPECT_EQ(text.find("frame 4: "), std::string::npos);
    EXPECT_NE(text.find(" triangles, "), std::string::npos);
    EXPECT_NE(text.find("screenshot written to " + output / "shot.bmp"), std::string::npos) << text;
    ExpectTheBaseCompositionsFrame(output / "shot.bmp");
    const std::string log = ReadText(installation.File("Player.log"));
    EXPECT_NE(log.find("[DEBUG]: Game is playing."), std::string::npos);
    EXPECT_NE(log.find("[DEBUG]: Player shut down."), std::string::npos);
    EXPECT_NE(ReadByConfigParser(installation.File("Player.ini")).find("Graphics.Width=640"), std::string::npos);
}

TEST(PlayerProgramTest, ASecondPlayerFromTheSameFolderStopsAndOneElsewhereRuns)
{
    Installation installation;
    TemporaryFolder output;
    OxPlatform::InstanceLock held;
    ASSERT_EQ(held.Acquire(PlayerInstanceName(installation.Folder()).c_str()), OxPlatform::InstanceLockResult::Acquired);
    ProgramRun second(Command(installation, {"--frames", "1"}), output / "second.txt");
    EXPECT_EQ(second.Wait(), ExitFailure);
    EXPECT_NE(second.Output().find("Another player is running!"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(installation.File("Player.ini")));
    EXPECT_FALSE(std::filesystem::exists(installation.File("Player.log")));

    Installation elsewhere;
    ProgramRun other(Command(elsewhere, {"--frames", "1"}), output / "other.txt");
    EXPECT_EQ(other.Wait(), 0) << other.Output();
}

TEST(PlayerProgramTest, TheLockIsNamedByTheFoldersCrc32)
{
    EXPECT_EQ(PlayerInstanceName("C:\\Game\\Bin\\"), "Tiltway-5374B233");
    for (const std::string folder : {"/opt/tiltway/bin/", "/home/u/Spiele/Tiltway/", "/"}) {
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
    EXPECT_NE(parsed.find("Graphics.Width=640"), std::string::npos) << parsed;
    EXPECT_NE(parsed.find("Interface.UILanguage=0"), std::string::npos) << parsed;
    EXPECT_FALSE(std::filesystem::exists(installation.File("Player.log")));

    // On a Chinese system the tool speaks Chinese until the file says otherwise.
    Installation chinese;
    ProgramRun inChinese({chinese.Program(), "--config-tool"}, output / "chinese.txt", false, {"LC_ALL=zh_CN.UTF-8"});
    ASSERT_EQ(inChinese.Wait(), 0) << inChinese.Output();
    EXPECT_TRUE(HasLine(ReadByConfigParser(chinese.File("Player.ini")), "Interface.UILanguage=1"));

    std::filesystem::create_directory(output / "blocked.ini");
    ProgramRun blocked({installation.Program(), "--config-tool", "--config", output / "blocked.ini"}, output / "blocked.txt");
    EXPECT_EQ(blocked.Wait(), 1);
}

TEST(PlayerProgramTest, AFailedLoadStillWritesTheIniButAFailedStartDoesNot)
{
    Installation installation;
    TemporaryFolder output;
    const std::string ini = installation.File("Player.ini");
    WriteText(ini, "[Startup]\r\nVerbose=1\r\n");
    ProgramRun failedLoad(Command(installation, {"--olc", "missing.olc"}), output / "load.txt");
    EXPECT_EQ(failedLoad.Wait(), ExitFailure);
    EXPECT_NE(failedLoad.Output().find("Failed to load game composition!"), std::string::npos);
    EXPECT_NE(ReadByConfigParser(ini).find("Graphics.Width=640"), std::string::npos);

    WriteText(ini, "[Startup]\r\nVerbose=1\r\n");
    std::filesystem::create_directory(output / "NoEngines");
    ProgramRun failedStart({installation.Program(), "--render-engine-path", output / "NoEngines"}, output / "start.txt");
    EXPECT_EQ(failedStart.Wait(), ExitFailure);
    EXPECT_NE(failedStart.Output().find("Failed to initialize player!"), std::string::npos);
    EXPECT_EQ(ReadText(ini), "[Startup]\r\nVerbose=1\r\n");
}

TEST(PlayerProgramTest, TerminationShutsDownAsAClosedWindowDoes)
{
    Installation installation;
    TemporaryFolder output;
    ProgramRun run(Command(installation, {"--frames", "100000000", "--verbose"}), output / "out.txt");
    ASSERT_TRUE(run.WaitForOutput("frame 1: ")) << run.Output();
    kill(run.Pid(), SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Output();
    EXPECT_NE(ReadText(installation.File("Player.log")).find("[DEBUG]: Player shut down."), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(installation.File("Player.ini")));
}

TEST(PlayerProgramTest, WithAScreenItPlaysInItsWindowUntilTerminated)
{
    if (CommandOutput("command -v xvfb-run").empty())
        GTEST_SKIP() << "xvfb-run is not installed";
    Installation installation;
    TemporaryFolder output;
    // With a file the first start's configuration dialog stays shut.
    WriteText(installation.File("Player.ini"), "[Startup]\r\nVerbose=1\r\n");
    const std::string pidFile = output / "player.pid";
    // A screen of the player's default mode: a display lists only its own.
    std::vector<std::string> command{"xvfb-run", "-a", "-s", "-screen 0 640x480x24", "sh", "-c",
                                     "\"$@\" & echo $! > \"$0\"; wait $!", pidFile};
    for (const std::string& part : Command(installation, {"--verbose"}))
        command.push_back(part);
    // SDL's X11 back end keeps a session-bus connection whose buffers the
    // system's D-Bus library frees only at a shutdown of its own, which
    // SDL leaves to the program; that is no leak of the player's.
    WriteText(output / "lsan.supp", "leak:libdbus-1.so\n");
    ProgramRun screen(command, output / "out.txt", true, {"LSAN_OPTIONS=suppressions=" + output / "lsan.supp"});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ReadText(installation.File("Player.log")).find("Game is playing.") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
    for (int level = 0; level < 5; ++level)
        deep += (level ? "/" : "") + std::string(60, static_cast<char>('a' + level));
    Installation installation(deep);
    ASSERT_GT(installation.Folder().size(), 300u);
    TemporaryFolder output;
    ProgramRun run(Command(installation, {"--frames", "1", "--verbose", "--olc", runtime + "/base.olc"}),
                   output / "out.txt");
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    // The relative log path and the default folders resolved in the program's folder.
    const std::string log = ReadText(installation.File("Player.log"));
    EXPECT_NE(log.find("[DEBUG]: Sounds path: " + installation.Folder().substr(0, installation.Folder().size() - 1) +
                       "\\.\\Sounds\\"),
              std::string::npos)
        << log;
}
