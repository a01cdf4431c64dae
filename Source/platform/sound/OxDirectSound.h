#pragma once
// Sound buffers, 3D sound and the listener, shaped like DirectSound as far as
// the sound manager uses them, over OpenAL Soft.
//
// OpenAL has no buffers the mixer reads in place: every buffer here is a ring
// of bytes in memory (zero-filled, shared by its duplicates), and a playing
// buffer feeds one OpenAL source with a few short chunks queued ahead of its
// play cursor by the layer's pump thread. The layer's one mutex guards the
// rings and every OpenAL call. Objects are reference counted; the last Release
// frees one.
#include <cstdint>

namespace OxPlatform {

using SoundResult = int32_t;

constexpr SoundResult DS_OK = 0;
constexpr SoundResult E_NOINTERFACE = static_cast<SoundResult>(0x80004002u);
constexpr SoundResult E_OUTOFMEMORY = static_cast<SoundResult>(0x8007000Eu);
constexpr SoundResult E_INVALIDARG = static_cast<SoundResult>(0x80070057u);
constexpr SoundResult DSERR_CONTROLUNAVAIL = static_cast<SoundResult>(0x8878001Eu);
constexpr SoundResult DSERR_INVALIDCALL = static_cast<SoundResult>(0x88780032u);
constexpr SoundResult DSERR_PRIOLEVELNEEDED = static_cast<SoundResult>(0x88780046u);
constexpr SoundResult DSERR_BADFORMAT = static_cast<SoundResult>(0x88780064u);
constexpr SoundResult DSERR_NODRIVER = static_cast<SoundResult>(0x88780078u);

// Cooperative levels.
constexpr uint32_t DSSCL_NORMAL = 1;
constexpr uint32_t DSSCL_PRIORITY = 2;
constexpr uint32_t DSSCL_EXCLUSIVE = 3;
constexpr uint32_t DSSCL_WRITEPRIMARY = 4;

// Buffer flags.
constexpr uint32_t DSBCAPS_PRIMARYBUFFER = 0x1;
constexpr uint32_t DSBCAPS_STATIC = 0x2;
constexpr uint32_t DSBCAPS_LOCHARDWARE = 0x4;
constexpr uint32_t DSBCAPS_LOCSOFTWARE = 0x8;
constexpr uint32_t DSBCAPS_CTRL3D = 0x10;
constexpr uint32_t DSBCAPS_CTRLFREQUENCY = 0x20;
constexpr uint32_t DSBCAPS_CTRLPAN = 0x40;
constexpr uint32_t DSBCAPS_CTRLVOLUME = 0x80;
constexpr uint32_t DSBCAPS_STICKYFOCUS = 0x4000;
constexpr uint32_t DSBCAPS_GLOBALFOCUS = 0x8000;
constexpr uint32_t DSBCAPS_GETCURRENTPOSITION2 = 0x10000;
constexpr uint32_t DSBCAPS_LOCDEFER = 0x40000;

constexpr uint32_t DSBPLAY_LOOPING = 0x1;
constexpr uint32_t DSBSTATUS_PLAYING = 0x1;
constexpr uint32_t DSBSTATUS_LOOPING = 0x4;
constexpr uint32_t DSBLOCK_FROMWRITECURSOR = 0x1;
constexpr uint32_t DSBLOCK_ENTIREBUFFER = 0x2;

// Volumes and pans in hundredths of a decibel; frequencies in samples per second.
constexpr int32_t DSBVOLUME_MIN = -10000;
constexpr int32_t DSBVOLUME_MAX = 0;
constexpr int32_t DSBPAN_LEFT = -10000;
constexpr int32_t DSBPAN_RIGHT = 10000;
constexpr uint32_t DSBFREQUENCY_ORIGINAL = 0;
constexpr uint32_t DSBFREQUENCY_MIN = 100;
constexpr uint32_t DSBFREQUENCY_MAX = 200000;
constexpr uint32_t DSBSIZE_MIN = 4;
constexpr uint32_t DSBSIZE_MAX = 0x0FFFFFFF;

// 3D modes and when a 3D setting takes effect.
constexpr uint32_t DS3DMODE_NORMAL = 0;
constexpr uint32_t DS3DMODE_HEADRELATIVE = 1;
constexpr uint32_t DS3DMODE_DISABLE = 2;
constexpr uint32_t DS3D_IMMEDIATE = 0;
constexpr uint32_t DS3D_DEFERRED = 1;

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// The layer's own buffer flags, in the description's word that DirectSound
// reserves. A streamed ring is written while it plays, just behind its play
// cursor: the pump reads it only a short way ahead. Other buffers are
// complete before they play and are fed in longer chunks.
constexpr uint32_t OXSOUND_BUFFER_STREAMEDRING = 0x1;

// The 18-byte wave format record of the engine's sources.
#pragma pack(push, 1)
struct SoundWaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSecond = 0;
    uint32_t AverageBytesPerSecond = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t ExtraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(SoundWaveFormat) == 18, "the wave format record is 18 bytes");

