// Wave sounds read from WAV files by the reader and played through the sound
// manager, whole and streamed, frame by frame at 60 frames a second, with
// the mix compared sample for sample with the file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OXWaveSound.h"
#include "SoundManagerFixture.h"
#include "SoxFixtures.h"
#include "WaveReader.h"

namespace {

constexpr int FramesPerSecond = 60;
constexpr int MixFramesPerFrame = LoopbackRate / FramesPerSecond;

int rewinds = 0;

// The WAV reader, counting the seeks that restart a sound from its start.
class RewindCountingReader : public WaveReader
{
public:
    OXERROR Seek(int position) override
    {
        if (position == 0)
            ++rewinds;
        return WaveReader::Seek(position);
    }
};

// Notes where the last write into a source ended, which is how far ahead of
// the play cursor a streamed sound has filled its ring.
class RecordingSoundManager : public DSoundManager
{
public:
    using DSoundManager::DSoundManager;
    OXERROR Lock(void* source, int offset, int count, void** first, int* firstSize, void** second, int* secondSize,
                 OX_WAVESOUND_LOCKMODE mode) override
    {
        const OXERROR result = DSoundManager::Lock(source, offset, count, first, firstSize, second, secondSize, mode);
        if (result == OX_OK && count > 0)
            m_WriteEnd = (offset + count) % GetSourceSize(source);
        return result;
    }
    int m_WriteEnd = -1;
};

class DSoundStreamingTest : public SoundManagerFixture
{
protected:
    void RegisterPlugins() override
    {
        rewinds = 0;
        ASSERT_EQ(OXGetPluginManager()->RegisterStaticPlugin(
                      "WaveReader", [] { return 1; }, [](int) { return WaveReader::PluginInfo(); },
                      [](int) -> OXDataReader* { return new RewindCountingReader; }, nullptr),
                  OX_OK);
    }
    DSoundManager* MakeManager() override { return new RecordingSoundManager(m_Context); }
    RecordingSoundManager* Manager() const { return static_cast<RecordingSoundManager*>(m_Manager); }

    // A tone of 441 Hz: its last period ends where the file ends, so a loop
    // goes on without a seam.
    std::string ToneFile(const char* name, int seconds)
    {
        return m_Files.Make(name, "-n -r 44100 -c 1 -b 16 NAME synth " + std::to_string(seconds) +
                                      " sine 441 vol 0.5");
    }

    OXWaveSound* SoundFrom(const std::string& path, int streamed)
    {
        OXWaveSound* sound = OXWaveSound::Cast(m_Context->CreateObject(OXCID_WAVESOUND, "file"));
        EXPECT_EQ(sound->Create(streamed, path.c_str()), OX_OK);
        return sound;
    }

    // A 2D mono sound plays its samples unchanged in both channels.
    static void ExpectTheFile(const Mix& mix, const std::vector<int16_t>& file, int frames, int loops = 0)
    {
        int mismatches = 0;
        int first = -1;
        for (int frame = 0; frame < frames; ++frame) {
            const size_t index = loops ? frame % file.size() : frame;
            const float expected = file[index] / 32768.0f;
            for (int channel = 0; channel < 2; ++channel) {
                if (std::fabs(mix.Samples[2 * frame + channel] - expected) > 1e-6f) {
                    ++mismatches;
                    if (first < 0)
                        first = frame;
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << "first at frame " << first;
    }

    SoxFolder m_Files;
};

TEST_F(DSoundStreamingTest, AWholeSoundPlaysTheFileOnce)
{
    const std::string path = ToneFile("whole.wav", 1);
    OXWaveSound* sound = SoundFrom(path, 0);
    EXPECT_TRUE(sound->GetState() & OX_WAVESOUND_WHOLEINBUFFER);
    EXPECT_EQ(m_Manager->GetSourceSize(sound->GetSource()), 88200);
    sound->Play();
    Mix mix = Render(LoopbackRate + 4410);
    ExpectTheFile(mix, SoxSamples(path), LoopbackRate);
    EXPECT_LT(mix.Rms(0, LoopbackRate), 1e-6) << "silence after the end";
    Frame(16.0);
    EXPECT_EQ(m_Manager->GetPlayingSounds().Size(), 0);
}

TEST_F(DSoundStreamingTest, TenSecondsStreamAtSixtyFramesASecondWithoutAGap)
{
    const std::string path = ToneFile("stream.wav", 10);
    OXWaveSound* sound = SoundFrom(path, 1);
    ASSERT_FALSE(sound->GetState() & OX_WAVESOUND_WHOLEINBUFFER);
    void* source = sound->GetSource();
    const int ring = m_Manager->GetSourceSize(source);
    ASSERT_EQ(ring, 176400) << "2 seconds of ring";
    sound->Play();
    Mix mix;
    int lastCursor = m_Manager->GetPlayPosition(source);
    int smallestLead = ring;
    int largestReadAhead = 0;
    const int frames = 10 * FramesPerSecond + 10;
    for (int frame = 0; frame < frames && sound->IsPlaying(); ++frame) {
        const Mix part = Render(MixFramesPerFrame);
        mix.Samples.insert(mix.Samples.end(), part.Samples.begin(), part.Samples.end());
        const int cursor = m_Manager->GetPlayPosition(source);
        const int advance = (cursor - lastCursor + ring) % ring;
        EXPECT_LT(advance, ring / 2) << "the cursor went back at frame " << frame;
        lastCursor = cursor;
        uint32_t play = 0;
        uint32_t write = 0;
        static_cast<OxPlatform::DirectSoundBuffer*>(source)->GetCurrentPosition(&play, &write);
        const int readAhead = (static_cast<int>(write) - static_cast<int>(play) + ring) % ring;
        Frame(1000.0 / FramesPerSecond);
        // Once the reader has given its last block, silence is written up
        // to the cursor: the lead matters while there is sound to write.
        if (frame < (10 - 2) * FramesPerSecond - 30) {
            smallestLead = std::min(smallestLead, (Manager()->m_WriteEnd - cursor + ring) % ring);
            largestReadAhead = std::max(largestReadAhead, readAhead);
        }
    }
    RecordProperty("LargestReadAheadBytes", largestReadAhead);
    RecordProperty("SmallestLeadBytes", smallestLead);
    EXPECT_LT(largestReadAhead, smallestLead);
    // The pump reads less than a tenth of a second ahead; the sound keeps
    // more than a second and a half written.
    EXPECT_LT(largestReadAhead, 44100 * 2 / 10);
    EXPECT_GT(smallestLead, 44100 * 2 * 3 / 2);
    ASSERT_GE(mix.Frames(), 10 * LoopbackRate);
    ExpectTheFile(mix, SoxSamples(path), 10 * LoopbackRate);
    EXPECT_FALSE(sound->IsPlaying()) << "the sound ends after its data";
    EXPECT_EQ(rewinds, 0);
}

TEST_F(DSoundStreamingTest, ALoopedStreamRestartsThroughSeekToZero)
{
    const std::string path = ToneFile("loop.wav", 3);
    OXWaveSound* sound = SoundFrom(path, 1);
    sound->SetLoopMode(1);
    sound->Play();
    Mix mix;
    const int seconds = 7;
    for (int frame = 0; frame < seconds * FramesPerSecond; ++frame) {
        const Mix part = Render(MixFramesPerFrame);
        mix.Samples.insert(mix.Samples.end(), part.Samples.begin(), part.Samples.end());
        Frame(1000.0 / FramesPerSecond);
    }
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(rewinds, 2);
    ExpectTheFile(mix, SoxSamples(path), seconds * LoopbackRate, 1);
}

} // namespace
