/*
 * Plays DirectSound-style secondary buffers through OpenAL sources. Callers write PCM bytes into a
 * ring through Lock and Unlock, and Play borrows a voice from the device and queues float chunks
 * converted from that ring. Pump takes back the chunks already played and refills the queue from
 * m_ReadCursor, so it has to run regularly while a sound plays. Volume, pitch and 3D settings are
 * kept in the buffer and sent to the voice when there is one. Helpers such as Pump, FillQueue and
 * StopVoice take no lock themselves and are called here with the device lock held.
 */
#include "OxSoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <AL/alext.h>

#include "OxSoundSamples.h"

namespace OxPlatform {

namespace {

// Create refuses a description with a flag outside this set, so a flag added here must also be
// handled by the code below.
constexpr uint32_t SupportedFlags = DSBCAPS_STATIC | DSBCAPS_LOCHARDWARE | DSBCAPS_LOCSOFTWARE | DSBCAPS_CTRL3D |
                                    DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME |
                                    DSBCAPS_STICKYFOCUS | DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2 |
                                    DSBCAPS_LOCDEFER;
// Floor for ChunkFrames. At 100 Hz a 5 ms chunk would round down to 0 frames, and FillQueue would
// then queue empty chunks without moving its read cursor.
constexpr int MinimumChunkFrames = 64;

// NaN has to be kept out: it never equals itself, so Same would report a change on each update.
bool IsFinite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

bool IsDistance(float distance) { return std::isfinite(distance) && distance >= 0.0f; }

// Checks the whole set even when one field changed, because the single-value setters all go
// through Change3D with a full copy. The mode test relies on DS3DMODE_DISABLE being the highest of
// the mode values.
bool AreValid(const Sound3DBufferParameters& parameters)
{
    return IsFinite(parameters.Position.x, parameters.Position.y, parameters.Position.z) &&
           IsFinite(parameters.Velocity.x, parameters.Velocity.y, parameters.Velocity.z) &&
           IsFinite(parameters.ConeOrientation.x, parameters.ConeOrientation.y, parameters.ConeOrientation.z) &&
           parameters.InsideConeAngle <= 360 && parameters.OutsideConeAngle <= 360 &&
           parameters.ConeOutsideVolume >= DSBVOLUME_MIN && parameters.ConeOutsideVolume <= DSBVOLUME_MAX &&
           IsDistance(parameters.MinDistance) && IsDistance(parameters.MaxDistance) &&
           parameters.Mode <= DS3DMODE_DISABLE;
}

} // namespace

// BlockAlign must match the other fields, so 16-bit stereo needs exactly 4. That also keeps it
// above zero, which the divisions by BlockAlign throughout the class depend on.
bool IsPlayableFormat(const SoundWaveFormat& format)
{
    const uint32_t bits = format.BitsPerSample;
    return format.FormatTag == WAVE_FORMAT_PCM && (format.Channels == 1 || format.Channels == 2) &&
           (bits == 8 || bits == 16 || bits == 24 || bits == 32) && format.BlockAlign == format.Channels * bits / 8 &&
           format.SamplesPerSecond >= DSBFREQUENCY_MIN && format.SamplesPerSecond <= DSBFREQUENCY_MAX;
}

// Checks the description first, then allocates the ring and the object, and writes the out pointer
// only on success. Allocation failures come back as E_OUTOFMEMORY rather than as exceptions.
SoundResult SoundBuffer::Create(const std::shared_ptr<SoundDevice>& device, const SoundBufferDescription& description,
                                SoundBuffer** buffer)
{
    const uint32_t flags = description.Flags;
    // Pan and 3D control exclude each other, and so do the hardware and software locations; asking
    // for both of a pair is an invalid argument.
    if (!description.Format || (flags & ~SupportedFlags) || (description.LayerFlags & ~OXSOUND_BUFFER_STREAMEDRING) ||
        ((flags & DSBCAPS_CTRL3D) && (flags & DSBCAPS_CTRLPAN)) ||
        ((flags & DSBCAPS_LOCHARDWARE) && (flags & DSBCAPS_LOCSOFTWARE)))
        return E_INVALIDARG;
    if (!IsPlayableFormat(*description.Format))
        return DSERR_BADFORMAT;
    if (description.BufferBytes < DSBSIZE_MIN || description.BufferBytes > DSBSIZE_MAX)
        return E_INVALIDARG;
    std::shared_ptr<SoundRing> ring;
    try {
        ring = std::make_shared<SoundRing>();
        ring->Bytes.assign(description.BufferBytes, 0);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    SoundBuffer* made = new (std::nothrow)
        SoundBuffer(device, std::move(ring), *description.Format, flags, description.LayerFlags,
                    description.BufferBytes);
    if (!made)
        return E_OUTOFMEMORY;
    // The lock is taken only once the object is complete, so whoever walks the device's buffers
    // under the lock finds no half-built one.
    SoundLayerLock lock(*device);
    device->Register(made);
    *buffer = made;
    return DS_OK;
}

// The duplicate shares the original's ring, so bytes unlocked through one are heard from both. It
// has its own voice, cursor and controls, and does not take over the original's playing state or
// position.
SoundResult SoundBuffer::Duplicate(SoundBuffer& original, SoundBuffer** duplicate)
{
    SoundLayerLock lock(*original.m_Device);
    SoundBuffer* made = new (std::nothrow)
        SoundBuffer(original.m_Device, original.m_Ring, original.m_Format, original.m_Flags, original.m_LayerFlags,
                    original.m_Bytes);
    if (!made)
        return E_OUTOFMEMORY;
    made->m_Volume = original.m_Volume;
    made->m_Pan = original.m_Pan;
    made->m_Frequency = original.m_Frequency;
    // Both sets start from the applied parameters: a deferred 3D change still pending on the
    // original is not carried over.
    made->m_Parameters = original.m_AppliedParameters;
    made->m_AppliedParameters = original.m_AppliedParameters;
    original.m_Device->Register(made);
    *duplicate = made;
    return DS_OK;
}

// Usable bytes are rounded down to whole frames: 1003 bytes with a BlockAlign of 4 give 250 * 4 =
// 1000. Playback wraps or ends there, while Lock still works on the full size.
SoundBuffer::SoundBuffer(const std::shared_ptr<SoundDevice>& device, std::shared_ptr<SoundRing> ring,
                         const SoundWaveFormat& format, uint32_t flags, uint32_t layerFlags, uint32_t bytes)
    : m_Device(device), m_Ring(std::move(ring)), m_Format(format), m_Flags(flags), m_LayerFlags(layerFlags),
      m_Bytes(bytes),
      m_UsableBytes(bytes / format.BlockAlign * format.BlockAlign), m_Frequency(format.SamplesPerSecond)
{
    // Only the fixed structure is kept, so the copy must not announce extra bytes after it.
    m_Format.ExtraSize = 0;
    CountBufferCreated();
}

SoundBuffer::~SoundBuffer() { CountBufferDestroyed(); }

uint32_t SoundBuffer::AddRef() { return ++m_References; }

// The last release stops the voice and unregisters under the device lock, then deletes the object
// after the lock is gone. Stopping comes first so that the voice goes back to the device instead
// of playing on without an owner.
uint32_t SoundBuffer::Release()
{
    const uint32_t left = --m_References;
    if (left != 0)
        return left;
    // The device outlives the lock taken on it: its last reference may go here.
    std::shared_ptr<SoundDevice> device = m_Device;
    {
        SoundLayerLock lock(*device);
        StopVoice();
        device->Unregister(this);
    }
    // Drops the member reference to the device; the local one keeps the device alive until this
    // function returns.
    delete this;
    return 0;
}

// Hands out this same object under its 3D interface, with a reference added that the caller must
// release. The out pointer is cleared first, so a buffer made without 3D control leaves it null.
SoundResult SoundBuffer::Query3DBuffer(DirectSound3DBuffer** buffer)
{
    if (!buffer)
        return E_INVALIDARG;
    *buffer = nullptr;
    if (!(m_Flags & DSBCAPS_CTRL3D))
        return E_NOINTERFACE;
    AddRef();
    *buffer = this;
    return DS_OK;
}

SoundResult SoundBuffer::Query3DListener(DirectSound3DListener** listener)
{
    if (listener)
        *listener = nullptr;
    return E_NOINTERFACE;
}

// The caller must fill in Size beforehand; a mismatch is refused and nothing is written.
SoundResult SoundBuffer::GetCaps(SoundBufferCaps* caps)
{
    if (!caps || caps->Size != sizeof(SoundBufferCaps))
        return E_INVALIDARG;
    // Whatever location was asked for, software is reported: LOCHARDWARE with CTRLVOLUME reads
    // back as LOCSOFTWARE with CTRLVOLUME.
    caps->Flags = (m_Flags & ~(DSBCAPS_LOCHARDWARE | DSBCAPS_LOCDEFER)) | DSBCAPS_LOCSOFTWARE;
    caps->BufferBytes = m_Bytes;
    caps->UnlockTransferRate = 0;
    caps->PlayCpuOverhead = 0;
    return DS_OK;
}

// Supports the usual two calls: a null format with a non-null count yields the size needed, and a
// second call copies. A smaller size truncates the copy, so size 4 writes four bytes and reports
// 4.
SoundResult CopyFormat(const SoundWaveFormat& source, SoundWaveFormat* format, uint32_t size, uint32_t* written)
{
    if (!format) {
        if (!written)
            return E_INVALIDARG;
        *written = sizeof(SoundWaveFormat);
        return DS_OK;
    }
    const uint32_t copied = std::min<uint32_t>(size, sizeof(SoundWaveFormat));
    std::memcpy(format, &source, copied);
    if (written)
        *written = copied;
    return DS_OK;
}

SoundResult SoundBuffer::GetFormat(SoundWaveFormat* format, uint32_t size, uint32_t* written)
{
    return CopyFormat(m_Format, format, size, written);
}

// Only the primary buffer's format can be set.
SoundResult SoundBuffer::SetFormat(const SoundWaveFormat*) { return DSERR_INVALIDCALL; }

SoundResult SoundBuffer::GetStatus(uint32_t* status)
{
    if (!status)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    // Pumping first lets a sound that has played to its end report as stopped, since Finish clears
    // m_Playing.
    Pump();
    *status = m_Playing ? (DSBSTATUS_PLAYING | (m_Looping ? DSBSTATUS_LOOPING : 0)) : 0;
    return DS_OK;
}

// Playing a buffer that already plays does not restart it; only the looping state may change. The
// second argument is ignored. A buffer that is not playing starts from m_Cursor, which is where
// Stop or SetCurrentPosition left it.
SoundResult SoundBuffer::Play(uint32_t reserved, uint32_t, uint32_t flags)
{
    if (reserved != 0)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    const bool looping = (flags & DSBPLAY_LOOPING) != 0;
    Pump();
    if (m_Playing) {
        if (looping == m_Looping)
            return DS_OK;
        m_Looping = looping;
        // With a usable size of 1000 and chunks queued at 800, 0 and 200, a sound that should now
        // end at 1000 would run on into its start. The queue is dropped, and the code below starts
        // a fresh one without looping.
        if (!looping && QueueWraps()) {
            // The start of the ring is queued already: requeue from the cursor.
            const uint32_t cursor = PlayCursor();
            StopVoice();
            m_Cursor = cursor;
        } else {
            // The last chunk is queued but the sound should now go on. With the mark cleared,
            // FillQueue finds its cursor at the end and wraps to 0, so the loop continues without
            // a restart.
            if (looping && m_EndQueued) {
                m_EndQueued = false;
                FillQueue();
            }
            return DS_OK;
        }
    }
    // A ring shorter than one frame has nothing to play, such as 4 bytes of 32-bit stereo with its
    // 8-byte frames. It must not reach FillQueue, which would loop on empty chunks.
    if (UsableBytes() == 0)
        return DS_OK;
    m_Looping = looping;
    m_Playing = true;
    const SoundResult started = StartVoice();
    if (started != DS_OK)
        m_Playing = false;
    return started;
}

SoundResult SoundBuffer::Stop()
{
    SoundLayerLock lock(*m_Device);
    Pump();
    if (!m_Playing)
        return DS_OK;
    // The position has to be read before StopVoice, which clears the queue it is worked out from.
    // The next Play resumes here.
    m_Cursor = PlayCursor();
    StopVoice();
    m_Playing = false;
    return DS_OK;
}

SoundResult SoundBuffer::SetCurrentPosition(uint32_t position)
{
    if (position >= m_Bytes)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    // Rounds down to the start of a frame: with 4-byte frames, 7 becomes 4.
    position = position / m_Format.BlockAlign * m_Format.BlockAlign;
    // A position in the leftover bytes goes to the start: with 1003 bytes, of which 1000 are
    // usable, 1002 rounds to 1000 and becomes 0.
    if (position >= UsableBytes())
        position = 0;
    Pump();
    if (!m_Playing) {
        m_Cursor = position;
        return DS_OK;
    }
    // The chunks already queued belong to the old position, so they are thrown away and the queue
    // is built again from the new one.
    StopVoice();
    m_Cursor = position;
    const SoundResult started = StartVoice();
    if (started != DS_OK)
        m_Playing = false;
    return started;
}

// The write cursor is where the next chunk will be read from, so bytes between the two cursors are
// already queued and writing there comes too late to be heard on this pass. Without a voice both
// cursors are equal. Either pointer may be null.
SoundResult SoundBuffer::GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor)
{
    SoundLayerLock lock(*m_Device);
    Pump();
    const uint32_t play = PlayCursor();
    if (playCursor)
        *playCursor = play;
    if (writeCursor) {
        if (!m_Voice)
            *writeCursor = play;
        else
            *writeCursor = m_EndQueued || UsableBytes() == 0 ? 0 : m_ReadCursor % UsableBytes();
    }
    return DS_OK;
}

// Hands out a staging copy rather than the ring itself, so what the caller writes becomes audible
// only after Unlock. One lock can be open at a time.
SoundResult SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** firstPart, uint32_t* firstBytes,
                              void** secondPart, uint32_t* secondBytes, uint32_t flags)
{
    if (!firstPart || !firstBytes)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    if (m_Locked)
        return DSERR_INVALIDCALL;
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = m_Bytes;
    } else if (flags & DSBLOCK_FROMWRITECURSOR) {
        Pump();
        offset = m_Voice && !m_EndQueued ? m_ReadCursor % UsableBytes() : PlayCursor();
    }
    if (bytes == 0 || bytes > m_Bytes || offset >= m_Bytes)
        return E_INVALIDARG;
    // A range past the end wraps into a second part: 300 bytes from offset 900 of 1000 give 100 at
    // the end and 200 from the start.
    const uint32_t first = std::min(bytes, m_Bytes - offset);
    uint32_t second = bytes - first;
    // A caller that takes no second part gets only the bytes up to the end and learns this from
    // firstBytes.
    if (!secondPart || !secondBytes)
        second = 0;
    try {
        m_Staging.resize(static_cast<size_t>(first) + second);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const std::vector<uint8_t>& ring = m_Ring->Bytes;
    // The ring's present bytes are copied in, so those the caller leaves alone are written back
    // unchanged.
    std::memcpy(m_Staging.data(), ring.data() + offset, first);
    if (second)
        std::memcpy(m_Staging.data() + first, ring.data(), second);
    *firstPart = m_Staging.data();
    *firstBytes = first;
    if (secondPart)
        *secondPart = second ? m_Staging.data() + first : nullptr;
    if (secondBytes)
        *secondBytes = second;
    // From here until Unlock further locks are refused, which keeps m_Staging from being resized
    // while the caller holds pointers into it.
    m_Locked = true;
    m_LockOffset = offset;
    m_LockFirst = first;
    m_LockSecond = second;
    return DS_OK;
}

