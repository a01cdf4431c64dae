// The motor settings file and the engine sound: bands read from a file by
// the C library's scanning rules, three samples pitched and faded by speed
// on a sound manager of the test's own, the slider's gain.
#include <clocale>
#include <fstream>

#include "MotorSettings.h"
#include "TestSoundManager.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// Block() finds each building block by its GUID, so these must equal the ones the toolbox library
// registers.
constexpr OXGUID MotorSoundGuid(0x1A1A67AA, 0x664108ED);
constexpr OXGUID LoadMotorSettingsGuid(0x0F822838, 0x74116583);
constexpr OXGUID LinearVolumeGuid(0x09B335B3, 0x12D17CDC);

// Band 1 is the example band; 2 and 3 follow it.
constexpr const char* MotorFile = "Volume:0.8\n"
                                  "PitchMax:1.5 PitchMin:0.5 vMax:100 vMin:0 vFadeIn:10 vFadeOut:80\n"
                                  "PitchMax:2 PitchMin:1 vMax:200 vMin:80 vFadeIn:100 vFadeOut:180\n"
                                  "PitchMax:3 PitchMin:3 vMax:250 vMin:250 vFadeIn:250 vFadeOut:250\n";

// Puts a TestSoundManager into the context so that tests can read what the block set on each sound
// source: playing, looping, pitch and gain. The samples array holds the sounds of the block made
// last, and Source() looks them up through it at the time of the call.
class MotorSoundBlocksTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        sounds = new TestSoundManager(context);
    }

    OXWaveSound* Sound(const char* name)
    {
        OXWaveSound* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, name));
        OXWaveFormat format;
        format.FormatTag = 1;
        format.Channels = 1;
        format.SamplesPerSecond = 22050;
        format.BitsPerSample = 16;
        // Follows from the fields above: one channel of 16 bits is 2 bytes a block, and 22050
        // blocks a second make 44100 bytes.
        format.BlockAlign = 2;
        format.AverageBytesPerSecond = 44100;
        EXPECT_EQ(sound->Create(OX_WAVESOUND_BACKGROUND, &format, 4410), OX_OK);
        return sound;
    }

    // Parameter 0 is the speed and is left to the caller, 1 to 3 take the samples and 4 the
    // block's own volume. Each call overwrites the samples array, so a test with two blocks has to
    // save the first one's pointers.
    OXBehavior* MotorBlock(float globalVolume)
    {
        OXBehavior* motor = Block(MotorSoundGuid);
        for (int index = 0; index < 3; ++index) {
            samples[index] = Sound(("Sample " + std::to_string(index + 1)).c_str());
            FeedObject(motor, 1 + index, samples[index]);
        }
        Feed(motor, 4, globalVolume);
        return motor;
    }

    // The settings of the library the engine loaded, through its block.
    void LoadSettings(const char* text)
    {
        CurrentFolder folder("MotorSettings");
        // The unnamed stream is destroyed at the end of this statement, which closes the file and
        // writes it out before the block opens it.
        std::ofstream("Motor.txt") << text;
        OXBehavior* load = Block(LoadMotorSettingsGuid);
        FeedText(load, 0, (folder.Path() / "Motor.txt").c_str());
        EXPECT_EQ(RunNamed(load, { "Start" }).Fired, blockharness::Names{ "Loading finished" });
    }

    TestSoundSource& Source(int sample) { return *TestSoundManager::Of(samples[sample]->GetSource()); }

    TestSoundManager* sounds = nullptr;
    OXWaveSound* samples[3] = {};
};

