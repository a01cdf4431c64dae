/*
 * Stands in for DirectSound's primary buffer, which here has no sample memory of its own. Volume,
 * format and cooperative level live in the device, so they are read and changed under the layer
 * lock; the object itself keeps its creation flags and a playing flag. Calls that would reach
 * samples or move the cursor are refused. Query3DListener is the way from this buffer to the
 * listener's settings.
 */
#include "OxSoundPrimaryBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "OxSoundBuffer.h"
#include "OxSoundListener.h"

namespace OxPlatform {

namespace {

// The primary buffer takes the formats a sound card mixes in.
bool IsPrimaryFormat(const SoundWaveFormat& format)
{
    // BlockAlign must match the other fields: 2 channels of 16 bits need 2 * 16 / 8 = 4 bytes a
    // frame.
    return format.FormatTag == WAVE_FORMAT_PCM && (format.Channels == 1 || format.Channels == 2) &&
           (format.BitsPerSample == 8 || format.BitsPerSample == 16) &&
           format.BlockAlign == format.Channels * format.BitsPerSample / 8 &&
           format.SamplesPerSecond >= DSBFREQUENCY_MIN && format.SamplesPerSecond <= DSBFREQUENCY_MAX;
}

} // namespace

SoundResult SoundPrimaryBuffer::Create(const std::shared_ptr<SoundDevice>& device,
                                       const SoundBufferDescription& description, SoundPrimaryBuffer** buffer)
{
    // A primary buffer has no size or format at creation; the format is changed later through
    // SetFormat.
    if (description.BufferBytes != 0 || description.Format)
        return E_INVALIDARG;
    SoundPrimaryBuffer* made = new (std::nothrow) SoundPrimaryBuffer(device, description.Flags);
    if (!made)
        return E_OUTOFMEMORY;
    *buffer = made;
    return DS_OK;
}

SoundPrimaryBuffer::SoundPrimaryBuffer(const std::shared_ptr<SoundDevice>& device, uint32_t flags)
    : m_Device(device), m_Flags(flags)
{
    // Counted here and uncounted in the destructor, so the count follows the object's real
    // lifetime, including references held by listeners.
    CountBufferCreated();
}

SoundPrimaryBuffer::~SoundPrimaryBuffer() { CountBufferDestroyed(); }

uint32_t SoundPrimaryBuffer::AddRef() { return ++m_References; }

uint32_t SoundPrimaryBuffer::Release()
{
    const uint32_t left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

SoundResult SoundPrimaryBuffer::Query3DBuffer(DirectSound3DBuffer** buffer)
{
    // The result is cleared even on refusal, so the caller is not left with a stale pointer.
    if (buffer)
        *buffer = nullptr;
    return E_NOINTERFACE;
}

SoundResult SoundPrimaryBuffer::Query3DListener(DirectSound3DListener** listener)
{
    if (!listener)
        return E_INVALIDARG;
    *listener = nullptr;
    // The listener exists only for a buffer created with 3D control.
    if (!(m_Flags & DSBCAPS_CTRL3D))
        return E_NOINTERFACE;
    // Each call makes a new listener, owned by the caller with one reference. It adds its own
    // reference to this buffer, and its settings are shared through the device.
    SoundListener* made = new (std::nothrow) SoundListener(m_Device, this);
    if (!made)
        return E_OUTOFMEMORY;
    *listener = made;
    return DS_OK;
}

SoundResult SoundPrimaryBuffer::GetCaps(SoundBufferCaps* caps)
{
    if (!caps || caps->Size != sizeof(SoundBufferCaps))
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    caps->Flags = m_Flags | DSBCAPS_LOCSOFTWARE;
    // Reports one second of sound in the kept format as the size: 44100 bytes for the starting
    // format.
    caps->BufferBytes = m_Device->PrimaryFormat().AverageBytesPerSecond;
    caps->UnlockTransferRate = 0;
    caps->PlayCpuOverhead = 0;
    return DS_OK;
}

SoundResult SoundPrimaryBuffer::GetFormat(SoundWaveFormat* format, uint32_t size, uint32_t* written)
{
    SoundLayerLock lock(*m_Device);
    return CopyFormat(m_Device->PrimaryFormat(), format, size, written);
}

// OpenAL mixes at the device's own rate: the format is only kept.
SoundResult SoundPrimaryBuffer::SetFormat(const SoundWaveFormat* format)
{
    if (!format)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    // Tested before the format, so a caller below priority level gets DSERR_PRIOLEVELNEEDED even
    // for a format that would be refused.
    if (m_Device->CooperativeLevel() < DSSCL_PRIORITY)
        return DSERR_PRIOLEVELNEEDED;
    if (!IsPrimaryFormat(*format))
        return DSERR_BADFORMAT;
    m_Device->PrimaryFormat() = *format;
    // PCM carries no extra bytes, so whatever the caller left in this field is not kept.
    m_Device->PrimaryFormat().ExtraSize = 0;
    return DS_OK;
}

// Play insists on looping, so a playing primary buffer reports both flags.
SoundResult SoundPrimaryBuffer::GetStatus(uint32_t* status)
{
    if (!status)
        return E_INVALIDARG;
    *status = m_Playing ? (DSBSTATUS_PLAYING | DSBSTATUS_LOOPING) : 0;
    return DS_OK;
}

// Just records the state that GetStatus reports; the device mixes its voices whether or not this
// was called.
SoundResult SoundPrimaryBuffer::Play(uint32_t reserved, uint32_t, uint32_t flags)
{
    if (reserved != 0 || !(flags & DSBPLAY_LOOPING))
        return E_INVALIDARG;
    m_Playing = true;
    return DS_OK;
}

SoundResult SoundPrimaryBuffer::Stop()
{
    m_Playing = false;
    return DS_OK;
}

SoundResult SoundPrimaryBuffer::SetCurrentPosition(uint32_t) { return DSERR_INVALIDCALL; }

// There is no ring to move through, so both cursors stay at zero; either pointer may be null.
SoundResult SoundPrimaryBuffer::GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor)
{
    if (playCursor)
        *playCursor = 0;
    if (writeCursor)
        *writeCursor = 0;
    return DS_OK;
}

// Writing the primary buffer needs the write-primary level, which is not offered.
SoundResult SoundPrimaryBuffer::Lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*, uint32_t)
{
    return DSERR_INVALIDCALL;
}