// Accepts fewer bytes than were locked and copies just those. Wrong pointers or excessive counts
// are refused with the lock left open, so the caller can try again.
SoundResult SoundBuffer::Unlock(void* firstPart, uint32_t firstBytes, void* secondPart, uint32_t secondBytes)
{
    SoundLayerLock lock(*m_Device);
    if (!m_Locked)
        return DSERR_INVALIDCALL;
    if (firstPart != m_Staging.data() || firstBytes > m_LockFirst || secondBytes > m_LockSecond ||
        (secondBytes && secondPart != m_Staging.data() + m_LockFirst))
        return E_INVALIDARG;
    std::vector<uint8_t>& ring = m_Ring->Bytes;
    // Chunks queued earlier hold their own converted copy, so this write is heard only from chunks
    // read afterwards. Duplicates read the same ring and pick it up too.
    std::memcpy(ring.data() + m_LockOffset, m_Staging.data(), firstBytes);
    if (secondBytes)
        std::memcpy(ring.data(), m_Staging.data() + m_LockFirst, secondBytes);
    m_Locked = false;
    return DS_OK;
}

SoundResult SoundBuffer::SetVolume(int32_t volume)
{
    if (!(m_Flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    // Stored even without a voice; StartVoice sends it when one is acquired.
    m_Volume = volume;
    ApplyGain();
    return DS_OK;
}

SoundResult SoundBuffer::GetVolume(int32_t* volume)
{
    return ReadControl(*m_Device, m_Flags, DSBCAPS_CTRLVOLUME, volume, m_Volume);
}

// The pan is applied by the pump: it reaches what is queued from now on.
SoundResult SoundBuffer::SetPan(int32_t pan)
{
    if (!(m_Flags & DSBCAPS_CTRLPAN))
        return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    m_Pan = pan;
    return DS_OK;
}

SoundResult SoundBuffer::GetPan(int32_t* pan)
{
    return ReadControl(*m_Device, m_Flags, DSBCAPS_CTRLPAN, pan, m_Pan);
}

SoundResult SoundBuffer::SetFrequency(uint32_t frequency)
{
    if (!(m_Flags & DSBCAPS_CTRLFREQUENCY))
        return DSERR_CONTROLUNAVAIL;
    // Replaced before the range check, because the constant itself lies below DSBFREQUENCY_MIN.
    if (frequency == DSBFREQUENCY_ORIGINAL)
        frequency = m_Format.SamplesPerSecond;
    if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    m_Frequency = frequency;
    ApplyPitch();
    return DS_OK;
}

SoundResult SoundBuffer::GetFrequency(uint32_t* frequency)
{
    return ReadControl(*m_Device, m_Flags, DSBCAPS_CTRLFREQUENCY, frequency, m_Frequency);
}

// ---------------------------------------------------------------------------
// 3D

SoundResult SoundBuffer::Change3D(uint32_t apply, Sound3DBufferParameters changed)
{
    // The caller holds the device lock. The full set is checked before anything is stored, so a
    // refused change leaves both parameter sets as they were.
    if (apply > DS3D_DEFERRED || !AreValid(changed))
        return E_INVALIDARG;
    // This is the set the getters read and later changes build on; the voice follows
    // m_AppliedParameters.
    m_Parameters = changed;
    if (apply == DS3D_DEFERRED) {
        m_Deferred = true;
        return DS_OK;
    }
    // An immediate change also brings in deferred ones made before it, since they are already part
    // of m_Parameters.
    m_AppliedParameters = m_Parameters;
    m_Deferred = false;
    if (!m_Voice)
        return DS_OK;
    if (m_Voice->OutputChannels == OutputChannels()) {
        ApplySpatial(false);
        return DS_OK;
    }
    // Turning 3D on or off changes what the voice is fed: start it again.
    const uint32_t cursor = PlayCursor();
    StopVoice();
    m_Cursor = cursor;
    const SoundResult started = StartVoice();
    if (started != DS_OK)
        m_Playing = false;
    return started;
}

void SoundBuffer::CommitDeferred()
{
    // Puts the pending set into effect in one step, so several deferred setters take hold
    // together.
    if (!m_Deferred)
        return;
    m_Deferred = false;
    m_AppliedParameters = m_Parameters;
    if (m_Voice && m_Voice->OutputChannels == OutputChannels())
        ApplySpatial(false);
}

SoundResult SoundBuffer::GetAllParameters(Sound3DBufferParameters* parameters)
{
    if (!parameters || parameters->Size != sizeof(Sound3DBufferParameters))
        return E_INVALIDARG;
    // Returns the latest values set, deferred ones included, which may be ahead of what is heard.
    SoundLayerLock lock(*m_Device);
    *parameters = m_Parameters;
    return DS_OK;
}

SoundResult SoundBuffer::SetAllParameters(const Sound3DBufferParameters* parameters, uint32_t apply)
{
    if (!parameters || parameters->Size != sizeof(Sound3DBufferParameters))
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    return Change3D(apply, *parameters);
}

// Edits a copy of the current set and passes it to Change3D, all under one lock so that two
// setters cannot overwrite each other's change. Deferred calls add up: a deferred position
// followed by a deferred velocity leaves both pending.
template <class Change> SoundResult SoundBuffer::Set3D(uint32_t apply, Change change)
{
    SoundLayerLock lock(*m_Device);
    Sound3DBufferParameters changed = m_Parameters;
    change(changed);
    return Change3D(apply, changed);
}

// Reads the field given as a member pointer from m_Parameters, so a deferred value reads back
// before it is committed.
template <class Value> SoundResult SoundBuffer::Get3D(Value* out, Value Sound3DBufferParameters::*field)
{
    if (!out)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    *out = m_Parameters.*field;
    return DS_OK;
}

SoundResult SoundBuffer::SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) {
        changed.InsideConeAngle = inside;
        changed.OutsideConeAngle = outside;
    });
}