// The blocks run in the library the engine loaded, whose settings are its
// own; the reading itself is checked on a record of the test's.
TEST_F(MotorSoundBlocksTest, SettingsFileByTheScanningRules)
{
    CurrentFolder folder("SettingsFileByTheScanningRules");
    std::ofstream("Motor.txt") << MotorFile;
    // The second line breaks off at "x", after PitchMax has been read, and the lines for bands 2
    // and 3 are absent.
    std::ofstream("Broken.txt") << "Volume:0.5\nPitchMax:4 PitchMin:x\n";
    // A decimal comma in the user's locale does not change the file's numbers.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null if the locale is not installed. The file is then read under the
    // current locale, and the flag only decides what a failure message says.
    const bool commaLocale = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    MotorSettings settings;
    std::FILE* file = std::fopen("Motor.txt", "r");
    ASSERT_NE(file, nullptr);
    ReadMotorSettings(file, settings);
    std::fclose(file);
    // The earlier name was copied into a string because a later setlocale call may overwrite the
    // text its pointer refers to.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_FLOAT_EQ(settings.Volume, 0.8f) << (commaLocale ? "under a comma locale" : "");
    EXPECT_FLOAT_EQ(settings.Bands[0].vFadeOut, 80.0f);
    EXPECT_FLOAT_EQ(settings.Bands[1].PitchMax, 2.0f);
    EXPECT_FLOAT_EQ(settings.Bands[2].vMin, 250.0f);

    // A line stops at its first mismatch; what is not read stays.
    file = std::fopen("Broken.txt", "r");
    ASSERT_NE(file, nullptr);
    // The same record is used again on purpose: Volume and PitchMax take the new values, while
    // PitchMin keeps 0.5 and band 2 its 2 from the first file.
    ReadMotorSettings(file, settings);
    std::fclose(file);
    EXPECT_FLOAT_EQ(settings.Volume, 0.5f);
    EXPECT_FLOAT_EQ(settings.Bands[0].PitchMax, 4.0f);
    EXPECT_FLOAT_EQ(settings.Bands[0].PitchMin, 0.5f);
    EXPECT_FLOAT_EQ(settings.Bands[1].PitchMax, 2.0f);

    OXBehavior* load = Block(LoadMotorSettingsGuid);
    // The file was written as Motor.txt, so this also checks that the name is found whatever its
    // case.
    FeedText(load, 0, "MOTOR.TXT");
    EXPECT_EQ(RunNamed(load, { "Start" }).Fired, blockharness::Names{ "Loading finished" });
    for (const std::string& name : { std::string("Missing.txt"), std::string(240, 'm') }) {
        // Emptied for each name, since the whole console is compared with a single message below.
        console.clear();
        FeedText(load, 0, name.c_str());
        const blockharness::NamedRun run = RunNamed(load, { "Start" });
        EXPECT_EQ(run.Fired, blockharness::Names{ "Error" }) << name.size();
        // A file that cannot be opened shows in the Error output and the console; the return value
        // stays OXBR_OK.
        EXPECT_EQ(run.Result, OXBR_OK);
        // The message names Motor.txt whichever name was fed.
        EXPECT_EQ(console, std::vector<std::string>{ "File Motor.txt nicht gefunden!" });
    }
}

TEST_F(MotorSoundBlocksTest, SamplesFollowTheirBands)
{
    // Has to come before the frames run, as the bands are empty until a file is read.
    LoadSettings(MotorFile);
    OXBehavior* motor = MotorBlock(0.5f);
    const struct
    {
        float Speed;
        // Pitch runs linearly from PitchMin at vMin to PitchMax at vMax. At speed 90, band 1 gives
        // 0.5 + 90 / 100 = 1.4 and band 2 gives 1 + 10 / 120 = 1.0833.
        float Pitch[3];
        // The fade rises from vMin to vFadeIn, stays at 1 and falls from vFadeOut to vMax. Band 1
        // gives 5 / 10 at speed 5 and (100 - 90) / 20 at speed 90, where band 2 is also at 10 /
        // 20, so the two samples cross over.
        float Fade[3];
        // A band's upper end is outside it: at 100 the first sample is silent. Band 3 starts and
        // ends at 250, so it holds no speed at all, not even 250.
        bool Playing[3];
    } frames[] = {
        { 5.0f, { 0.55f, 0, 0 }, { 0.5f, 0, 0 }, { true, false, false } },
        { 50.0f, { 1.0f, 0, 0 }, { 1.0f, 0, 0 }, { true, false, false } },
        { 90.0f, { 1.4f, 1.0833333f, 0 }, { 0.5f, 0.5f, 0 }, { true, true, false } },
        { 100.0f, { 0, 1.1666667f, 0 }, { 0, 1.0f, 0 }, { false, true, false } },
        { 250.0f, { 0, 0, 0 }, { 0, 0, 0 }, { false, false, false } },
    };
    bool first = true;
    for (const auto& frame : frames) {
        Feed(motor, 0, frame.Speed);
        // Start is activated in the first frame alone; later frames show that the running block
        // follows the speed by itself.
        const blockharness::NamedRun run =
            RunNamed(motor, first ? blockharness::Names{ "Start" } : blockharness::Names{});
        first = false;
        EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
        // Fires in every running frame, even at 250 where no sample sounds.
        EXPECT_EQ(run.Fired, blockharness::Names{ "Start Playing" });
        for (int sample = 0; sample < 3; ++sample) {
            // Outputs come in pairs for each sample, pitch then fade, and both are 0 while the
            // speed is outside the band.
            EXPECT_NEAR(Output<float>(motor, 2 * sample), frame.Pitch[sample], 1e-5) << frame.Speed << " " << sample;
            EXPECT_NEAR(Output<float>(motor, 2 * sample + 1), frame.Fade[sample], 1e-5) << frame.Speed;
            EXPECT_EQ(Source(sample).Playing != 0, frame.Playing[sample]) << frame.Speed << " " << sample;
            EXPECT_EQ(Source(sample).Loop, 1);
            if (frame.Playing[sample]) {
                EXPECT_NEAR(Source(sample).Settings.Pitch, frame.Pitch[sample], 1e-5);
                // File volume times the block's volume times the fade; at speed 5 that is 0.8 *
                // 0.5 * 0.5 = 0.2.
                EXPECT_NEAR(Source(sample).Settings.Gain, 0.8f * 0.5f * frame.Fade[sample], 1e-5);
            }
        }
    }
    EXPECT_EQ(Local<int>(motor, 0), 0);

    const blockharness::NamedRun stop = RunNamed(motor, { "Stop" });
    EXPECT_EQ(stop.Result, OXBR_OK);
    EXPECT_EQ(stop.Fired, blockharness::Names{ "End Playing" });
    Feed(motor, 0, 50.0f);
    RunNamed(motor, { "Start" });
    // The last frame before the stop was at 250 with all samples silent, so this one really has to
    // be started again.
    EXPECT_TRUE(Source(0).Playing) << "a restart plays the band that holds the speed";
    EXPECT_NEAR(Source(0).Settings.Gain, 0.4f, 1e-5);

    // One missing sample is enough to make the run fail, though the other two are still connected.
    FeedObject(motor, 2, nullptr);
    EXPECT_EQ(RunNamed(motor).Result, OXBR_PARAMETERERROR);
}

