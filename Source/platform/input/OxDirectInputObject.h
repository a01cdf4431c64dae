#pragma once
// The system's DirectInput object: it makes the keyboard, mouse and
// joystick devices and lists the attached joysticks. It holds SDL's events
// and joysticks for as long as it or a device it made lives.
#include "OxDirectInput.h"

namespace OxPlatform {

class DirectInputObject : public IDirectInput8A
{
public:
    // Null when SDL's events cannot start.
    static DirectInputObject* Create();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT CreateDevice(const GUID& device, IDirectInputDevice8A** created, void* outer) override;
    HRESULT EnumDevices(DWORD deviceClass, LPDIENUMDEVICESCALLBACKA callback, void* reference, DWORD flags) override;

protected:
    ~DirectInputObject() override;

private:
    DirectInputObject() = default;

    ULONG m_References = 1;
};

} // namespace OxPlatform