// Either pointer may be null, but not both.
SoundResult SoundBuffer::GetConeAngles(uint32_t* inside, uint32_t* outside)
{
    if (!inside && !outside)
        return E_INVALIDARG;
    SoundLayerLock lock(*m_Device);
    if (inside)
        *inside = m_Parameters.InsideConeAngle;
    if (outside)
        *outside = m_Parameters.OutsideConeAngle;
    return DS_OK;
}

SoundResult SoundBuffer::SetConeOutsideVolume(int32_t volume, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) { changed.ConeOutsideVolume = volume; });
}

SoundResult SoundBuffer::GetConeOutsideVolume(int32_t* volume)
{
    return Get3D(volume, &Sound3DBufferParameters::ConeOutsideVolume);
}

SoundResult SoundBuffer::SetMinDistance(float distance, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) { changed.MinDistance = distance; });
}

SoundResult SoundBuffer::GetMinDistance(float* distance) { return Get3D(distance, &Sound3DBufferParameters::MinDistance); }

SoundResult SoundBuffer::SetMaxDistance(float distance, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) { changed.MaxDistance = distance; });
}

SoundResult SoundBuffer::GetMaxDistance(float* distance) { return Get3D(distance, &Sound3DBufferParameters::MaxDistance); }

// Coordinates are kept in the caller's left-handed frame; ApplySpatial flips z on the way to
// OpenAL, so GetPosition returns what was set.
SoundResult SoundBuffer::SetPosition(float x, float y, float z, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) { changed.Position = SoundVector{x, y, z}; });
}

