/*
 * Turns SDL's motion, wheel and button events into three axis sums and four button bytes. Each
 * accepted change goes two ways: into the members that FillState copies out, and into Record as a
 * single buffered change. The axis mode governs both, deciding what is recorded for an axis and
 * whether a read of the state empties the sums. It can be changed only while the device is not
 * acquired.
 */
#include "OxMouseDevice.h"

#include "OxInputHub.h"

#include <cstring>
#include <mutex>

namespace OxPlatform {

namespace {

constexpr uint8_t buttonDown = 0x80;
// One notch of the wheel, as the system counts it.
constexpr LONG wheelStep = 120;

// SDL's buttons as the device numbers them; -1 for the ones it does not report.
int ButtonIndex(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    default:
        return -1;
    }
}

} // namespace

MouseDevice::MouseDevice(IDirectInput8A* owner) : InputDevice(owner, c_dfDIMouse) {}

// Adds a movement to one axis and records it under that axis's offset; a zero movement leaves no
// record. With the axis at 5 and a delta of 3 the sum becomes 8, and the record holds 3 in the
// relative mode or 8 in the absolute one.
void MouseDevice::Move(DWORD offset, LONG& axis, LONG delta)
{
    if (delta == 0)
        return;
    // Sums wrap as the system's 32-bit counters do.
    axis = static_cast<LONG>(static_cast<DWORD>(axis) + static_cast<DWORD>(delta));
    // Buffered axis data are movements in the relative mode, positions in the absolute one.
    Record(offset, static_cast<DWORD>(m_AxisMode == DIPROPAXISMODE_REL ? delta : axis));
}

void MouseDevice::Press(const SDL_MouseButtonEvent& button, bool down)
{
    const int index = ButtonIndex(button.button);
    // A button without an index must stop here, as -1 would write before m_Buttons.
    if (index < 0)
        return;
    m_Buttons[index] = down ? buttonDown : 0;
    Record(DIMOFS_BUTTON0 + static_cast<DWORD>(index), m_Buttons[index]);
}

void MouseDevice::OnEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_MOUSEMOTION:
        // Motion that the hub claims as a warp changes neither the sums nor the records.
        if (InputHub::Instance().IsWarpMotion(event.motion))
            return;
        Move(DIMOFS_X, m_X, event.motion.xrel);
        Move(DIMOFS_Y, m_Y, event.motion.yrel);
        break;
    case SDL_MOUSEWHEEL: {
        const DWORD notches = static_cast<DWORD>(event.wheel.y);
        // Unsigned arithmetic keeps a large count from overflowing a signed type. Two notches down
        // arrive as -2 and give -240, or 240 when the direction is flipped.
        const DWORD steps = notches * static_cast<DWORD>(wheelStep);
        Move(DIMOFS_Z, m_Z, static_cast<LONG>(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? 0u - steps : steps));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        Press(event.button, true);
        break;
    case SDL_MOUSEBUTTONUP:
        Press(event.button, false);
        break;
    default:
        break;
    }
}

// Motion counts from the acquisition; buttons held then read as down.
void MouseDevice::OnAcquired()
{
    m_X = 0;
    m_Y = 0;
    m_Z = 0;
    const Uint32 held = SDL_GetMouseState(nullptr, nullptr);
    // The order must match ButtonIndex. SDL numbers the middle button before the right one, so its
    // mask cannot be copied bit by bit.
    const Uint8 buttons[4] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1};
    for (int index = 0; index < 4; ++index)
        m_Buttons[index] = (held & SDL_BUTTON(buttons[index])) ? buttonDown : 0;
}

void MouseDevice::FillState(void* data)
{
    DIMOUSESTATE state = {};
    state.lX = m_X;
    state.lY = m_Y;
    state.lZ = m_Z;
    std::memcpy(state.rgbButtons, m_Buttons, sizeof(m_Buttons));
    std::memcpy(data, &state, sizeof(state));
    // A read in the relative mode consumes the motion: a second read with no event between finds
    // zeros. Positions in the absolute mode stay.
    if (m_AxisMode == DIPROPAXISMODE_REL) {
        m_X = 0;
        m_Y = 0;
        m_Z = 0;
    }
}

void MouseDevice::FillCapabilities(DIDEVCAPS& capabilities)
{
    capabilities.dwFlags = DIDC_ATTACHED;
    capabilities.dwDevType = DI8DEVTYPE_MOUSE;
    capabilities.dwAxes = 3;
    capabilities.dwButtons = 4;
}

HRESULT MouseDevice::GetKindProperty(DIPROPERTYID property, DIPROPHEADER* header)
{
    if (property != DIPROP_AXISMODE)
        return DIERR_UNSUPPORTED;
    if (!IsDwordProperty(header) || header->dwHow != DIPH_DEVICE)
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    reinterpret_cast<DIPROPDWORD*>(header)->dwData = m_AxisMode;
    return DI_OK;
}

HRESULT MouseDevice::SetKindProperty(DIPROPERTYID property, const DIPROPHEADER* header)
{
    if (property != DIPROP_AXISMODE)
        return DIERR_UNSUPPORTED;
    DWORD mode = 0;
    if (!ReadDwordProperty(header, mode) || header->dwHow != DIPH_DEVICE ||
        (mode != DIPROPAXISMODE_REL && mode != DIPROPAXISMODE_ABS))
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    // The mode gives the sums and records their meaning, so it is fixed during an acquisition. The
    // check and the change share one hold of the lock.
    if (IsAcquired())
        return DIERR_ACQUIRED;
    m_AxisMode = mode;
    return DI_OK;
}

} // namespace OxPlatform
