/*
 * Finds game controllers through SDL and answers state, capability, object and property requests
 * for an opened one. Open and Reconnect turn an instance GUID into SDL's current device index, and
 * TakeJoystick then stores the handle with its clamped counts. OnEvent is empty, so no events are
 * buffered; FillState asks SDL for the values at the time of the read. IsConnected closes the
 * handle of a detached controller, leaving m_Joystick null until Reconnect, while the ranges set
 * for the axes are kept.
 */
#include "OxJoystickDevice.h"

#include "OxInputHub.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace OxPlatform {

namespace {

constexpr DWORD centredPointOfView = 0xFFFFFFFF;
constexpr uint8_t buttonDown = 0x80;

// Indexed by SDL's axis number, in the same order as axisNames, AxisOffset and the pointers in
// FillState; a change to one needs the others changed too. The two sliders share a type and differ
// only in offset and instance number.
const GUID* const axisTypes[JoystickDevice::MaximumAxes] = {&GUID_XAxis,  &GUID_YAxis,  &GUID_ZAxis,
                                                            &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis,
                                                            &GUID_Slider, &GUID_Slider};
const char* const axisNames[JoystickDevice::MaximumAxes] = {"X Axis",     "Y Axis",     "Z Axis", "X Rotation",
                                                            "Y Rotation", "Z Rotation", "Slider", "Slider"};

// The axis's place in DIJOYSTATE2: lX to lRz, then the two sliders.
DWORD AxisOffset(int axis)
{
    // With a 4-byte LONG, axis 5 (lRz) is at 20 and axis 6, the first slider, at 24.
    return static_cast<DWORD>(axis) * sizeof(LONG);
}

DWORD AxisObjectType(int axis)
{
    return DIDFT_ABSAXIS | DIDFT_MAKEINSTANCE(static_cast<DWORD>(axis));
}

GUID FromSdlGuid(const SDL_JoystickGUID& sdlGuid)
{
    GUID guid;
    static_assert(sizeof(guid) == sizeof(sdlGuid.data), "both GUIDs are 16 bytes");
    std::memcpy(&guid, sdlGuid.data, sizeof(guid));
    return guid;
}

GUID InstanceGuidOf(int deviceIndex)
{
    const SDL_JoystickGUID sdlGuid = SDL_JoystickGetDeviceGUID(deviceIndex);
    // Counts the equal GUIDs at lower indices. If devices 0, 2 and 3 are the same model, their
    // first words are raised by 0, 1 and 2.
    uint32_t sameBefore = 0;
    for (int other = 0; other < deviceIndex; ++other) {
        const SDL_JoystickGUID otherGuid = SDL_JoystickGetDeviceGUID(other);
        if (std::memcmp(otherGuid.data, sdlGuid.data, sizeof(sdlGuid.data)) == 0)
            ++sameBefore;
    }
    GUID instance = FromSdlGuid(sdlGuid);
    instance.Data1 += sameBefore;
    return instance;
}

int DeviceIndexOf(const GUID& instance)
{
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index)
        if (InstanceGuidOf(index) == instance)
            return index;
    return -1;
}

// SDL's hat positions as hundredths of a degree clockwise from up.
DWORD PointOfViewOf(Uint8 hat)
{
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        // Also covers the centred hat. It cannot be 0, which means up.
        return centredPointOfView;
    }
}

// SDL's -32768..32767 onto the range, the ends onto the ends.
LONG Scale(Sint16 raw, LONG minimum, LONG maximum)
{
    // Computed in 64 bits, since the span of two LONGs and its product with the offset can exceed
    // 32.
    const int64_t span = static_cast<int64_t>(maximum) - minimum;
    const int64_t offset = static_cast<int64_t>(raw) + 32768;
    // Adding 32767, about half the divisor, rounds to the nearest value. For a range of -1000 to
    // 1000, raw 0 gives 65568767 / 65535 = 1000 and so 0, while raw -32768 gives -1000 and 32767
    // gives 1000.
    return static_cast<LONG>(minimum + (offset * span + 32767) / 65535);
}

void CopyName(char (&destination)[260], const char* name)
{
    // Cuts names longer than 259 characters and still terminates them; a null name becomes an
    // empty one.
    std::snprintf(destination, sizeof(destination), "%s", name ? name : "");
}

} // namespace

JoystickDevice* JoystickDevice::Open(IDirectInput8A* owner, const GUID& instance)
{
    const int index = DeviceIndexOf(instance);
    if (index < 0)
        return nullptr;
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (!joystick)
        return nullptr;
    // The device takes over the open handle and closes it on detachment or destruction. The caller
    // gets the first reference.
    return new JoystickDevice(owner, instance, joystick);
}

