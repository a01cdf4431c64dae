// The manager's own operations: joystick configuration, key-repeat timing,
// the wheel, synthetic input, whole-state setters and clearing.
#include "DInputManager.h"

#include "NuDebugOutput.h"
#include "OxInputClock.h"
#include "OxInputCursor.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Highest index into the 256-entry key arrays. Injected codes above it are ignored.
constexpr unsigned lastKey = 255;
// The two bits can be set together: a key pressed and released within one frame reads 0x3, so the
// press is still seen. PostProcess then sets the state to 0.
constexpr unsigned char stateDown = 0x1;
constexpr unsigned char stateReleased = 0x2;
// Width of the Buttons mask. The bound also keeps 1u << button defined.
constexpr uint32_t joystickButtons = 32;

// Signed because the key stamps use their sign: RepeatKeys takes a positive stamp as a press time
// and a negative one as a key already repeating.
int32_t TickStamp()
{
    return static_cast<int32_t>(OxPlatform::GetTickCount());
}

// The value held in low..high, with the text that says it had to be.
float Clamped(float value, float low, float high, const char* lowText, const char* highText)
{
    // A gain of 2.5 with limits 0 and 2, for example, logs highText and returns 2.0. A value
    // inside the limits is returned without a message.
    if (value < low) {
        NuOutputDebugString(lowText);
        return low;
    }
    if (value > high) {
        NuOutputDebugString(highText);
        return high;
    }
    return value;
}

// Guards the indexing of Ranges, which has one entry per axis.
bool IsAxis(int axis)
{
    return axis >= 0 && axis < DINPUT_AXIS_COUNT;
}

} // namespace

int DInputManager::GetJoystickCount()
{
    return m_JoystickCount;
}

// No reference is added for the caller, so the pointer must not be released by it and is good only
// until ReleaseDevices runs.
OxPlatform::IDirectInputDevice8A* DInputManager::GetJoystickDevice(int index)
{
    return IsValidJoystick(index) ? m_Joysticks[index].Device : nullptr;
}

int DInputManager::GetMaxJoysticks()
{
    return m_MaxJoysticks;
}

void DInputManager::SetMaxJoysticks(int max)
{
    // The limit is the size of the array, so it can change only until StartDevices has allocated
    // it. Later changes would let the count run past the end.
    if (m_Joysticks) {
        NuOutputDebugString("DInputManager: Cannot change max joysticks after initialization");
        return;
    }
    // At least one slot is kept: 0 or a negative number becomes 1.
    m_MaxJoysticks = std::clamp(max, 1, DINPUT_MAX_JOYSTICKS);
}

const char* DInputManager::GetJoystickName(int index)
{
    if (!IsValidJoystick(index))
        return "Unknown";
    const char* name = m_Joysticks[index].ProductName;
    // A valid joystick whose product name is empty gets a general name, so the caller never
    // receives an empty text.
    return name[0] ? name : "Game Controller";
}

int DInputManager::GetJoystickCapabilities(int index, int* capabilities)
{
    if (!IsValidJoystick(index)) {
        NuOutputDebugString("DInputManager::GetJoystickCapabilities: Invalid joystick index");
        return 0;
    }
    if (!capabilities) {
        NuOutputDebugString("DInputManager::GetJoystickCapabilities: Null pointer parameter");
        return 0;
    }
    const DInputJoystick& joystick = m_Joysticks[index];
    // The result is packed: one bit per present axis from bit 0 up, 0x100 for a point of view, and
    // the button count from bit 16. Ten buttons, axes 0 and 1 and a point of view give 0xA0000 +
    // 0x100 + 0x3 = 0xA0103.
    uint32_t result = static_cast<uint32_t>(joystick.ButtonCount) << 16;
    for (int axis = 0; axis < DINPUT_AXIS_COUNT; ++axis)
        if (joystick.AxisPresent[axis])
            result |= 1u << axis;
    // The point of view is not stored in the record, so the device is asked on each call. If it is
    // gone or the query fails, the bit stays 0 and the call still succeeds.
    if (joystick.Device) {
        OxPlatform::DIDEVCAPS deviceCapabilities = {};
        deviceCapabilities.dwSize = sizeof(deviceCapabilities);
        if (OxPlatform::Succeeded(joystick.Device->GetCapabilities(&deviceCapabilities)) &&
            deviceCapabilities.dwPOVs >= 1)
            result |= 0x100;
    }
    *capabilities = static_cast<int>(result);
    return 1;
}

