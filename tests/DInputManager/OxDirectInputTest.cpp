// The input layer as the input manager meets it: devices fed by SDL events
// pushed into the queue and by SDL's virtual joysticks.
#include "InputTestSupport.h"
#include "NuWindow.h"
#include "OxDirectInput.h"
#include "OxInputCursor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace OxPlatform;
using namespace inputtest;

namespace {

// Checks the DirectInput interface by feeding SDL key, mouse and joystick input to its devices and
// comparing the buffered records, state reads and return codes that come out. SetUp creates the
// interface, Create keeps a reference to each device for TearDown, and Started configures a device
// in the order it needs: format, cooperative level, buffer size, then Acquire. Input pushed while
// a device is not acquired is not kept, so tests start the device first, push events next and read
// last. Joystick tests attach a virtual stick before StartedJoystick enumerates it, and call Pump
// after changing its controls.
class OxDirectInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        void* created = nullptr;
        ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr), DI_OK);
        m_DirectInput = static_cast<IDirectInput8A*>(created);
    }
    // GoogleTest runs this even when the assertion in SetUp failed, so the interface may still be
    // null here. Devices are released before the interface that made them, and the window goes
    // last because a device may have been given it as its cooperative window.
    void TearDown() override
    {
        for (IDirectInputDevice8A* device : m_Devices)
            device->Release();
        if (m_DirectInput)
            m_DirectInput->Release();
        if (m_Window)
            NuDestroyWindow(m_Window);
    }

    // The fixture owns the reference returned here and releases it in TearDown, so a test must not
    // release the device itself. The check is EXPECT because GoogleTest's fatal assertions need a
    // function returning void; callers test the pointer instead.
    IDirectInputDevice8A* Create(const GUID& guid)
    {
        IDirectInputDevice8A* device = nullptr;
        EXPECT_EQ(m_DirectInput->CreateDevice(guid, &device, nullptr), DI_OK);
        if (device)
            m_Devices.push_back(device);
        return device;
    }

    // A device with its format, buffered, acquired at the background level.
    IDirectInputDevice8A* Started(const GUID& guid, const DIDATAFORMAT& format, DWORD bufferSize = 256)
    {
        IDirectInputDevice8A* device = Create(guid);
        if (!device)
            return nullptr;
        // The format has to come before Acquire, which refuses a device without one, and it cannot
        // be changed once the device is acquired.
        EXPECT_EQ(device->SetDataFormat(&format), DI_OK);
        EXPECT_EQ(device->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
        // DIPH_DEVICE with object 0 addresses the device as a whole rather than one axis or
        // button. A bufferSize of 0 leaves the device unbuffered: state reads work, but
        // GetDeviceData answers DIERR_NOTBUFFERED.
        DIPROPDWORD size = {{sizeof(DIPROPDWORD), sizeof(DIPROPHEADER), 0, DIPH_DEVICE}, bufferSize};
        EXPECT_EQ(device->SetProperty(DIPROP_BUFFERSIZE, &size.diph), DI_OK);
        EXPECT_EQ(device->Acquire(), DI_OK);
        return device;
    }

    // Takes the buffered records out of the device and checks the result code. The count goes in
    // as the capacity, 256, and comes back as the number delivered, which the vector is cut to. A
    // failed read must set the count to 0, so the callers' empty() checks depend on the device
    // doing that.
    std::vector<DIDEVICEOBJECTDATA> Read(IDirectInputDevice8A* device, HRESULT expected = DI_OK)
    {
        std::vector<DIDEVICEOBJECTDATA> records(256);
        DWORD count = 256;
        EXPECT_EQ(device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records.data(), &count, 0), expected);
        records.resize(count);
        return records;
    }

    IDirectInputDevice8A* StartedJoystick();

    // Creates the window on first use, so tests that need none open none, and later calls return
    // the same window.
    void* Window()
    {
        if (!m_Window)
            m_Window = NuCreateWindow("input", 40, 30, 200, 100);
        return m_Window;
    }

    // Being a member, this is constructed before SetUp and destroyed after TearDown, so it
    // outlives the devices, the interface and the window.
    SdlInput m_Sdl;
    IDirectInput8A* m_DirectInput = nullptr;
    std::vector<IDirectInputDevice8A*> m_Devices;
    void* m_Window = nullptr;
};