struct SoundBufferDescription {
    uint32_t Size = sizeof(SoundBufferDescription);
    uint32_t Flags = 0;
    uint32_t BufferBytes = 0;
    uint32_t LayerFlags = 0;
    const SoundWaveFormat* Format = nullptr;
    uint8_t Algorithm3D[16] = {}; // one algorithm here: ignored
};
static_assert(sizeof(SoundBufferDescription) == 40, "the buffer description is 40 bytes");

struct SoundBufferCaps {
    uint32_t Size = sizeof(SoundBufferCaps);
    uint32_t Flags = 0;
    uint32_t BufferBytes = 0;
    uint32_t UnlockTransferRate = 0;
    uint32_t PlayCpuOverhead = 0;
};
static_assert(sizeof(SoundBufferCaps) == 20, "the buffer caps record is 20 bytes");

// Left-handed, as the engine's frames: x right, y up, z forward.
struct SoundVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct Sound3DBufferParameters {
    uint32_t Size = sizeof(Sound3DBufferParameters);
    SoundVector Position;
    SoundVector Velocity;
    uint32_t InsideConeAngle = 360;
    uint32_t OutsideConeAngle = 360;
    SoundVector ConeOrientation{0.0f, 0.0f, 1.0f};
    int32_t ConeOutsideVolume = 0;
    float MinDistance = 1.0f;
    float MaxDistance = 1000000000.0f;
    uint32_t Mode = DS3DMODE_NORMAL;
};
static_assert(sizeof(Sound3DBufferParameters) == 64, "the 3D buffer record is 64 bytes");

class DirectSound3DBuffer;
class DirectSound3DListener;

class DirectSoundBuffer
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The 3D interface of a buffer made with DSBCAPS_CTRL3D, and the listener
    // of a 3D primary buffer; E_NOINTERFACE otherwise.
    virtual SoundResult Query3DBuffer(DirectSound3DBuffer** buffer) = 0;
    virtual SoundResult Query3DListener(DirectSound3DListener** listener) = 0;

    virtual SoundResult GetCaps(SoundBufferCaps* caps) = 0;
    // Copies at most size bytes of the format; written receives the count
    // copied, or the record's size when format is null.
    virtual SoundResult GetFormat(SoundWaveFormat* format, uint32_t size, uint32_t* written) = 0;
    virtual SoundResult SetFormat(const SoundWaveFormat* format) = 0;
    virtual SoundResult GetStatus(uint32_t* status) = 0;
    virtual SoundResult Play(uint32_t reserved, uint32_t priority, uint32_t flags) = 0;
    virtual SoundResult Stop() = 0;
    virtual SoundResult SetCurrentPosition(uint32_t position) = 0;
    // The write cursor is the end of what the pump already took from the ring.
    virtual SoundResult GetCurrentPosition(uint32_t* playCursor, uint32_t* writeCursor) = 0;
    virtual SoundResult Lock(uint32_t offset, uint32_t bytes, void** firstPart, uint32_t* firstBytes,
                             void** secondPart, uint32_t* secondBytes, uint32_t flags) = 0;
    virtual SoundResult Unlock(void* firstPart, uint32_t firstBytes, void* secondPart, uint32_t secondBytes) = 0;
    virtual SoundResult SetVolume(int32_t volume) = 0;
    virtual SoundResult GetVolume(int32_t* volume) = 0;
    virtual SoundResult SetPan(int32_t pan) = 0;
    virtual SoundResult GetPan(int32_t* pan) = 0;
    virtual SoundResult SetFrequency(uint32_t frequency) = 0;
    virtual SoundResult GetFrequency(uint32_t* frequency) = 0;

