// Device start-up and release: the DirectInput object, the keyboard, the
// mouse and the joysticks found, each with its data format, cooperative
// level and properties, and the axes of every joystick.
#include "DInputManager.h"

#include "NuDebugOutput.h"
#include "NuEnvironment.h"
#include "NuWindow.h"

#include <cstdio>
#include <new>

using namespace OxPlatform;

namespace {

// DiscoverAxis clears this bit from an object's dwType, and the rest serves as the object id of
// its range requests.
constexpr DWORD axisObjectFlag = 0x40;

// Builds a property that applies to the whole device, hence DIPH_DEVICE with dwObj left at 0. Both
// sizes must be filled in or DirectInput rejects the call. Callers keep the result in a local
// because SetProperty takes a pointer to its header.
DIPROPDWORD DwordProperty(DWORD value)
{
    DIPROPDWORD property = {};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = value;
    return property;
}

// Addresses a single object by its id instead of the whole device. With 0 and 0 the result also
// serves as the buffer of a GetProperty call, which needs the same header filled in beforehand.
DIPROPRANGE RangeProperty(DWORD objectId, LONG minimum, LONG maximum)
{
    DIPROPRANGE property = {};
    property.diph.dwSize = sizeof(DIPROPRANGE);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = objectId;
    property.diph.dwHow = DIPH_BYID;
    property.lMin = minimum;
    property.lMax = maximum;
    return property;
}

// Takes the pointer by reference so that it ends up null, which makes a second call on the same
// member harmless.
void ReleaseDevice(IDirectInputDevice8A*& device)
{
    if (!device)
        return;
    device->Unacquire();
    device->Release();
    device = nullptr;
}

// The axis a type GUID names; sliders take the first free slider.
int AxisOfType(const GUID& type, const bool present[DINPUT_AXIS_COUNT])
{
    // The position in this table is the axis number returned, so the order must match the raw
    // values listed in PollJoystick.
    const GUID* const axes[] = {&GUID_XAxis, &GUID_YAxis, &GUID_ZAxis, &GUID_RxAxis, &GUID_RyAxis, &GUID_RzAxis};
    for (int axis = 0; axis < 6; ++axis)
        if (type == *axes[axis])
            return axis;
    if (type != GUID_Slider)
        return -1;
    // The flags of the axes found so far decide: the first slider becomes SLIDER0, the second
    // SLIDER1, and a third gets -1 and is ignored. This relies on DiscoverAxes clearing the flags
    // before it enumerates.
    if (!present[DINPUT_AXIS_SLIDER0])
        return DINPUT_AXIS_SLIDER0;
    if (!present[DINPUT_AXIS_SLIDER1])
        return DINPUT_AXIS_SLIDER1;
    return -1;
}

} // namespace

void DInputManager::StartDevices(void* window)
{
    // Started again (a keyboard was missing): the objects of before go first.
    if (m_DirectInput)
        ReleaseDevices();
    // Allocated once and kept across restarts, since ReleaseDevices leaves the array in place. It
    // must exist before the enumeration below, whose callback writes into it.
    if (!m_Joysticks) {
        m_Joysticks = new (std::nothrow) DInputJoystick[m_MaxJoysticks];
        if (!m_Joysticks) {
            NuOutputDebugString("DInputManager: Failed to allocate joystick array");
            // With a limit of 0, EnumerateJoystick stops before AddJoystick could index the null
            // array.
            m_MaxJoysticks = 0;
        }
    }
    void* created = nullptr;
    const HRESULT result =
        DirectInput8Create(NuGetModuleHandle("OX2.dll"), DIRECTINPUT_VERSION, IID_IDirectInput8A, &created, nullptr);
    // The interface arrives through an untyped pointer and is taken over only on success, so a
    // null m_DirectInput stands for failure from here on.
    m_DirectInput = Succeeded(result) ? static_cast<IDirectInput8A*>(created) : nullptr;
    if (!m_DirectInput) {
        NuOutputDebugString("DInputManager: DirectInput8Create failed");
        NuMessageBox(window, "Cannot Initialize Input Manager", "Initialization Error", NU_MB_OK);
    } else {
        // Each device is tried by itself: a missing keyboard is set to null and the mouse and
        // joysticks are still opened.
        if (Failed(m_DirectInput->CreateDevice(GUID_SysKeyboard, &m_Keyboard, nullptr))) {
            NuOutputDebugString("DInputManager: CreateDevice for keyboard failed");
            m_Keyboard = nullptr;
        }
        if (Failed(m_DirectInput->CreateDevice(GUID_SysMouse, &m_Mouse.Device, nullptr))) {
            NuOutputDebugString("DInputManager: CreateDevice for mouse failed");
            m_Mouse.Device = nullptr;
        }
        NuOutputDebugString("DInputManager: Enumerating DirectInput devices");
        // The callback runs inside this call, so m_JoystickCount is final when it returns. Passing
        // this lets the callback find its manager again.
        m_DirectInput->EnumDevices(DI8DEVCLASS_GAMECTRL, EnumerateJoystick, this, DIEDFL_ATTACHEDONLY);
    }
    // Set-up comes after all devices are created and skips those that are null, which also covers
    // a failed DirectInput object.
    if (m_Keyboard)
        StartKeyboard(window);
    if (m_Mouse.Device)
        StartMouse(window);
    for (int index = 0; index < m_JoystickCount; ++index)
        if (m_Joysticks[index].Device)
            StartJoystick(m_Joysticks[index], window);
}

