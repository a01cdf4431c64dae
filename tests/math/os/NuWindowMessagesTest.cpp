/*
 * Checks the window message layer on top of SDL: window classes, creation and destruction, the
 * message queue, the translation of SDL events, and accelerators. Both test classes share one
 * recording procedure, which writes each call to a common log before it answers. Tests put
 * messages or SDL events in, take them out with Drain, and compare the taken messages and the log
 * with what they expect. The fixture creates the main window and then empties queue and log, so
 * that a test sees its own traffic.
 */
#include "NuWindowMessages.h"
#include "NuWindow.h"
#include "OxWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

// One call of the window procedure, with its arguments as they arrived.
struct Heard
{
    void* Window;
    uint32_t Message;
    uintptr_t WParam;
    intptr_t LParam;
};

// The log is shared by the windows of both classes, so entries also show the order of calls
// between different windows. It outlives a test, which is why SetUp clears it.
std::vector<Heard>& Log()
{
    static std::vector<Heard> log;
    return log;
}

// What NU_WM_NCCREATE answers, and the creation record it saw.
intptr_t nonClientCreateAnswer = 1;
NuWindowCreation seenCreation{};

intptr_t RecordingProcedure(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    Log().push_back(Heard{ window, message, wParam, lParam });
    if (message == NU_WM_NCCREATE) {
        // The parameter carries the address of the creation record. It is copied so that tests can
        // look at it after the creation call has returned.
        seenCreation = *reinterpret_cast<const NuWindowCreation*>(lParam);
        return nonClientCreateAnswer;
    }
    // The answer is written into the caller's structure through the parameter. The 320 by 200 come
    // back as the native window's minimum size in the creation test.
    if (message == NU_WM_GETMINMAXINFO) {
        auto* limits = reinterpret_cast<NuWindowSizeLimits*>(lParam);
        limits->MinimumTrackWidth = 320;
        limits->MinimumTrackHeight = 200;
    }
    if (message == NU_WM_COMMAND)
        return 0;
    // The default handling matters to the tests: it is what turns NU_WM_CLOSE into the destruction
    // of the window.
    return NuDefWindowProc(window, message, wParam, lParam);
}

std::vector<uint32_t> MessagesTo(void* window)
{
    std::vector<uint32_t> messages;
    for (const Heard& heard : Log())
        if (heard.Window == window)
            messages.push_back(heard.Message);
    return messages;
}

// Takes every waiting message and dispatches it; the ones taken, in order.
std::vector<NuWindowMessage> Drain(bool dispatch = true)
{
    std::vector<NuWindowMessage> taken;
    NuWindowMessage message;
    // The 1 removes the message from the queue; if it stayed there, the loop would meet the same
    // message again and again.
    while (NuPeekMessage(&message, 1)) {
        taken.push_back(message);
        // Quit ends the loop and is returned as the last entry, but is not dispatched.
        if (message.Message == NU_WM_QUIT)
            break;
        if (dispatch)
            NuDispatchMessage(&message);
    }
    return taken;
}

class NuWindowMessagesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The accelerator test compares typed characters, so the layout must not depend on the
        // machine.
        setenv("XKB_DEFAULT_RULES", "evdev", 1);
        setenv("XKB_DEFAULT_MODEL", "pc105", 1);
        setenv("XKB_DEFAULT_LAYOUT", "us", 1);
        Log().clear();
        nonClientCreateAnswer = 1;
        // The two classes share a procedure and differ in the double-click style, which decides
        // how a second click is reported.
        ASSERT_EQ(NuRegisterWindowClass("Test Window", NU_CS_DBLCLKS, RecordingProcedure), 1);
        ASSERT_EQ(NuRegisterWindowClass("Plain Window", 0, RecordingProcedure), 1);
        m_Window = NuCreateWindowEx(0, "Test Window", "Messages", NU_WS_POPUP | NU_WS_CAPTION, 40, 30, 320, 200,
                                    nullptr, &m_Window);
        ASSERT_NE(m_Window, nullptr);
        // Creating the window leaves messages behind. They are taken without dispatching, and the
        // log is cleared after that.
        Drain(false);
        Log().clear();
    }
    void TearDown() override
    {
        // The windows have to go first, because a class cannot be unregistered while a window of
        // it lives.
        NuDestroyWindow(m_Window);
        NuUnregisterWindowClass("Test Window");
        NuUnregisterWindowClass("Plain Window");
        Drain(false);
    }

    // SDL events name their window by this id and not by a pointer, so built events need it.
    uint32_t NativeId(void* window) const
    {
        return SDL_GetWindowID(static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(window)));
    }

    void* m_Window = nullptr;
};

} // namespace

