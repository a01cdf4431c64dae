/*
 * Opens an OpenAL output, lends its sources out as voices and keeps the registered buffers fed. A
 * real output gets a thread that pumps at a fixed period; a loopback one has no thread and is
 * pumped from Render as the caller pulls samples. The layer mutex guards the device's lists, the
 * listener state and the OpenAL calls. Open, StopPump and the destructor take that mutex
 * themselves, so a caller must not hold it while opening a device or dropping its last reference.
 */
#include "OxSoundDevice.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>

#include "OxSoundBuffer.h"
#include "OxSoundSamples.h"

namespace OxPlatform {

namespace {

// Sources OpenAL keeps for each kind: 3D voices are mono, all others stereo.
constexpr ALCint VoicesOfEachKind = 128;
// The pump comes back well inside a chunk, so a queue of four never runs dry.
constexpr auto PumpPeriod = std::chrono::milliseconds(5);
// A loopback render pumps between slices of a real device's mixing period;
// a queue holds several of them.
constexpr int RenderSliceFrames = 1024;
// In metres per second: with the distance factor in metres per unit, the
// speed of sound in the engine's units.
constexpr float SpeedOfSound = 343.3f;

// Guarded by the layer mutex.
int loopbackRate = 0;
// Weak, so a loopback device still closes with its last owner; the next loopback Open replaces the
// entry.
std::weak_ptr<SoundDevice> lastLoopback;

// Atomic because buffers can be counted without holding the layer mutex.
std::atomic<int> liveBuffers{0};

} // namespace

// The function-local static is built on first use, so the mutex is ready even for callers that run
// during static initialisation.
std::mutex& SoundLayerMutex()
{
    static std::mutex mutex;
    return mutex;
}

void CountBufferCreated() { ++liveBuffers; }
void CountBufferDestroyed() { --liveBuffers; }

std::shared_ptr<SoundDevice> SoundDevice::Open(SoundResult* result)
{
    std::shared_ptr<SoundDevice> device(new (std::nothrow) SoundDevice());
    if (!device) {
        *result = E_OUTOFMEMORY;
        return nullptr;
    }
    int rate = 0;
    {
        std::lock_guard<std::mutex> lock(SoundLayerMutex());
        rate = loopbackRate;
    }
    // The mutex must be free here: OpenOutput locks it, and on failure the dying shared_ptr runs
    // the destructor, which locks it too.
    if (!device->OpenOutput(rate > 0, rate)) {
        *result = DSERR_NODRIVER;
        return nullptr;
    }
    if (rate > 0) {
        std::lock_guard<std::mutex> lock(SoundLayerMutex());
        lastLoopback = device;
    } else {
        try {
            // The thread gets a bare pointer, which does not keep the device alive; the destructor
            // joins the thread before any member goes.
            device->m_Pump = std::thread(&SoundDevice::PumpThread, device.get());
        } catch (const std::system_error&) {
            *result = E_OUTOFMEMORY;
            return nullptr;
        }
    }
    *result = DS_OK;
    return device;
}

bool SoundDevice::OpenOutput(bool loopback, int sampleRate)
{
    std::lock_guard<std::mutex> lock(SoundLayerMutex());
    m_Loopback = loopback;
    if (loopback) {
        m_Device = alcLoopbackOpenDeviceSOFT(nullptr);
        // Render hands out interleaved stereo floats, so a loopback device that cannot mix them at
        // this rate is closed again.
        if (m_Device && !alcIsRenderFormatSupportedSOFT(m_Device, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
            alcCloseDevice(m_Device);
            m_Device = nullptr;
        }
    } else {
        m_Device = alcOpenDevice(nullptr);
    }
    if (!m_Device)
        return false;
    // A loopback mix is measured: nothing but the sources may shape it.
    const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                         ALC_FLOAT_SOFT, ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE,
                                         ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, ALC_MONO_SOURCES, VoicesOfEachKind,
                                         ALC_STEREO_SOURCES, VoicesOfEachKind, 0};
    const ALCint deviceAttributes[] = {ALC_MONO_SOURCES, VoicesOfEachKind, ALC_STEREO_SOURCES, VoicesOfEachKind,
                                       0};
    m_Context = alcCreateContext(m_Device, loopback ? loopbackAttributes : deviceAttributes);
    if (!m_Context) {
        alcCloseDevice(m_Device);
        m_Device = nullptr;
        return false;
    }
    MakeCurrent();
    // DirectSound attenuates by the rolloff factor times the decibels of the
    // inverse law: a gain of (minimum / distance) to the power of the factor,
    // which is OpenAL's exponent model; its inverse model agrees only at 1.
    alDistanceModel(AL_EXPONENT_DISTANCE_CLAMPED);
    ApplyListener();
    alListenerf(AL_GAIN, 1.0f);
    // DirectSound's primary buffer starts at 22050 Hz, 8-bit stereo.
    m_PrimaryFormat.FormatTag = WAVE_FORMAT_PCM;
    m_PrimaryFormat.Channels = 2;
    m_PrimaryFormat.SamplesPerSecond = 22050;
    m_PrimaryFormat.BitsPerSample = 8;
    m_PrimaryFormat.BlockAlign = 2;
    // 22050 frames a second times 2 bytes a frame.
    m_PrimaryFormat.AverageBytesPerSecond = 44100;
    return true;
}

SoundDevice::~SoundDevice()
{
    // Joined before the lock is taken: the pump needs the mutex to see m_Stopping and leave its
    // loop.
    StopPump();
    std::lock_guard<std::mutex> lock(SoundLayerMutex());
    if (m_Context) {
        MakeCurrent();
        // This list holds idle and lent voices alike, so each is freed once. Sources go before
        // their buffers, as OpenAL refuses to delete a buffer still queued on a source.
        for (SoundVoice* voice : m_AllVoices) {
            alDeleteSources(1, &voice->Source);
            alDeleteBuffers(SoundVoice::QueueDepth, voice->Buffers);
            delete voice;
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_Context);
    }
    if (m_Device)
        alcCloseDevice(m_Device);
}

void SoundDevice::MakeCurrent()
{
    // The current context is shared by the whole process, so another device may have replaced it
    // since the last call.
    if (m_Context && alcGetCurrentContext() != m_Context)
        alcMakeContextCurrent(m_Context);
}

void SoundDevice::Register(SoundBuffer* buffer) { m_Buffers.push_back(buffer); }

// The list holds bare pointers that PumpAll follows, so a buffer must be taken out before it is
// destroyed. A buffer not in the list changes nothing.
void SoundDevice::Unregister(SoundBuffer* buffer)
{
    m_Buffers.erase(std::remove(m_Buffers.begin(), m_Buffers.end(), buffer), m_Buffers.end());
}

// Reuses the voice released last and creates one only when none is idle. Returns null when memory
// or OpenAL sources run out, with everything made so far undone.
SoundVoice* SoundDevice::AcquireVoice()
{
    if (!m_IdleVoices.empty()) {
        SoundVoice* voice = m_IdleVoices.back();
        m_IdleVoices.pop_back();
        return voice;
    }
    SoundVoice* voice = new (std::nothrow) SoundVoice();
    if (!voice)
        return nullptr;
    // Clears an older error, which would otherwise be taken for a failure of alGenSources.
    alGetError();
    alGenSources(1, &voice->Source);
    if (alGetError() != AL_NO_ERROR) {
        delete voice;
        return nullptr;
    }
    alGenBuffers(SoundVoice::QueueDepth, voice->Buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &voice->Source);
        delete voice;
        return nullptr;
    }
    // Either container may fail to grow. The voice is then in no list, so it is freed here and the
    // destructor cannot free it again.
    try {
        voice->FreeBuffers.assign(voice->Buffers, voice->Buffers + SoundVoice::QueueDepth);
        m_AllVoices.push_back(voice);
    } catch (const std::bad_alloc&) {
        alDeleteSources(1, &voice->Source);
        alDeleteBuffers(SoundVoice::QueueDepth, voice->Buffers);
        delete voice;
        return nullptr;
    }
    return voice;
}

