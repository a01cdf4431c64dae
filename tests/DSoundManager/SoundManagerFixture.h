/*
 * Starts the engine without a rasterizer and renders its sound into memory, so tests can measure
 * what would be heard. StartEngine registers classes and plug-ins, selects the loopback device,
 * creates the context and then makes the managers on it. A test fills a source through the sound
 * manager, calls Frame to move the engine clock and Render to pull frames of sound, and measures
 * the resulting Mix. TearDown closes the context before it checks that no sound buffer is left.
 */
#pragma once
// A context with the render engine's classes (for 3D entities), the sound
// manager over the layer's loopback device, a clock the test moves, and the
// mix rendered on demand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "DSoundManager.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXTimeManager.h"
#include "OxDirectSound.h"
#include "ROX3dEntity.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"

// Mix::Frequency counts with this constant, so its results hold for a device that runs at this
// rate.
constexpr int LoopbackRate = 44100;
constexpr double Pi = 3.14159265358979323846;

// The mix of a stretch of frames, interleaved stereo.
struct Mix {
    std::vector<float> Samples;

    int Frames() const { return static_cast<int>(Samples.size() / 2); }
    // Root mean square of one channel (0 left, 1 right) over frames from `from`.
    double Rms(int channel, int from = 0) const
    {
        double sum = 0.0;
        int count = 0;
        for (int frame = from; frame < Frames(); ++frame, ++count)
            sum += static_cast<double>(Samples[2 * frame + channel]) * Samples[2 * frame + channel];
        // A start at or past the end leaves no frames, and 0 is returned instead of dividing by
        // zero.
        return count ? std::sqrt(sum / count) : 0.0;
    }
    // Joins the channels as a root of summed squares: 0.3 on the left and 0.4 on the right give
    // 0.5.
    double Level(int from = 0) const { return std::hypot(Rms(0, from), Rms(1, from)); }
    // Frequency of a tone on one channel, from its rising zero crossings.
    double Frequency(int channel, int from = 0) const
    {
        double first = -1.0;
        double last = -1.0;
        int crossings = 0;
        // Starts one frame late because each sample is compared with the one before it.
        for (int frame = from + 1; frame < Frames(); ++frame) {
            const float before = Samples[2 * (frame - 1) + channel];
            const float after = Samples[2 * frame + channel];
            if (before < 0.0f && after >= 0.0f) {
                // Interpolates the crossing between two samples: -0.1 followed by 0.3 crosses a
                // quarter of a frame after the earlier one.
                const double at = frame - 1 + before / (before - after);
                if (first < 0.0)
                    first = at;
                last = at;
                ++crossings;
            }
        }
        // N crossings span N - 1 periods: 11 crossings over 1000 frames give 10 * 44100 / 1000 =
        // 441 Hz. Fewer than two give 0.
        return crossings > 1 ? (crossings - 1) * LoopbackRate / (last - first) : 0.0;
    }
};

class SoundManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override { StartEngine(0); }

    void StartEngine(uint32_t startOptions, int loopbackRate = LoopbackRate)
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        // Classes and plug-ins are registered before the context exists, as the context looks for
        // plug-ins while it is created.
        RegisterRenderEngineClasses();
        RegisterPlugins();
        // Searching an empty directory finds no rasterizer, so the tests need no graphics driver.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "soundtests-no-rasterizers";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OxPlatform::UseLoopbackSoundDevice(loopbackRate);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, startOptions), OX_OK);
        m_Context->SetInterfaceMode(1, RecordConsoleLine, &m_Console);
        m_Time = m_Context->GetTimeManager();
        // The engine reads m_Now as its clock, so its time stands still until Frame adds to it.
        m_Time->SetClock([this] { return m_Now; });
        m_Time->OnOXPlay();
        m_RenderManager = new ROXRenderManager(m_Context);
        m_Manager = MakeManager();
        m_Context->RegisterNewManager(m_Manager);
    }

    // Called once the context exists, so an override can pass m_Context to its own manager.
    virtual DSoundManager* MakeManager() { return new DSoundManager(m_Context); }
    // Static plug-ins the context finds when it is created.
    virtual void RegisterPlugins() {}

    void TearDown() override
    {
        OXCloseContext(m_Context);
        OXShutdown();
        OxPlatform::UseLoopbackSoundDevice(0);
        EXPECT_EQ(OxPlatform::CountSoundBuffers(), 0);
    }

    Mix Render(int frames)
    {
        Mix mix;
        // Moves the sound on by this many frames but leaves m_Now alone; a test that needs both to
        // advance calls Frame as well.
        mix.Samples.assign(static_cast<size_t>(frames) * 2, 0.0f);
        EXPECT_TRUE(OxPlatform::RenderSoundLoopback(mix.Samples.data(), frames));
        return mix;
    }

    // One frame of the engine: the clock moves, then the sound manager works.
    void Frame(double milliseconds)
    {
        // The clock must move before PreProcess, which takes the new time that PostProcess then
        // works with.
        m_Now += milliseconds;
        m_Time->PreProcess();
        m_Manager->PostProcess();
    }

    static OXWaveFormat Format(uint16_t channels, uint16_t bits, uint32_t rate = LoopbackRate)
    {
        OXWaveFormat format;
        format.FormatTag = 1;
        format.Channels = channels;
        format.SamplesPerSecond = rate;
        format.BitsPerSample = bits;
        // Two channels of 16 bits make 4 bytes per frame, and at 44100 Hz 176400 bytes per second.
        format.BlockAlign = static_cast<uint16_t>(channels * bits / 8);
        format.AverageBytesPerSecond = rate * format.BlockAlign;
        return format;
    }

    // Writes a sample of every channel of every frame through the manager's Lock.
    template <class Sample> void Fill(void* source, int bytes, Sample sample)
    {
        void* first = nullptr;
        void* second = nullptr;
        int firstSize = 0;
        int secondSize = 0;
        ASSERT_EQ(m_Manager->Lock(source, 0, bytes, &first, &firstSize, &second, &secondSize, 0), OX_OK);
        // The lock starts at offset 0, so the whole range must arrive in the first piece; the
        // callback is called once and fills it all.
        ASSERT_EQ(firstSize, bytes);
        sample(static_cast<uint8_t*>(first));
        ASSERT_EQ(m_Manager->Unlock(source, first, firstSize, second, 0), OX_OK);
    }

    // A looping-friendly sine: a whole number of periods in the buffer.
    void* ToneSource(OX_WAVESOUND_TYPE type, uint16_t channels, double frequency = 441.0, double seconds = 1.0,
                     uint16_t bits = 16, uint32_t rate = LoopbackRate, double amplitude = 0.5)
    {
        OXWaveFormat format = Format(channels, bits, rate);
        const int frames = static_cast<int>(rate * seconds);
        const int bytes = frames * format.BlockAlign;
        void* source = m_Manager->CreateSource(type, &format, bytes, 0);
        EXPECT_NE(source, nullptr);
        if (!source)
            return nullptr;
        Fill(source, bytes, [&](uint8_t* data) {
            for (int frame = 0; frame < frames; ++frame) {
                const double value = amplitude * std::sin(2.0 * Pi * frequency * frame / rate);
                for (int channel = 0; channel < channels; ++channel)
                    WriteSample(data + (frame * channels + channel) * (bits / 8), bits, value);
            }
        });
        return source;
    }

    static void WriteSample(uint8_t* at, int bits, double value)
    {
        // 8-bit samples are unsigned around 128: 0.5 becomes 191.5 and rounds to 192.
        if (bits == 8) {
            at[0] = static_cast<uint8_t>(std::lround(128.0 + value * 127.0));
            return;
        }
        // Wider samples are signed: at 16 bits 0.5 * 32767 = 16383.5 rounds to 16384. The 64-bit
        // integer leaves room for 32-bit samples.
        const int64_t scaled = std::llround(value * (std::ldexp(1.0, bits - 1) - 1.0));
        // Writes the low byte first, which also covers 24-bit samples that have no integer type of
        // their own.
        for (int byte = 0; byte < bits / 8; ++byte)
            at[byte] = static_cast<uint8_t>(scaled >> (8 * byte));
    }

    ROX3dEntity* NewEntity(float x, float y, float z, const char* name = "Entity")
    {
        auto* entity = dynamic_cast<ROX3dEntity*>(m_Context->CreateObject(ROX3dEntity::m_ClassID, name));
        // Reports the failure but goes on, so a caller can receive null.
        EXPECT_NE(entity, nullptr);
        if (entity)
            entity->SetPosition(x, y, z);
        return entity;
    }

    OXContext* m_Context = nullptr;
    OXTimeManager* m_Time = nullptr;
    ROXRenderManager* m_RenderManager = nullptr;
    DSoundManager* m_Manager = nullptr;
    double m_Now = 0.0;
    std::vector<std::string> m_Console;
};