// An invalid index gets 0.01 instead of an error.
float DInputManager::GetJoystickDeadzone(int index)
{
    return IsValidJoystick(index) ? m_Joysticks[index].DeadZone : 0.01f;
}

void DInputManager::SetJoystickDeadzone(int index, float radius)
{
    if (!IsValidJoystick(index)) {
        NuOutputDebugString("DInputManager::SetJoystickDeadzone: Invalid joystick index");
        return;
    }
    // The new radius takes effect at the next real poll; values already stored for this frame are
    // not recomputed.
    m_Joysticks[index].DeadZone =
        Clamped(radius, 0.0f, 1.0f, "DInputManager::SetJoystickDeadzone: Radius clamped to 0.0",
                "DInputManager::SetJoystickDeadzone: Radius clamped to 1.0");
}

float DInputManager::GetJoystickGain(int index)
{
    return IsValidJoystick(index) ? m_Joysticks[index].Gain : 1.0f;
}

void DInputManager::SetJoystickGain(int index, float gain)
{
    if (!IsValidJoystick(index)) {
        NuOutputDebugString("DInputManager::SetJoystickGain: Invalid joystick index");
        return;
    }
    // A gain above 1 reaches full deflection early: with 2.0, an axis at 0.5 already gives 1.0,
    // and Output cuts off anything beyond.
    m_Joysticks[index].Gain = Clamped(gain, 0.0f, 2.0f, "DInputManager::SetJoystickGain: Gain clamped to 0.0",
                                      "DInputManager::SetJoystickGain: Gain clamped to 2.0");
}

// Returns 1 on success. On failure it returns 0 and leaves both outputs untouched.
int DInputManager::GetJoystickAxisRange(int index, int axis, int* minimum, int* maximum)
{
    if (!IsValidJoystick(index)) {
        NuOutputDebugString("DInputManager::GetJoystickAxisRange: Invalid joystick index");
        return 0;
    }
    if (!minimum || !maximum) {
        NuOutputDebugString("DInputManager::GetJoystickAxisRange: Null pointer parameter");
        return 0;
    }
    if (!IsAxis(axis)) {
        NuOutputDebugString("DInputManager::GetJoystickAxisRange: Invalid axis");
        return 0;
    }
    *minimum = m_Joysticks[index].Ranges[axis].Minimum;
    *maximum = m_Joysticks[index].Ranges[axis].Maximum;
    return 1;
}

int DInputManager::SetJoystickAxisRange(int index, int axis, int minimum, int maximum)
{
    if (!IsValidJoystick(index)) {
        NuOutputDebugString("DInputManager::SetJoystickAxisRange: Invalid joystick index");
        return 0;
    }
    // A strictly rising range keeps the divisor in Normalised positive.
    if (minimum >= maximum) {
        NuOutputDebugString("DInputManager::SetJoystickAxisRange: Invalid range (min >= max)");
        return 0;
    }
    if (!IsAxis(axis)) {
        NuOutputDebugString("DInputManager::SetJoystickAxisRange: Invalid axis");
        return 0;
    }
    // Changes only how raw values are scaled; the device keeps its own range. If it delivers 0 to
    // 1000 and the range is set to 0 to 500, raw 250 reads as 0.0 and everything from 500 up as
    // 1.0.
    m_Joysticks[index].Ranges[axis].Minimum = minimum;
    m_Joysticks[index].Ranges[axis].Maximum = maximum;
    return 1;
}

int DInputManager::ResetJoystickAxisRanges(int index)
{
    if (!IsValidJoystick(index)) {
        NuOutputDebugString("DInputManager::ResetJoystickAxisRanges: Invalid joystick index");
        return 0;
    }
    DInputJoystick& joystick = m_Joysticks[index];
    // The default ranges go in first, so a record without a device still ends in a defined state.
    // With a device, DiscoverAxes replaces them by what it reports and rebuilds the axis flags
    // too.
    for (DInputJoystickRange& range : joystick.Ranges)
        range = DInputJoystickRange();
    if (joystick.Device)
        DiscoverAxes(joystick);
    return 1;
}

int DInputManager::GetKeyRepeatDelay()
{
    return m_RepeatDelay;
}

void DInputManager::SetKeyRepeatDelay(int milliseconds)
{
    // Counted from the press; RepeatKeys compares it with the key's age each frame, so a change
    // also affects keys already held.
    m_RepeatDelay = milliseconds;
}

int DInputManager::GetKeyRepeatInterval()
{
    return m_RepeatInterval;
}

