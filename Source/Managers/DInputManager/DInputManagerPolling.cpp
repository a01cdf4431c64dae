// The work of every frame: the keyboard's buffered events and key repeat
// before the behaviours, the mouse poll, the lazy joystick poll, and the
// retiring of released keys and buttons after the behaviours.
#include "DInputManager.h"

#include "OxInputClock.h"
#include "OxInputCursor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

using namespace OxPlatform;

namespace {

// Compared for equality in RepeatKeys, where a key that also carries the released bit must not
// repeat.
constexpr unsigned char stateDown = 0x1;
constexpr unsigned char stateReleased = 0x2;
// DirectInput sets this bit in an event's dwData for a press and clears it for a release.
constexpr DWORD dataPressed = 0x80;

// Stamps count milliseconds as the tick count does, modulo 2^32.
int32_t NegatedStamp(uint32_t time)
{
    return static_cast<int32_t>(0u - time);
}

// Both results can be cured by acquiring the device again; other failures are passed on to the
// caller.
bool IsLost(HRESULT result)
{
    return result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED;
}

// A lost or unacquired device is acquired again and read once more.
HRESULT ReadEvents(IDirectInputDevice8A* device, DIDEVICEOBJECTDATA* events, DWORD& count)
{
    // The count goes in as the room available and comes back as the number read, so it is set
    // again before the second try. The final argument of 0 removes the events from the device's
    // buffer.
    count = DINPUT_EVENT_BUFFER_SIZE;
    HRESULT result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    if (IsLost(result)) {
        device->Acquire();
        count = DINPUT_EVENT_BUFFER_SIZE;
        result = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    }
    return result;
}

// State must be the structure that matches the device's data format, as its size is passed along.
// It is zeroed before each try because PollMouse uses it without checking the result.
template <typename State>
HRESULT ReadState(IDirectInputDevice8A* device, State& state, bool acquireAgain)
{
    state = State{};
    HRESULT result = device->GetDeviceState(sizeof(State), &state);
    if (acquireAgain && IsLost(result)) {
        if (Failed(device->Acquire()))
            return result;
        state = State{};
        result = device->GetDeviceState(sizeof(State), &state);
    }
    return result;
}

double Normalised(LONG raw, const DInputJoystickRange& range)
{
    if (range.Minimum == range.Maximum)
        return 0.0;
    // Maps the range linearly to -1 to 1: in -1000 to 1000, raw 500 gives 1500 * 2 / 2000 - 1 =
    // 0.5. Working in double keeps the difference of two extreme limits from overflowing.
    const double value = (static_cast<double>(raw) - range.Minimum) * 2.0 /
                             (static_cast<double>(range.Maximum) - range.Minimum) -
                         1.0;
    return std::clamp(value, -1.0, 1.0);
}

// Treats both axes as one stick, so direction is kept and output rises from 0 at the edge of the
// zone. With a zone of 0.2, x = 0.6 and y = 0 give a scale of (0.4 / 0.8) / 0.6, and x becomes
// 0.5.
void RadialDeadZone(double& x, double& y, double deadZone)
{
    const double magnitude = std::sqrt(x * x + y * y);
    // The test for 1.0 also keeps 1.0 - deadZone from being a zero divisor. A magnitude of exactly
    // 0 passes both branches unchanged, avoiding the other division by zero.
    if (deadZone > magnitude || deadZone >= 1.0) {
        x = 0.0;
        y = 0.0;
    } else if (magnitude > 0.0) {
        const double scale = ((magnitude - deadZone) / (1.0 - deadZone)) / magnitude;
        x *= scale;
        y *= scale;
    }
}

// Values outside the zone are not rescaled: with a zone of 0.2, 0.3 stays 0.3.
void AxialDeadZone(double& value, double deadZone)
{
    if (deadZone > std::fabs(value))
        value = 0.0;
}

float Output(double value, float gain)
{
    return std::clamp(static_cast<float>(gain * value), -1.0f, 1.0f);
}

} // namespace