TEST_F(NuWindowMessagesTest, ClassesAreUniqueByNameAndStayWhileTheirWindowsLive)
{
    // Class names are compared without regard to case, so this counts as a second registration of
    // "Test Window".
    EXPECT_EQ(NuRegisterWindowClass("TEST WINDOW", 0, RecordingProcedure), 0);
    EXPECT_EQ(NuRegisterWindowClass("No Procedure", 0, nullptr), 0);
    // Refused because the fixture's window still belongs to this class.
    EXPECT_EQ(NuUnregisterWindowClass("Test Window"), 0);
    EXPECT_EQ(NuCreateWindowEx(0, "Unknown", "", NU_WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
    // A child window needs a parent, and none is given.
    EXPECT_EQ(NuCreateWindowEx(0, "Plain Window", "", NU_WS_CHILD, 0, 0, 10, 10, nullptr, nullptr), nullptr);
}

TEST_F(NuWindowMessagesTest, CreationTellsTheProcedureAndLeavesTheWindowHidden)
{
    // Just its address matters: it has to reach the procedure unchanged in the creation record.
    int parameter = 0;
    void* window =
        NuCreateWindowEx(NU_WS_EX_TOPMOST, "Plain Window", "Hidden", NU_WS_POPUP, 5, 6, 64, 48, nullptr, &parameter);
    ASSERT_NE(window, nullptr);
    // The order is part of the check. No message about showing appears, since the window is
    // created hidden.
    EXPECT_EQ(MessagesTo(window), (std::vector<uint32_t>{ NU_WM_NCCREATE, NU_WM_CREATE, NU_WM_GETMINMAXINFO }));
    EXPECT_EQ(seenCreation.CreateParameter, &parameter);
    EXPECT_EQ(seenCreation.Style, NU_WS_POPUP);
    EXPECT_EQ(seenCreation.ExtendedStyle, NU_WS_EX_TOPMOST);
    EXPECT_EQ(seenCreation.Width, 64);

    SDL_Window* native = static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(window));
    EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(SDL_GetWindowFlags(native) & SDL_WINDOW_BORDERLESS);
    int minimumWidth = 0;
    int minimumHeight = 0;
    SDL_GetWindowMinimumSize(native, &minimumWidth, &minimumHeight);
    EXPECT_EQ(minimumWidth, 320);
    EXPECT_EQ(minimumHeight, 200);
    ASSERT_EQ(NuShowWindow(window, 1), 1);
    EXPECT_FALSE(SDL_GetWindowFlags(native) & SDL_WINDOW_HIDDEN);

    // A 0 in answer to NU_WM_NCCREATE refuses the window, and the creation call returns null.
    // SetUp puts the answer back to 1 for the next test.
    nonClientCreateAnswer = 0;
    EXPECT_EQ(NuCreateWindowEx(0, "Plain Window", "Refused", NU_WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
    NuDestroyWindow(window);
}

TEST_F(NuWindowMessagesTest, UserDataStaysWithTheWindow)
{
    // Setting returns the value held before: first 0, then 42.
    EXPECT_EQ(NuSetWindowUserData(m_Window, 42), 0);
    EXPECT_EQ(NuSetWindowUserData(m_Window, 43), 42);
    EXPECT_EQ(NuGetWindowUserData(m_Window), 43);
    void* plain = NuCreateWindow("Not of a class", 0, 0, 10, 10);
    // A window created without a class keeps no user data, so the 7 is not stored and reading
    // gives 0.
    EXPECT_EQ(NuSetWindowUserData(plain, 7), 0);
    EXPECT_EQ(NuGetWindowUserData(plain), 0);
    NuDestroyWindow(plain);
}

TEST_F(NuWindowMessagesTest, PostedMessagesComeInOrderAndQuitComesLast)
{
    void* child = NuCreateWindowEx(0, "Plain Window", "", NU_WS_CHILD | NU_WS_VISIBLE, 0, 0, 32, 32, m_Window, nullptr);
    ASSERT_NE(child, nullptr);
    // On a 64-bit platform this is 0xFFFFFFFFFFFFFFFA, so a queue that passed just 32 bits would
    // change it.
    const uintptr_t wide = ~uintptr_t(0) - 5;
    // Posted first but expected last: quit is held back until the waiting messages have been
    // taken.
    NuPostQuitMessage(3);
    ASSERT_EQ(NuPostMessage(m_Window, NU_WM_USER + 503, wide, -7), 1);
    ASSERT_EQ(NuPostMessage(child, NU_WM_USER + 504, 1, 2), 1);
    // A message without a window is queued too; dispatching it adds nothing to the main window's
    // log.
    ASSERT_EQ(NuPostMessage(nullptr, NU_WM_USER + 505, 0, 0), 1);
    // The address of a plain variable is no known window, so posting to it is refused and nothing
    // is queued.
    int notAWindow = 0;
    EXPECT_EQ(NuPostMessage(&notAWindow, NU_WM_USER, 0, 0), 0);

    const std::vector<NuWindowMessage> taken = Drain();
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].Window, m_Window);
    EXPECT_EQ(taken[0].Message, NU_WM_USER + 503);
    EXPECT_EQ(taken[0].WParam, wide);
    EXPECT_EQ(taken[0].LParam, -7);
    EXPECT_EQ(taken[1].Window, child);
    EXPECT_EQ(taken[2].Window, nullptr);
    EXPECT_EQ(taken[3].Message, NU_WM_QUIT);
    // The exit code given to NuPostQuitMessage arrives in WParam.
    EXPECT_EQ(taken[3].WParam, 3u);
    EXPECT_EQ(MessagesTo(m_Window), (std::vector<uint32_t>{ NU_WM_USER + 503 }));
    NuWindowMessage none;
    // Quit is delivered once; after it has been taken the queue is empty again.
    EXPECT_EQ(NuPeekMessage(&none, 1), 0);
}

TEST_F(NuWindowMessagesTest, DestructionTellsTheWindowThenItsChildrenAndDropsTheirMessages)
{
    void* child = NuCreateWindowEx(0, "Plain Window", "", NU_WS_CHILD, 0, 0, 32, 32, m_Window, nullptr);
    ASSERT_NE(child, nullptr);
    // Creating the child was logged as well, and the counts below start from zero.
    Log().clear();
    // This message is still waiting when its window is destroyed, so it must vanish and never be
    // taken.
    ASSERT_EQ(NuPostMessage(child, NU_WM_USER, 0, 0), 1);
    // Sending calls the procedure at once, without the queue. The default handling then destroys
    // the window, which leaves three log entries: close, destroy for the window, destroy for the
    // child.
    ASSERT_EQ(NuSendMessage(m_Window, NU_WM_CLOSE, 0, 0), 0);
    ASSERT_EQ(Log().size(), 3u);
    EXPECT_EQ(Log()[0].Message, NU_WM_CLOSE);
    EXPECT_EQ(Log()[1].Window, m_Window);
    EXPECT_EQ(Log()[1].Message, NU_WM_DESTROY);
    EXPECT_EQ(Log()[2].Window, child);
    EXPECT_EQ(Log()[2].Message, NU_WM_DESTROY);
    EXPECT_TRUE(Drain().empty());
    // The handle no longer names a window, so the send returns 0 and the procedure is not called.
    EXPECT_EQ(NuSendMessage(m_Window, NU_WM_USER, 0, 0), 0);
    EXPECT_EQ(Log().size(), 3u);
    // The window is already gone, and TearDown must not be given its old handle.
    m_Window = nullptr;
}

TEST_F(NuWindowMessagesTest, SystemEventsBecomeMessages)
{
    void* plain = NuCreateWindowEx(0, "Plain Window", "", NU_WS_POPUP, 0, 0, 64, 64, nullptr, nullptr);
    ASSERT_NE(plain, nullptr);
    const uint32_t windowId = NativeId(m_Window);
    const uint32_t plainId = NativeId(plain);
    // Clears what creating the second window queued, because each case below expects exactly one
    // message.
    Drain(false);

    auto window = [](uint32_t id, Uint8 event, int data1 = 0, int data2 = 0) {
        SDL_Event pushed{};
        pushed.type = SDL_WINDOWEVENT;
        pushed.window.windowID = id;
        pushed.window.event = event;
        pushed.window.data1 = data1;
        pushed.window.data2 = data2;
        return pushed;
    };
    auto click = [](uint32_t id, Uint8 clicks) {
        SDL_Event pushed{};
        pushed.type = SDL_MOUSEBUTTONDOWN;
        pushed.button.windowID = id;
        pushed.button.button = SDL_BUTTON_LEFT;
        pushed.button.clicks = clicks;
        // The position is packed into LParam as y in the upper and x in the lower 16 bits: 20 is
        // 0x14 and 10 is 0x0A, which gives 0x0014000A.
        pushed.button.x = 10;
        pushed.button.y = 20;
        return pushed;
    };
    auto key = [](uint32_t id, SDL_Keycode symbol, Uint16 modifiers) {
        SDL_Event pushed{};
        pushed.type = SDL_KEYDOWN;
        pushed.key.windowID = id;
        pushed.key.keysym.sym = symbol;
        pushed.key.keysym.scancode = SDL_SCANCODE_F4;
        pushed.key.keysym.mod = modifiers;
        return pushed;
    };
    struct Case
    {
        SDL_Event Event;
        void* Window;
        uint32_t Message;
        uintptr_t WParam;
        intptr_t LParam;
    };
    // Moves and sizes are packed the same way. For -3 and 40 the lower half is 0xFFFD and the
    // upper 0x0028; for 300 by 200 they are 0x012C and 0x00C8. A second click becomes a double
    // click, while a third counts as a plain press again. The window whose class lacks the
    // double-click style gets a plain press for the second click too.
    const Case cases[] = {
        { window(windowId, SDL_WINDOWEVENT_CLOSE), m_Window, NU_WM_CLOSE, 0, 0 },
        { window(windowId, SDL_WINDOWEVENT_EXPOSED), m_Window, NU_WM_PAINT, 0, 0 },
        { window(windowId, SDL_WINDOWEVENT_MOVED, -3, 40), m_Window, NU_WM_MOVE, 0, 0x0028FFFD },
        { window(windowId, SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200), m_Window, NU_WM_SIZE, 0, 0x00C8012C },
        { click(windowId, 1), m_Window, NU_WM_LBUTTONDOWN, 1, 0x0014000A },
        { click(windowId, 2), m_Window, NU_WM_LBUTTONDBLCLK, 1, 0x0014000A },
        { click(windowId, 3), m_Window, NU_WM_LBUTTONDOWN, 1, 0x0014000A },
        { click(plainId, 2), plain, NU_WM_LBUTTONDOWN, 1, 0x0014000A },
        { key(windowId, SDLK_F4, KMOD_LALT), m_Window, NU_WM_SYSKEYDOWN, 0x73, 0 },
    };
    for (const Case& entry : cases) {
        // SDL_PushEvent takes a pointer to a modifiable event, and the cases are constant, so a
        // copy is pushed.
        SDL_Event event = entry.Event;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
        const std::vector<NuWindowMessage> taken = Drain(false);
        ASSERT_EQ(taken.size(), 1u) << "event " << event.type;
        EXPECT_EQ(taken[0].Window, entry.Window);
        EXPECT_EQ(taken[0].Message, entry.Message);
        EXPECT_EQ(taken[0].WParam, entry.WParam);
        // Bit 29 tells that Alt was held. The remaining bits are not compared, so the LParam of
        // this case is not used.
        if (entry.Message == NU_WM_SYSKEYDOWN)
            EXPECT_TRUE(taken[0].LParam & (intptr_t(1) << 29));
        else
            EXPECT_EQ(taken[0].LParam, entry.LParam);
    }

    // The same key without Alt is no system key and produces no message at all.
    SDL_Event unmodified = key(windowId, SDLK_F4, 0);
    ASSERT_EQ(SDL_PushEvent(&unmodified), 1);
    EXPECT_TRUE(Drain(false).empty());
    NuDestroyWindow(plain);
}

TEST_F(NuWindowMessagesTest, TheSystemsRequestToQuitClosesTopLevelWindows)
{
    void* child = NuCreateWindowEx(0, "Plain Window", "", NU_WS_CHILD, 0, 0, 32, 32, m_Window, nullptr);
    ASSERT_NE(child, nullptr);
    // SDL catches this signal and turns it into its quit event. The main window is asked to close,
    // while its child gets no message of its own.
    std::raise(SIGTERM);
    const std::vector<NuWindowMessage> taken = Drain(false);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].Window, m_Window);
    EXPECT_EQ(taken[0].Message, NU_WM_CLOSE);
}