// DirectInput calls this once per attached controller. The check before adding covers a limit of
// 0; the one after ends the enumeration as soon as the last slot is filled.
BOOL DInputManager::EnumerateJoystick(const DIDEVICEINSTANCEA* instance, void* manager)
{
    DInputManager* self = static_cast<DInputManager*>(manager);
    if (self->m_JoystickCount >= self->m_MaxJoysticks)
        return DIENUM_STOP;
    self->AddJoystick(*instance);
    return self->m_JoystickCount < self->m_MaxJoysticks ? DIENUM_CONTINUE : DIENUM_STOP;
}

// A controller that cannot be opened is skipped.
void DInputManager::AddJoystick(const DIDEVICEINSTANCEA& instance)
{
    IDirectInputDevice8A* device = nullptr;
    if (Failed(m_DirectInput->CreateDevice(instance.guidInstance, &device, nullptr)) || !device)
        return;
    // The count is also the index of the next free slot. It is raised at the end, after the record
    // has been filled in. DeadZone and Gain are not written, so a slot used again after a restart
    // keeps its earlier settings.
    DInputJoystick& joystick = m_Joysticks[m_JoystickCount];
    joystick.Device = device;
    joystick.InstanceGuid = instance.guidInstance;
    // The name is cut at 259 characters, and snprintf ends it with a zero in any case.
    std::snprintf(joystick.ProductName, sizeof(joystick.ProductName), "%.259s", instance.tszProductName);
    DIDEVCAPS capabilities = {};
    capabilities.dwSize = sizeof(capabilities);
    // When the device does not tell, 32 is assumed, which is as many buttons as the Buttons mask
    // can hold.
    joystick.ButtonCount =
        Succeeded(device->GetCapabilities(&capabilities)) ? static_cast<int>(capabilities.dwButtons) : 32;
    ++m_JoystickCount;
}

// Results are not checked: a keyboard that refuses a setting still reads.
void DInputManager::StartKeyboard(void* window)
{
    // The format has to be set before the device can be acquired. With this one, an event's dwOfs
    // is the key code that indexes m_KeyStates.
    m_Keyboard->SetDataFormat(&c_dfDIKeyboard);
    m_Keyboard->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    // DirectInput's default buffer size is 0, with which GetDeviceData would deliver no events.
    // The size must be set while the device is not yet acquired.
    const DIPROPDWORD bufferSize = DwordProperty(DINPUT_EVENT_BUFFER_SIZE);
    m_Keyboard->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph);
    m_Keyboard->Acquire();
}

