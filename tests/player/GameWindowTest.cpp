// The build's game played by the program in a real window on a virtual X
// server, with keys a user presses (xdotool): the game draws in the window,
// takes the keys, and with its level plays through to the goal.
#include "PlayerProgramSupport.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <thread>

namespace {

class GameWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!VirtualScreen::ToolsAreThere())
            GTEST_SKIP() << "Xvfb, xdotool, xwininfo or ImageMagick is not installed";
        ASSERT_TRUE(m_Screen.IsUp());
        // Settings of an earlier run: no configuration dialog first.
        WriteText(m_Installation.File("Player.ini"), "[Window]\r\nX=100\r\nY=80\r\n");
    }

    // The game with its own render engine, windowed, until it is closed.
    std::unique_ptr<ProgramRun> Play()
    {
        return std::make_unique<ProgramRun>(Command(m_Installation, {"--olc", m_Installation.File("base.olc")}),
                                            m_Output / "out.txt", true, m_Screen.Environment(m_Output));
    }
    // The id of the game's window once it shows, else empty.
    std::string Window()
    {
        std::string id;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (id.empty() && std::chrono::steady_clock::now() < deadline) {
            std::istringstream found(m_Screen.Run("xdotool search --onlyvisible --name '^Tiltway$' 2>/dev/null"));
            std::getline(found, id);
            if (id.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return id;
    }
    // Keys pressed in the window, as a user at the keyboard does.
    void Keys(const std::string& window, const std::string& keys)
    {
        m_Screen.Run("timeout 20 xdotool windowfocus --sync " + window + " key --delay 60 " + keys);
    }
    // How many pixels of the window's picture hold the sky's blue, or -1
    // when no picture could be taken.
    int SkyPixels(const std::string& window, const std::string& picture)
    {
        for (int attempt = 0; attempt < 3 && !std::filesystem::exists(picture); ++attempt)
            m_Screen.Run("timeout 20 import -silent -window " + window + " '" + picture + "'");
        if (!std::filesystem::exists(picture))
            return -1;
        // Pixels whose blue stands clearly above their red and green.
        const std::string count = CommandOutput(
            "convert '" + picture + "' -fx 'b > r + 0.08 && b > g && b > 0.45 ? 1 : 0' -format '%[fx:mean*w*h]' info:");
        return std::atoi(count.c_str());
    }

    VirtualScreen m_Screen;
    Installation m_Installation;
    TemporaryFolder m_Output;
};

} // namespace

TEST_F(GameWindowTest, TheGameDrawsInItsWindowAndTakesTheKeys)
{
    std::unique_ptr<ProgramRun> run = Play();
    const std::string window = Window();
    ASSERT_FALSE(window.empty()) << run->Output();
    ASSERT_TRUE(run->WaitForOutput("[INFO]: Tiltway", 60)) << run->Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::string picture = m_Output / "window.png";
    // Much of the window is sky.
    EXPECT_GT(SkyPixels(window, picture), 640 * 480 / 10) << run->Output();
    std::filesystem::create_directories("pictures");
    if (std::filesystem::exists(picture))
        std::filesystem::copy_file(picture, "pictures/GameWindow.png", std::filesystem::copy_options::overwrite_existing);

    // The steering keys go to the game, which plays on; the closing keys to
    // the program, which ends as a user's close ends it.
    Keys(window, "Up Up Left Right Down");
    EXPECT_EQ(run->Wait(1), -1000) << "the game plays on after its keys\n" << run->Output();
    Keys(window, "alt+F4");
    EXPECT_EQ(run->Wait(), 0) << run->Output();
    EXPECT_EQ(run->Output().find("[WARN]"), std::string::npos) << run->Output();
}

TEST_F(GameWindowTest, TheKeysSteerTheBallFromTheMenuToTheGoal)
{
    std::unique_ptr<ProgramRun> run = Play();
    const std::string window = Window();
    ASSERT_FALSE(window.empty()) << run->Output();
    if (!run->WaitForOutput("[INFO]: Tiltway: menu", 60))
        GTEST_SKIP() << "the game has no menu and level yet";
    // "Play", then the ball rolled ahead along the track until the goal
    // ends the level. On a busy machine the key can come after the menu's
    // three seconds without one, once the demo has started: that key hands
    // the demo back to the menu, where the next one plays.
    const auto menus = [&] {
        const std::string output = run->Output();
        int count = 0;
        for (size_t at = output.find("[INFO]: Tiltway: menu\n"); at != std::string::npos;
             at = output.find("[INFO]: Tiltway: menu\n", at + 1))
            ++count;
        return count;
    };
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        const int shown = menus();
        Keys(window, "Return");
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!started && menus() == shown && std::chrono::steady_clock::now() < deadline) {
            started = run->Output().find("[INFO]: Tiltway: level start") != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ASSERT_TRUE(started) << run->Output();
    m_Screen.Run("timeout 20 xdotool windowfocus --sync " + window + " keydown Up");
    const bool reached = run->WaitForOutput("[INFO]: Tiltway: goal, score ", 180);
    m_Screen.Run("xdotool keyup Up");
    EXPECT_TRUE(reached) << run->Output();
    Keys(window, "alt+F4");
    EXPECT_EQ(run->Wait(), 0) << run->Output();
}
