// One second of mix at 60 frames a second, with every voice moved in 3D
// each frame: 16 and 64 voices of the sound layer (rings fed by its pump)
// beside OpenAL Soft playing the same voices from static buffers. Both mix
// through a loopback device, so the ratio is what the pump adds.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "OxDirectSound.h"

namespace {

constexpr int Rate = 44100;
constexpr int FramesPerSecond = 60;
// 44100 / 60 is exactly 735, so sixty steps render one full second with no frames lost to
// rounding.
constexpr int MixFrames = Rate / FramesPerSecond;
constexpr int ToneFrames = Rate; // one second, looped
constexpr double Pi = 3.14159265358979323846;

// Each voice has its own pitch, 220 Hz plus its number. A whole number of cycles fits in the
// one-second buffer, so the loop joins without a jump: voice 0 completes 220, voice 63 completes
// 283.
std::vector<int16_t> Tone(int voice)
{
    std::vector<int16_t> samples(ToneFrames);
    for (int frame = 0; frame < ToneFrames; ++frame)
        samples[frame] = static_cast<int16_t>(8000.0 * std::sin(2.0 * Pi * (220.0 + voice) * frame / Rate));
    return samples;
}

// Voices on a circle around the listener, turning a little every frame.
void PositionOf(int voice, int frame, float& x, float& z)
{
    // Neighbouring voices are 0.7 radians apart and all turn 0.6 radians per rendered second. The
    // radius stays 5, so only the direction changes, not the distance.
    const float angle = static_cast<float>(voice) * 0.7f + static_cast<float>(frame) * 0.01f;
    x = 5.0f * std::cos(angle);
    z = 5.0f * std::sin(angle);
}

void BM_LayerVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    // Chosen before the device is created; the call with 0 at the end of the benchmark undoes the
    // choice.
    OxPlatform::UseLoopbackSoundDevice(Rate);
    OxPlatform::DirectSound* sound = nullptr;
    if (OxPlatform::DirectSoundCreate(nullptr, &sound, nullptr) < 0) {
        state.SkipWithError("no loopback device");
        return;
    }
    sound->SetCooperativeLevel(nullptr, OxPlatform::DSSCL_PRIORITY);
    OxPlatform::SoundWaveFormat format;
    format.FormatTag = OxPlatform::WAVE_FORMAT_PCM;
    format.Channels = 1;
    format.SamplesPerSecond = Rate;
    format.BitsPerSample = 16;
    // One channel of 16 bits makes 2 bytes per frame, and 44100 frames a second make 88200 bytes.
    // These fields must change together with the channel count or sample width.
    format.BlockAlign = 2;
    format.AverageBytesPerSecond = Rate * 2;
    std::vector<OxPlatform::DirectSoundBuffer*> buffers;
    std::vector<OxPlatform::DirectSound3DBuffer*> spatial;
    for (int voice = 0; voice < voices; ++voice) {
        OxPlatform::SoundBufferDescription description;
        description.Flags = 0x180B0;
        description.BufferBytes = ToneFrames * 2;
        description.Format = &format;
        OxPlatform::DirectSoundBuffer* buffer = nullptr;
        sound->CreateSoundBuffer(&description, &buffer, nullptr);
        const std::vector<int16_t> tone = Tone(voice);
        void* part = nullptr;
        uint32_t bytes = 0;
        // The flag locks the whole buffer, so the byte count of 0 is not used and there is no
        // second, wrapped part to ask for. The copy below relies on the lock covering all 88200
        // bytes.
        buffer->Lock(0, 0, &part, &bytes, nullptr, nullptr, OxPlatform::DSBLOCK_ENTIREBUFFER);
        std::copy(tone.begin(), tone.end(), static_cast<int16_t*>(part));
        buffer->Unlock(part, bytes, nullptr, 0);
        OxPlatform::DirectSound3DBuffer* buffer3D = nullptr;
        buffer->Query3DBuffer(&buffer3D);
        // The buffer lasts one second and each iteration renders one, so without looping the
        // voices would fall silent after the first.
        buffer->Play(0, 0, OxPlatform::DSBPLAY_LOOPING);
        buffers.push_back(buffer);
        spatial.push_back(buffer3D);
    }
    // Two interleaved floats per frame, 1470 in all; the render call takes the count in frames,
    // not floats.
    std::vector<float> mix(MixFrames * 2);
    int frame = 0;
    for (auto _ : state) {
        // The step restarts with each iteration but the frame number runs on, so the circle keeps
        // turning without jumping back.
        for (int step = 0; step < FramesPerSecond; ++step, ++frame) {
            for (int voice = 0; voice < voices; ++voice) {
                float x = 0.0f;
                float z = 0.0f;
                PositionOf(voice, frame, x, z);
                // Applied at once, not held back for a later commit, so every voice's move is part
                // of this frame's work.
                spatial[voice]->SetPosition(x, 0.0f, z, OxPlatform::DS3D_IMMEDIATE);
            }
            OxPlatform::RenderSoundLoopback(mix.data(), MixFrames);
            benchmark::DoNotOptimize(mix.data());
        }
    }
    for (int voice = 0; voice < voices; ++voice) {
        // The 3D interface is held separately from its buffer, so both are released, and the
        // device that made them goes last.
        spatial[voice]->Release();
        buffers[voice]->Release();
    }
    sound->Release();
    OxPlatform::UseLoopbackSoundDevice(0);
}

