/*
 * Implements the part of an input device that does not depend on its kind. The data format must be
 * set before Acquire; format, cooperative level and buffer size are all refused while the device
 * is acquired. After that, events the hub passes to HandleEvent go on to the kind's OnEvent, which
 * may Record them in the ring, while the two read methods first ask CheckReadable about focus and
 * connection. The hub's recursive mutex guards this shared state, and the focus is queried before
 * taking it.
 */
#include "OxInputDevice.h"

#include "NuWindow.h"
#include "NuWindowFocus.h"
#include "OxInputClock.h"
#include "OxInputHub.h"

#include <mutex>

namespace OxPlatform {

bool IsDwordProperty(const DIPROPHEADER* header)
{
    // The total size is what tells a DWORD record from a range record, so it must match before the
    // header is cast to the larger type.
    return header && header->dwHeaderSize == sizeof(DIPROPHEADER) && header->dwSize == sizeof(DIPROPDWORD);
}

bool IsRangeProperty(const DIPROPHEADER* header)
{
    return header && header->dwHeaderSize == sizeof(DIPROPHEADER) && header->dwSize == sizeof(DIPROPRANGE);
}

bool ReadDwordProperty(const DIPROPHEADER* header, DWORD& value)
{
    if (!IsDwordProperty(header))
        return false;
    value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
    return true;
}

bool ReadRangeProperty(const DIPROPHEADER* header, LONG& minimum, LONG& maximum)
{
    if (!IsRangeProperty(header))
        return false;
    const DIPROPRANGE* range = reinterpret_cast<const DIPROPRANGE*>(header);
    minimum = range->lMin;
    maximum = range->lMax;
    return true;
}

InputDevice::InputDevice(IDirectInput8A* owner, const DIDATAFORMAT& format) : m_Owner(owner), m_KindFormat(format)
{
    m_Owner->AddRef();
    // From here the hub may deliver events, even before the kind's constructor has run. They stop
    // at the m_Acquired check in HandleEvent, so the pure virtual OnEvent is not reached.
    InputHub::Instance().AddDevice(this);
}

InputDevice::~InputDevice()
{
    InputHub::Instance().RemoveDevice(this);
    m_Owner->Release();
}

ULONG InputDevice::AddRef()
{
    return ++m_References;
}

ULONG InputDevice::Release()
{
    // Kept in a local because the member is gone once the object has deleted itself.
    const ULONG remaining = --m_References;
    if (remaining == 0)
        delete this;
    return remaining;
}

HRESULT InputDevice::GetCapabilities(DIDEVCAPS* capabilities)
{
    if (!capabilities || capabilities->dwSize != sizeof(DIDEVCAPS))
        return DIERR_INVALIDPARAM;
    *capabilities = DIDEVCAPS{};
    // The reset above also wiped the caller's size, so it is written back before the kind adds its
    // fields.
    capabilities->dwSize = sizeof(DIDEVCAPS);
    FillCapabilities(*capabilities);
    return DI_OK;
}

HRESULT InputDevice::EnumObjects(LPDIENUMDEVICEOBJECTSCALLBACKA callback, void* reference, DWORD flags)
{
    if (!callback)
        return DIERR_INVALIDPARAM;
    return EnumKindObjects(callback, reference, flags);
}

HRESULT InputDevice::EnumKindObjects(LPDIENUMDEVICEOBJECTSCALLBACKA, void*, DWORD)
{
    return DI_OK;
}

HRESULT InputDevice::GetProperty(DIPROPERTYID property, DIPROPHEADER* header)
{
    if (!header)
        return DIERR_INVALIDPARAM;
    if (property != DIPROP_BUFFERSIZE)
        return GetKindProperty(property, header);
    if (!IsDwordProperty(header) || header->dwHow != DIPH_DEVICE)
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    reinterpret_cast<DIPROPDWORD*>(header)->dwData = m_BufferSize;
    return DI_OK;
}

HRESULT InputDevice::SetProperty(DIPROPERTYID property, const DIPROPHEADER* header)
{
    if (!header)
        return DIERR_INVALIDPARAM;
    if (property != DIPROP_BUFFERSIZE)
        return SetKindProperty(property, header);
    DWORD size = 0;
    if (!ReadDwordProperty(header, size) || header->dwHow != DIPH_DEVICE)
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    if (m_Acquired)
        return DIERR_ACQUIRED;
    // The requested size is kept as given, while the ring caps its own limit: after a request for
    // 1000, GetProperty answers 1000 but 256 records fit. A size of 0 turns buffering off.
    m_BufferSize = size;
    m_Events.SetLimit(size);
    return DI_OK;
}

HRESULT InputDevice::GetKindProperty(DIPROPERTYID, DIPROPHEADER*)
{
    return DIERR_UNSUPPORTED;
}

HRESULT InputDevice::SetKindProperty(DIPROPERTYID, const DIPROPHEADER*)
{
    return DIERR_UNSUPPORTED;
}

bool InputDevice::HasFocusNow() const
{
    // The window is asked only at the foreground level; at the background level the device counts
    // as focused at all times.
    return (m_CooperativeLevel & DISCL_FOREGROUND) == 0 || NuHasKeyboardFocus(m_Window) != 0;
}

HRESULT InputDevice::Acquire()
{
    if (!m_Format)
        return DIERR_INVALIDPARAM;
    // Asked before the lock: the window layer takes its own.
    const bool focused = HasFocusNow();
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    // Comes before the focus test, so a second Acquire has no effect even if the focus has gone;
    // the next read discovers that loss.
    if (m_Acquired)
        return DI_NOEFFECT;
    if (!focused)
        return DIERR_OTHERAPPHASPRIO;
    if (!Reconnect())
        return DIERR_UNPLUGGED;
    m_Acquired = true;
    m_FocusConfirmed = true;
    // Emptied before OnAcquired, so that anything a kind records in that hook stays in the buffer.
    m_Events.Clear();
    OnAcquired();
    return DI_OK;
}

HRESULT InputDevice::Unacquire()
{
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    if (!m_Acquired)
        return DI_NOEFFECT;
    m_Acquired = false;
    m_Events.Clear();
    return DI_OK;
}

HRESULT InputDevice::CheckReadable()
{
    const bool focused = HasFocusNow();
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    if (!m_Acquired)
        return DIERR_NOTACQUIRED;
    // Losing the focus or the device ends the acquisition. The first read after it gets
    // DIERR_INPUTLOST, later ones DIERR_NOTACQUIRED until Acquire succeeds again.
    if (!focused || !IsConnected()) {
        m_Acquired = false;
        m_Events.Clear();
        return DIERR_INPUTLOST;
    }
    // If the focus went and came back between two reads, this read lets events be buffered again
    // without a new Acquire. Those that arrived in between were dropped.
    m_FocusConfirmed = true;
    return DI_OK;
}

HRESULT InputDevice::GetDeviceState(DWORD size, void* data)
{
    if (!data || !m_Format || size != m_Format->dwDataSize)
        return DIERR_INVALIDPARAM;
    const HRESULT readable = CheckReadable();
    if (Failed(readable))
        return readable;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    FillState(data);
    return DI_OK;
}

HRESULT InputDevice::GetDeviceData(DWORD objectDataSize, DIDEVICEOBJECTDATA* data, DWORD* inOut, DWORD flags)
{
    if (!inOut)
        return DIERR_INVALIDPARAM;
    // Saved before the count is zeroed, so that every later error return reports no records.
    const DWORD wanted = *inOut;
    *inOut = 0;
    if (objectDataSize != sizeof(DIDEVICEOBJECTDATA))
        return DIERR_INVALIDPARAM;
    const HRESULT readable = CheckReadable();
    if (Failed(readable))
        return readable;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    if (m_BufferSize == 0)
        return DIERR_NOTBUFFERED;
    *inOut = m_Events.Take(data, wanted, (flags & DIGDD_PEEK) == 0);
    // A peek leaves the overflow mark for the next removing read. With a limit of 4 and six
    // events, that read can take the four oldest and returns DI_BUFFEROVERFLOW; the following one
    // returns DI_OK unless more were lost.
    if ((flags & DIGDD_PEEK) == 0 && m_Events.TakeOverflow())
        return DI_BUFFEROVERFLOW;
    return DI_OK;
}

HRESULT InputDevice::SetDataFormat(const DIDATAFORMAT* format)
{
    // Compared by address: a copy of the kind's format with the same contents is refused.
    if (format != &m_KindFormat)
        return DIERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    if (m_Acquired)
        return DIERR_ACQUIRED;
    m_Format = format;
    return DI_OK;
}

HRESULT InputDevice::SetCooperativeLevel(void* window, DWORD flags)
{
    const DWORD sharing = flags & (DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE);
    const DWORD level = flags & (DISCL_FOREGROUND | DISCL_BACKGROUND);
    // Exactly one flag of each pair must be given; both together or neither fails the comparisons.
    if ((sharing != DISCL_EXCLUSIVE && sharing != DISCL_NONEXCLUSIVE) ||
        (level != DISCL_FOREGROUND && level != DISCL_BACKGROUND))
        return DIERR_INVALIDPARAM;
    // The foreground follows a window, so it needs one; any window given
    // must be alive.
    OXRECT rectangle;
    if ((window && !NuGetWindowRect(window, &rectangle)) || (!window && level == DISCL_FOREGROUND))
        return DIERR_HANDLE;
    std::lock_guard<std::recursive_mutex> lock(InputHub::Instance().Mutex());
    if (m_Acquired)
        return DIERR_ACQUIRED;
    // SDL cannot take a device away from other programs: exclusive access
    // is shared like the rest.
    m_Window = window;
    m_CooperativeLevel = flags;
    return DI_OK;
}

HRESULT InputDevice::Poll()
{
    const HRESULT readable = CheckReadable();
    if (Failed(readable))
        return readable;
    // Every device here is fed by events or read from live state.
    return DI_NOEFFECT;
}

void InputDevice::HandleEvent(const SDL_Event& event)
{
    if (event.type == SDL_WINDOWEVENT) {
        // A focus loss of any window clears the mark, not just of m_Window, and it does so whether
        // or not the device is acquired. The next successful read sets it again.
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            m_FocusConfirmed = false;
        return;
    }
    if (!m_Acquired)
        return;
    if ((m_CooperativeLevel & DISCL_FOREGROUND) && !m_FocusConfirmed)
        return;
    OnEvent(event);
}

void InputDevice::Record(DWORD offset, DWORD data)
{
    if (m_BufferSize == 0)
        return;
    DIDEVICEOBJECTDATA record = {};
    record.dwOfs = offset;
    record.dwData = data;
    record.dwTimeStamp = GetTickCount();
    // The counter is shared by all devices, so records from different devices can be put in order.
    // A record the full ring drops still uses up its number, which leaves a gap.
    record.dwSequence = InputHub::Instance().NextSequence();
    m_Events.Push(record);
}

} // namespace OxPlatform