SoundResult SoundBuffer::GetPosition(SoundVector* position) { return Get3D(position, &Sound3DBufferParameters::Position); }

SoundResult SoundBuffer::SetVelocity(float x, float y, float z, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) { changed.Velocity = SoundVector{x, y, z}; });
}

SoundResult SoundBuffer::GetVelocity(SoundVector* velocity) { return Get3D(velocity, &Sound3DBufferParameters::Velocity); }

// The vector need not have unit length. OpenAL treats a zero direction as no direction, so the
// cone then has no effect.
SoundResult SoundBuffer::SetConeOrientation(float x, float y, float z, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) { changed.ConeOrientation = SoundVector{x, y, z}; });
}

SoundResult SoundBuffer::GetConeOrientation(SoundVector* orientation)
{
    return Get3D(orientation, &Sound3DBufferParameters::ConeOrientation);
}

// An immediate switch to or from DS3DMODE_DISABLE can make Change3D restart the voice, so this may
// also fail for want of one.
SoundResult SoundBuffer::SetMode(uint32_t mode, uint32_t apply)
{
    return Set3D(apply, [&](Sound3DBufferParameters& changed) { changed.Mode = mode; });
}

SoundResult SoundBuffer::GetMode(uint32_t* mode) { return Get3D(mode, &Sound3DBufferParameters::Mode); }

