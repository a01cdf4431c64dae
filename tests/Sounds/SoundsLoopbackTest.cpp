// The sound blocks over the sound manager of the engine, on the sound
// layer's loopback device whose mix the test renders and measures: a wave
// sound of sox played with a fade-in to its end, and the master gain faded
// in by the block.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "DSoundManager.h"
#include "OXTimeManager.h"
#include "OxDirectSound.h"
#include "SoundsFixture.h"

namespace soundstest {
namespace {

constexpr int Rate = 44100;
constexpr int FrameSamples = Rate / 50; // 20 ms

class SoundsLoopbackTest : public SoundsTest
{
protected:
    std::vector<std::string> Libraries() const override
    {
        std::vector<std::string> libraries = SoundsTest::Libraries();
        libraries.push_back(WAVE_READER_PATH);
        return libraries;
    }
    bool WithManager() const override { return false; }

    void SetUp() override
    {
        OxPlatform::UseLoopbackSoundDevice(Rate);
        SoundsTest::SetUp();
        if (HasFatalFailure())
            return;
        time = context->GetTimeManager();
        time->SetClock([this] { return now; });
        time->SetMinimumDeltaTime(20.0f);
        time->SetMaximumDeltaTime(20.0f);
        time->OnOXPlay();
        sounds = new DSoundManager(context);
        ASSERT_EQ(context->RegisterNewManager(sounds), OX_OK);
        SetDeltaTime(20.0f);
    }

    void TearDown() override
    {
        SoundsTest::TearDown();
        OxPlatform::UseLoopbackSoundDevice(0);
    }

    // One frame: the clock moves 20 ms, the manager works and 20 ms are mixed;
    // the mix's level.
    double Frame()
    {
        now += 20.0;
        time->PreProcess();
        sounds->PostProcess();
        std::vector<float> mix(2 * FrameSamples);
        EXPECT_TRUE(OxPlatform::RenderSoundLoopback(mix.data(), FrameSamples));
        double sum = 0.0;
        for (float sample : mix)
            sum += static_cast<double>(sample) * sample;
        return std::sqrt(sum / mix.size());
    }

    OXWaveSound* ToneSound(double seconds, bool loop)
    {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sounds-tests";
        std::filesystem::create_directories(folder);
        const std::filesystem::path path = folder / (std::to_string(seconds) + ".wav");
        EXPECT_EQ(std::system(("sox -n -r 44100 -c 1 -b 16 '" + path.string() + "' synth " +
                               std::to_string(seconds) + " sine 441 2>/dev/null")
                                  .c_str()),
                  0);
        OXWaveSound* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, "Tone"));
        EXPECT_EQ(sound->Create(0, path.string().c_str()), OX_OK);
        sound->SetLoopMode(loop ? 1 : 0);
        return sound;
    }

    OXTimeManager* time = nullptr;
    DSoundManager* sounds = nullptr;
    double now = 0.0;
};

// Half a second with a fade-in of 200 ms: the level rises over the fade and
// holds, and "End Playing" comes once the half second has played.
TEST_F(SoundsLoopbackTest, WavePlayerFadesTheSoundInAndReportsItsEnd)
{
    OXWaveSound* sound = ToneSound(0.5, false);
    OXBehavior* player = SoundBlock(WavePlayerGuid, sound);
    Feed(player, 0, 200.0f);
    ASSERT_EQ(RunWith(player, { 0 }).Outputs, (std::vector<bool>{ true, false, false }));
    std::vector<double> levels;
    int endFrame = -1;
    for (int frame = 1; frame <= 50 && endFrame < 0; ++frame) {
        levels.push_back(Frame());
        const blockharness::BlockRun run = RunWith(player, {});
        if (run.Outputs[1])
            endFrame = frame;
    }
    ASSERT_GE(levels.size(), 15u);
    EXPECT_LT(levels[1], levels[8] * 0.5);
    EXPECT_GT(levels[12], 0.3);
    EXPECT_NEAR(levels[12], levels[14], levels[14] * 0.05);
    EXPECT_GE(endFrame, 24);
    EXPECT_LE(endFrame, 28);
}

// A looping tone under "Fade In" over a second at 20 ms a frame: the mix
// follows the master gain, a fiftieth more each frame.
TEST_F(SoundsLoopbackTest, FadeInRaisesTheWholeMixWithTheMasterGain)
{
    OXWaveSound* sound = ToneSound(1.0, true);
    sound->Play();
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    const double full = Frame();
    ASSERT_GT(full, 0.2);
    OXBehavior* fade = Block(FadeInGuid);
    FeedDefaults(fade);
    Run(fade);
    for (int frame = 1; frame <= 50; ++frame) {
        const blockharness::BlockRun run = RunWith(fade, {});
        const double level = Frame();
        // OpenAL glides to a new gain within a mix: the frame after it is set.
        if (frame % 10 == 0) {
            EXPECT_NEAR(level / full, frame / 50.0, 0.03) << frame;
        }
        EXPECT_EQ(run.OutActive, frame == 50);
    }
}

} // namespace
} // namespace soundstest
