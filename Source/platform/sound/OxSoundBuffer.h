#pragma once
// A secondary buffer: a ring of PCM bytes (shared with its duplicates) with
// its own cursor and settings. While it plays it borrows a voice of the
// device and the pump converts the ring ahead of the play cursor into the
// voice's queue; a stopped buffer holds no OpenAL object.
#include <atomic>
#include <memory>
#include <vector>

#include "OxDirectSound.h"
#include "OxSoundDevice.h"

namespace OxPlatform {

struct SoundRing {
    std::vector<uint8_t> Bytes;
};

class SoundBuffer final : public DirectSoundBuffer, public DirectSound3DBuffer
{
public:
    static SoundResult Create(const std::shared_ptr<SoundDevice>& device, const SoundBufferDescription& description,
                              SoundBuffer** buffer);
    static SoundResult Duplicate(SoundBuffer& original, SoundBuffer** duplicate);

    uint32_t AddRef() override;
    uint32_t Release() override;
    SoundResult Query3DBuffer(DirectSound3DBuffer** buffer) override;
    SoundResult Query3DListener(DirectSound3DListener** listener) override;

    SoundResult GetCaps(SoundBufferCaps* caps) override;
    SoundResult GetFormat(SoundWaveFormat* format, uint32_t size, uint32_t* written) override;
    SoundResult SetFormat(const SoundWaveFormat* format) override;
    SoundResult GetStatus(uint32_t* status) override;
    SoundResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) override;
    SoundResult Stop() override;
    SoundResult SetCurrentPosition(uint32_t position) override;
    SoundResult GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) override;
    SoundResult Lock(uint32_t offset, uint32_t bytes, void** firstPart, uint32_t* firstBytes, void** secondPart,
                     uint32_t* secondBytes, uint32_t flags) override;
    SoundResult Unlock(void* firstPart, uint32_t firstBytes, void* secondPart, uint32_t secondBytes) override;
    SoundResult SetVolume(int32_t volume) override;
    SoundResult GetVolume(int32_t* volume) override;
    SoundResult SetPan(int32_t pan) override;
    SoundResult GetPan(int32_t* pan) override;
    SoundResult SetFrequency(uint32_t frequency) override;
    SoundResult GetFrequency(uint32_t* frequency) override;

    SoundResult GetAllParameters(Sound3DBufferParameters* parameters) override;
    SoundResult SetAllParameters(const Sound3DBufferParameters* parameters, uint32_t apply) override;
    SoundResult SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply) override;
    SoundResult GetConeAngles(uint32_t* inside, uint32_t* outside) override;
    SoundResult SetConeOutsideVolume(int32_t volume, uint32_t apply) override;
    SoundResult GetConeOutsideVolume(int32_t* volume) override;
    SoundResult SetMinDistance(float distance, uint32_t apply) override;
    SoundResult GetMinDistance(float* distance) override;
    SoundResult SetMaxDistance(float distance, uint32_t apply) override;
    SoundResult GetMaxDistance(float* distance) override;
    SoundResult SetPosition(float x, float y, float z, uint32_t apply) override;
    SoundResult GetPosition(SoundVector* position) override;
    SoundResult SetVelocity(float x, float y, float z, uint32_t apply) override;
    SoundResult GetVelocity(SoundVector* velocity) override;
    SoundResult SetConeOrientation(float x, float y, float z, uint32_t apply) override;
    SoundResult GetConeOrientation(SoundVector* orientation) override;
    SoundResult SetMode(uint32_t mode, uint32_t apply) override;
    SoundResult GetMode(uint32_t* mode) override;

    // Under the layer lock, from the device.
    void Pump();
    void CommitDeferred();
    void ApplyRolloff(float rolloff);

private:
    SoundBuffer(const std::shared_ptr<SoundDevice>& device, std::shared_ptr<SoundRing> ring,
                const SoundWaveFormat& format, uint32_t flags, uint32_t layerFlags, uint32_t bytes);
    ~SoundBuffer() override;

    uint32_t UsableBytes() const { return m_UsableBytes; }
    uint32_t ChunkFrames() const;
    bool IsSpatialised() const;
    int OutputChannels() const { return IsSpatialised() ? 1 : 2; }

    SoundResult StartVoice();
    void StopVoice();
    void FillQueue();
    void Finish();
    bool QueueWraps() const;
    uint32_t PlayCursor() const;
    void ApplyGain();
    void ApplyPitch();
    void ApplySpatial(bool everything);
    void ApplyAllToVoice();
    // Applies a 3D change now or keeps it for the listener's commit.
    SoundResult Change3D(uint32_t apply, Sound3DBufferParameters changed);
    template <class Change> SoundResult Set3D(uint32_t apply, Change change);
    template <class Value> SoundResult Get3D(Value* out, Value Sound3DBufferParameters::*field);

    std::atomic<uint32_t> m_References{1};
    std::shared_ptr<SoundDevice> m_Device;
    std::shared_ptr<SoundRing> m_Ring;
    SoundWaveFormat m_Format;
    uint32_t m_Flags = 0;
    uint32_t m_LayerFlags = 0;
    uint32_t m_Bytes = 0;
    uint32_t m_UsableBytes = 0; // whole frames only

    int32_t m_Volume = 0;
    int32_t m_Pan = 0;
    uint32_t m_Frequency = 0;
    Sound3DBufferParameters m_Parameters;
    Sound3DBufferParameters m_AppliedParameters;
    Sound3DBufferParameters m_VoiceParameters; // what the playing voice has
    bool m_Deferred = false;

    bool m_Playing = false;
    bool m_Looping = false;
    uint32_t m_Cursor = 0;     // the play cursor while no voice plays
    uint32_t m_ReadCursor = 0; // where the next chunk starts
    bool m_EndQueued = false;  // a one-shot's last chunk is queued
    SoundVoice* m_Voice = nullptr;

    // A Lock hands out a copy of the range, written back by Unlock, so the
    // caller never writes the ring while the pump reads it.
    std::vector<uint8_t> m_Staging;
    bool m_Locked = false;
    uint32_t m_LockOffset = 0;
    uint32_t m_LockFirst = 0;
    uint32_t m_LockSecond = 0;
};

// GetFormat's copy: at most size bytes of the record; the record's size when
// no format is given.
SoundResult CopyFormat(const SoundWaveFormat& source, SoundWaveFormat* format, uint32_t size, uint32_t* written);

// Reads a buffer's control under the layer's lock: null and a control the
// buffer was made without are refused.
template <class Value>
SoundResult ReadControl(SoundDevice& device, uint32_t flags, uint32_t control, Value* out, const Value& value)
{
    if (!out)
        return E_INVALIDARG;
    if (!(flags & control))
        return DSERR_CONTROLUNAVAIL;
    SoundLayerLock lock(device);
    *out = value;
    return DS_OK;
}

// The format checks of secondary buffers: PCM of 1 or 2 channels, 8, 16, 24
// or 32 bits, whole-byte frames, a rate DirectSound accepts.
bool IsPlayableFormat(const SoundWaveFormat& format);

} // namespace OxPlatform