void BM_OpenALStaticVoices(benchmark::State& state)
{
    const int voices = static_cast<int>(state.range(0));
    // Loopback functions are an extension and are looked up by name, which gives null where it is
    // missing. A missing open function leaves the device null, so the check below covers both
    // cases.
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
    if (!device || !render) {
        state.SkipWithError("no loopback device");
        return;
    }
    // Pairs of key and value, ended by a single 0. Stereo float matches the mix buffer, HRTF and
    // the limiter are off, and 128 mono sources leave room for the 64 voices of the larger run.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY, Rate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE,
                                 ALC_MONO_SOURCES, 128, ALC_STEREO_SOURCES, 128, 0};
    ALCcontext* context = alcCreateContext(device, attributes);
    // The al calls below act on the current context, so this must come before them.
    alcMakeContextCurrent(context);
    // With the default reference distance and rolloff of 1, a voice at distance 5 gets a gain of 1
    // / (1 + 4) = 0.2. The maximum distance set below is far beyond that and does not clamp it.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    std::vector<ALuint> buffers(voices);
    std::vector<ALuint> sources(voices);
    alGenBuffers(voices, buffers.data());
    alGenSources(voices, sources.data());
    for (int voice = 0; voice < voices; ++voice) {
        const std::vector<int16_t> tone = Tone(voice);
        // OpenAL copies the samples, so the tone can go out of scope at the end of this pass.
        alBufferData(buffers[voice], AL_FORMAT_MONO16, tone.data(), ToneFrames * 2, Rate);
        alSourcei(sources[voice], AL_BUFFER, static_cast<ALint>(buffers[voice]));
        alSourcei(sources[voice], AL_LOOPING, AL_TRUE);
        alSourcef(sources[voice], AL_MAX_DISTANCE, 1.0e9f);
        alSourcePlay(sources[voice]);
    }
    std::vector<float> mix(MixFrames * 2);
    int frame = 0;
    for (auto _ : state) {
        for (int step = 0; step < FramesPerSecond; ++step, ++frame) {
            for (int voice = 0; voice < voices; ++voice) {
                float x = 0.0f;
                float z = 0.0f;
                PositionOf(voice, frame, x, z);
                // OpenAL's z axis points the opposite way to DirectSound's, so the sign is flipped
                // to put the voice in the same place as in the layer's benchmark.
                alSource3f(sources[voice], AL_POSITION, x, 0.0f, -z);
            }
            // A loopback device mixes only when asked and does not wait for real time, so the loop
            // measures the mixing work alone.
            render(device, mix.data(), MixFrames);
            benchmark::DoNotOptimize(mix.data());
        }
    }
    // Sources go first because a buffer still attached to a source cannot be deleted.
    alDeleteSources(voices, sources.data());
    alDeleteBuffers(voices, buffers.data());
    // The context is released from use before it is destroyed, and destroyed before its device is
    // closed.
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
    alcCloseDevice(device);
}

// Each argument becomes a suffix of the benchmark's name, such as /16, and the names given to
// PrintRatio must carry the same suffix.
BENCHMARK(BM_LayerVoices)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenALStaticVoices)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_LayerVoices/16", "BM_OpenALStaticVoices/16",
                           "OpenAL Soft from static buffers, 16 voices (target <= 1.50)");
    BenchRatio::PrintRatio("BM_LayerVoices/64", "BM_OpenALStaticVoices/64",
                           "OpenAL Soft from static buffers, 64 voices (target <= 1.50)");
    benchmark::Shutdown();
    return 0;
}