// Keeps the source and its buffers for the next borrower. AcquireVoice resets nothing, so the
// voice is handed out just as it was left.
void SoundDevice::ReleaseVoice(SoundVoice* voice) { m_IdleVoices.push_back(voice); }

void SoundDevice::PumpAll()
{
    for (SoundBuffer* buffer : m_Buffers)
        buffer->Pump();
}

void SoundDevice::StopPump()
{
    {
        // Set under the mutex, so the pump cannot miss it between testing the flag and starting
        // its wait.
        std::lock_guard<std::mutex> lock(SoundLayerMutex());
        m_Stopping = true;
    }
    m_Wake.notify_all();
    if (m_Pump.joinable())
        m_Pump.join();
}

void SoundDevice::PumpThread()
{
    std::unique_lock<std::mutex> lock(SoundLayerMutex());
    while (!m_Stopping) {
        MakeCurrent();
        PumpAll();
        // The wait gives up the mutex, which lets other calls in between rounds. An early wake-up
        // merely pumps sooner.
        m_Wake.wait_for(lock, PumpPeriod);
    }
}

bool SoundDevice::Render(float* stereoFrames, int frames)
{
    if (!m_Loopback)
        return false;
    MakeCurrent();
    // Pumps before each slice so the queues are refilled as they drain: 2500 frames are rendered
    // as 1024, 1024 and 452. The output offset is doubled because a frame is two floats.
    for (int done = 0; done < frames;) {
        const int slice = std::min(RenderSliceFrames, frames - done);
        PumpAll();
        alcRenderSamplesSOFT(m_Device, stereoFrames + 2 * done, slice);
        done += slice;
    }
    return true;
}