// ---------------------------------------------------------------------------
// The voice

// DirectSound spatialises mono buffers only; a disabled one plays as 2D.
bool SoundBuffer::IsSpatialised() const
{
    // Looks at the applied mode, so a deferred change does not count until it is committed.
    return (m_Flags & DSBCAPS_CTRL3D) && m_Format.Channels == 1 && m_AppliedParameters.Mode != DS3DMODE_DISABLE;
}

// Uses the playing frequency rather than the format's rate, so a chunk lasts about as long at any
// pitch. For a 20 ms chunk, 22050 gives 441 frames and 44100 gives 882, which run out twice as
// fast.
uint32_t SoundBuffer::ChunkFrames() const
{
    const uint32_t milliseconds = (m_LayerFlags & OXSOUND_BUFFER_STREAMEDRING) ? SoundDevice::StreamedChunkMilliseconds
                                                                               : SoundDevice::ChunkMilliseconds;
    const uint32_t frames = m_Frequency * milliseconds / 1000;
    return std::max<uint32_t>(frames, MinimumChunkFrames);
}

// Expects m_Cursor to hold the start position and no voice to be held. On failure m_Voice stays
// null, and the callers clear m_Playing.
SoundResult SoundBuffer::StartVoice()
{
    m_Voice = m_Device->AcquireVoice();
    if (!m_Voice)
        return E_OUTOFMEMORY;
    // Must be set before FillQueue, which takes the chunk layout from it.
    m_Voice->OutputChannels = OutputChannels();
    ApplyAllToVoice();
    m_ReadCursor = m_Cursor;
    m_EndQueued = false;
    FillQueue();
    if (!m_Voice->Queued.empty())
        alSourcePlay(m_Voice->Source);
    return DS_OK;
}