void DInputManager::SetKeyRepeatInterval(int milliseconds)
{
    // Stored as given. RepeatKeys raises anything below 1 to 1 when it uses the value.
    m_RepeatInterval = milliseconds;
}

int DInputManager::GetMouseWheelDelta()
{
    // The motion of the latest poll or injection, not a sum.
    return m_Mouse.RelativeWheel;
}

int DInputManager::GetMouseWheelPosition()
{
    // The running sum kept by InjectMouseWheel and SetMouseWheelPosition. PollMouse does not add
    // to it.
    return m_WheelPosition;
}

void DInputManager::InjectKeyDown(unsigned int key)
{
    if (key > lastKey)
        return;
    // Same bookkeeping as a real press in TakeKeyboardEvents, so RepeatKeys treats the key as
    // held. No entry is added to the event buffer for the press itself.
    m_KeyStates[key] |= stateDown;
    m_KeyStamps[key] = TickStamp();
    m_KeyPressTimes[key] = m_KeyStamps[key];
}

void DInputManager::InjectKeyUp(unsigned int key)
{
    if (key > lastKey)
        return;
    // The down bit stays set beside the released one until PostProcess clears both, so the release
    // can be seen for the rest of the frame.
    m_KeyStates[key] |= stateReleased;
    m_KeyStamps[key] = TickStamp();
}

// Codes out of range are skipped one by one by the calls below; the rest of the list still takes
// effect.
void DInputManager::InjectKeys(const unsigned int* keys, int count, int down)
{
    if (!keys || count <= 0)
        return;
    for (int index = 0; index < count; ++index) {
        if (down)
            InjectKeyDown(keys[index]);
        else
            InjectKeyUp(keys[index]);
    }
}

void DInputManager::InjectMouseButtonDown(int button)
{
    // Four buttons, matching DIMOFS_BUTTON0 to DIMOFS_BUTTON3 in PollMouse.
    if (button >= 0 && button < 4)
        m_Mouse.Buttons[button] |= stateDown;
}

void DInputManager::InjectMouseButtonUp(int button)
{
    if (button >= 0 && button < 4)
        m_Mouse.Buttons[button] |= stateReleased;
}

void DInputManager::SetMousePosition(const Nu2DVector* position)
{
    if (!position)
        return;
    m_Mouse.Position = *position;
    // The system cursor has to move as well, because PollMouse takes the position from it and
    // would otherwise undo the change. Fractions are dropped: 10.7 moves the cursor to 10.
    OxPlatform::SetCursorPos(static_cast<int>(position->x), static_cast<int>(position->y));
}

void DInputManager::InjectMouseWheel(int delta)
{
    // Added as unsigned numbers so that a sum past the int range wraps instead of being undefined.
    m_WheelPosition = static_cast<int32_t>(static_cast<uint32_t>(m_WheelPosition) + static_cast<uint32_t>(delta));
    m_Mouse.RelativeWheel = delta;
}

void DInputManager::SetMouseWheelPosition(int position)
{
    // The step is taken from the old position, so it must be worked out before that is replaced:
    // going from 120 to 360 gives a delta of 240.
    m_Mouse.RelativeWheel =
        static_cast<int32_t>(static_cast<uint32_t>(position) - static_cast<uint32_t>(m_WheelPosition));
    m_WheelPosition = position;
}

void DInputManager::InjectJoystickButtonDown(int index, unsigned int button)
{
    if (!IsValidJoystick(index) || button >= joystickButtons)
        return;
    m_Joysticks[index].Buttons |= 1u << button;
    // Marking the joystick as polled keeps PollJoystick from overwriting the injected value.
    // PreProcess clears the mark at the next frame, after which the device is read again.
    m_Joysticks[index].Polled = true;
}

void DInputManager::InjectJoystickButtonUp(int index, unsigned int button)
{
    if (!IsValidJoystick(index) || button >= joystickButtons)
        return;
    // The bit goes at once; joystick buttons have no released state that waits for PostProcess.
    m_Joysticks[index].Buttons &= ~(1u << button);
    m_Joysticks[index].Polled = true;
}

void DInputManager::SetJoystickPosition(int index, const NuVector* position)
{
    if (!IsValidJoystick(index) || !position)
        return;
    // Stored as given: neither dead zone, gain nor the -1 to 1 limit is applied, here or for
    // rotation and sliders.
    m_Joysticks[index].Position = *position;
    m_Joysticks[index].Polled = true;
}

void DInputManager::SetJoystickRotation(int index, const NuVector* rotation)
{
    if (!IsValidJoystick(index) || !rotation)
        return;
    m_Joysticks[index].Rotation = *rotation;
    m_Joysticks[index].Polled = true;
}

