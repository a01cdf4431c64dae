/*
 * Implements the counted object that creates input devices and lists joysticks. Its life is tied
 * to the input hub: Create attaches before constructing, and the destructor detaches once the last
 * reference is released.
 */
#include "OxDirectInputObject.h"

#include "OxInputHub.h"
#include "OxJoystickDevice.h"
#include "OxKeyboardDevice.h"
#include "OxMouseDevice.h"

#include <new>

namespace OxPlatform {

DirectInputObject* DirectInputObject::Create()
{
    if (!InputHub::Instance().AttachDirectInput())
        return nullptr;
    // The object starts with one reference, the caller's. If allocation fails no destructor will
    // run, so the attachment is undone here.
    DirectInputObject* created = new (std::nothrow) DirectInputObject();
    if (!created)
        InputHub::Instance().DetachDirectInput();
    return created;
}

DirectInputObject::~DirectInputObject()
{
    InputHub::Instance().DetachDirectInput();
}

ULONG DirectInputObject::AddRef()
{
    return ++m_References;
}

ULONG DirectInputObject::Release()
{
    // Kept in a local because the member is gone after the delete.
    const ULONG remaining = --m_References;
    if (remaining == 0)
        delete this;
    return remaining;
}

HRESULT DirectInputObject::CreateDevice(const GUID& device, IDirectInputDevice8A** created, void*)
{
    if (!created)
        return DIERR_INVALIDPARAM;
    *created = nullptr;
    if (device == GUID_SysKeyboard)
        *created = new (std::nothrow) KeyboardDevice(this);
    else if (device == GUID_SysMouse)
        *created = new (std::nothrow) MouseDevice(this);
    else if (!(*created = JoystickDevice::Open(this, device)))
        return DIERR_DEVICENOTREG;
    // Null can reach this line only from the keyboard or mouse allocation, as a joystick that does
    // not open has already returned.
    return *created ? DI_OK : DIERR_OUTOFMEMORY;
}

HRESULT DirectInputObject::EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* reference,
                                       DWORD flags)
{
    // Attached-only is accepted but changes nothing, since SDL lists just the attached joysticks.
    if (!callback || deviceClass != DI8DEVCLASS_GAMECTRL || (flags & ~DIEDFL_ATTACHEDONLY) != 0)
        return DIERR_INVALIDPARAM;
    const int count = SDL_NumJoysticks();
    for (int index = 0; index < count; ++index) {
        // Lives for one pass only, so a callback that wants to keep the description must copy it.
        // Stopping early still counts as success.
        DIDEVICEINSTANCEA description;
        JoystickDevice::Describe(index, description);
        if (callback(&description, reference) == DIENUM_STOP)
            break;
    }
    return DI_OK;
}

} // namespace OxPlatform