SoundResult SoundPrimaryBuffer::Unlock(void*, uint32_t, void*, uint32_t) { return DSERR_INVALIDCALL; }

SoundResult SoundPrimaryBuffer::SetVolume(int32_t volume)
{
    // The missing control is reported first, so without it even a volume out of range gives
    // DSERR_CONTROLUNAVAIL.
    if (!(m_Flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    m_Device->SetPrimaryVolume(volume);
    return DS_OK;
}

SoundResult SoundPrimaryBuffer::GetVolume(int32_t* volume)
{
    // GetPrimaryVolume returns a reference, so the number is read inside ReadControl under its
    // lock. Returned by value, it would be read before the lock is taken.
    return ReadControl(*m_Device, m_Flags, DSBCAPS_CTRLVOLUME, volume, m_Device->GetPrimaryVolume());
}

// Pan and frequency are refused whatever flags the buffer was created with, and the getters leave
// the caller's value untouched.
SoundResult SoundPrimaryBuffer::SetPan(int32_t) { return DSERR_CONTROLUNAVAIL; }
SoundResult SoundPrimaryBuffer::GetPan(int32_t*) { return DSERR_CONTROLUNAVAIL; }
SoundResult SoundPrimaryBuffer::SetFrequency(uint32_t) { return DSERR_CONTROLUNAVAIL; }
SoundResult SoundPrimaryBuffer::GetFrequency(uint32_t*) { return DSERR_CONTROLUNAVAIL; }

} // namespace OxPlatform
