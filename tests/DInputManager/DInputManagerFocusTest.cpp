// The input manager with a real window on an X server (run under xvfb-run):
// keys typed through the server reach the manager only while one of our
// windows has the focus, the mouse at the foreground level is not acquired
// while another program has it, and warping the cursor is no motion.
#include "DInputKeyboardKeyType.h"
#include "DInputManager.h"
#include "DInputMouseOperations.h"
#include "NuDebugOutput.h"
#include "NuWindow.h"
#include "NuWindowFocus.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OxDirectInput.h"
#include "OxInputCursor.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

extern char** environ;

using namespace OxPlatform;

namespace {

constexpr const char* windowTitle = "InputFocusTest";
constexpr const char* thiefTitle = "InputFocusThief";

// Presses and releases SDL has reported since TypeKey last set this to zero.
int KeyEventCount = 0;

// An event watch sees each event as it is added to the queue, so the count holds although
// PumpUntil throws the queue away. SDL ignores the result of a watch.
int CountKeyEvents(void*, SDL_Event* event)
{
    if (event->type == SDL_KEYDOWN || event->type == SDL_KEYUP)
        ++KeyEventCount;
    return 0;
}

void IgnoreDebugText(const char*, void*) {}

bool RunShell(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Pumps until the condition holds or, on a busy machine too, enough
// seconds have passed.
template <typename Condition>
bool PumpUntil(Condition condition, int milliseconds = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        SDL_PumpEvents();
        // Nobody polls the queue here, so it is emptied on each round to keep it from filling up.
        // The watches have run by then.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One last look, for a condition that became true during the final sleep.
    return condition();
}

void PumpFor(int milliseconds)
{
    // A condition that never holds makes the loop run for the whole time.
    PumpUntil([] { return false; }, milliseconds);
}

class DInputManagerFocusTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, but GoogleTest still calls TearDown, which therefore has
        // to cope with members that are still null.
        if (!std::getenv("DISPLAY") || !RunShell("command -v xdotool >/dev/null && command -v xmessage >/dev/null"))
            GTEST_SKIP() << "needs an X server, xdotool and xmessage";
        NuSetDebugOutputHandler(IgnoreDebugText, nullptr);
        ASSERT_EQ(OXStartUp(), OX_OK);
        m_Window = NuCreateWindow(windowTitle, 100, 100, 320, 240);
        ASSERT_NE(m_Window, nullptr);
        SDL_AddEventWatch(CountKeyEvents, nullptr);
        ASSERT_EQ(OXCreateContext(&m_Context, m_Window, 0, 0), OX_OK);
        RegisterKeyboardKeyType(m_Context);
        RegisterMouseOperations(m_Context);
        m_Manager = new DInputManager(m_Context);
        PumpFor(200);
    }
    void TearDown() override
    {
        // The order matters: the mouse goes before the interface that made it, and the context
        // before the window it was created with.
        StopThief();
        if (m_Mouse)
            m_Mouse->Release();
        if (m_DirectInput)
            m_DirectInput->Release();
        if (m_Context)
            OXCloseContext(m_Context);
        SDL_DelEventWatch(CountKeyEvents, nullptr);
        if (m_Window)
            NuDestroyWindow(m_Window);
        OXShutdown();
        NuSetDebugOutputHandler(nullptr, nullptr);
    }

    bool FocusOurWindow()
    {
        // The search waits until a window with that title exists. The command's own result is
        // ignored, since what counts is whether the input layer sees the focus, and that can come
        // a little later.
        RunShell(std::string("xdotool search --sync --name ") + windowTitle + " windowfocus --sync");
        return PumpUntil([this] { return NuHasKeyboardFocus(m_Window) != 0; });
    }