TEST_F(NuWindowMessagesTest, AcceleratorsFireOncePerPressOnTheirCharacter)
{
    // Each entry pairs a typed character with a command number. The character is compared exactly,
    // so 'C' stands for the shifted key.
    const NuAccelerator entries[] = { { U'/', 1, 129 }, { U'C', 1, 133 } };
    void* table = NuCreateAcceleratorTable(entries, 2);
    ASSERT_NE(table, nullptr);
    // Presses a key with Alt held and returns the resulting message without dispatching it, so the
    // accelerator call is the first to act on it.
    auto press = [this](SDL_Keycode symbol, SDL_Scancode scancode, Uint8 repeat) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = NativeId(m_Window);
        event.key.keysym.sym = symbol;
        event.key.keysym.scancode = scancode;
        event.key.keysym.mod = KMOD_LALT;
        event.key.repeat = repeat;
        EXPECT_EQ(SDL_PushEvent(&event), 1);
        std::vector<NuWindowMessage> taken = Drain(false);
        EXPECT_EQ(taken.size(), 1u);
        return taken.empty() ? NuWindowMessage() : taken[0];
    };

    const NuWindowMessage slash = press(SDLK_SLASH, SDL_SCANCODE_SLASH, 0);
    // A match calls the window's procedure directly with NU_WM_COMMAND, so the log has its entry
    // without another Drain.
    EXPECT_EQ(NuTranslateAccelerator(m_Window, table, &slash), 1);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].Message, NU_WM_COMMAND);
    // WParam joins the command number 129 with a flag that marks the command as coming from an
    // accelerator.
    EXPECT_EQ(Log()[0].WParam, NU_ACCELERATOR_COMMAND | 129);

    Log().clear();
    // The same key, now marked as an automatic repeat: holding it down must not fire the command
    // again.
    const NuWindowMessage repeated = press(SDLK_SLASH, SDL_SCANCODE_SLASH, 1);
    EXPECT_EQ(NuTranslateAccelerator(m_Window, table, &repeated), 0);
    // Without Shift the key types 'c', which is not the table's 'C'.
    const NuWindowMessage lowerC = press(SDLK_c, SDL_SCANCODE_C, 0);
    EXPECT_EQ(NuTranslateAccelerator(m_Window, table, &lowerC), 0);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(NuDestroyAcceleratorTable(table), 1);
    // This message matched before, so the 0 comes from the destroyed table and not from the key.
    EXPECT_EQ(NuTranslateAccelerator(m_Window, table, &slash), 0);
}