OXERROR DInputManager::PreProcess()
{
    if (m_Keyboard)
        ReadKeyboard();
    else
        m_ClearedWhilePaused = false;
    PollMouse(m_Paused);
    // Joysticks are not read here. Clearing the mark lets the first PollJoystick of the frame do
    // so, and also ends the hold of injected values.
    for (int index = 0; index < m_JoystickCount; ++index)
        m_Joysticks[index].Polled = false;
    return OX_OK;
}

// Only a read that delivered (DI_OK or DI_BUFFEROVERFLOW) gives events:
// after a failure the buffer holds nothing of this frame.
void DInputManager::ReadKeyboard()
{
    DWORD count = 0;
    const HRESULT result = ReadEvents(m_Keyboard, m_KeyboardEvents, count);
    const bool delivered = result == DI_OK || result == DI_BUFFEROVERFLOW;
    m_KeyboardEventCount = delivered ? static_cast<int>(std::min<DWORD>(count, DINPUT_EVENT_BUFFER_SIZE)) : 0;
    // The device has been read by now even when paused, so its buffer does not fill with old
    // presses. Real events are taken before repeats are made, because repeats are appended to the
    // same buffer and would otherwise be taken as fresh presses.
    if (!m_Paused) {
        TakeKeyboardEvents();
        if (m_KeyRepeat)
            RepeatKeys();
        return;
    }
    // Paused: cleared once, then left as it is.
    if (m_ClearedWhilePaused)
        return;
    std::memset(m_KeyboardEvents, 0, sizeof(m_KeyboardEvents));
    std::fill(std::begin(m_KeyStamps), std::end(m_KeyStamps), 0);
    std::fill(std::begin(m_KeyPressTimes), std::end(m_KeyPressTimes), 0);
    std::fill(std::begin(m_KeyStates), std::end(m_KeyStates), 0);
    m_KeyboardEventCount = 0;
    m_ClearedWhilePaused = true;
}

void DInputManager::TakeKeyboardEvents()
{
    for (int index = 0; index < m_KeyboardEventCount; ++index) {
        const DIDEVICEOBJECTDATA& event = m_KeyboardEvents[index];
        // Keeps an unexpected offset from indexing past the key arrays.
        if (event.dwOfs >= 256)
            continue;
        const unsigned key = event.dwOfs;
        const int32_t stamp = static_cast<int32_t>(event.dwTimeStamp);
        if (event.dwData & dataPressed) {
            m_KeyStates[key] |= stateDown;
            m_KeyStamps[key] = stamp;
            m_KeyPressTimes[key] = stamp;
        } else {
            // The down bit is left set, so a press and release arriving together still show as a
            // press until PostProcess.
            m_KeyStates[key] |= stateReleased;
            // On release the stamp becomes the time held: pressed at 1000 and released at 1250
            // gives 250. Unsigned subtraction stays right when the tick count wraps in between.
            const uint32_t held = static_cast<uint32_t>(stamp) - static_cast<uint32_t>(m_KeyPressTimes[key]);
            m_KeyStamps[key] = static_cast<int32_t>(held);
        }
    }
}

