#pragma once
// One opened output: the OpenAL device and context, the voices (OpenAL
// sources with their chunk buffers) that playing buffers borrow, the
// listener's state, and the pump that keeps every playing buffer's queue
// filled: a thread for a real device, the render call for a loopback one.
//
// Everything here runs under the layer's one mutex (SoundLayerLock), which
// also makes the device's context current for the OpenAL calls that follow.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "OxDirectSound.h"

namespace OxPlatform {

class SoundBuffer;

std::mutex& SoundLayerMutex();

// A stretch of ring frames queued on a voice, in queue order.
struct SoundChunk {
    uint32_t RingOffset = 0;
    uint32_t Frames = 0;
    ALuint Buffer = 0;
};

struct SoundVoice {
    static constexpr int QueueDepth = 4;
    ALuint Source = 0;
    ALuint Buffers[QueueDepth] = {};
    std::vector<ALuint> FreeBuffers;
    std::deque<SoundChunk> Queued;
    int OutputChannels = 0;
};

// Listener settings as last set; the applied copy is what OpenAL has.
struct SoundListenerState {
    SoundVector Position;
    SoundVector Velocity;
    SoundVector Front{0.0f, 0.0f, 1.0f};
    SoundVector Top{0.0f, 1.0f, 0.0f};
    float DistanceFactor = 1.0f;
    float DopplerFactor = 1.0f;
    float RolloffFactor = 1.0f;
};

class SoundDevice
{
public:
    // Each chunk holds this much of the buffer's playing time; the queue of a
    // voice is its read-ahead.
    static constexpr int StreamedChunkMilliseconds = 20;
    static constexpr int ChunkMilliseconds = 40;

    // The default device, or a loopback device while one is asked for.
    static std::shared_ptr<SoundDevice> Open(SoundResult* result);
    ~SoundDevice();
    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    void MakeCurrent();
    void Register(SoundBuffer* buffer);
    void Unregister(SoundBuffer* buffer);
    SoundVoice* AcquireVoice();
    void ReleaseVoice(SoundVoice* voice);
    std::vector<float>& Scratch() { return m_Scratch; }

    void PumpAll();
    // Ends the pump thread; the buffers left are no longer fed. Not under
    // the lock.
    void StopPump();
    bool Render(float* stereoFrames, int frames);

    SoundListenerState& Listener() { return m_Listener; }
    const SoundListenerState& AppliedListener() const { return m_AppliedListener; }
    // Applies the listener state to OpenAL; a rolloff change reaches every
    // 3D voice, as DirectSound's rolloff is the listener's.
    void ApplyListener();
    void DeferListener() { m_ListenerDeferred = true; }
    void CommitDeferred();

    // The primary buffer's volume: the gain of everything heard.
    const int32_t& GetPrimaryVolume() const { return m_PrimaryVolume; }
    void SetPrimaryVolume(int32_t volume);
    SoundWaveFormat& PrimaryFormat() { return m_PrimaryFormat; }
    uint32_t& CooperativeLevel() { return m_CooperativeLevel; }

private:
    SoundDevice() = default;
    bool OpenOutput(bool loopback, int sampleRate);
    void PumpThread();

    ALCdevice* m_Device = nullptr;
    ALCcontext* m_Context = nullptr;
    bool m_Loopback = false;
    std::thread m_Pump;
    std::condition_variable m_Wake;
    bool m_Stopping = false;
    std::vector<SoundBuffer*> m_Buffers;
    std::vector<SoundVoice*> m_IdleVoices;
    std::vector<SoundVoice*> m_AllVoices;
    std::vector<float> m_Scratch;
    SoundListenerState m_Listener;
    SoundListenerState m_AppliedListener;
    bool m_ListenerDeferred = false;
    int32_t m_PrimaryVolume = 0;
    SoundWaveFormat m_PrimaryFormat;
    uint32_t m_CooperativeLevel = 0;
};

// Holds the layer's mutex with the device's context current.
class SoundLayerLock
{
public:
    explicit SoundLayerLock(SoundDevice& device) : m_Lock(SoundLayerMutex()) { device.MakeCurrent(); }

private:
    std::lock_guard<std::mutex> m_Lock;
};

// Alive buffers of every kind, for CountSoundBuffers.
void CountBufferCreated();
void CountBufferDestroyed();

} // namespace OxPlatform
