// The Player in a real window on a virtual X server, driven by keys and
// pointer motion sent as a user's (xdotool): fullscreen switching, the
// window's geometry, the cursor's confinement and the drawn dialogs.
#include "PlayerProgramSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

namespace {

struct Geometry {
    int x = -1;
    int y = -1;
    int width = -1;
    int height = -1;

    bool operator==(const Geometry& other) const
    {
        return x == other.x && y == other.y && width == other.width && height == other.height;
    }
};

std::ostream& operator<<(std::ostream& stream, const Geometry& geometry)
{
    return stream << geometry.width << "x" << geometry.height << " at " << geometry.x << "," << geometry.y;
}

const Geometry wholeScreen{0, 0, 1280, 1024};

// Polls until the condition holds or the time is up; whether it held.
template <typename Condition> bool Eventually(Condition condition, int seconds = 60)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

int FieldOf(const std::string& text, const std::string& label)
{
    const size_t at = text.find(label);
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

class PlayerScreenTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!VirtualScreen::ToolsAreThere())
            GTEST_SKIP() << "Xvfb, xdotool, xwininfo or ImageMagick is not installed";
        ASSERT_TRUE(m_Screen.IsUp());
    }

    std::unique_ptr<ProgramRun> Start(const std::vector<std::string>& options)
    {
        // What is checked here is the player's own: the render engine draws on
        // its null rasterizer, whose modes do not hang on the virtual screen's
        // one mode as a real driver's do.
        const std::string engines = m_Output / "Engines";
        std::filesystem::create_directories(engines);
        // A copy: the render engine looks for rasterizers beside its file.
        std::filesystem::copy_file(runtime + "/RenderEngines/OX2_3D.so", engines + "/OX2_3D.so",
                                   std::filesystem::copy_options::skip_existing);
        std::vector<std::string> all{"--verbose", "--render-engine-path", engines};
        all.insert(all.end(), options.begin(), options.end());
        return std::make_unique<ProgramRun>(Command(m_Installation, all), m_Output / "out.txt", true,
                                            m_Screen.Environment(m_Output));
    }

    // The window's picture as a file. import can stall on a busy X server,
    // so each try is bounded and a stalled one is tried again.
    bool Import(const std::string& window, const std::string& picture)
    {
        return m_Screen.Run("timeout 20 import -silent -window " + window + " '" + picture + "' && echo captured") ==
               "captured\n";
    }
    void Capture(const std::string& window, const std::string& picture)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
            if (Import(window, picture))
                return;
    }
    // The same for the window of that title, looked up again for each try:
    // a window can be replaced by another of its title.
    void CaptureNamed(const std::string& title, const std::string& picture)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::string window = WindowNamed(title);
            if (!window.empty() && Import(window, picture))
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
    }
    // The id of the window with that title once it shows, else empty.
    std::string WindowNamed(const std::string& title)
    {
        std::string id;
        Eventually([&] {
            std::istringstream found(m_Screen.Run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null"));
            std::getline(found, id);
            return !id.empty();
        });
        return id;
    }
    bool IsShown(const std::string& title)
    {
        return !m_Screen.Run("xdotool search --onlyvisible --name '^" + title + "$' 2>/dev/null").empty();
    }
    Geometry GeometryOf(const std::string& window)
    {
        const std::string text = m_Screen.Run("xwininfo -id " + window + " 2>/dev/null");
        return Geometry{FieldOf(text, "Absolute upper-left X:"), FieldOf(text, "Absolute upper-left Y:"),
                        FieldOf(text, "Width:"), FieldOf(text, "Height:")};
    }
    bool BecomesGeometry(const std::string& window, const Geometry& expected)
    {
        return Eventually([&] { return GeometryOf(window) == expected; }, 20);
    }
    void Keys(const std::string& keys) { m_Screen.Run("xdotool key --delay 50 " + keys); }
    std::string Log() { return ReadText(m_Installation.File("Player.log")); }
    int Count(const std::string& text)
    {
        const std::string log = Log();
        int count = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }
    // Where relative pointer motion from a point inside the window ends.
    std::pair<int, int> PointerAfterMotion(int fromX, int fromY, int stepX, int stepY)
    {
        m_Screen.Run("xdotool mousemove --sync " + std::to_string(fromX) + " " + std::to_string(fromY));
        for (int step = 0; step < 12; ++step)
            m_Screen.Run("xdotool mousemove_relative -- " + std::to_string(stepX) + " " + std::to_string(stepY));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::string location = m_Screen.Run("xdotool getmouselocation");
        return {FieldOf(location, "x:"), FieldOf(location, "y:")};
    }
    std::string Ini() { return ReadByConfigParser(m_Installation.File("Player.ini")); }
    // The program let run for a moment, then stopped.
    static void RunSlice(pid_t program)
    {
        kill(program, SIGCONT);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        kill(program, SIGSTOP);
    }
    // Waits until the stopped program is held; false once it has ended.
    static bool HoldStill(pid_t program)
    {
        const std::string stat = "/proc/" + std::to_string(program) + "/stat";
        for (int poll = 0; poll < 5000; ++poll) {
            // The state follows the parenthesised command name.
            const std::string text = ReadText(stat);
            const size_t close = text.rfind(')');
            if (close == std::string::npos || close + 2 >= text.size())
                return false;
            const char state = text[close + 2];
            if (state == 'Z' || state == 'X')
                return false;
            if (state == 'T' || state == 't')
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    VirtualScreen m_Screen;
    Installation m_Installation;
    TemporaryFolder m_Output;
};

} // namespace

TEST_F(PlayerScreenTest, AltEnterGoesFullscreenAndBackToTheLastWindowAndTheIniKeepsTheLastChoice)
{
    WriteText(m_Installation.File("Player.ini"), "[Window]\r\nX=100\r\nY=80\r\n");
    const Geometry windowed{100, 80, 640, 480};
    {
        std::unique_ptr<ProgramRun> run = Start({});
        const std::string window = WindowNamed("Tiltway");
        ASSERT_FALSE(window.empty()) << run->Output();
        ASSERT_TRUE(BecomesGeometry(window, windowed)) << GeometryOf(window);
        Keys("alt+Return");
        EXPECT_TRUE(BecomesGeometry(window, wholeScreen)) << GeometryOf(window);
        Keys("alt+Return");
        EXPECT_TRUE(BecomesGeometry(window, windowed)) << GeometryOf(window);
        Keys("alt+Return");
        EXPECT_TRUE(BecomesGeometry(window, wholeScreen)) << GeometryOf(window);
        kill(run->Pid(), SIGTERM);
        EXPECT_EQ(run->Wait(), 0) << run->Output();
    }
    EXPECT_TRUE(HasLine(Ini(), "Graphics.FullScreen=1")) << Ini();

    // Started fullscreen; back in the window where the last run left it.
    std::unique_ptr<ProgramRun> run = Start({});
    const std::string window = WindowNamed("Tiltway");
    ASSERT_FALSE(window.empty()) << run->Output();
    ASSERT_TRUE(BecomesGeometry(window, wholeScreen)) << GeometryOf(window);
    Keys("alt+Return");
    EXPECT_TRUE(BecomesGeometry(window, windowed)) << GeometryOf(window);
    kill(run->Pid(), SIGTERM);
    EXPECT_EQ(run->Wait(), 0) << run->Output();
    EXPECT_TRUE(HasLine(Ini(), "Graphics.FullScreen=0")) << Ini();
    EXPECT_TRUE(HasLine(Ini(), "Window.X=100")) << Ini();
}

TEST_F(PlayerScreenTest, AltF4LeavesFullscreenClosesAndKeepsTheSavedFullScreen)
{
    WriteText(m_Installation.File("Player.ini"), "[Graphics]\r\nFullScreen=1\r\n");
    std::unique_ptr<ProgramRun> run = Start({});
    const std::string window = WindowNamed("Tiltway");
    ASSERT_FALSE(window.empty()) << run->Output();
    ASSERT_TRUE(BecomesGeometry(window, wholeScreen)) << GeometryOf(window);
    ASSERT_TRUE(Eventually([&] { return Count("Game is playing.") >= 2; }));
    Keys("alt+F4");
    EXPECT_EQ(run->Wait(), 0) << run->Output();
    // Leaving fullscreen on the way out is no choice of the user's.
    EXPECT_EQ(Count("Game is paused."), 2) << Log();
    EXPECT_NE(Log().find("[DEBUG]: Player shut down."), std::string::npos);
    EXPECT_TRUE(HasLine(Ini(), "Graphics.FullScreen=1")) << Ini();
}

TEST_F(PlayerScreenTest, WithClipCursorTheCursorStaysInTheClientAreaAndWithoutItGoesFree)
{
    WriteText(m_Installation.File("Player.ini"), "[Window]\r\nX=300\r\nY=200\r\n");
    for (const bool clip : {true, false}) {
        std::unique_ptr<ProgramRun> run = Start(clip ? std::vector<std::string>{"--clip-cursor"}
                                                     : std::vector<std::string>{});
        const std::string window = WindowNamed("Tiltway");
        ASSERT_FALSE(window.empty()) << run->Output();
        ASSERT_TRUE(BecomesGeometry(window, Geometry{300, 200, 640, 480})) << GeometryOf(window);
        // Confined again once back from fullscreen.
        Keys("alt+Return");
        ASSERT_TRUE(BecomesGeometry(window, wholeScreen)) << GeometryOf(window);
        Keys("alt+Return");
        ASSERT_TRUE(BecomesGeometry(window, Geometry{300, 200, 640, 480})) << GeometryOf(window);
        // The player confines the cursor again once it has handled the
        // switch back, which a busy machine does a while after the window
        // has its size.
        std::pair<int, int> downRight;
        std::pair<int, int> upLeft;
        Eventually([&] {
            downRight = PointerAfterMotion(500, 400, 80, 80);
            upLeft = PointerAfterMotion(500, 400, -80, -80);
            return clip ? downRight == std::make_pair(939, 679) && upLeft == std::make_pair(300, 200)
                        : downRight.first > 940 && upLeft.second < 200;
        }, 30);
        if (clip) {
            EXPECT_EQ(downRight, std::make_pair(939, 679));
            EXPECT_EQ(upLeft, std::make_pair(300, 200));
        } else {
            EXPECT_GT(downRight.first, 940);
            EXPECT_LT(upLeft.second, 200);
        }
        kill(run->Pid(), SIGTERM);
        EXPECT_EQ(run->Wait(), 0) << run->Output();
    }
}

TEST_F(PlayerScreenTest, TheDialogsAreDrawnAndAnsweredByKeys)
{
    std::filesystem::create_directories("pictures");
    const std::string setupPicture = std::filesystem::absolute("pictures/FullScreenSetup.png");
    const std::string aboutPicture = std::filesystem::absolute("pictures/About.png");
    std::filesystem::remove(setupPicture);
    std::filesystem::remove(aboutPicture);
    WriteText(m_Installation.File("Player.ini"), "[Graphics]\r\nWidth=800\r\nHeight=600\r\n");

    // Asked for, the dialog shows before the game's window and its choice
    // (the first mode, 640 x 480) is saved.
    std::unique_ptr<ProgramRun> run = Start({"--manual-setup"});
    const std::string setup = WindowNamed("FullScreen Setup");
    ASSERT_FALSE(setup.empty()) << run->Output();
    EXPECT_FALSE(IsShown("Tiltway"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CaptureNamed("FullScreen Setup", setupPicture);
    Keys("Tab Home Return");
    const std::string window = WindowNamed("Tiltway");
    ASSERT_FALSE(window.empty()) << run->Output();
    EXPECT_FALSE(IsShown("FullScreen Setup"));

    Keys("alt+slash");
    const std::string about = WindowNamed("About");
    ASSERT_FALSE(about.empty()) << run->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CaptureNamed("About", aboutPicture);
    Keys("Return");
    EXPECT_TRUE(Eventually([&] { return !IsShown("About"); }, 20));
    // The game has its keys again.
    Keys("alt+Return");
    EXPECT_TRUE(BecomesGeometry(window, wholeScreen)) << GeometryOf(window);
    kill(run->Pid(), SIGTERM);
    EXPECT_EQ(run->Wait(), 0) << run->Output();

    EXPECT_TRUE(HasLine(Ini(), "Graphics.Width=640")) << Ini();
    EXPECT_TRUE(HasLine(Ini(), "Graphics.Height=480")) << Ini();
    for (const std::string& picture : {setupPicture, aboutPicture}) {
        const std::string size = CommandOutput("identify -format '%w %h' '" + picture + "' 2>/dev/null");
        int width = 0;
        int height = 0;
        std::istringstream(size) >> width >> height;
        EXPECT_GT(width, height) << picture;
        EXPECT_GT(height, 50) << picture;
    }
}

// The render engine's debug keys read the keyboard as it is held, through
// the real rasterizer in a window of the screen's one mode, with the
// player's options for both on: Ctrl+Alt+F10 dumps the colour, depth and
// stencil buffers; Ctrl+Alt+F11
// enters the debug render mode, whose texts are drawn over the frame and
// which waits for a key of its set each frame; R shows the render states
// beside them; Ctrl+Alt+F11 leaves it.
TEST_F(PlayerScreenTest, DebugKeysDumpTheBuffersAndStepTheDebugRenderMode)
{
    const std::string engines = m_Output / "Engines";
    std::filesystem::create_directories(engines);
    for (const char* library : {"OX2_3D.so", "OXDX9Rasterizer.so"})
        std::filesystem::copy_file(runtime + "/RenderEngines/" + library, engines + "/" + library);
    WriteText(m_Installation.File("Player.ini"), "[Window]\r\nX=0\r\nY=0\r\n");
    std::filesystem::create_directories("pictures");
    const auto picture = [](const char* name) { return std::filesystem::absolute(std::string("pictures/") + name).string(); };
    // Bright pixels in a part of a picture, where the white text goes.
    const auto bright = [](const std::string& file, const char* area) {
        return std::atoi(CommandOutput("convert '" + file + "' -crop " + area +
                                       " -fx 'r>0.8&&g>0.8&&b>0.8' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null")
                             .c_str());
    };
    // A chord held long enough for a frame to see it, also a slow frame
    // of a busy machine, or until what it does is seen: the engine acts on
    // a chord once and waits for its release. X servers keep Ctrl+Alt with
    // an F-key for switching consoles and never hand that press on, so a
    // chord with an F-key has it go down first.
    const auto hold = [&](const std::string& keys, const std::function<bool()>& done = {}) {
        std::string down = keys;
        for (char& character : down)
            character = character == '+' ? ' ' : character;
        m_Screen.Run("xdotool keydown " + down);
        if (done)
            Eventually(done, 30);
        else
            std::this_thread::sleep_for(std::chrono::seconds(2));
        m_Screen.Run("xdotool keyup " + down);
    };
    constexpr const char* DebugText = "300x24+1+1";
    constexpr const char* StatesText = "200x200+300+1";

    std::unique_ptr<ProgramRun> run =
        Start({"--width", "1280", "--height", "1024", "--enable-screen-dump", "--enable-debug-mode"});
    const std::string window = WindowNamed("Tiltway");
    ASSERT_FALSE(window.empty()) << run->Output();
    ASSERT_TRUE(Eventually([&] { return Count("Game is playing.") >= 1; })) << Log();
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const auto dump = [&](const char* which) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Installation.Folder()))
            if (entry.path().filename() == std::string("OXScreenShot_") + which + ".bmp")
                return entry.path().string();
        return std::string();
    };
    const auto dumped = [&] { return !dump("Color").empty() && !dump("Depth").empty() && !dump("Stencil").empty(); };
    hold("F10+ctrl+alt", dumped);
    ASSERT_TRUE(Eventually(dumped, 30));
    EXPECT_EQ(CommandOutput("identify -format '%w %h' '" + dump("Color") + "'"), "1280 1024");

    Capture(window, picture("DebugBefore.png"));
    const int before = bright(picture("DebugBefore.png"), DebugText);
    const int statesBefore = bright(picture("DebugBefore.png"), StatesText);
    hold("F11+ctrl+alt");
    EXPECT_TRUE(Eventually([&] {
        Capture(window, picture("DebugMode.png"));
        return bright(picture("DebugMode.png"), DebugText) > before + 30;
    }, 30)) << "no debug text over the frame";
    hold("r");
    EXPECT_TRUE(Eventually([&] {
        Capture(window, picture("DebugRenderStates.png"));
        return bright(picture("DebugRenderStates.png"), StatesText) > statesBefore + 30;
    }, 30)) << "no render states beside it";
    hold("F11+ctrl+alt");
    EXPECT_TRUE(Eventually([&] {
        Capture(window, picture("DebugAfter.png"));
        return bright(picture("DebugAfter.png"), DebugText) <= before + 5;
    }, 30)) << "the debug texts stay";
    Keys("alt+F4");
    EXPECT_EQ(run->Wait(), 0) << run->Output();
}