// Does nothing without a voice. The position is lost with the queue, so a caller that wants to
// resume reads PlayCursor first.
void SoundBuffer::StopVoice()
{
    if (!m_Voice)
        return;
    alSourceStop(m_Voice->Source);
    // Setting buffer 0 detaches the whole queue, which OpenAL allows only on a source that is not
    // playing, hence the stop before it.
    alSourcei(m_Voice->Source, AL_BUFFER, 0);
    // The voice goes back with its buffers free again, ready for its next use.
    for (const SoundChunk& chunk : m_Voice->Queued)
        m_Voice->FreeBuffers.push_back(chunk.Buffer);
    m_Voice->Queued.clear();
    m_Device->ReleaseVoice(m_Voice);
    m_Voice = nullptr;
}

// The sound ran out by itself: unlike Stop, this rewinds, so the next Play begins at the start.
void SoundBuffer::Finish()
{
    StopVoice();
    m_Playing = false;
    m_Cursor = 0;
}

// Converts ring data into chunks until the voice has no free buffer or the end of a non-looping
// sound is queued. Needs a voice and at least one usable frame.
void SoundBuffer::FillQueue()
{
    const uint32_t usable = UsableBytes();
    const uint32_t blockAlign = m_Format.BlockAlign;
    const int outputChannels = m_Voice->OutputChannels;
    const ChannelGains gains = (m_Flags & DSBCAPS_CTRLPAN) ? PanGains(m_Pan) : ChannelGains();
    // The scratch space belongs to the device and is shared between buffers, so its contents hold
    // only under the lock.
    std::vector<float>& scratch = m_Device->Scratch();
    while (!m_EndQueued && !m_Voice->FreeBuffers.empty()) {
        if (m_ReadCursor >= usable) {
            // Reached when looping was turned off after the last chunk had been queued without an
            // end mark.
            if (!m_Looping) {
                m_EndQueued = true;
                break;
            }
            m_ReadCursor = 0;
        }
        // A chunk stops at the end of the ring and never spans the wrap: at 800 of 1000 with
        // 4-byte frames, a 100-frame chunk is cut to 50. PlayCursor relies on this to turn frames
        // into a ring offset.
        const uint32_t frames = std::min(ChunkFrames(), (usable - m_ReadCursor) / blockAlign);
        scratch.resize(static_cast<size_t>(frames) * outputChannels);
        ConvertFrames(m_Ring->Bytes.data() + m_ReadCursor, static_cast<int>(frames), m_Format.Channels,
                      m_Format.BitsPerSample, outputChannels, gains, scratch.data());
        const ALuint chunkBuffer = m_Voice->FreeBuffers.back();
        m_Voice->FreeBuffers.pop_back();
        // OpenAL copies the data, so the scratch space can be reused at once. The rate given is
        // the format's own; a changed frequency is applied as pitch instead.
        alBufferData(chunkBuffer, outputChannels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32,
                     scratch.data(), static_cast<ALsizei>(scratch.size() * sizeof(float)),
                     static_cast<ALsizei>(m_Format.SamplesPerSecond));
        alSourceQueueBuffers(m_Voice->Source, 1, &chunkBuffer);
        m_Voice->Queued.push_back(SoundChunk{m_ReadCursor, frames, chunkBuffer});
        m_ReadCursor += frames * blockAlign;
        // Marked as soon as the last chunk is in, so Pump can tell a finished sound from a queue
        // that merely ran dry.
        if (m_ReadCursor >= usable && !m_Looping)
            m_EndQueued = true;
    }
}