protected:
    virtual ~DirectSoundBuffer() = default;
};

class DirectSound3DBuffer
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual SoundResult GetAllParameters(Sound3DBufferParameters* parameters) = 0;
    virtual SoundResult SetAllParameters(const Sound3DBufferParameters* parameters, uint32_t apply) = 0;
    virtual SoundResult SetConeAngles(uint32_t inside, uint32_t outside, uint32_t apply) = 0;
    virtual SoundResult GetConeAngles(uint32_t* inside, uint32_t* outside) = 0;
    virtual SoundResult SetConeOutsideVolume(int32_t volume, uint32_t apply) = 0;
    virtual SoundResult GetConeOutsideVolume(int32_t* volume) = 0;
    virtual SoundResult SetMinDistance(float distance, uint32_t apply) = 0;
    virtual SoundResult GetMinDistance(float* distance) = 0;
    virtual SoundResult SetMaxDistance(float distance, uint32_t apply) = 0;
    virtual SoundResult GetMaxDistance(float* distance) = 0;
    virtual SoundResult SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual SoundResult GetPosition(SoundVector* position) = 0;
    virtual SoundResult SetVelocity(float x, float y, float z, uint32_t apply) = 0;
    virtual SoundResult GetVelocity(SoundVector* velocity) = 0;
    virtual SoundResult SetConeOrientation(float x, float y, float z, uint32_t apply) = 0;
    virtual SoundResult GetConeOrientation(SoundVector* orientation) = 0;
    virtual SoundResult SetMode(uint32_t mode, uint32_t apply) = 0;
    virtual SoundResult GetMode(uint32_t* mode) = 0;

protected:
    virtual ~DirectSound3DBuffer() = default;
};

class DirectSound3DListener
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual SoundResult SetPosition(float x, float y, float z, uint32_t apply) = 0;
    virtual SoundResult GetPosition(SoundVector* position) = 0;
    virtual SoundResult SetVelocity(float x, float y, float z, uint32_t apply) = 0;
    virtual SoundResult GetVelocity(SoundVector* velocity) = 0;
    virtual SoundResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ,
                                       uint32_t apply) = 0;
    virtual SoundResult GetOrientation(SoundVector* front, SoundVector* top) = 0;
    // Metres per unit of the engine's frame.
    virtual SoundResult SetDistanceFactor(float factor, uint32_t apply) = 0;
    virtual SoundResult GetDistanceFactor(float* factor) = 0;
    virtual SoundResult SetDopplerFactor(float factor, uint32_t apply) = 0;
    virtual SoundResult GetDopplerFactor(float* factor) = 0;
    virtual SoundResult SetRolloffFactor(float factor, uint32_t apply) = 0;
    virtual SoundResult GetRolloffFactor(float* factor) = 0;
    // Applies every deferred setting of the listener and of the device's 3D
    // buffers at once.
    virtual SoundResult CommitDeferredSettings() = 0;

protected:
    virtual ~DirectSound3DListener() = default;
};

class DirectSound
{
public:
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // The window only chooses focus on Windows; buffers here are always heard.
    virtual SoundResult SetCooperativeLevel(void* window, uint32_t level) = 0;
    virtual SoundResult CreateSoundBuffer(const SoundBufferDescription* description, DirectSoundBuffer** buffer,
                                          void* outer) = 0;
    // The duplicate shares the original's ring and starts with its settings,
    // stopped at position 0.
    virtual SoundResult DuplicateSoundBuffer(DirectSoundBuffer* original, DirectSoundBuffer** duplicate) = 0;

protected:
    virtual ~DirectSound() = default;
};

// The default output device (OpenAL's default; its null back end in headless
// runs). The device argument must be null.
SoundResult DirectSoundCreate(const void* device, DirectSound** sound, void* outer);

// For tests: while a rate is set, DirectSoundCreate opens an OpenAL loopback
// device that mixes stereo floats at that rate only when RenderSoundLoopback
// asks, with no pump thread; 0 goes back to the default device.
void UseLoopbackSoundDevice(int sampleRate);
// Pumps and mixes frames of the loopback device created last into
// interleaved stereo; false when there is none.
bool RenderSoundLoopback(float* stereoFrames, int frames);
// Buffers alive in the process, primary buffers included.
int CountSoundBuffers();

} // namespace OxPlatform
