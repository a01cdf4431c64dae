/*
 * Plays three looped engine samples whose pitch and gain follow the speed, loads the settings that
 * shape them, and converts a slider value to a gain. The settings are one object shared by the
 * whole process: the loading block fills it, and the sound block reads its bands on every frame
 * and writes the global volume back into it. While running, the sound block asks for another frame
 * each time, until its stop input or a missing sound ends the run. A first-time local, set again
 * whenever the script is activated, decides when the loops are started from silence.
 */
#include "MotorSoundBlocks.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "BlockAccess.h"
#include "MotorSettings.h"
#include "NuDataPath.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXWaveSound.h"

namespace {

// The scripts' buffer for the settings file's name holds 239 characters.
constexpr size_t SettingsNameCapacity = 239;

enum MotorSoundPins { StartInput = 0, StopInput };
enum MotorSoundOutputs { StartPlayingOutput = 0, EndPlayingOutput };
// These indices must follow the order of the declarations in CreateMotorSoundPrototype. The sounds
// take 1 to 3, which is why the global volume sits at 4.
enum MotorSoundParameters { SpeedInput = 0, FirstSoundInput, GlobalVolumeInput = 4 };
constexpr int FirstTimeLocal = 0;

struct MotorSounds
{
    OXWaveSound* Sounds[MotorSettings::BandCount] = {};

    explicit MotorSounds(const BlockAccess& block)
    {
        for (int index = 0; index < MotorSettings::BandCount; ++index)
            Sounds[index] = OXWaveSound::Cast(block.ObjectInput(FirstSoundInput + index));
    }
    // The indices are written out, so this check holds for exactly three bands and has to change
    // together with BandCount.
    bool Complete() const { return Sounds[0] && Sounds[1] && Sounds[2]; }
    // Tolerates missing sounds, because the stop input and the deactivation callback come here
    // without asking Complete first.
    void StopPresent()
    {
        for (OXWaveSound* sound : Sounds) {
            if (sound)
                sound->Stop(0.0f);
        }
    }
};

int RunMotorSound(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    MotorSounds sounds(block);
    // Stop is tested before anything else, so it wins when both inputs are active, and it works
    // even if a sound is missing.
    if (block.Take(StopInput)) {
        sounds.StopPresent();
        block.Fire(EndPlayingOutput);
        return BlockAccess::Done;
    }
    block.Consume(StartInput);
    MotorSettings& settings = TheMotorSettings();
    const bool firstTime = block.BoolLocal(FirstTimeLocal, true);
    const float speed = block.Input(SpeedInput, 0.0f);
    // The current value is its own fallback, so an input that yields nothing leaves the shared
    // volume as it was.
    settings.GlobalVolume = block.Input(GlobalVolumeInput, settings.GlobalVolume);
    if (!sounds.Complete())
        return BlockAccess::ParameterError;
    // All three loops start at gain 0, so nothing is heard before the band loop below sets the
    // real gain or stops the sample again in this same run.
    if (firstTime) {
        for (OXWaveSound* sound : sounds.Sounds) {
            sound->SetLoopMode(1);
            sound->SetGain(0.0f);
            sound->Play(0.0f, 1.0f);
        }
        block.SetLocal(FirstTimeLocal, 0);
    }
    for (int index = 0; index < MotorSettings::BandCount; ++index) {
        OXWaveSound& sound = *sounds.Sounds[index];
        const MotorBandLevel level = BandLevel(settings.Bands[index], speed);
        if (level.InBand) {
            sound.SetPitch(level.Pitch);
            sound.SetGain(settings.Volume * settings.GlobalVolume * level.Fade);
            // Restarts a sample that was stopped when the speed left its band. It also brings the
            // sound back after Stop and Start within one activation, since the first-time local is
            // still 0 then.
            if (!sound.IsPlaying())
                sound.Play(0.0f, 1.0f);
        } else if (sound.IsPlaying()) {
            sound.Stop(0.0f);
        }
        // Pitch and fade alternate in the outputs: the second sound (index 1) writes outputs 2 and
        // 3. They are written out of band too.
        block.SetOutput(2 * index, level.Pitch);
        block.SetOutput(2 * index + 1, level.Fade);
    }
    block.Fire(StartPlayingOutput);
    return BlockAccess::ActivateNextFrame;
}

int MotorSoundCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    if (context.CallbackMessage == OXCB_ACTIVATESCRIPT) {
        // Makes the next run set the loop mode and start the samples again, as deactivation has
        // stopped them.
        BlockAccess(context).SetLocal(FirstTimeLocal, 1);
    } else if (context.CallbackMessage == OXCB_DEACTIVATESCRIPT) {
        BlockAccess block(context);
        MotorSounds(block).StopPresent();
    }
    return 0;
}