TEST_F(MotorSoundBlocksTest, NoSettingsPlayNothingAndEachBlockUsesItsOwnVolume)
{
    OXBehavior* first = MotorBlock(1.0f);
    Feed(first, 0, 0.0f);
    RunNamed(first, { "Start" });
    for (int sample = 0; sample < 3; ++sample)
        EXPECT_FALSE(Source(sample).Playing) << "all bands are empty before a file is read";

    LoadSettings("Volume:1\nPitchMax:1 PitchMin:1 vMax:10 vMin:0 vFadeIn:0 vFadeOut:10\n");
    // The settings are shared by the library, so a block already running uses the new file in its
    // next frame without a restart. Speed 0 counts as inside the band because the lower end
    // belongs to it, and with vFadeIn 0 the fade is whole there.
    RunNamed(first);
    EXPECT_NEAR(Source(0).Settings.Gain, 1.0f, 1e-6);
    // Saved because the next MotorBlock call replaces the array's entries.
    OXWaveSound* firstSample = samples[0];
    OXBehavior* second = MotorBlock(0.25f);
    Feed(second, 0, 5.0f);
    RunNamed(second, { "Start" });
    EXPECT_NEAR(Source(0).Settings.Gain, 0.25f, 1e-6);
    OXWaveSound* secondSample = samples[0];
    // Points Source(0) back at the first block's sample. Its gain has to be 1 again after the
    // second block ran at 0.25, which it would not be if the volume were kept with the shared
    // settings.
    samples[0] = firstSample;
    RunNamed(first);
    EXPECT_NEAR(Source(0).Settings.Gain, 1.0f, 1e-6);
    samples[0] = secondSample;
    EXPECT_NEAR(Source(0).Settings.Gain, 0.25f, 1e-6);
}

TEST_F(MotorSoundBlocksTest, LinearVolumeCases)
{
    // Values outside 0 to 1 are held at the ends. In between the curve is far from straight: half
    // the slider gives about 0.14, and 0.01 is already silent.
    const struct
    {
        float Slider;
        float Gain;
    } cases[] = { { 1.5f, 1.0f }, { 1.0f, 1.0f }, { 0.5f, 0.1414214f }, { 0.01f, 0.0f }, { -3.0f, 0.0f } };
    OXBehavior* volume = Block(LinearVolumeGuid);
    for (const auto& entry : cases) {
        Feed(volume, 0, entry.Slider);
        const blockharness::BlockRun run = Run(volume);
        // The block resets its input and fires its output within the same run.
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        EXPECT_NEAR(Output<float>(volume, 0), entry.Gain, 1e-6) << entry.Slider;
    }
}

} // namespace
} // namespace toolboxtest