void DInputManager::SetJoystickSliders(int index, const Nu2DVector* sliders)
{
    if (!IsValidJoystick(index) || !sliders)
        return;
    m_Joysticks[index].Sliders = *sliders;
    m_Joysticks[index].Polled = true;
}

// Radians to hundredths of a degree.
void DInputManager::SetJoystickPointOfViewAngle(int index, float angle)
{
    if (!IsValidJoystick(index))
        return;
    // Negative angles mean centred, stored as -1. A quarter turn, 1.5708, comes out at about 9000,
    // the unit PollJoystick stores too.
    m_Joysticks[index].PointOfView = angle < 0.0f ? -1 : static_cast<int32_t>(angle * 180.0f / 3.1415927f * 100.0f);
    m_Joysticks[index].Polled = true;
}

void DInputManager::SetKeyboardState(const unsigned char states[256], const int* stamps)
{
    if (!states)
        return;
    // The caller must supply as many entries as the member arrays hold. Without stamps, the old
    // stamps and press times stay.
    std::memcpy(m_KeyStates, states, sizeof(m_KeyStates));
    if (!stamps)
        return;
    std::memcpy(m_KeyStamps, stamps, sizeof(m_KeyStamps));
    // A positive stamp is a press time; a repeating key's keeps its own.
    for (unsigned key = 0; key <= lastKey; ++key)
        if (stamps[key] > 0)
            m_KeyPressTimes[key] = stamps[key];
}

// Each null argument leaves its part as it was. Unlike SetMousePosition this does not move the
// system cursor, so the next unpaused poll puts the cursor's position back.
void DInputManager::SetMouseState(const Nu2DVector* position, const unsigned char* buttons, const NuVector* motion)
{
    if (position)
        m_Mouse.Position = *position;
    if (buttons)
        std::memcpy(m_Mouse.Buttons, buttons, sizeof(m_Mouse.Buttons));
    if (motion) {
        m_Mouse.RelativeX = static_cast<int32_t>(motion->x);
        m_Mouse.RelativeY = static_cast<int32_t>(motion->y);
        // The third component is the wheel delta; the running wheel position is not changed.
        m_Mouse.RelativeWheel = static_cast<int32_t>(motion->z);
    }
}

// Null vectors keep their old values, but buttons and pointOfView are replaced on every call. The
// point of view is in stored form, hundredths of a degree or -1, not radians.
void DInputManager::SetJoystickState(int index, const NuVector* position, const NuVector* rotation,
                                     const Nu2DVector* sliders, int buttons, int pointOfView)
{
    if (!IsValidJoystick(index))
        return;
    DInputJoystick& joystick = m_Joysticks[index];
    if (position)
        joystick.Position = *position;
    if (rotation)
        joystick.Rotation = *rotation;
    if (sliders)
        joystick.Sliders = *sliders;
    joystick.Buttons = static_cast<uint32_t>(buttons);
    joystick.PointOfView = pointOfView;
    joystick.Polled = true;
}

void DInputManager::ClearKeyboardState()
{
    // Only the stored state is cleared. Key states are built from events, so a key still held down
    // stays up here until its next press event arrives.
    std::fill(std::begin(m_KeyStates), std::end(m_KeyStates), 0);
    std::fill(std::begin(m_KeyStamps), std::end(m_KeyStamps), 0);
    std::fill(std::begin(m_KeyPressTimes), std::end(m_KeyPressTimes), 0);
}

void DInputManager::ClearMouseState()
{
    ClearMouseRecord();
}

// Touches input values alone: dead zone, gain, ranges and the polled mark remain, so clearing does
// not itself prevent a later poll in the same frame.
void DInputManager::ClearJoystickRecord(DInputJoystick& joystick)
{
    joystick.Buttons = 0;
    joystick.Position = NuVector();
    joystick.Rotation = NuVector();
    joystick.Sliders = Nu2DVector();
    joystick.PointOfView = -1;
}

void DInputManager::ClearJoystickState(int index)
{
    if (IsValidJoystick(index)) {
        ClearJoystickRecord(m_Joysticks[index]);
        return;
    }
    // Any index that is not a valid joystick means all of them, which ClearAllInput uses by
    // passing -1.
    for (int other = 0; other < m_JoystickCount; ++other)
        ClearJoystickRecord(m_Joysticks[other]);
}

void DInputManager::ClearAllInput()
{
    ClearKeyboardState();
    ClearMouseState();
    ClearJoystickState(-1);
}
