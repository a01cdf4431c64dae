// "Sound Load" on sounds made by sox, at once and on the block's worker:
// the source holds what sox decodes, whole or its first streaming buffer;
// the worker's load keeps the former file name and source settings.
#include <algorithm>

#include "LoadingFixture.h"

namespace narrativestest {
namespace {

enum { In, Kill };
enum { Out, Failed };
enum { File, Streamed };

constexpr int Rate = 22050;
// Two seconds of mono 16-bit samples: the manager's streaming buffer.
constexpr size_t StreamingBufferBytes = 2 * Rate * 2;
// At most the size of one block the sound reader decodes.
constexpr size_t DecodedBlockBytes = 8192;

using SoundLoadingTest = LoadingTest;

TEST_F(SoundLoadingTest, SoundsLoadWholeOrTheirFirstStreamingBuffer)
{
    const std::filesystem::path shortTone = MakeTone(folder / "short.wav", 0.5, Rate);
    const std::filesystem::path longTone = MakeTone(folder / "long.wav", 5.0, Rate);
    const struct {
        const char* Case;
        const std::filesystem::path& File;
        int Streamed;
        bool Whole;
    } cases[] = {
        { "short", shortTone, 0, true },
        { "long", longTone, 0, true },
        // Shorter than a streaming buffer: preloaded whole into a buffer of its size.
        { "short, streamed", shortTone, 1, true },
        { "long, streamed", longTone, 1, false },
    };
    for (const auto& test : cases) {
        const std::vector<uint8_t> reference = ReferenceSamples(test.File);
        ASSERT_FALSE(reference.empty());
        for (bool thread : { false, true }) {
            SCOPED_TRACE(std::string(test.Case) + (thread ? " on the worker" : " at once"));
            OXWaveSound* sound = Sound();
            OXBehavior* loader = Loader(SoundLoadGuid, sound, test.File, thread);
            Feed(loader, Streamed, test.Streamed);
            blockharness::BlockRun run = RunWith(loader, { In });
            if (thread) {
                EXPECT_EQ(run.Result, 1);
                EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false }));
                run = Await(loader);
            }
            EXPECT_EQ(run.Outputs, (std::vector<bool>{ true, false }));
            ASSERT_NE(sound->GetSource(), nullptr);
            const std::vector<uint8_t> held = SourceBytes(sound);
            if (test.Whole) {
                EXPECT_TRUE(held == reference) << held.size() << " bytes held of " << reference.size();
            } else {
                // The ring takes whole decoded blocks: at least a streaming
                // buffer from the worker, the blocks that fit when at once.
                ASSERT_GE(held.size(), StreamingBufferBytes);
                const size_t compared = thread ? held.size() : StreamingBufferBytes - DecodedBlockBytes;
                EXPECT_TRUE(std::equal(reference.begin(), reference.begin() + compared, held.begin()));
            }
            EXPECT_EQ((sound->GetState() & OX_WAVESOUND_WHOLEINBUFFER) != 0, test.Whole);
            EXPECT_EQ(sound->GetFileStreaming(), test.Streamed);
            // The worker's load leaves the file name as it was.
            const char* name = sound->GetSoundFileName();
            EXPECT_EQ(name ? std::string(name) : std::string(), thread ? std::string() : test.File.string());
        }
    }
}

TEST_F(SoundLoadingTest, TheWorkersLoadKeepsTheSettingsOfTheFormerSource)
{
    const std::filesystem::path first = MakeTone(folder / "first.wav", 0.25, Rate);
    const std::filesystem::path second = MakeTone(folder / "second.wav", 0.5, Rate);
    OXWaveSound* sound = Sound();
    ASSERT_EQ(RunWith(Loader(SoundLoadGuid, sound, first, false), { In }).Outputs,
              (std::vector<bool>{ true, false }));
    sound->SetGain(0.25f);
    sound->SetPitch(1.5f);
    OXBehavior* loader = Loader(SoundLoadGuid, sound, second, true);
    RunWith(loader, { In });
    // Silent until the worker reports.
    EXPECT_EQ(sound->GetSource(), nullptr);
    EXPECT_EQ(Await(loader).Outputs, (std::vector<bool>{ true, false }));
    ASSERT_NE(sound->GetSource(), nullptr);
    OXSourceSettings settings;
    sounds->ExchangeSourceSettings(sound->GetSource(), OX_SOUND_SETTINGS_GAIN | OX_SOUND_SETTINGS_PITCH, &settings, 0);
    EXPECT_NEAR(settings.Gain, 0.25f, 1e-3f);
    EXPECT_NEAR(settings.Pitch, 1.5f, 1e-3f);
    EXPECT_EQ(SourceBytes(sound).size(), ReferenceSamples(second).size());
    EXPECT_STREQ(sound->GetSoundFileName(), first.string().c_str());
}

TEST_F(SoundLoadingTest, FailuresFireFailed)
{
    const std::filesystem::path tone = MakeTone(folder / "tone.wav", 0.1, Rate);
    std::filesystem::copy_file(tone, folder / "tone.xyz");
    const struct {
        const char* Case;
        std::filesystem::path File;
        bool Thread;
    } cases[] = {
        { "no file at once", folder / "missing.wav", false },
        { "no file on the worker", folder / "missing.wav", true },
        { "no reader on the worker", folder / "tone.xyz", true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Case);
        OXWaveSound* sound = Sound();
        OXBehavior* loader = Loader(SoundLoadGuid, sound, test.File, test.Thread);
        blockharness::BlockRun run = RunWith(loader, { In });
        if (test.Thread)
            run = Await(loader);
        EXPECT_EQ(run.Result, 0);
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
    }
    OXBehavior* aimless = Loader(SoundLoadGuid, nullptr, tone, true);
    const blockharness::BlockRun run = RunWith(aimless, { In });
    EXPECT_EQ(run.Result, 0xA008);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
}

} // namespace
} // namespace narrativestest