TEST_F(PlayerScreenTest, TheSplashShowsCentredAtItsSizeBeforeTheMainWindow)
{
    std::filesystem::create_directories("pictures");
    const std::string picture = std::filesystem::absolute("pictures/Splash.png");
    std::filesystem::remove(picture);
    CommandOutput("convert -size 400x300 xc:'#2050c0' -type TrueColor BMP3:'" + m_Installation.File("splash.bmp") +
                  "'");
    WriteText(m_Installation.File("Player.ini"), "[Startup]\r\nVerbose=1\r\n");
    // The splash shows for its few hundred redraws, less than a second,
    // which a busy machine's searches can miss: the player runs in short
    // slices and is looked at while it is held between them.
    std::unique_ptr<ProgramRun> run = Start({});
    const pid_t player = run->Pid();
    std::string splash;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (splash.empty() && std::chrono::steady_clock::now() < deadline) {
        RunSlice(player);
        if (!HoldStill(player))
            break;
        std::istringstream found(m_Screen.Run("xdotool search --onlyvisible --name '^SPLASH$' 2>/dev/null"));
        std::getline(found, splash);
    }
    ASSERT_FALSE(splash.empty()) << run->Output();
    EXPECT_FALSE(IsShown("Tiltway"));
    EXPECT_EQ(GeometryOf(splash), (Geometry{440, 362, 400, 300}));
    // The window may show a moment before its first redraw.
    const auto centre = [&] {
        return CommandOutput("convert '" + picture + "' -format '%[pixel:p{200,150}]' info: 2>/dev/null");
    };
    const auto drawn = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (bool first = true; centre() != "srgb(32,80,192)" && IsShown("SPLASH") &&
                            std::chrono::steady_clock::now() < drawn;
         first = false) {
        if (!first) {
            RunSlice(player);
            if (!HoldStill(player))
                break;
        }
        Capture(splash, picture);
    }
    EXPECT_EQ(centre(), "srgb(32,80,192)");
    kill(player, SIGCONT);
    const std::string window = WindowNamed("Tiltway");
    ASSERT_FALSE(window.empty()) << run->Output();
    EXPECT_FALSE(IsShown("SPLASH"));
    kill(run->Pid(), SIGTERM);
    EXPECT_EQ(run->Wait(), 0) << run->Output();
}