void JoystickDevice::Describe(int deviceIndex, DIDEVICEINSTANCEA& description)
{
    description = DIDEVICEINSTANCEA{};
    description.dwSize = sizeof(DIDEVICEINSTANCEA);
    description.guidInstance = InstanceGuidOf(deviceIndex);
    // Identical controllers share the product GUID; only the instance GUID tells them apart.
    description.guidProduct = FromSdlGuid(SDL_JoystickGetDeviceGUID(deviceIndex));
    description.dwDevType = SDL_JoystickGetDeviceType(deviceIndex) == SDL_JOYSTICK_TYPE_GAMECONTROLLER
                                ? DI8DEVTYPE_GAMEPAD
                                : DI8DEVTYPE_JOYSTICK;
    const char* name = SDL_JoystickNameForIndex(deviceIndex);
    CopyName(description.tszInstanceName, name);
    CopyName(description.tszProductName, name);
}

JoystickDevice::JoystickDevice(IDirectInput8A* owner, const GUID& instance, SDL_Joystick* joystick)
    : InputDevice(owner, c_dfDIJoystick2), m_Instance(instance)
{
    TakeJoystick(joystick);
}

JoystickDevice::~JoystickDevice()
{
    if (m_Joystick)
        SDL_JoystickClose(m_Joystick);
}

void JoystickDevice::TakeJoystick(SDL_Joystick* joystick)
{
    m_Joystick = joystick;
    m_Gamepad = SDL_JoystickGetType(joystick) == SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // The lower bound turns SDL's negative error result into none, and the upper one keeps later
    // loops inside the fixed arrays: a controller with 40 buttons shows its first 32.
    m_Axes = std::clamp(SDL_JoystickNumAxes(joystick), 0, MaximumAxes);
    m_Buttons = std::clamp(SDL_JoystickNumButtons(joystick), 0, MaximumButtons);
    m_PointsOfView = std::clamp(SDL_JoystickNumHats(joystick), 0, MaximumPointsOfView);
}

// The hub also hands keyboard, mouse and focus events to this device, and none of them concerns a
// joystick.
void JoystickDevice::OnEvent(const SDL_Event&) {}

bool JoystickDevice::IsConnected()
{
    if (!m_Joystick)
        return false;
    if (SDL_JoystickGetAttached(m_Joystick))
        return true;
    SDL_JoystickClose(m_Joystick);
    // Cleared so that neither the destructor nor a later check uses the closed handle.
    m_Joystick = nullptr;
    return false;
}

bool JoystickDevice::Reconnect()
{
    if (IsConnected())
        return true;
    // Looked up anew, because SDL's index can differ after the controller is plugged in again.
    const int index = DeviceIndexOf(m_Instance);
    SDL_Joystick* joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
    if (!joystick)
        return false;
    TakeJoystick(joystick);
    return true;
}

void JoystickDevice::FillState(void* data)
{
    DIJOYSTATE2 state = {};
    LONG* axes[MaximumAxes] = {&state.lX,  &state.lY,  &state.lZ,           &state.lRx,
                               &state.lRy, &state.lRz, &state.rglSlider[0], &state.rglSlider[1]};
    // Axes the controller lacks keep the 0 from the initialiser, whatever their range.
    for (int axis = 0; axis < m_Axes; ++axis)
        *axes[axis] = Scale(SDL_JoystickGetAxis(m_Joystick, axis), m_Ranges[axis].minimum, m_Ranges[axis].maximum);
    // Runs over all four entries, unlike the other loops: an absent hat left at 0 would read as
    // pressed up.
    for (int pointOfView = 0; pointOfView < MaximumPointsOfView; ++pointOfView)
        state.rgdwPOV[pointOfView] = pointOfView < m_PointsOfView
                                         ? PointOfViewOf(SDL_JoystickGetHat(m_Joystick, pointOfView))
                                         : centredPointOfView;
    for (int button = 0; button < m_Buttons; ++button)
        state.rgbButtons[button] = SDL_JoystickGetButton(m_Joystick, button) ? buttonDown : 0;
    std::memcpy(data, &state, sizeof(state));
}