// A held key's stamp is its press time P until the delay has passed, then
// -T, T being P plus the repeats made times the interval. Repeats are press
// events behind the frame's real ones, stamped T.
void DInputManager::RepeatKeys()
{
    const uint32_t now = GetTickCount();
    // An interval below a millisecond would never end the loop.
    const int32_t interval = std::max(m_RepeatInterval, 1);
    for (unsigned key = 0; key < 256; ++key) {
        // Exactly down: keys that are up or released this frame do not repeat.
        if (m_KeyStates[key] != stateDown)
            continue;
        int32_t stamp = m_KeyStamps[key];
        if (stamp > 0) {
            // With a press at 1000, delay 500 and interval 100, nothing happens up to 1500. At
            // 1650 the stamp turns to -1000 and elapsed is 1650 - 500 - 1000 = 150, so one repeat
            // stamped 1100 is made and 50 is left for later frames.
            if (now - static_cast<uint32_t>(stamp) <= static_cast<uint32_t>(m_RepeatDelay))
                continue;
            stamp = -stamp;
            m_KeyStamps[key] = stamp;
        }
        // A key can be down without a press time, for instance when SetKeyboardState gave no
        // stamps. There is nothing to count from, so it does not repeat.
        if (stamp == 0)
            continue;
        uint32_t repeatTime = 0u - static_cast<uint32_t>(stamp);
        // Computed unsigned and then read as signed, so it survives a tick wrap. If the delay was
        // raised meanwhile it is negative, and the loop does not run.
        int32_t elapsed = static_cast<int32_t>(now - static_cast<uint32_t>(m_RepeatDelay) - repeatTime);
        while (elapsed > interval) {
            if (m_KeyboardEventCount >= DINPUT_EVENT_BUFFER_SIZE) {
                // No room for more: the repeats still due only move T, all at
                // once, so that a long stall cannot hold the frame.
                repeatTime += static_cast<uint32_t>((elapsed - 1) / interval) * static_cast<uint32_t>(interval);
                // For elapsed 350 and interval 100 the step is 349 / 100 = 3 intervals, just as
                // many as the loop would have taken. The - 1 matters at exact multiples: 200 gives
                // 1, not 2.
                m_KeyStamps[key] = NegatedStamp(repeatTime);
                break;
            }
            repeatTime += static_cast<uint32_t>(interval);
            m_KeyStamps[key] = NegatedStamp(repeatTime);
            elapsed -= interval;
            DIDEVICEOBJECTDATA& event = m_KeyboardEvents[m_KeyboardEventCount++];
            event = DIDEVICEOBJECTDATA{};
            event.dwOfs = key;
            event.dwData = dataPressed;
            event.dwTimeStamp = repeatTime;
        }
    }
}

void DInputManager::PollMouse(bool paused)
{
    IDirectInputDevice8A* mouse = m_Mouse.Device;
    if (!mouse)
        return;
    // Saved before this frame's events are merged, so the two arrays can be compared to find
    // changes.
    std::memcpy(m_Mouse.PreviousButtons, m_Mouse.Buttons, sizeof(m_Mouse.Buttons));
    DWORD count = 0;
    const HRESULT result = ReadEvents(mouse, m_Mouse.Events, count);
    // When paused the events are still removed from the device but counted as none, so no button
    // changes.
    m_Mouse.EventCount = paused ? 0 : static_cast<int>(std::min<DWORD>(count, DINPUT_EVENT_BUFFER_SIZE));
    if (Succeeded(result)) {
        for (int index = 0; index < m_Mouse.EventCount; ++index) {
            const DIDEVICEOBJECTDATA& event = m_Mouse.Events[index];
            // Motion and wheel events stay in the buffer but change no button; their totals come
            // from ReadState below.
            if (event.dwOfs < DIMOFS_BUTTON0 || event.dwOfs > DIMOFS_BUTTON3)
                continue;
            m_Mouse.Buttons[event.dwOfs - DIMOFS_BUTTON0] |= (event.dwData & dataPressed) ? stateDown : stateReleased;
        }
    }
    // Position and motion keep their last values during a pause.
    if (paused)
        return;
    POINT cursor = {0, 0};
    // The position is that of the system cursor, in screen coordinates, rather than a sum of the
    // relative motion.
    GetCursorPos(&cursor);
    m_Mouse.Position = Nu2DVector(static_cast<float>(cursor.x), static_cast<float>(cursor.y));
    DIMOUSESTATE state;
    ReadState(mouse, state, true);
    m_Mouse.RelativeX = state.lX;
    m_Mouse.RelativeY = state.lY;
    m_Mouse.RelativeWheel = state.lZ;
}