int RunLoadMotorSettings(const OXBehaviorContext& context)
{
    enum { LoadedOutput = 0, ErrorOutput };
    BlockAccess block(context);
    block.Consume(0);
    // A name that is too long and a file that does not open both end here, and the shared settings
    // keep their earlier values.
    if (LoadMotorSettingsFile(block.InputText(0)) != MotorSettingsLoad::Loaded) {
        block.Context()->OutputToConsole("File Motor.txt nicht gefunden!", 1);
        block.Fire(ErrorOutput);
        return BlockAccess::Done;
    }
    block.Fire(LoadedOutput);
    return BlockAccess::Done;
}

int RunLinearVolume(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.SetOutput(0, LinearVolume(block.Input(0, 0.0f)));
    block.Switch(0, 0);
    return BlockAccess::Done;
}

} // namespace

MotorSettingsLoad LoadMotorSettingsFile(const char* fileName)
{
    if (!fileName)
        return MotorSettingsLoad::NotOpened;
    // A name of 239 characters is accepted, one of 240 is refused before the path is resolved.
    if (std::strlen(fileName) > SettingsNameCapacity)
        return MotorSettingsLoad::NameTooLong;
    std::FILE* file = std::fopen(NuDataPath::Resolve(fileName).c_str(), "r");
    if (!file)
        return MotorSettingsLoad::NotOpened;
    ReadMotorSettings(file, TheMotorSettings());
    std::fclose(file);
    return MotorSettingsLoad::Loaded;
}

// Exponential curve between the two cut-offs: 0.5 gives 0.02 * sqrt(50), about 0.141, and 1 gives
// 0.02 * 50 = 1. Values up to 0.01 are silent, so the gain jumps from 0 to about 0.021 there. A
// NaN fails both comparisons and also gives 0.
float LinearVolume(float slider)
{
    const double x = slider;
    if (x > 1.0)
        return 1.0f;
    if (x > 0.01)
        return static_cast<float>(0.02 * std::pow(50.0, x));
    return 0.0f;
}

OXERROR CreateMotorSoundPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_MotorSound", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Start");
        prototype.DeclareInput("Stop");
        prototype.DeclareOutput("Start Playing");
        prototype.DeclareOutput("End Playing");
        prototype.DeclareOutput("Error");
        prototype.DeclareInParameter("Speed", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Sound1", OXTYPE_WAVESOUND);
        prototype.DeclareInParameter("Sound2", OXTYPE_WAVESOUND);
        prototype.DeclareInParameter("Sound3", OXTYPE_WAVESOUND);
        prototype.DeclareInParameter("GlobalVolume", OXTYPE_FLOAT);
        for (int index = 1; index <= MotorSettings::BandCount; ++index) {
            const std::string number = std::to_string(index);
            prototype.DeclareOutParameter(("CurrentPitchValue" + number).c_str(), OXTYPE_FLOAT);
            prototype.DeclareOutParameter(("CurrentVolume" + number).c_str(), OXTYPE_FLOAT);
        }
        prototype.DeclareLocalParameter("FirstTime", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunMotorSound);
        prototype.SetBehaviorCallbackFct(MotorSoundCallback, AllCallbackMessages);
    });
}

OXERROR CreateLoadMotorSettingsPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_LoadMotorSettings", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Start");
        prototype.DeclareOutput("Loading finished");
        prototype.DeclareOutput("Error");
        prototype.DeclareInParameter("SettingsFile", OXTYPE_STRING);
        prototype.DeclareLocalParameter("FirstTime", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunLoadMotorSettings);
    });
}

OXERROR CreateLinearVolumePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_LinearVolume", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Vol. in Decibel", OXTYPE_FLOAT, "0");
        prototype.DeclareOutParameter("Linear Volume", OXTYPE_FLOAT);
        prototype.SetFunction(RunLinearVolume);
    });
}