// The mouse is acquired by its first read.
void DInputManager::StartMouse(void* window)
{
    IDirectInputDevice8A* mouse = m_Mouse.Device;
    // Each setting that fails is logged and the next one is still tried.
    if (Failed(mouse->SetDataFormat(&c_dfDIMouse)))
        NuOutputDebugString("Input Manager =  Failed : SetDataFormat (Mouse)");
    // At foreground level the mouse is lost whenever the window leaves the foreground. ReadEvents
    // and ReadState acquire it again.
    if (Failed(mouse->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND)))
        NuOutputDebugString("Input Manager =  Failed : SetCooperativeLevel (Mouse)");
    // Relative mode makes the state report motion since the last read, which PollMouse stores
    // straight into the Relative fields.
    const DIPROPDWORD axisMode = DwordProperty(DIPROPAXISMODE_REL);
    if (Failed(mouse->SetProperty(DIPROP_AXISMODE, &axisMode.diph)))
        NuOutputDebugString("Input Manager =  Failed : SetProperty (Mouse) Relative Coord");
    const DIPROPDWORD bufferSize = DwordProperty(DINPUT_EVENT_BUFFER_SIZE);
    if (Failed(mouse->SetProperty(DIPROP_BUFFERSIZE, &bufferSize.diph)))
        NuOutputDebugString("Input Manager =  Failed : SetProperty (Mouse) Buffered Data");
}

// No event buffer is requested, because PollJoystick reads the whole state rather than events.
void DInputManager::StartJoystick(DInputJoystick& joystick, void* window)
{
    joystick.Device->SetDataFormat(&c_dfDIJoystick2);
    joystick.Device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    joystick.Device->Acquire();
    DiscoverAxes(joystick);
}

// Used at start-up and again by ResetJoystickAxisRanges. Flags and ranges are reset first, as
// AxisOfType hands out sliders by what is already marked present.
void DInputManager::DiscoverAxes(DInputJoystick& joystick)
{
    for (int axis = 0; axis < DINPUT_AXIS_COUNT; ++axis) {
        joystick.AxisPresent[axis] = false;
        joystick.Ranges[axis] = DInputJoystickRange();
    }
    joystick.Device->EnumObjects(DiscoverAxis, &joystick, DIDFT_AXIS);
}

// An axis without a usable range gets -1000 to 1000; one that refuses that
// too is left out.
BOOL DInputManager::DiscoverAxis(const DIDEVICEOBJECTINSTANCEA* object, void* reference)
{
    DInputJoystick& joystick = *static_cast<DInputJoystick*>(reference);
    const DWORD objectId = object->dwType & ~axisObjectFlag;
    DIPROPRANGE range = RangeProperty(objectId, 0, 0);
    // Equal limits count as unusable: Normalised would return 0 for every raw value of such an
    // axis.
    if (Failed(joystick.Device->GetProperty(DIPROP_RANGE, &range.diph)) || range.lMin == range.lMax) {
        const DInputJoystickRange standard;
        range = RangeProperty(objectId, standard.Minimum, standard.Maximum);
        if (Failed(joystick.Device->SetProperty(DIPROP_RANGE, &range.diph)))
            return DIENUM_CONTINUE;
    }
    // The axis is chosen after its range is settled, so a slider whose range was refused does not
    // use up one of the two slider places.
    const int axis = AxisOfType(object->guidType, joystick.AxisPresent);
    if (axis >= 0) {
        joystick.AxisPresent[axis] = true;
        joystick.Ranges[axis].Minimum = range.lMin;
        joystick.Ranges[axis].Maximum = range.lMax;
    }
    return DIENUM_CONTINUE;
}

// DirectInput refuses a new cooperative level while a device is acquired, so it is let go first
// and acquired again afterwards. A null device is ignored.
void DInputManager::SetBackgroundLevel(IDirectInputDevice8A* device, void* window)
{
    if (!device)
        return;
    device->Unacquire();
    device->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    device->Acquire();
}

// The joystick records stay for a later start-up, which fills them again
// from the first: the count goes back to 0.
void DInputManager::ReleaseDevices()
{
    // The devices go before the DirectInput object that created them. With a joystick count of 0
    // the loop does not touch the array, so a failed allocation does no harm here.
    ReleaseDevice(m_Keyboard);
    ReleaseDevice(m_Mouse.Device);
    for (int index = 0; index < m_JoystickCount; ++index)
        ReleaseDevice(m_Joysticks[index].Device);
    m_JoystickCount = 0;
    if (m_DirectInput) {
        m_DirectInput->Release();
        m_DirectInput = nullptr;
    }
}