void SoundBuffer::Pump()
{
    if (!m_Voice)
        return;
    const ALuint source = m_Voice->Source;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    // A voice stops only once it has played out everything queued.
    if (processed == 0 && !m_Voice->Queued.empty())
        return;
    // OpenAL unqueues the oldest buffer first, so popping the front keeps Queued in step with the
    // source.
    for (; processed > 0 && !m_Voice->Queued.empty(); --processed) {
        ALuint done = 0;
        alSourceUnqueueBuffers(source, 1, &done);
        m_Voice->FreeBuffers.push_back(done);
        m_Voice->Queued.pop_front();
    }
    // Both conditions are needed: an empty queue alone may be late pumping, and a looping sound
    // does not mark its end.
    if (m_Voice->Queued.empty() && m_EndQueued) {
        Finish();
        return;
    }
    FillQueue();
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // A voice that ran dry before the pump came back starts again from what
    // is queued now.
    if (state != AL_PLAYING && !m_Voice->Queued.empty())
        alSourcePlay(source);
}

bool SoundBuffer::QueueWraps() const
{
    if (!m_Voice)
        return false;
    const std::deque<SoundChunk>& queued = m_Voice->Queued;
    for (size_t index = 1; index < queued.size(); ++index)
        if (queued[index].RingOffset < queued[index - 1].RingOffset)
            return true;
    return false;
}

// The start of the chunk playing plus OpenAL's offset into it (in frames:
// the queue holds floats, not the ring's bytes). The offset is read before
// the state, so a voice that stops in between reads as stopped.
uint32_t SoundBuffer::PlayCursor() const
{
    // Without a voice, the stored cursor is the position.
    if (!m_Voice)
        return m_Cursor;
    const ALuint source = m_Voice->Source;
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    const uint32_t usable = UsableBytes();
    // The next place to be read, wrapped to 0 at the end of the ring. It serves as the position
    // when nothing queued is playing.
    const uint32_t ahead = m_EndQueued || usable == 0 ? 0 : m_ReadCursor % usable;
    if (state != AL_PLAYING || m_Voice->Queued.empty())
        return ahead;
    // The offset counts from the oldest chunk still queued, including those played but not yet
    // unqueued. With 50 frames from 800, then 100 from 0, offset 60 leaves 10 in the second, which
    // is byte 40 at 4 bytes a frame.
    uint32_t remaining = static_cast<uint32_t>(std::max(offset, 0));
    for (const SoundChunk& chunk : m_Voice->Queued) {
        if (remaining < chunk.Frames)
            return chunk.RingOffset + remaining * m_Format.BlockAlign;
        remaining -= chunk.Frames;
    }
    return ahead;
}