TEST_F(OxDirectInputTest, KeyboardBuffersKeyCodesWithStampsAndDropsSdlRepeats)
{
    FakeClock clock(5000);
    IDirectInputDevice8A* keyboard = Started(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_NE(keyboard, nullptr);
    PushKey(SDL_SCANCODE_A, true);
    clock.Advance(7);
    // The third argument marks the event as an SDL repeat, which must leave no record. The clock
    // has already moved, so a repeat let through would show up as an extra A stamped 5007.
    PushKey(SDL_SCANCODE_A, true, true);
    PushKey(SDL_SCANCODE_RCTRL, true);
    PushKey(SDL_SCANCODE_A, false);
    PushKey(SDL_SCANCODE_F24, true); // no key code of its own

    const std::vector<DIDEVICEOBJECTDATA> records = Read(keyboard);
    ASSERT_EQ(records.size(), 3u);
    // Each row holds the key code, the data and the time stamp. Five events were pushed, but the
    // repeat and F24 leave nothing, so three rows remain: A down at 5000, then right control down
    // and A up at 5007.
    const DWORD expected[3][3] = {{0x1E, 0x80, 5000}, {0x9D, 0x80, 5007}, {0x1E, 0x00, 5007}};
    for (size_t index = 0; index < records.size(); ++index) {
        EXPECT_EQ(records[index].dwOfs, expected[index][0]) << index;
        EXPECT_EQ(records[index].dwData, expected[index][1]) << index;
        EXPECT_EQ(records[index].dwTimeStamp, expected[index][2]) << index;
    }
    // Only the order of the sequence numbers is checked, not their values.
    EXPECT_LT(records[0].dwSequence, records[1].dwSequence);
    EXPECT_LT(records[1].dwSequence, records[2].dwSequence);

    // The state is kept apart from the buffer: right control still reads as held although its
    // record has already been taken out.
    uint8_t keys[256] = {};
    ASSERT_EQ(keyboard->GetDeviceState(sizeof(keys), keys), DI_OK);
    EXPECT_EQ(keys[0x9D], 0x80);
    EXPECT_EQ(keys[0x1E], 0);
    EXPECT_TRUE(Read(keyboard).empty());
}

TEST_F(OxDirectInputTest, FullBufferKeepsTheOldestAndReportsTheOverflowOnce)
{
    IDirectInputDevice8A* keyboard = Started(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_NE(keyboard, nullptr);
    // Even events press A and odd ones press B. No key is released in between, yet each press
    // counts because it is not marked as a repeat. The first 256 are events 0 to 255, so the
    // buffer starts with A (0x1E) and ends with B (0x30).
    for (int event = 0; event < 300; ++event)
        PushKey(event % 2 ? SDL_SCANCODE_B : SDL_SCANCODE_A, true);
    // DI_BUFFEROVERFLOW is a success code: the records that fitted are still delivered with it.
    // The next read finds the buffer empty and the overflow no longer reported.
    const std::vector<DIDEVICEOBJECTDATA> records = Read(keyboard, DI_BUFFEROVERFLOW);
    ASSERT_EQ(records.size(), 256u);
    EXPECT_EQ(records.front().dwOfs, 0x1Eu);
    EXPECT_EQ(records.back().dwOfs, 0x30u);
    EXPECT_TRUE(Read(keyboard, DI_OK).empty());
}

// No read that fails hands out a record, whatever the caller asked for.
TEST_F(OxDirectInputTest, FailedReadsDeliverNoRecords)
{
    IDirectInputDevice8A* keyboard = Started(GUID_SysKeyboard, c_dfDIKeyboard);
    ASSERT_NE(keyboard, nullptr);
    // A arrives while the device is acquired and B while it is not. After acquiring again neither
    // may be read, so giving up the device also discards what was already buffered.
    PushKey(SDL_SCANCODE_A, true);
    ASSERT_EQ(keyboard->Unacquire(), DI_OK);
    PushKey(SDL_SCANCODE_B, true);
    EXPECT_TRUE(Read(keyboard, DIERR_NOTACQUIRED).empty());
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    EXPECT_TRUE(Read(keyboard).empty()) << "events of an unacquired device are not kept";

    DIDEVICEOBJECTDATA record = {};
    // The count starts above 0 so that the check below proves the failing call wrote to it. The
    // size 20 does not match the record structure, which is what gets the call refused.
    DWORD count = 1;
    EXPECT_EQ(keyboard->GetDeviceData(20, &record, &count, 0), DIERR_INVALIDPARAM);
    EXPECT_EQ(count, 0u);

    IDirectInputDevice8A* unbuffered = Started(GUID_SysKeyboard, c_dfDIKeyboard, 0);
    count = 5;
    EXPECT_EQ(unbuffered->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_NOTBUFFERED);
    EXPECT_EQ(count, 0u);
}

TEST_F(OxDirectInputTest, DevicesTakeOnlyTheirOwnFormatAndAcquireWithOne)
{
    // Made with Create rather than Started, because the order of format and Acquire is itself
    // under test.
    IDirectInputDevice8A* mouse = Create(GUID_SysMouse);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
    EXPECT_EQ(mouse->SetDataFormat(&c_dfDIKeyboard), DIERR_INVALIDPARAM);
    EXPECT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    // A second Acquire is harmless and returns DI_NOEFFECT, which is a success code. While
    // acquired, the device refuses even the format it already has.
    EXPECT_EQ(mouse->Acquire(), DI_NOEFFECT);
    EXPECT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DIERR_ACQUIRED);
    DIMOUSESTATE state = {};
    // The size has to match the format in use, so a joystick's state size is refused on a mouse.
    EXPECT_EQ(mouse->GetDeviceState(sizeof(DIJOYSTATE2), &state), DIERR_INVALIDPARAM);

    IDirectInputDevice8A* device = nullptr;
    const GUID unknown = {0x1234, 1, 2, {3}};
    EXPECT_EQ(m_DirectInput->CreateDevice(unknown, &device, nullptr), DIERR_DEVICENOTREG);
    EXPECT_EQ(device, nullptr);
    // The pointer starts out non-null so that the null check afterwards shows that a refused
    // version clears the output.
    void* created = reinterpret_cast<void*>(1);
    EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8A, &created, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(created, nullptr);
}

// Headless drivers give no window the focus, as when another program has it.
TEST_F(OxDirectInputTest, ForegroundDeviceIsNotAcquiredWithoutTheFocus)
{
    IDirectInputDevice8A* mouse = Create(GUID_SysMouse);
    ASSERT_NE(mouse, nullptr);
    ASSERT_EQ(mouse->SetDataFormat(&c_dfDIMouse), DI_OK);
    // The foreground level depends on a window's focus, so a null window is refused. Started can
    // pass null because it asks for the background level.
    EXPECT_EQ(mouse->SetCooperativeLevel(nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DIERR_HANDLE);
    // Exactly one of foreground and background has to be named; here neither is.
    EXPECT_EQ(mouse->SetCooperativeLevel(Window(), DISCL_NONEXCLUSIVE), DIERR_INVALIDPARAM);
    ASSERT_EQ(mouse->SetCooperativeLevel(Window(), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    // Setting the foreground level succeeds without the focus; it is Acquire that fails. The
    // device then stays unacquired, so the level can be changed to background, where the focus
    // does not matter.
    EXPECT_EQ(mouse->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_TRUE(Read(mouse, DIERR_NOTACQUIRED).empty());
    ASSERT_EQ(mouse->SetCooperativeLevel(Window(), DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    EXPECT_EQ(mouse->Acquire(), DI_OK);
}

// A motion event becomes one X record and one Y record, and a wheel step counts 120, with its sign
// turned when the second argument of PushWheel is true.
TEST_F(OxDirectInputTest, MouseSumsMotionBetweenStateReadsAndNumbersItsButtons)
{
    IDirectInputDevice8A* mouse = Started(GUID_SysMouse, c_dfDIMouse);
    ASSERT_NE(mouse, nullptr);
    PushMotion(3, -1);
    PushMotion(2, 5);
    PushWheel(1);
    PushWheel(1, true);
    PushWheel(2);
    for (Uint8 button : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2})
        PushButton(button, true);
    PushButton(SDL_BUTTON_RIGHT, false);

    const std::vector<DIDEVICEOBJECTDATA> records = Read(mouse);
    std::vector<std::pair<DWORD, DWORD>> seen;
    for (const DIDEVICEOBJECTDATA& record : records)
        seen.emplace_back(record.dwOfs, record.dwData);
    // Buttons start at offset 12 in DirectInput's order: left, right, middle, then the first extra
    // button. SDL numbers middle before right, so the two are swapped on the way. The state has
    // room for four buttons, so X2 leaves no record.
    const std::vector<std::pair<DWORD, DWORD>> expected = {
        {DIMOFS_X, 3}, {DIMOFS_Y, static_cast<DWORD>(-1)}, {DIMOFS_X, 2}, {DIMOFS_Y, 5},
        {DIMOFS_Z, 120}, {DIMOFS_Z, static_cast<DWORD>(-120)}, {DIMOFS_Z, 240},
        {12, 0x80}, {13, 0x80}, {14, 0x80}, {15, 0x80}, {13, 0}};
    EXPECT_EQ(seen, expected);

    DIMOUSESTATE state = {};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    // The sums are 3 + 2 = 5 for X, -1 + 5 = 4 for Y and 120 - 120 + 240 = 240 for the wheel.
    // Taking the buffered records first did not use them up.
    EXPECT_EQ(state.lX, 5);
    EXPECT_EQ(state.lY, 4);
    EXPECT_EQ(state.lZ, 240);
    // Right was released again, so only left, middle and the first extra button are down.
    const uint8_t buttons[4] = {0x80, 0, 0x80, 0x80};
    EXPECT_EQ(std::memcmp(state.rgbButtons, buttons, 4), 0);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0) << "relative motion is counted from the last read";
    EXPECT_EQ(state.lZ, 0);
}

TEST_F(OxDirectInputTest, CursorWarpIsNotReportedAsMotion)
{
    void* window = Window();
    ASSERT_NE(window, nullptr);
    IDirectInputDevice8A* mouse = Started(GUID_SysMouse, c_dfDIMouse);
    ASSERT_NE(mouse, nullptr);
    OXRECT client = {};
    ASSERT_TRUE(NuGetClientRect(window, &client));
    OXPOINT inside = {client.right / 2, client.bottom / 2};
    ASSERT_TRUE(NuClientToScreen(window, &inside));
    // The first call puts the cursor at a known place, so the second is certain to move it by 10
    // and 7. If that warp counted as motion, the state would read 14 and 8 instead of the pushed 4
    // and 1.
    ASSERT_TRUE(SetCursorPos(inside.x, inside.y));
    ASSERT_TRUE(SetCursorPos(inside.x + 10, inside.y + 7));
    PushMotion(4, 1);

    DIMOUSESTATE state = {};
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 4);
    EXPECT_EQ(state.lY, 1);
    POINT cursor = {};
    ASSERT_TRUE(GetCursorPos(&cursor));
    EXPECT_EQ(cursor.x, inside.x + 10);
    EXPECT_EQ(cursor.y, inside.y + 7);
}

struct EnumeratedJoysticks {
    std::vector<DIDEVICEINSTANCEA> found;
};

// Copies the instance, so the list does not depend on the enumerator's structure after the
// callback returns, and continues so that further devices are listed too.
BOOL CollectJoystick(const DIDEVICEINSTANCEA* instance, void* reference)
{
    static_cast<EnumeratedJoysticks*>(reference)->found.push_back(*instance);
    return DIENUM_CONTINUE;
}

BOOL CollectObject(const DIDEVICEOBJECTINSTANCEA* object, void* reference)
{
    static_cast<std::vector<DIDEVICEOBJECTINSTANCEA>*>(reference)->push_back(*object);
    return DIENUM_CONTINUE;
}

// The one joystick attached, started.
IDirectInputDevice8A* OxDirectInputTest::StartedJoystick()
{
    // The virtual stick has to be attached before this runs, and it has to be the only one. The
    // device is started without a buffer, since the joystick tests read states and not records.
    // Callers must check for null.
    EnumeratedJoysticks listed;
    m_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectJoystick, &listed, DIEDFL_ATTACHEDONLY);
    EXPECT_EQ(listed.found.size(), 1u);
    return listed.found.size() == 1 ? Started(listed.found[0].guidInstance, c_dfDIJoystick2, 0) : nullptr;
}

TEST_F(OxDirectInputTest, JoysticksAreListedWithStableInstanceGuids)
{
    VirtualJoystick first(2, 4, 0);
    VirtualJoystick second(2, 4, 0);
    EnumeratedJoysticks listed;
    ASSERT_EQ(m_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectJoystick, &listed, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(listed.found.size(), 2u);
    EXPECT_NE(listed.found[0].guidInstance, listed.found[1].guidInstance) << "alike controllers are told apart";
    EXPECT_EQ(listed.found[0].guidProduct, listed.found[1].guidProduct);
    EXPECT_STRNE(listed.found[0].tszProductName, "");
    EXPECT_EQ(listed.found[0].dwDevType, DI8DEVTYPE_GAMEPAD);

    // SDL gives a joystick a new instance id when it is attached again, so a guid made from that
    // id would change here. The devices must also come back in the same order.
    second.Detach();
    second.Attach();
    EnumeratedJoysticks again;
    m_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, CollectJoystick, &again, DIEDFL_ATTACHEDONLY);
    ASSERT_EQ(again.found.size(), 2u);
    EXPECT_EQ(again.found[0].guidInstance, listed.found[0].guidInstance);
    EXPECT_EQ(again.found[1].guidInstance, listed.found[1].guidInstance);
}

TEST_F(OxDirectInputTest, JoystickReadsAxesInTheirRangesPointsOfViewAndButtons)
{
    VirtualJoystick stick(3, 40, 1);
    IDirectInputDevice8A* joystick = StartedJoystick();
    ASSERT_NE(joystick, nullptr);

    DIDEVCAPS capabilities = {};
    capabilities.dwSize = sizeof(capabilities);
    ASSERT_EQ(joystick->GetCapabilities(&capabilities), DI_OK);
    EXPECT_EQ(capabilities.dwAxes, 3u);
    EXPECT_EQ(capabilities.dwButtons, 32u) << "at most 32 buttons";
    EXPECT_EQ(capabilities.dwPOVs, 1u);
    EXPECT_EQ(capabilities.dwFlags & DIDC_ATTACHED, DIDC_ATTACHED);

    std::vector<DIDEVICEOBJECTINSTANCEA> axes;
    ASSERT_EQ(joystick->EnumObjects(CollectObject, &axes, DIDFT_AXIS), DI_OK);
    ASSERT_EQ(axes.size(), 3u);
    // The three axes are expected as X, Y and Z at offsets 0, 4 and 8, the first three LONG fields
    // of the joystick state.
    const GUID* types[3] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis};
    for (size_t axis = 0; axis < axes.size(); ++axis) {
        EXPECT_EQ(axes[axis].guidType, *types[axis]) << axis;
        EXPECT_EQ(axes[axis].dwOfs, axis * 4) << axis;
    }

    // The object is addressed by the dwType that EnumObjects gave for the Y axis. Only that axis
    // gets the new range, so X and Z must keep 0 to 65535.
    DIPROPRANGE range = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), axes[1].dwType, DIPH_BYID}, 0, 0};
    ASSERT_EQ(joystick->GetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    EXPECT_EQ(range.lMin, 0);
    EXPECT_EQ(range.lMax, 65535);
    range.lMin = -1000;
    range.lMax = 1000;
    ASSERT_EQ(joystick->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    // Offset 28 is the eighth axis field of the state, and this stick has three axes.
    DIPROPRANGE missing = {{sizeof(DIPROPRANGE), sizeof(DIPROPHEADER), 28, DIPH_BYOFFSET}, 0, 0};
    EXPECT_EQ(joystick->GetProperty(DIPROP_RANGE, &missing.diph), DIERR_OBJECTNOTFOUND);

    stick.SetAxis(0, 1.0);
    stick.SetAxis(1, -1.0);
    stick.SetHat(0, SDL_HAT_RIGHTDOWN);
    stick.SetButton(2, true);
    stick.SetButton(35, true);
    Pump();
    ASSERT_EQ(joystick->Poll(), DI_NOEFFECT);
    DIJOYSTATE2 state = {};
    ASSERT_EQ(joystick->GetDeviceState(sizeof(state), &state), DI_OK);
    // X at full deflection gives the top of the default range, and Y at the opposite end gives the
    // bottom of its own. SDL's axis values start at -32768, so a centred Z of 0 lands at 32768 in
    // the range from 0 to 65535.
    EXPECT_EQ(state.lX, 65535);
    EXPECT_EQ(state.lY, -1000);
    EXPECT_EQ(state.lZ, 32768) << "SDL's centre";
    // Points of view are in hundredths of a degree clockwise from up, so right and down together
    // are 135 degrees, or 13500. All bits set means centred, and is also what a hat the stick
    // lacks reads.
    EXPECT_EQ(state.rgdwPOV[0], 13500u);
    EXPECT_EQ(state.rgdwPOV[1], 0xFFFFFFFFu);
    EXPECT_EQ(state.rgbButtons[2], 0x80);
    EXPECT_EQ(state.rgbButtons[35], 0) << "buttons past 32 are not reported";
    stick.SetHat(0, SDL_HAT_CENTERED);
    Pump();
    ASSERT_EQ(joystick->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);
}

TEST_F(OxDirectInputTest, UnpluggedJoystickIsLostUntilItReturns)
{
    VirtualJoystick stick(2, 2, 0);
    IDirectInputDevice8A* joystick = StartedJoystick();
    ASSERT_NE(joystick, nullptr);

    stick.Detach();
    // Poll notices the loss and reports it as DIERR_INPUTLOST. After that the device counts as not
    // acquired, so the state read below fails with DIERR_NOTACQUIRED rather than repeating the
    // loss.
    EXPECT_EQ(joystick->Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(joystick->Acquire(), DIERR_UNPLUGGED);
    DIJOYSTATE2 state = {};
    EXPECT_EQ(joystick->GetDeviceState(sizeof(state), &state), DIERR_NOTACQUIRED);

    stick.Attach();
    stick.SetButton(1, true);
    Pump();
    // The same device object finds the stick again once it is back, but it has to be acquired
    // anew; attaching alone does not restore it.
    EXPECT_EQ(joystick->Acquire(), DI_OK);
    ASSERT_EQ(joystick->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
}

} // namespace