void DInputManager::PollJoystick(DInputJoystick& joystick)
{
    if (joystick.Polled)
        return;
    IDirectInputDevice8A* device = joystick.Device;
    bool read = device != nullptr;
    // A failed poll gets one more try after acquiring the device.
    if (read && Failed(device->Poll()))
        read = Succeeded(device->Acquire()) && Succeeded(device->Poll());
    DIJOYSTATE2 state;
    if (read)
        read = Succeeded(ReadState(device, state, true));
    // Set even when the read failed, so a joystick that is gone is tried at most once per frame
    // and reads as centred with no buttons.
    joystick.Polled = true;
    if (!read) {
        joystick.Position = NuVector();
        joystick.Rotation = NuVector();
        joystick.Sliders = Nu2DVector();
        joystick.PointOfView = -1;
        joystick.Buttons = 0;
        return;
    }
    const LONG raw[DINPUT_AXIS_COUNT] = {state.lX,  state.lY,  state.lZ,           state.lRx,
                                         state.lRy, state.lRz, state.rglSlider[0], state.rglSlider[1]};
    double value[DINPUT_AXIS_COUNT];
    // Axes the device lacks are held at 0, whatever the raw state contains.
    for (int axis = 0; axis < DINPUT_AXIS_COUNT; ++axis)
        value[axis] = joystick.AxisPresent[axis] ? Normalised(raw[axis], joystick.Ranges[axis]) : 0.0;
    const double deadZone = joystick.DeadZone;
    // The dead zone works on normalised values and must come before the gain, otherwise the gain
    // would change its effective size. X/Y and RX/RY are sticks and go in pairs; the other axes
    // are treated singly.
    RadialDeadZone(value[DINPUT_AXIS_X], value[DINPUT_AXIS_Y], deadZone);
    RadialDeadZone(value[DINPUT_AXIS_RX], value[DINPUT_AXIS_RY], deadZone);
    for (int axis : {DINPUT_AXIS_Z, DINPUT_AXIS_RZ, DINPUT_AXIS_SLIDER0, DINPUT_AXIS_SLIDER1})
        AxialDeadZone(value[axis], deadZone);
    const float gain = joystick.Gain;
    joystick.Position = NuVector(Output(value[DINPUT_AXIS_X], gain), Output(value[DINPUT_AXIS_Y], gain),
                                 Output(value[DINPUT_AXIS_Z], gain));
    joystick.Rotation = NuVector(Output(value[DINPUT_AXIS_RX], gain), Output(value[DINPUT_AXIS_RY], gain),
                                 Output(value[DINPUT_AXIS_RZ], gain));
    joystick.Sliders =
        Nu2DVector(Output(value[DINPUT_AXIS_SLIDER0], gain), Output(value[DINPUT_AXIS_SLIDER1], gain));
    // A centred point of view has 0xFFFF in its low word.
    const DWORD pointOfView = state.rgdwPOV[0];
    joystick.PointOfView = (pointOfView & 0xFFFF) == 0xFFFF ? -1 : static_cast<int32_t>(pointOfView);
    joystick.Buttons = 0;
    // DIJOYSTATE2 has room for 128 buttons, but the first 32 are all that fit the mask.
    for (int button = 0; button < 32; ++button)
        if (state.rgbButtons[button] & 0x80)
            joystick.Buttons |= 1u << button;
}

OXERROR DInputManager::PostProcess()
{
    // Released entries drop to 0 only here, after the behaviours have had the whole frame to see
    // them. Entries that are merely down are kept for the next frame.
    for (unsigned char& state : m_KeyStates)
        if (state & stateReleased)
            state = 0;
    for (unsigned char& state : m_Mouse.Buttons)
        if (state & stateReleased)
            state = 0;
    return OX_OK;
}

// The events read are thrown away, as many reads as the device overflowed.
void DInputManager::DrainKeyboard()
{
    if (!m_Keyboard)
        return;
    DWORD count = 0;
    // Any other result ends the loop, a failed read included, so a lost keyboard cannot hold it.
    while (ReadEvents(m_Keyboard, m_KeyboardEvents, count) == DI_BUFFEROVERFLOW) {
    }
    m_KeyboardEventCount = 0;
}

void DInputManager::ClearMouseRecord()
{
    IDirectInputDevice8A* device = m_Mouse.Device;
    // A new record resets everything, so the device pointer is carried over; without that the
    // mouse could be neither read nor released again.
    m_Mouse = DInputMouse();
    m_Mouse.Device = device;
}

// Key stamps are kept.
void DInputManager::ClearInput()
{
    // Pending events are thrown away first, or the next ReadKeyboard would bring back presses made
    // before the clearing. Joysticks are not touched.
    DrainKeyboard();
    ClearMouseRecord();
    std::fill(std::begin(m_KeyStates), std::end(m_KeyStates), 0);
}
