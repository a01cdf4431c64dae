// The input manager's keyboard and mouse through a real context: SDL events
// pushed into the queue, frames of PreProcess and PostProcess, injection,
// pausing and the cursor, and devices that fail as scripted.
#include "DInputManagerFixture.h"
#include "NuKeyboard.h"
#include "NuWindow.h"
#include "ScriptedDirectInput.h"

#include <cctype>
#include <cstring>
#include <utility>

using namespace inputtest;

namespace {

// Drives the input manager frame by frame and checks what it reports for keys, mouse and cursor. A
// test creates the manager, sets the fake clock, pushes SDL events or injects input, then calls
// BeginFrame, which polls, and EndFrame, which settles the states for the next frame. Key events
// carry the clock's time at the push, so the clock must be set first. Tests with scripted devices
// put them in place before creating the manager and delete it before they go out of scope. This
// fixture adds the one-frame press that the long-frame and full-buffer tests begin from.
class DInputKeyboardTest : public DInputManagerTest
{
protected:
    // Repeat as below, and the key A pressed in a frame at 1000.
    void PressRepeatingKeyAt1000();
};

// Key codes as the manager numbers them. They index its 256-entry state array and are not the SDL
// scancodes the tests push: SDL_SCANCODE_A goes in and 0x1E comes out.
constexpr unsigned keyA = 0x1E;
constexpr unsigned keyB = 0x30;
constexpr unsigned keyC = 0x2E;

// One entry of the key buffer, copied out so that a whole frame can be compared as a vector.
struct BufferedKey {
    int key;
    int kind; // 1 press, 2 release
    int stamp;
    // EXPECT_EQ on two vectors of these compares them through this operator, so the order, the
    // kinds and the stamps all have to match.
    bool operator==(const BufferedKey& other) const
    {
        return key == other.key && kind == other.kind && stamp == other.stamp;
    }
};

// Repeat on, delay 500 and interval 40.
void StartRepeating(DInputManager& manager)
{
    // With these values a repeat is due once the clock is more than 500 + 40 ms past the press or
    // the last repeat's stamp. Each repeat then moves that stamp on by 40.
    manager.EnableKeyRepeat(1);
    manager.SetKeyRepeatDelay(500);
    manager.SetKeyRepeatInterval(40);
}

// Copies the frame's events, oldest first. The count is asked for again on each pass, so this
// relies on GetKeyFromBuffer leaving the entry in place. It has to be called before the next poll
// replaces the buffer.
std::vector<BufferedKey> Buffer(DInputManager& manager)
{
    std::vector<BufferedKey> events;
    for (int index = 0; index < manager.GetKeyBufferCount(); ++index) {
        BufferedKey event = {};
        event.kind = manager.GetKeyFromBuffer(index, &event.key, &event.stamp);
        events.push_back(event);
    }
    return events;
}

// The press is polled and its frame ended here, so the next frame's buffer holds only what is
// pushed afterwards and the repeats that have fallen due since 1000.
void DInputKeyboardTest::PressRepeatingKeyAt1000()
{
    StartRepeating(*m_Manager);
    m_Clock.Set(1000);
    PushKey(SDL_SCANCODE_A, true);
    BeginFrame();
    EndFrame();
}

TEST_F(DInputManagerTest, StartsWithTheDesktopRepeatTimingAndItsEvents)
{
    CreateManager();
    EXPECT_EQ(m_Manager->GetKeyRepeatDelay(), 500);
    EXPECT_EQ(m_Manager->GetKeyRepeatInterval(), 29);
    EXPECT_EQ(m_Manager->GetValidFunctionsMask(), 0x43CCu);
    EXPECT_STREQ(m_Manager->GetName(), "DirectX Input Manager");
    EXPECT_TRUE(m_Manager->IsKeyboardAttached());
    EXPECT_TRUE(m_Manager->IsMouseAttached());
    EXPECT_TRUE(Logged("DInputManager: Enumerating DirectInput devices"));
    EXPECT_EQ(m_Manager->GetSystemCursor(), 1);
    EXPECT_EQ(m_Manager->GetCursorVisibility(), 1);
}

TEST_F(DInputManagerTest, KeyPressedAndReleasedWithinAFrameReadsThreeThenUp)
{
    CreateManager();
    m_Clock.Set(2000);
    PushKey(SDL_SCANCODE_A, true);
    m_Clock.Set(2030);
    PushKey(SDL_SCANCODE_A, false);
    BeginFrame();
    // The state adds 1 for the press and 2 for the release, so a tap shorter than a frame is still
    // seen as both down and released.
    EXPECT_EQ(m_Manager->GetKeyboardState()[keyA], 3);
    int stamp = 0;
    EXPECT_TRUE(m_Manager->IsKeyDown(keyA));
    EXPECT_TRUE(m_Manager->IsKeyReleased(keyA, &stamp));
    EXPECT_EQ(stamp, 30) << "a release is stamped with the time held";
    EXPECT_FALSE(m_Manager->IsKeyUp(keyA));
    // The buffer keeps the clock time of both events, 2000 and 2030, while IsKeyReleased above
    // gives the difference, 30.
    const std::vector<BufferedKey> expected = {{int(keyA), 1, 2000}, {int(keyA), 2, 2030}};
    EXPECT_EQ(Buffer(*m_Manager), expected);
    EndFrame();
    // Ending the frame drops a released key to 0. Without that step the tap would still read as
    // down in the next frame.
    EXPECT_EQ(m_Manager->GetKeyboardState()[keyA], 0);
    EXPECT_TRUE(m_Manager->IsKeyUp(keyA));
    BeginFrame();
    EXPECT_EQ(m_Manager->GetKeyBufferCount(), 0);
}

// Delay 500 and interval 40, frames every 10 ms: the first repeat in the
// first frame after press + 540, then one per 40 ms, stamped press + n x 40,
// behind the frame's real events.
TEST_F(DInputManagerTest, HeldKeyRepeatsAfterTheDelayBehindTheRealEvents)
{
    CreateManager();
    StartRepeating(*m_Manager);
    std::vector<std::pair<uint32_t, int>> repeats;
    for (uint32_t now = 1000; now <= 1700; now += 10) {
        m_Clock.Set(now);
        if (now == 1000)
            PushKey(SDL_SCANCODE_A, true);
        if (now == 1590)
            PushKey(SDL_SCANCODE_B, true);
        BeginFrame();
        const std::vector<BufferedKey> events = Buffer(*m_Manager);
        for (size_t index = 0; index < events.size(); ++index) {
            // In the frame at 1000 the only A event is the press itself, which has the same kind
            // as a repeat, so that frame is skipped.
            if (events[index].key != int(keyA) || now == 1000)
                continue;
            EXPECT_EQ(events[index].kind, 1);
            repeats.emplace_back(now, events[index].stamp);
            if (now == 1590) {
                EXPECT_EQ(index, 1u) << "behind the frame's real event";
                EXPECT_EQ(events[0].key, int(keyB));
            }
        }
        EndFrame();
    }
    // Pairs of frame time and stamp. The first repeat needs the clock past 1540, so the frame at
    // 1540 itself makes none and 1550 makes the one stamped 1040. The next is due after 1040 + 540
    // = 1580, hence 1590, and so on. After 1670 the next would need the clock past 1700, where the
    // loop ends.
    const std::vector<std::pair<uint32_t, int>> expected = {{1550, 1040}, {1590, 1080}, {1630, 1120}, {1670, 1160}};
    EXPECT_EQ(repeats, expected);
    EXPECT_TRUE(m_Manager->IsKeyDown(keyA)) << "repeats leave the state alone";
}

TEST_F(DInputKeyboardTest, LongFrameMakesSeveralRepeats)
{
    CreateManager();
    PressRepeatingKeyAt1000();
    m_Clock.Set(1630);
    BeginFrame();
    // At 1630 the stamps 1000, 1040 and 1080 are each more than 540 behind, so each yields one
    // repeat. From 1120 the next is due after 1660, so the run stops at three.
    const std::vector<BufferedKey> expected = {{int(keyA), 1, 1040}, {int(keyA), 1, 1080}, {int(keyA), 1, 1120}};
    EXPECT_EQ(Buffer(*m_Manager), expected);
}

TEST_F(DInputKeyboardTest, MoreThan256EventsKeep256AndLeaveNoRoomForRepeats)
{
    CreateManager();
    PressRepeatingKeyAt1000();
    m_Clock.Set(1700);
    // The cycle of four is B down, C down, B up, C up, so each event is a real change of state. A
    // is left out, so an A in the buffer could only be a repeat.
    for (int event = 0; event < 300; ++event)
        PushKey(event % 2 ? SDL_SCANCODE_C : SDL_SCANCODE_B, event % 4 < 2);
    BeginFrame();
    ASSERT_EQ(m_Manager->GetKeyBufferCount(), 256);
    for (const BufferedKey& event : Buffer(*m_Manager))
        ASSERT_NE(event.key, int(keyA)) << "no repeat past the 256 events read";
    int stamp = 0;
    ASSERT_TRUE(m_Manager->IsKeyDown(keyA, &stamp));
    // IsKeyDown gives the press time for a key that has not repeated yet, and the negated stamp of
    // the last repeat once it has. A negative value therefore shows that the repeat time moved
    // although no event could be stored.
    EXPECT_LT(stamp, 0) << "the key is still repeating";
}

// Repeats owed beyond the buffer are not made, but the key's repeat time
// catches up as if they had been.
TEST_F(DInputManagerTest, RepeatsBeyondTheBufferStillMoveTheRepeatTime)
{
    CreateManager();
    m_Manager->EnableKeyRepeat(1);
    m_Manager->SetKeyRepeatDelay(0);
    m_Manager->SetKeyRepeatInterval(1);
    unsigned char states[256] = {};
    int stamps[256] = {};
    states[keyA] = 1;
    // A negative stamp marks a key that is already repeating, here with its last repeat at time 1.
    stamps[keyA] = -1;
    m_Manager->SetKeyboardState(states, stamps);
    m_Clock.Set(1000000);
    BeginFrame();
    EXPECT_EQ(m_Manager->GetKeyBufferCount(), 256);
    int stamp = 0;
    ASSERT_TRUE(m_Manager->IsKeyDown(keyA, &stamp));
    // With delay 0 and interval 1 the stamp climbs from 1 for as long as stamp + 1 is below
    // 1000000, so it ends at 999999. That is far more steps than the 256 events stored.
    EXPECT_EQ(stamp, -999999);
}

// An interval below a millisecond would repeat forever within one frame.
TEST_F(DInputManagerTest, RepeatIntervalBelowAMillisecondCountsAsOne)
{
    CreateManager();
    m_Manager->EnableKeyRepeat(1);
    m_Manager->SetKeyRepeatDelay(10);
    for (int interval : {0, -5}) {
        m_Manager->SetKeyRepeatInterval(interval);
        m_Clock.Set(1000);
        PushKey(SDL_SCANCODE_A, true);
        BeginFrame();
        EndFrame();
        m_Clock.Set(1015);
        BeginFrame();
        // Counted as 1 ms, the interval makes a repeat due after stamp + 11. At 1015 that holds
        // for the stamps 1000 to 1003, which gives four events, while the getter still returns the
        // value that was set.
        EXPECT_EQ(m_Manager->GetKeyBufferCount(), 4) << interval;
        EXPECT_EQ(m_Manager->GetKeyRepeatInterval(), interval);
        // The key has to be up again before the clock goes back to 1000, or the next interval
        // would start with A already held and repeating.
        PushKey(SDL_SCANCODE_A, false);
        BeginFrame();
        EndFrame();
    }
}

// A key released while repeating: its stamp is the time held, not the
// release time plus the last repeat's.
TEST_F(DInputManagerTest, ReleaseOfARepeatingKeyGivesTheTimeHeld)
{
    CreateManager();
    StartRepeating(*m_Manager);
    for (uint32_t now = 1000; now <= 1600; now += 100) {
        m_Clock.Set(now);
        if (now == 1000)
            PushKey(SDL_SCANCODE_A, true);
        BeginFrame();
        EndFrame();
    }
    int stamp = 0;
    ASSERT_TRUE(m_Manager->IsKeyDown(keyA, &stamp));
    // By 1600 two repeats have been made, stamped 1040 and 1080, so the stored stamp is -1080 and
    // no longer the press time.
    ASSERT_LT(stamp, 0);
    m_Clock.Set(1605);
    PushKey(SDL_SCANCODE_A, false);
    BeginFrame();
    ASSERT_TRUE(m_Manager->IsKeyReleased(keyA, &stamp));
    // 1605 - 1000 = 605, counted from the press. Subtracting the stored -1080 instead would give
    // 2685.
    EXPECT_EQ(stamp, 605);
}

// A failed read leaves the buffer of the frame before, and the count of the
// request, in the manager's hands: none of it may be taken as this frame's.
TEST_F(DInputManagerTest, FailedKeyboardReadReplaysNothing)
{
    ScriptedDevice keyboard;
    // The first poll gets a full tap. The second poll uses up both failures: one for its first
    // read and one for the read after acquiring again.
    keyboard.answers.push_back({DI_OK, {KeyEvent(keyA, true, 100), KeyEvent(keyA, false, 150)}});
    keyboard.answers.push_back({DIERR_INPUTLOST, {}});
    keyboard.answers.push_back({DIERR_INPUTLOST, {}});
    ScriptedDirectInput script;
    script.keyboard = &keyboard;
    // The factory has to stand before CreateManager, which is when the devices are created. The
    // script names no mouse, so only the keyboard attaches.
    ScriptedFactory factory(&script);
    CreateManager(false);
    EXPECT_TRUE(Logged("DInputManager: CreateDevice for mouse failed"));
    EXPECT_FALSE(m_Manager->IsMouseAttached());

    BeginFrame();
    EXPECT_EQ(m_Manager->GetKeyBufferCount(), 2);
    EndFrame();
    ASSERT_TRUE(m_Manager->IsKeyUp(keyA));
    // Start-up acquires the device as well, so the count is taken here and only the acquisition
    // made by the failed read is measured.
    const int acquisitions = keyboard.acquisitions;
    BeginFrame();
    EXPECT_EQ(keyboard.reads, 3) << "read again once after acquiring";
    EXPECT_EQ(keyboard.acquisitions, acquisitions + 1);
    EXPECT_EQ(m_Manager->GetKeyBufferCount(), 0);
    EXPECT_TRUE(m_Manager->IsKeyUp(keyA));
    // A blank record would name key 0, so that key is checked along with the one from the frame
    // before.
    EXPECT_TRUE(m_Manager->IsKeyUp(0));
    delete m_Manager; // before the scripted devices it holds go
}

TEST_F(DInputManagerTest, StartUpFailuresAreReportedAndTheManagerRunsWithout)
{
    {
        // With no DirectInput object at all, creation itself fails. The manager must still poll
        // and answer that all 256 keys are up.
        ScriptedFactory failing(nullptr);
        CreateManager();
        EXPECT_TRUE(Logged("DInputManager: DirectInput8Create failed"));
        EXPECT_FALSE(m_Manager->IsKeyboardAttached());
        EXPECT_FALSE(m_Manager->IsMouseAttached());
        EXPECT_EQ(m_Manager->GetJoystickCount(), 0);
        BeginFrame();
        for (unsigned key = 0; key < 256; ++key)
            ASSERT_TRUE(m_Manager->IsKeyUp(key));
        EndFrame();
        delete m_Manager;
    }
    // The log is compared whole below, so the first manager's messages have to go.
    m_Debug.clear();
    ScriptedDevice mouse;
    // All four set-up calls fail at once. Each one logs its own message, which shows that a
    // failure does not cut the later steps short.
    mouse.formatResult = mouse.cooperativeResult = mouse.axisModeResult = mouse.bufferSizeResult = DIERR_GENERIC;
    ScriptedDirectInput script;
    script.mouse = &mouse;
    ScriptedFactory factory(&script);
    CreateManager(false);
    const std::vector<std::string> expected = {
        "DInputManager: CreateDevice for keyboard failed",
        "DInputManager: Enumerating DirectInput devices",
        "Input Manager =  Failed : SetDataFormat (Mouse)",
        "Input Manager =  Failed : SetCooperativeLevel (Mouse)",
        "Input Manager =  Failed : SetProperty (Mouse) Relative Coord",
        "Input Manager =  Failed : SetProperty (Mouse) Buffered Data"};
    ASSERT_EQ(m_Debug.size(), 2 * expected.size()) << "without a keyboard OnOXInit starts the devices again";
    EXPECT_EQ(std::vector<std::string>(m_Debug.begin(), m_Debug.begin() + 6), expected);
    EXPECT_EQ(std::vector<std::string>(m_Debug.begin() + 6, m_Debug.end()), expected);
    // Both start-ups create the mouse, so a first device that was never released would leave a
    // higher count.
    EXPECT_EQ(mouse.references, 2u) << "the mouse of the first start-up was released";
    delete m_Manager;
}

TEST_F(DInputManagerTest, MouseButtonsClickOnlyInTheFrameTheyWentDown)
{
    CreateManager();
    PushButton(SDL_BUTTON_RIGHT, true);
    PushMotion(7, -2);
    BeginFrame();
    EXPECT_TRUE(m_Manager->IsMouseButtonDown(1));
    EXPECT_TRUE(m_Manager->IsMouseClicked(1));
    NuVector motion;
    m_Manager->GetMouseRelativePosition(&motion);
    EXPECT_EQ(motion.x, 7.0f);
    EXPECT_EQ(motion.y, -2.0f);
    EndFrame();
    // The button is still held from the frame before. Going up, down and up within one poll
    // contains a fresh press, but a click needs the button to be up when the poll starts.
    PushButton(SDL_BUTTON_RIGHT, false);
    PushButton(SDL_BUTTON_RIGHT, true);
    PushButton(SDL_BUTTON_RIGHT, false);
    BeginFrame();
    EXPECT_FALSE(m_Manager->IsMouseClicked(1)) << "it was down at the start of the poll";
    EXPECT_TRUE(m_Manager->IsMouseButtonReleased(1));
    // Filled with 9, a value the manager does not use, so an entry that was not written would
    // show.
    unsigned char states[4] = {9, 9, 9, 9};
    m_Manager->GetMouseButtonsState(states);
    EXPECT_EQ(states[1], 3);
    EndFrame();
    EXPECT_FALSE(m_Manager->IsMouseButtonDown(1));
}

TEST_F(DInputManagerTest, OutOfRangeButtonsAndBufferIndexesAnswerZero)
{
    CreateManager();
    // Button 3 is the last valid index. It is injected down and up so that the range checks below
    // can be told from a manager that answers 0 for everything.
    m_Manager->InjectMouseButtonDown(3);
    m_Manager->InjectMouseButtonUp(3);
    PushKey(SDL_SCANCODE_A, true);
    BeginFrame();
    for (int button : {-1, 4, 1000, -1000}) {
        EXPECT_EQ(m_Manager->IsMouseButtonDown(button), 0) << button;
        EXPECT_EQ(m_Manager->IsMouseClicked(button), 0) << button;
        EXPECT_EQ(m_Manager->IsMouseButtonReleased(button), 0) << button;
    }
    EXPECT_EQ(m_Manager->IsMouseButtonReleased(3), 1);
    int key = -1;
    EXPECT_EQ(m_Manager->GetKeyFromBuffer(-1, &key), 0);
    // One event is buffered, so index 1 is just past the end. A refused index returns 0 and leaves
    // the key argument at -1.
    EXPECT_EQ(m_Manager->GetKeyFromBuffer(1, &key), 0);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(m_Manager->GetKeyFromBuffer(0, &key), 1);
    EXPECT_EQ(key, int(keyA));
    // Codes from 256 on are neither down nor up, so a false from IsKeyUp does not prove that a key
    // is pressed.
    EXPECT_FALSE(m_Manager->IsKeyDown(256));
    EXPECT_FALSE(m_Manager->IsKeyUp(256));
}

TEST_F(DInputManagerTest, PausedManagerIgnoresInput)
{
    CreateManager();
    PushKey(SDL_SCANCODE_A, true);
    BeginFrame();
    EndFrame();
    ASSERT_TRUE(m_Manager->IsKeyDown(keyA));
    // Short timings: the five paused frames below cover 500 ms, well past the 110 ms after which
    // an injected key would begin to repeat.
    m_Manager->EnableKeyRepeat(1);
    m_Manager->SetKeyRepeatDelay(100);
    m_Manager->SetKeyRepeatInterval(10);

    m_Manager->Pause(1);
    EXPECT_TRUE(Logged("InputManager Paused"));
    // Pausing clears the held key at once, without waiting for a frame to end.
    EXPECT_TRUE(m_Manager->IsKeyUp(keyA));
    const Nu2DVector position(5.0f, 6.0f);
    const NuVector motion(1.0f, 2.0f, 3.0f);
    // Set while paused, these values have to last through all five frames, which shows that a
    // paused poll neither overwrites nor resets them.
    m_Manager->SetMouseState(&position, nullptr, &motion);
    m_Manager->InjectKeyDown(keyC);
    for (int frame = 0; frame < 5; ++frame) {
        m_Clock.Advance(100);
        PushKey(SDL_SCANCODE_B, true);
        PushButton(SDL_BUTTON_LEFT, true);
        PushMotion(50, 50);
        BeginFrame();
        EXPECT_EQ(m_Manager->GetKeyboardState()[keyB], 0);
        EXPECT_FALSE(m_Manager->IsMouseButtonDown(0));
        for (const BufferedKey& event : Buffer(*m_Manager))
            EXPECT_NE(event.key, int(keyC)) << "no repeats while paused";
        Nu2DVector seenPosition;
        m_Manager->GetMousePosition(&seenPosition);
        NuVector seenMotion;
        m_Manager->GetMouseRelativePosition(&seenMotion);
        EXPECT_EQ(seenPosition.x, 5.0f);
        EXPECT_EQ(seenMotion.z, 3.0f);
        EndFrame();
    }

    m_Debug.clear();
    m_Manager->Pause(0);
    m_Manager->Pause(0);
    const std::vector<std::string> expected = {"InputManager Un-Paused"};
    EXPECT_EQ(m_Debug, expected) << "a running manager told to run writes nothing";
    PushKey(SDL_SCANCODE_B, true);
    BeginFrame();
    EXPECT_TRUE(m_Manager->IsKeyDown(keyB));
}

TEST_F(DInputManagerTest, InjectedInputLivesTheFrameLifeOfRealInput)
{
    CreateManager();
    m_Clock.Set(3000);
    m_Manager->InjectKeyDown(keyB);
    m_Manager->InjectMouseButtonDown(2);
    m_Manager->InjectMouseWheel(40);
    int stamp = 0;
    EXPECT_TRUE(m_Manager->IsKeyDown(keyB, &stamp));
    EXPECT_EQ(stamp, 3000);
    // The wheel starts at 0, so injecting 40 puts both its position and its delta at 40.
    EXPECT_EQ(m_Manager->GetMouseWheelDelta(), 40);
    m_Manager->SetMouseWheelPosition(120);
    // Setting a position makes the delta the distance from the old one: 120 - 40 = 80.
    EXPECT_EQ(m_Manager->GetMouseWheelDelta(), 80);
    EXPECT_EQ(m_Manager->GetMouseWheelPosition(), 120);
    EndFrame();
    BeginFrame();
    EXPECT_TRUE(m_Manager->IsKeyDown(keyB)) << "an injected press stays down";
    EXPECT_TRUE(m_Manager->IsMouseButtonDown(2));
    EXPECT_EQ(m_Manager->GetMouseWheelDelta(), 0) << "the next poll reads the device's wheel";
    EXPECT_EQ(m_Manager->GetMouseWheelPosition(), 120);

    // Code 300 lies outside the 256 keys and is passed over. keyA was never pressed, yet an
    // injected release still marks it released.
    const unsigned keys[] = {keyA, keyB, 300};
    m_Manager->InjectKeys(keys, 3, 0);
    EXPECT_TRUE(m_Manager->IsKeyReleased(keyA));
    EXPECT_TRUE(m_Manager->IsKeyReleased(keyB));
    m_Manager->InjectMouseButtonUp(2);
    EndFrame();
    // Injected releases follow the same rule as real ones: they show until the frame ends and then
    // the key or button is up.
    EXPECT_TRUE(m_Manager->IsKeyUp(keyB));
    EXPECT_FALSE(m_Manager->IsMouseButtonDown(2));

    unsigned char states[256] = {};
    int stamps[256] = {};
    states[keyC] = 1;
    stamps[keyC] = 77;
    m_Manager->SetKeyboardState(states, stamps);
    EXPECT_TRUE(m_Manager->IsKeyDown(keyC, &stamp));
    EXPECT_EQ(stamp, 77);
    m_Manager->ClearAllInput();
    EXPECT_TRUE(m_Manager->IsKeyUp(keyC));
}

TEST_F(DInputManagerTest, KeyNamesLeadBackToTheirKeys)
{
    CreateManager();
    char name[32] = "";
    // The returned size counts the terminator, so anything above 1 means that a name was written.
    ASSERT_GT(m_Manager->GetKeyName(0xC8, name), 1);
    EXPECT_EQ(m_Manager->GetKeyFromName(name), 0xC8u);
    // 256 is one past the last key code and stands for no match. A null name gets the same answer.
    EXPECT_EQ(m_Manager->GetKeyFromName("No Such Key"), 256u);
    EXPECT_EQ(m_Manager->GetKeyFromName(nullptr), 256u);
    // The cast to unsigned char matters: toupper is undefined for a negative char, which an
    // accented key name could hold.
    for (char& character : name)
        character = static_cast<char>(std::toupper(static_cast<unsigned char>(character)));
    EXPECT_EQ(m_Manager->GetKeyFromName(name), 0xC8u) << "names compare without case";
}

TEST_F(DInputManagerTest, MousePositionIsTheScreenPositionWithoutARenderContext)
{
    CreateManager();
    const Nu2DVector position(123.0f, 45.0f);
    m_Manager->SetMousePosition(&position);
    BeginFrame();
    Nu2DVector absolute;
    Nu2DVector relative;
    m_Manager->GetMousePosition(&absolute, 1);
    m_Manager->GetMousePosition(&relative, 0);
    EXPECT_EQ(absolute.x, 123.0f) << "the cursor was moved there";
    EXPECT_EQ(absolute.y, 45.0f);
    EXPECT_EQ(relative.x, 123.0f);
    EXPECT_EQ(relative.y, 45.0f);
}

TEST_F(DInputManagerTest, SetMaxJoysticksIsRefusedOnceConstructed)
{
    CreateManager();
    // The limit stays at 4, so the call changes nothing beyond the log line.
    m_Manager->SetMaxJoysticks(8);
    EXPECT_TRUE(Logged("DInputManager: Cannot change max joysticks after initialization"));
    EXPECT_EQ(m_Manager->GetMaxJoysticks(), 4);
}

// The display counter is the system's: showing ends at 0 or at the count
// it was above that, hiding at -1 or at the count it was below that.
TEST_F(DInputManagerTest, CursorLoopsBringTheDisplayCounterToItsSide)
{
    CreateManager();
    // NuShowCursor returns the count after its change, and there is no call that only reads it.
    // This raises the count, lowers it again and takes 1 off, so the counter ends where it was.
    auto counter = [] {
        const int raised = NuShowCursor(1);
        NuShowCursor(0);
        return raised - 1;
    };
    // Walks the counter one step at a time, since it can only be raised or lowered by one.
    auto setCounter = [&](int target) {
        for (int current = counter(); current != target; current += current < target ? 1 : -1)
            NuShowCursor(current < target ? 1 : 0);
    };
    // Start count, whether to show, and end count. From -3, showing climbs to 0. From 2 it stays
    // at 2, while hiding goes down to -1. Counts already on the right side are put back unchanged.
    const struct {
        int start;
        int show;
        int end;
    } cases[] = {{-3, 1, 0}, {-1, 1, 0}, {0, 1, 0}, {2, 1, 2}, {2, 0, -1}, {0, 0, -1}, {-1, 0, -1}, {-3, 0, -3}};
    for (const auto& row : cases) {
        setCounter(row.start);
        m_Manager->ShowCursor(row.show);
        EXPECT_EQ(counter(), row.end) << row.start << (row.show ? " shown" : " hidden");
        EXPECT_EQ(m_Manager->GetCursorVisibility(), row.show);
    }
    setCounter(0);
    m_Manager->ShowCursor(0);
    m_Manager->OnOXPause();
    EXPECT_EQ(counter(), 0) << "a paused engine shows the cursor";
    // The hidden setting outlives the pause: play brings the counter back to -1 with no new call
    // to ShowCursor.
    m_Manager->OnOXPlay();
    EXPECT_EQ(counter(), -1);
    m_Manager->OnOXReset();
    EXPECT_EQ(m_Manager->GetCursorVisibility(), 1);
    // The counter belongs to the system and not to the manager, so it is put back to 0 for
    // whatever runs next.
    setCounter(0);
}

} // namespace
