/*
 * Defines the shared constants of the input layer and its entry point. DirectInput8Create passes a
 * call to the installed factory if there is one, and otherwise to CreateSystemDirectInput, which
 * checks the request and makes a DirectInputObject.
 */
#include "OxDirectInput.h"

#include "OxDirectInputObject.h"

#include <atomic>

namespace OxPlatform {

// The last field is the size in bytes of the device's state record, taken from the struct for
// mouse and joystick so that it follows the layout. The mouse reports relative axes, the joystick
// absolute ones.
const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 256};
const DIDATAFORMAT c_dfDIMouse = {sizeof(DIDATAFORMAT), DIPROPAXISMODE_REL, sizeof(DIMOUSESTATE)};
const DIDATAFORMAT c_dfDIJoystick2 = {sizeof(DIDATAFORMAT), DIPROPAXISMODE_ABS, sizeof(DIJOYSTATE2)};

// Identifiers of our own, told apart by their first word.
const GUID GUID_SysKeyboard = {0x0F5A7B01, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x01}};
const GUID GUID_SysMouse = {0x0F5A7B02, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x02}};
const GUID GUID_XAxis = {0x0F5A7B10, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x10}};
const GUID GUID_YAxis = {0x0F5A7B11, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x11}};
const GUID GUID_ZAxis = {0x0F5A7B12, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x12}};
const GUID GUID_RxAxis = {0x0F5A7B13, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x13}};
const GUID GUID_RyAxis = {0x0F5A7B14, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x14}};
const GUID GUID_RzAxis = {0x0F5A7B15, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x15}};
const GUID GUID_Slider = {0x0F5A7B16, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x16}};
const GUID IID_IDirectInput8A = {0x0F5A7B80, 0x4E31, 0x4C8D, {0x9A, 0x51, 0x6B, 0x2E, 0x1D, 0x70, 0x00, 0x80}};

namespace {

// Null means the system's own DirectInput. Atomic, so that it can be replaced while another thread
// is creating.
std::atomic<DirectInputFactory> directInputFactory{nullptr};

// The result pointer is cleared before the checks, so a later failure leaves null there. Only the
// exact version passes: 0x0700 is refused as old, 0x0900 as beta. On success the caller owns the
// object's first reference.
HRESULT CreateSystemDirectInput(void*, DWORD version, const GUID& interfaceId, void** created, void*)
{
    if (!created)
        return DIERR_INVALIDPARAM;
    *created = nullptr;
    if (version < DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version > DIRECTINPUT_VERSION)
        return DIERR_BETADIRECTINPUTVERSION;
    if (interfaceId != IID_IDirectInput8A)
        return DIERR_NOINTERFACE;
    DirectInputObject* object = DirectInputObject::Create();
    if (!object)
        return DIERR_NOTINITIALIZED;
    *created = static_cast<IDirectInput8A*>(object);
    return DI_OK;
}

} // namespace

HRESULT DirectInput8Create(void* instance, DWORD version, const GUID& interfaceId, void** created, void* outer)
{
    // Loaded once into a local, so the pointer tested is the one called even if the factory is
    // changed meanwhile.
    if (DirectInputFactory factory = directInputFactory.load())
        return factory(instance, version, interfaceId, created, outer);
    return CreateSystemDirectInput(instance, version, interfaceId, created, outer);
}

// Affects later creations only; objects already handed out stay as they are.
void SetDirectInputFactory(DirectInputFactory factory)
{
    directInputFactory.store(factory);
}

} // namespace OxPlatform
