// The engine sound heard: three sine samples made by sox, played through
// "BF_MotorSound" by the engine's sound manager on OpenAL Soft's wave back
// end while the speed steps through the three bands in real time. The test
// writes when each step began and what it should sound like; a NumPy script
// measures the back end's file. It runs only where the ctest entry chose the
// wave back end.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "OXSoundManager.h"
#include "OXWaveSound.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID MotorSoundGuid(0x1A1A67AA, 0x664108ED);
constexpr OXGUID LoadMotorSettingsGuid(0x0F822838, 0x74116583);
constexpr auto Frame = std::chrono::milliseconds(20);
constexpr int FramesPerStep = 40;

// Band 1 pitches its 200 Hz sample by 1.5 at speed 50; band 2 fades its
// 440 Hz sample to one half at speed 125; band 3 plays its 600 Hz sample
// whole at speed 250.
constexpr const char* MotorFile = "Volume:0.8\n"
                                  "PitchMax:2 PitchMin:1 vMax:100 vMin:0 vFadeIn:0 vFadeOut:100\n"
                                  "PitchMax:1 PitchMin:1 vMax:200 vMin:100 vFadeIn:150 vFadeOut:200\n"
                                  "PitchMax:1.5 PitchMin:0.5 vMax:300 vMin:200 vFadeIn:200 vFadeOut:300\n";
const struct
{
    float Speed;
    double Frequency;
    double Gain;
} Steps[] = { { 50.0f, 300.0, 0.8 }, { 125.0f, 440.0, 0.4 }, { 250.0f, 600.0, 0.8 } };
const int SampleFrequencies[] = { 200, 440, 600 };

class MotorSoundWaveTest : public ToolboxTest
{
protected:
    std::vector<std::string> Libraries() const override
    {
        return { TOOLBOX_PATH, DSOUND_MANAGER_PATH, WAVE_READER_PATH };
    }
    void SetUp() override
    {
        const char* drivers = std::getenv("ALSOFT_DRIVERS");
        if (!drivers || std::string(drivers) != "wave" || !std::getenv("MOTOR_WAVE_CASES"))
            GTEST_SKIP() << "runs on the wave back end only";
        ToolboxTest::SetUp();
        deviceOpened = std::chrono::steady_clock::now();
    }

    OXWaveSound* Sample(const std::filesystem::path& folder, int frequency)
    {
        const std::filesystem::path path = folder / ("sine" + std::to_string(frequency) + ".wav");
        EXPECT_EQ(std::system(("sox -n -r 44100 -c 1 -b 16 '" + path.string() + "' synth 1 sine " +
                               std::to_string(frequency) + " vol 0.5 2>/dev/null")
                                  .c_str()),
                  0);
        OXWaveSound* sound = OXWaveSound::Cast(context->CreateObject(OXCID_WAVESOUND, path.filename().c_str()));
        EXPECT_EQ(sound->Create(0, path.string().c_str()), OX_OK);
        return sound;
    }

    std::chrono::steady_clock::time_point deviceOpened;
};

TEST_F(MotorSoundWaveTest, SamplesSoundInTheirBands)
{
    CurrentFolder folder("MotorSoundWave");
    std::ofstream("Motor.txt") << MotorFile;
    OXBehavior* load = Block(LoadMotorSettingsGuid);
    FeedText(load, 0, "Motor.txt");
    ASSERT_EQ(RunNamed(load, { "Start" }).Fired, blockharness::Names{ "Loading finished" });
    OXBehavior* motor = Block(MotorSoundGuid);
    for (int index = 0; index < 3; ++index)
        FeedObject(motor, 1 + index, Sample(folder.Path(), SampleFrequencies[index]));
    Feed(motor, 4, 1.0f);
    motor->ActivateInput(0, 1);
    OXBaseManager* sounds = context->GetManagerByGuid(SOUND_MANAGER_GUID);
    ASSERT_NE(sounds, nullptr);

    std::ofstream cases(std::getenv("MOTOR_WAVE_CASES"));
    cases << "# start_ms end_ms frequency_hz gain\n";
    auto tick = std::chrono::steady_clock::now();
    for (const auto& step : Steps) {
        Feed(motor, 0, step.Speed);
        const double start =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - deviceOpened).count();
        for (int frame = 0; frame < FramesPerStep; ++frame) {
            ASSERT_EQ(Execute(motor, 20.0f), OXBR_ACTIVATENEXTFRAME);
            // The manager's frame work applies what the block set.
            sounds->PostProcess();
            tick += Frame;
            std::this_thread::sleep_until(tick);
        }
        const double end =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - deviceOpened).count();
        cases << start << ' ' << end << ' ' << step.Frequency << ' ' << step.Gain << '\n';
    }
    motor->ActivateInput(1, 1);
    EXPECT_EQ(Execute(motor, 20.0f), OXBR_OK);
}

} // namespace
} // namespace toolboxtest