TEST_F(PlayerScreenTest, TheConfigurationToolIsDrawnInEnglishAndInChineseAndSaves)
{
    std::filesystem::create_directories("pictures");
    const std::string english = std::filesystem::absolute("pictures/ConfigurationEnglish.png");
    const std::string chinese = std::filesystem::absolute("pictures/ConfigurationChinese.png");
    std::filesystem::remove(english);
    std::filesystem::remove(chinese);
    std::vector<std::string> environment = m_Screen.Environment(m_Output);
    environment.push_back("LC_ALL=C");
    ProgramRun tool({m_Installation.Program(), "--config-tool"}, m_Output / "tool.txt", true, environment);
    ASSERT_FALSE(WindowNamed("Tiltway Player Configuration").empty()) << tool.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Looked up again once it has settled: on a busy screen the first window
    // found can be one the tool replaces while it starts.
    const std::string window = WindowNamed("Tiltway Player Configuration");
    Capture(window, english);
    // From OK, the first control, back to the last one: the interface's language.
    Keys("shift+Tab Down");
    EXPECT_TRUE(Eventually([&] { return m_Screen.Run("xdotool getwindowname " + window) == "Tiltway Player 配置工具\n"; }, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Capture(window, chinese);
    Keys("Return");
    EXPECT_EQ(tool.Wait(), 0) << tool.Output();
    EXPECT_TRUE(HasLine(Ini(), "Interface.UILanguage=1")) << Ini();
    EXPECT_TRUE(HasLine(Ini(), "Graphics.Width=640")) << Ini();

    // Both drawn at the dialog's size, and the Chinese labels differ from the
    // English ones in many pixels.
    for (const std::string& picture : {english, chinese})
        EXPECT_EQ(CommandOutput("identify -format '%w %h' '" + picture + "' 2>/dev/null"),
                  CommandOutput("identify -format '%w %h' '" + english + "' 2>/dev/null"));
    const std::string differing =
        CommandOutput("compare -metric AE '" + english + "' '" + chinese + "' null: 2>&1");
    EXPECT_GT(std::atoi(differing.c_str()), 2000) << differing;
}

TEST_F(PlayerScreenTest, AltCInTheGameOpensTheConfigurationAndOkTellsOfTheRestart)
{
    WriteText(m_Installation.File("Player.ini"), "[Startup]\r\nVerbose=1\r\n");
    std::unique_ptr<ProgramRun> run = Start({});
    const std::string window = WindowNamed("Tiltway");
    ASSERT_FALSE(window.empty()) << run->Output();
    Keys("alt+c");
    const std::string dialog = WindowNamed("Tiltway Player Configuration");
    ASSERT_FALSE(dialog.empty()) << run->Output();
    Keys("Return");
    EXPECT_TRUE(Eventually([&] { return !IsShown("Tiltway Player Configuration"); }, 20));
    // SDL's box needs the X server's core fonts; without them the notice
    // goes to standard error.
    EXPECT_TRUE(Eventually([&] {
        return IsShown("Restart Required") ||
               run->Output().find("Restart Required: Configuration saved.") != std::string::npos;
    }, 20)) << run->Output();
    if (IsShown("Restart Required")) {
        Keys("Return");
        EXPECT_TRUE(Eventually([&] { return !IsShown("Restart Required"); }, 20));
    }
    EXPECT_TRUE(HasLine(Ini(), "Interface.UILanguage=0")) << Ini();
    kill(run->Pid(), SIGTERM);
    EXPECT_EQ(run->Wait(), 0) << run->Output();
}

// A screen whose modes hold no 640 x 480, as most virtual machines and
// remote desktops have: the default window starts without a dialog,
// centred on the screen, and shows the frame the headless run draws.
TEST(PlayerWindowedStartTest, OnAScreenWithoutTheWindowsModeTheDefaultsReachTheFirstFrame)
{
    if (!VirtualScreen::ToolsAreThere())
        GTEST_SKIP() << "Xvfb, xdotool, xwininfo or ImageMagick is not installed";
    VirtualScreen screen("1024x768");
    ASSERT_TRUE(screen.IsUp());
    Installation installation;
    TemporaryFolder output;
    WriteText(installation.File("Player.ini"), "[Startup]\r\nVerbose=1\r\n");
    // Without the opening the game stands in its menu until the demo starts,
    // so every run below shows the same frame.
    ProgramRun headless(
        Command(installation, {"--skip-opening", "--frames", "3", "--screenshot", output / "headless.bmp"}),
        output / "headless.txt");
    ASSERT_EQ(headless.Wait(), 0) << headless.Output();

    // With the screen, "--frames" and "--screenshot" work as without one.
    ProgramRun framed(Command(installation, {"--skip-opening", "--frames", "3", "--screenshot", output / "window.bmp"}),
                      output / "framed.txt", true, screen.Environment(output));
    ASSERT_EQ(framed.Wait(), 0) << framed.Output();
    const std::string log = ReadText(installation.File("Player.log"));
    EXPECT_NE(log.find("[DEBUG]: Window: 640 x 480 x 32, which needs no screen mode of its size"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unable to find screen mode"), std::string::npos) << log;
    EXPECT_NE(framed.Output().find("frame 3: "), std::string::npos) << framed.Output();

    // Played until closed, the window lies centred and shows the same frame.
    // The frames are counted so that the test sees when the first are drawn.
    ProgramRun played(Command(installation, {"--skip-opening", "--frames", "100000"}), output / "played.txt", true,
                      screen.Environment(output));
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window.empty() && std::chrono::steady_clock::now() < deadline) {
        std::istringstream found(screen.Run("xdotool search --onlyvisible --name '^Tiltway$' 2>/dev/null"));
        std::getline(found, window);
        if (window.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << played.Output();
    // Once its first frames are drawn the player is held, so that the window
    // keeps the menu while it is measured and captured, however slow the
    // machine: the menu starts its demo after three seconds.
    while (played.Output().find("frame 10: ") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(played.Pid(), SIGSTOP);
    ASSERT_NE(played.Output().find("frame 10: "), std::string::npos) << played.Output();
    EXPECT_TRUE(screen.Run("xdotool search --onlyvisible --name '^FullScreen Setup$' 2>/dev/null").empty());
    const std::string geometry = screen.Run("xwininfo -id " + window + " 2>/dev/null");
    EXPECT_EQ(FieldOf(geometry, "Absolute upper-left X:"), (1024 - 640) / 2) << geometry;
    EXPECT_EQ(FieldOf(geometry, "Absolute upper-left Y:"), (768 - 480) / 2) << geometry;
    EXPECT_EQ(FieldOf(geometry, "Width:"), 640) << geometry;
    const std::string captured = output / "captured.png";
    for (int attempt = 0; attempt < 3 && !std::filesystem::exists(captured); ++attempt)
        screen.Run("timeout 20 import -silent -window " + window + " '" + captured + "'");
    kill(played.Pid(), SIGCONT);
    kill(played.Pid(), SIGTERM);
    EXPECT_EQ(played.Wait(), 0) << played.Output();

    std::filesystem::create_directories("pictures");
    for (const std::string& picture : {output / "window.bmp", captured}) {
        // The mean difference per channel, on a scale of 0 to 1.
        const std::string difference = CommandOutput("compare -metric MAE '" + picture + "' '" + output /
                                                     "headless.bmp" + "' null: 2>&1");
        const size_t open = difference.find('(');
        ASSERT_NE(open, std::string::npos) << difference;
        EXPECT_LT(std::atof(difference.c_str() + open + 1), 0.02) << picture << ": " << difference;
    }
    std::filesystem::copy_file(captured, "pictures/PlayerWindowedStart1024x768.png",
                               std::filesystem::copy_options::overwrite_existing);
}