void SoundBuffer::ApplyGain()
{
    if (m_Voice)
        alSourcef(m_Voice->Source, AL_GAIN, VolumeGain(m_Volume));
}

// Chunks are queued at the format's rate, so pitch is the ratio of the two: 44100 over 22050 plays
// at 2.0.
void SoundBuffer::ApplyPitch()
{
    if (m_Voice)
        alSourcef(m_Voice->Source, AL_PITCH,
                  static_cast<float>(m_Frequency) / static_cast<float>(m_Format.SamplesPerSecond));
}

namespace {

// Exact comparison is intended: it detects a new value, not closeness.
bool Same(const SoundVector& a, const SoundVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

} // namespace

// OpenAL's frame is right-handed: z is negated both ways. Only what differs
// from what the voice has is sent, as positions change every frame.
void SoundBuffer::ApplySpatial(bool everything)
{
    const ALuint source = m_Voice->Source;
    if (!IsSpatialised()) {
        // The 2D settings below do not depend on the 3D parameters, so setting them once when the
        // voice starts is enough.
        if (!everything)
            return;
        // Placed on the listener and moving with it, without rolloff or cone, the sound is heard
        // the same wherever the listener goes.
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
        alSource3f(source, AL_DIRECTION, 0.0f, 0.0f, 0.0f);
        alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
        alSourcef(source, AL_CONE_INNER_ANGLE, 360.0f);
        alSourcef(source, AL_CONE_OUTER_ANGLE, 360.0f);
        // Sends stereo channels straight to their matching speakers instead of placing them as
        // virtual sources.
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        return;
    }
    const Sound3DBufferParameters& next = m_AppliedParameters;
    const Sound3DBufferParameters& had = m_VoiceParameters;
    // m_VoiceParameters says nothing about a voice just acquired, so here each value is sent
    // without comparing.
    if (everything) {
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_FALSE);
        alSourcef(source, AL_ROLLOFF_FACTOR, m_Device->AppliedListener().RolloffFactor);
    }
    if (everything || next.Mode != had.Mode)
        alSourcei(source, AL_SOURCE_RELATIVE, next.Mode == DS3DMODE_HEADRELATIVE ? AL_TRUE : AL_FALSE);
    if (everything || !Same(next.Position, had.Position))
        alSource3f(source, AL_POSITION, next.Position.x, next.Position.y, -next.Position.z);
    if (everything || !Same(next.Velocity, had.Velocity))
        alSource3f(source, AL_VELOCITY, next.Velocity.x, next.Velocity.y, -next.Velocity.z);
    if (everything || !Same(next.ConeOrientation, had.ConeOrientation))
        alSource3f(source, AL_DIRECTION, next.ConeOrientation.x, next.ConeOrientation.y, -next.ConeOrientation.z);
    if (everything || next.InsideConeAngle != had.InsideConeAngle)
        alSourcef(source, AL_CONE_INNER_ANGLE, static_cast<float>(next.InsideConeAngle));
    if (everything || next.OutsideConeAngle != had.OutsideConeAngle)
        alSourcef(source, AL_CONE_OUTER_ANGLE, static_cast<float>(next.OutsideConeAngle));
    if (everything || next.ConeOutsideVolume != had.ConeOutsideVolume)
        alSourcef(source, AL_CONE_OUTER_GAIN, VolumeGain(next.ConeOutsideVolume));
    if (everything || next.MinDistance != had.MinDistance)
        alSourcef(source, AL_REFERENCE_DISTANCE, next.MinDistance);
    if (everything || next.MaxDistance != had.MaxDistance)
        alSourcef(source, AL_MAX_DISTANCE, next.MaxDistance);
    // Must come last: had refers to this member, and the comparisons above need its old values.
    m_VoiceParameters = next;
}

void SoundBuffer::ApplyAllToVoice()
{
    ApplyGain();
    ApplyPitch();
    ApplySpatial(true);
}

// Voices playing as 2D keep the zero rolloff set when they started. A buffer without a voice picks
// up the listener's value in ApplySpatial later.
void SoundBuffer::ApplyRolloff(float rolloff)
{
    if (m_Voice && IsSpatialised())
        alSourcef(m_Voice->Source, AL_ROLLOFF_FACTOR, rolloff);
}

} // namespace OxPlatform