void JoystickDevice::FillCapabilities(DIDEVCAPS& capabilities)
{
    // GetCapabilities calls this without the lock, and IsConnected may close the handle. For a
    // detached controller the flag is 0, but the counts remain those of the last connection.
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    capabilities.dwFlags = IsConnected() ? DIDC_ATTACHED : 0;
    capabilities.dwDevType = m_Gamepad ? DI8DEVTYPE_GAMEPAD : DI8DEVTYPE_JOYSTICK;
    capabilities.dwAxes = static_cast<DWORD>(m_Axes);
    capabilities.dwButtons = static_cast<DWORD>(m_Buttons);
    capabilities.dwPOVs = static_cast<DWORD>(m_PointsOfView);
}

HRESULT JoystickDevice::EnumKindObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD flags)
{
    // Only axes are listed, so a request for buttons or hats alone succeeds without a callback.
    // DIDFT_ALL has no bits set and needs its own comparison.
    if (flags != DIDFT_ALL && (flags & DIDFT_ABSAXIS) == 0)
        return DI_OK;
    // Listed first and handed over unlocked: the callback may ask properties.
    std::vector<DIDEVICEOBJECTINSTANCEA> objects;
    {
        std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
        for (int axis = 0; axis < m_Axes; ++axis) {
            DIDEVICEOBJECTINSTANCEA object = {};
            object.dwSize = sizeof(object);
            object.guidType = *axisTypes[axis];
            object.dwOfs = AxisOffset(axis);
            object.dwType = AxisObjectType(axis);
            CopyName(object.tszName, axisNames[axis]);
            objects.push_back(object);
        }
    }
    for (const DIDEVICEOBJECTINSTANCEA& object : objects)
        if (callback(&object, reference) == DIENUM_STOP)
            break;
    return DI_OK;
}

int JoystickDevice::AxisOf(const DIPROPHEADER& header) const
{
    // Only axes the controller has can match: with six axes, the offset of the first slider yields
    // -1. By identifier, the type bits must match as well as the number.
    for (int axis = 0; axis < m_Axes; ++axis) {
        if (header.dwHow == DIPH_BYID && header.dwObj == AxisObjectType(axis))
            return axis;
        if (header.dwHow == DIPH_BYOFFSET && header.dwObj == AxisOffset(axis))
            return axis;
    }
    return -1;
}

HRESULT JoystickDevice::GetKindProperty(DIPROPERTYID property, DIPROPHEADER* header)
{
    if (property == DIPROP_AXISMODE) {
        if (!IsDwordProperty(header) || header->dwHow != DIPH_DEVICE)
            return DIERR_INVALIDPARAM;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData = DIPROPAXISMODE_ABS;
        return DI_OK;
    }
    if (property != DIPROP_RANGE)
        return DIERR_UNSUPPORTED;
    // Each axis may have its own range, so a read must name one; only setting works for the whole
    // device.
    if (!IsRangeProperty(header) || header->dwHow == DIPH_DEVICE)
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    const int axis = AxisOf(*header);
    if (axis < 0)
        return DIERR_OBJECTNOTFOUND;
    DIPROPRANGE* range = reinterpret_cast<DIPROPRANGE*>(header);
    range->lMin = m_Ranges[axis].minimum;
    range->lMax = m_Ranges[axis].maximum;
    return DI_OK;
}

HRESULT JoystickDevice::SetKindProperty(DIPROPERTYID property, const DIPROPHEADER* header)
{
    if (property == DIPROP_AXISMODE) {
        DWORD mode = 0;
        if (!ReadDwordProperty(header, mode) || header->dwHow != DIPH_DEVICE)
            return DIERR_INVALIDPARAM;
        // The axes are absolute only, so asking for that mode changes nothing and any other is
        // refused.
        return mode == DIPROPAXISMODE_ABS ? DI_OK : DIERR_UNSUPPORTED;
    }
    if (property != DIPROP_RANGE)
        return DIERR_UNSUPPORTED;
    LONG minimum = 0;
    LONG maximum = 0;
    // Empty and reversed ranges are refused, which keeps the span in Scale positive.
    if (!ReadRangeProperty(header, minimum, maximum) || minimum >= maximum)
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    if (header->dwHow == DIPH_DEVICE) {
        // Sets all eight entries, including axes this controller lacks, so the range also holds if
        // a reconnection brings more axes.
        for (AxisRange& range : m_Ranges)
            range = AxisRange{minimum, maximum};
        return DI_OK;
    }
    const int axis = AxisOf(*header);
    if (axis < 0)
        return DIERR_OBJECTNOTFOUND;
    m_Ranges[axis] = AxisRange{minimum, maximum};
    return DI_OK;
}

} // namespace OxPlatform