    // Another program, whose window takes the focus.
    bool FocusAnotherProgram()
    {
        const char* arguments[] = {"xmessage", "-title", thiefTitle, "focus", nullptr};
        // Returns an error number rather than -1, so anything but 0 is a failure. The cast only
        // satisfies the parameter type.
        if (posix_spawnp(&m_Thief, "xmessage", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
            return false;
        RunShell(std::string("xdotool search --sync --name ") + thiefTitle + " windowfocus --sync");
        return PumpUntil([this] { return NuHasKeyboardFocus(m_Window) == 0; });
    }

    void StopThief()
    {
        // Both the tests and TearDown call this. Without the guard, a second call would pass 0 to
        // kill, which signals the whole process group, this test included.
        if (m_Thief <= 0)
            return;
        kill(m_Thief, SIGTERM);
        // Waits for the child to end and reaps it, so that no zombie stays behind.
        waitpid(m_Thief, nullptr, 0);
        m_Thief = 0;
    }

    // Types one key through the X server and returns how many events the manager buffered for it:
    // 2 for a press and its release, 0 if they went to another window. In that second case no
    // event arrives to end the wait, so the call takes the full 5 seconds.
    int TypeKey(const char* key)
    {
        KeyEventCount = 0;
        RunShell(std::string("xdotool key ") + key);
        PumpUntil([] { return KeyEventCount >= 2; }, 5000);
        // The buffer is read between PreProcess and PostProcess, as a block would read it within a
        // frame.
        m_Manager->PreProcess();
        const int buffered = m_Manager->GetKeyBufferCount();
        m_Manager->PostProcess();
        return buffered;
    }

    // A mouse as the manager starts it: at the foreground level of the window.
    void StartForegroundMouse()
    {
        void* created = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr), DI_OK);
        m_DirectInput = static_cast<IDirectInput8A*>(created);
        ASSERT_EQ(m_DirectInput->CreateDevice(GUID_SysMouse, &m_Mouse, nullptr), DI_OK);
        ASSERT_EQ(m_Mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
        ASSERT_EQ(m_Mouse->SetCooperativeLevel(m_Window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
        // DirectInput's default buffer size is 0, with which GetDeviceData has nothing to return.
        // The header gives its own sizes and addresses the whole device; 16 records match the
        // array in ReadMouse.
        DIPROPDWORD size = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, 16};
        ASSERT_EQ(m_Mouse->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
    }

    HRESULT ReadMouse()
    {
        DIDEVICEOBJECTDATA records[16];
        // Room for 16 records going in, the number read coming out. The final 0 in the call
        // removes the records from the buffer, where DIGDD_PEEK would leave them.
        DWORD count = 16;
        return m_Mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0);
    }

    OXContext* m_Context = nullptr;
    DInputManager* m_Manager = nullptr;
    void* m_Window = nullptr;
    pid_t m_Thief = 0;
    IDirectInput8A* m_DirectInput = nullptr;
    IDirectInputDevice8A* m_Mouse = nullptr;
};

TEST_F(DInputManagerFocusTest, KeysArriveOnlyWhileTheWindowHasTheFocus)
{
    ASSERT_TRUE(FocusOurWindow());
    EXPECT_EQ(TypeKey("a"), 2);
    ASSERT_TRUE(FocusAnotherProgram());
    EXPECT_EQ(TypeKey("b"), 0);
    // The key typed into the other window must not show in the key states either, not just be
    // absent from the buffer.
    EXPECT_TRUE(m_Manager->IsKeyUp(0x30));
    StopThief();
    ASSERT_TRUE(FocusOurWindow());
    EXPECT_EQ(TypeKey("c"), 2);
}

TEST_F(DInputManagerFocusTest, ForegroundMouseIsNotAcquiredWhileAnotherProgramHasTheFocus)
{
    StartForegroundMouse();
    ASSERT_TRUE(FocusOurWindow());
    ASSERT_EQ(m_Mouse->Acquire(), DI_OK);
    EXPECT_EQ(ReadMouse(), DI_OK);
    ASSERT_TRUE(FocusAnotherProgram());
    // The loss is reported once as lost input; after that the device simply counts as not
    // acquired, and reading will not bring it back. Only a new Acquire does, and that is refused
    // until our window has the focus again.
    EXPECT_EQ(ReadMouse(), DIERR_INPUTLOST);
    EXPECT_EQ(ReadMouse(), DIERR_NOTACQUIRED);
    EXPECT_EQ(m_Mouse->Acquire(), DIERR_OTHERAPPHASPRIO);
    StopThief();
    ASSERT_TRUE(FocusOurWindow());
    EXPECT_EQ(m_Mouse->Acquire(), DI_OK);
    EXPECT_EQ(ReadMouse(), DI_OK);
}

TEST_F(DInputManagerFocusTest, WarpingTheCursorIsNoMotionButMovingItIs)
{
    ASSERT_TRUE(FocusOurWindow());
    m_Manager->OnOXPlay();
    OXPOINT origin = {0, 0};
    // The warp targets below are screen coordinates, so the window's client origin is converted
    // first.
    ASSERT_TRUE(NuClientToScreen(m_Window, &origin));
    // Several warps within one frame: SDL alone reports the later ones as
    // motion from the earlier targets.
    for (int step = 1; step <= 3; ++step) {
        const Nu2DVector target(static_cast<float>(origin.x + 40 * step), static_cast<float>(origin.y + 30 * step));
        m_Manager->SetMousePosition(&target);
    }
    PumpFor(200);
    m_Manager->PreProcess();
    // Starts at 9 so that a zero afterwards proves the manager wrote it.
    NuVector motion(9.0f, 9.0f, 9.0f);
    m_Manager->GetMouseRelativePosition(&motion);
    EXPECT_EQ(motion.x, 0.0f);
    EXPECT_EQ(motion.y, 0.0f);
    Nu2DVector position;
    m_Manager->GetMousePosition(&position);
    // The last of the three targets, 40 * 3 and 30 * 3 from the origin, wins.
    EXPECT_EQ(position.x, static_cast<float>(origin.x + 120));
    EXPECT_EQ(position.y, static_cast<float>(origin.y + 90));
    m_Manager->PostProcess();

    // The double dash ends the options, so that -4 is taken as a distance.
    RunShell("xdotool mousemove_relative -- 7 -4");
    PumpFor(200);
    m_Manager->PreProcess();
    m_Manager->GetMouseRelativePosition(&motion);
    EXPECT_EQ(motion.x, 7.0f);
    EXPECT_EQ(motion.y, -4.0f);
}

} // namespace
