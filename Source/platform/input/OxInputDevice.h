#pragma once
// What every device does alike: counting, the data format and cooperative
// level, acquisition (lost with the focus at the foreground level), the
// buffer of events and its size, and reading state and events. The kinds
// add their events, their state, their capabilities and their properties.
#include "OxDirectInput.h"
#include "OxInputEventRing.h"

#include <SDL.h>

namespace OxPlatform {

class InputDevice : public IDirectInputDevice8A
{
public:
    InputDevice(IDirectInput8A* owner, const DIDATAFORMAT& format);

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetCapabilities(DIDEVCAPS* capabilities) override;
    HRESULT EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD flags) override;
    HRESULT GetProperty(DIPROPERTYID property, DIPROPHEADER* header) override;
    HRESULT SetProperty(DIPROPERTYID property, const DIPROPHEADER* header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, void* data) override;
    HRESULT GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags) override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT SetCooperativeLevel(void* window, DWORD flags) override;
    HRESULT Poll() override;

    // Called by the hub, under its lock, with each keyboard, mouse and
    // focus-lost event.
    void HandleEvent(const SDL_Event& event);

protected:
    ~InputDevice() override;

    // The kind's events, only while they are to be buffered.
    virtual void OnEvent(const SDL_Event& event) = 0;
    virtual void OnAcquired() {}
    // Whether the device is still there; a joystick that is gone closes.
    virtual bool IsConnected() { return true; }
    // Finds the device again for an acquisition; false when it is gone.
    virtual bool Reconnect() { return true; }
    virtual void FillState(void* data) = 0;
    virtual void FillCapabilities(DIDEVCAPS& capabilities) = 0;
    virtual HRESULT EnumKindObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD flags);
    virtual HRESULT GetKindProperty(DIPROPERTYID property, DIPROPHEADER* header);
    virtual HRESULT SetKindProperty(DIPROPERTYID property, const DIPROPHEADER* header);

    // Appends one event, stamped and numbered now. Under the hub's lock.
    void Record(DWORD offset, DWORD data);
    bool IsAcquired() const { return m_Acquired; }

private:
    // Whether the device may be read now; a lost device is unacquired.
    HRESULT CheckReadable();
    bool HasFocusNow() const;

    IDirectInput8A* m_Owner;
    const DIDATAFORMAT& m_KindFormat;
    ULONG m_References = 1;
    const DIDATAFORMAT* m_Format = nullptr;
    void* m_Window = nullptr;
    DWORD m_CooperativeLevel = DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    bool m_Acquired = false;
    // At the foreground level: no focus loss seen since the focus was last
    // confirmed, so events may be buffered.
    bool m_FocusConfirmed = false;
    DWORD m_BufferSize = 0;
    InputEventRing m_Events;
};

// The validated DWORD or range of a property record; false when its sizes
// are not those of that record.
bool ReadDwordProperty(const DIPROPHEADER* header, DWORD& value);
bool ReadRangeProperty(const DIPROPHEADER* header, LONG& minimum, LONG& maximum);
bool IsDwordProperty(const DIPROPHEADER* header);
bool IsRangeProperty(const DIPROPHEADER* header);

} // namespace OxPlatform