void SoundDevice::ApplyListener()
{
    const SoundListenerState& listener = m_Listener;
    // DirectSound's z axis points away from the listener and OpenAL's towards it, so z changes
    // sign in every vector.
    alListener3f(AL_POSITION, listener.Position.x, listener.Position.y, -listener.Position.z);
    alListener3f(AL_VELOCITY, listener.Velocity.x, listener.Velocity.y, -listener.Velocity.z);
    const ALfloat orientation[6] = {listener.Front.x, listener.Front.y, -listener.Front.z,
                                    listener.Top.x,   listener.Top.y,   -listener.Top.z};
    alListenerfv(AL_ORIENTATION, orientation);
    // With 0.5 metres per unit this gives 686.6 units per second. The factor must not be zero.
    alSpeedOfSound(SpeedOfSound / listener.DistanceFactor);
    alDopplerFactor(listener.DopplerFactor);
    // Compared before the applied copy is overwritten, or the change would be lost.
    const bool rolloffChanged = listener.RolloffFactor != m_AppliedListener.RolloffFactor;
    m_AppliedListener = listener;
    // The whole state has just been sent, including settings that were waiting for a commit.
    m_ListenerDeferred = false;
    if (rolloffChanged)
        for (SoundBuffer* buffer : m_Buffers)
            buffer->ApplyRolloff(listener.RolloffFactor);
}

void SoundDevice::CommitDeferred()
{
    // OpenAL holds the updates back until alProcessUpdatesSOFT, so listener and buffers change
    // together in the mix.
    alDeferUpdatesSOFT();
    if (m_ListenerDeferred)
        ApplyListener();
    for (SoundBuffer* buffer : m_Buffers)
        buffer->CommitDeferred();
    alProcessUpdatesSOFT();
}

// Keeps the volume in DirectSound's units for reading back, and sets the listener's gain, which
// scales every source.
void SoundDevice::SetPrimaryVolume(int32_t volume)
{
    m_PrimaryVolume = volume;
    alListenerf(AL_GAIN, VolumeGain(volume));
}

// ---------------------------------------------------------------------------
// Test entry points

void UseLoopbackSoundDevice(int sampleRate)
{
    std::lock_guard<std::mutex> lock(SoundLayerMutex());
    // Affects later calls of Open only; zero or less selects the real device again.
    loopbackRate = sampleRate > 0 ? sampleRate : 0;
}

bool RenderSoundLoopback(float* stereoFrames, int frames)
{
    if (!stereoFrames || frames < 0)
        return false;
    // Declared outside the locked blocks: if this turns out to be the last reference, the
    // destructor locks the mutex itself and would deadlock inside them.
    std::shared_ptr<SoundDevice> device;
    {
        std::lock_guard<std::mutex> lock(SoundLayerMutex());
        device = lastLoopback.lock();
    }
    if (!device)
        return false;
    bool rendered = false;
    {
        std::lock_guard<std::mutex> lock(SoundLayerMutex());
        rendered = device->Render(stereoFrames, frames);
    }
    return rendered;
}

int CountSoundBuffers() { return liveBuffers.load(); }

} // namespace OxPlatform
