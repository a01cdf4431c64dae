// The blocks of the sound manager's shared settings: the master gain faded
// in and out, the listener, its distance, rolloff and Doppler factors and
// the tone of every sound; and a one-shot instance of a sound.
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXSceneParameterTypes.h"
#include "OXSoundManager.h"
#include "OXWaveSound.h"
#include "SoundsBlocks.h"

namespace {

// The values are parameter indices and have to follow the order of the declarations in
// CreatePlaySoundInstancePrototype.
enum PlaySoundInstanceInput { TwoD, AttachedObject, Position, Direction, MinimumDelay, Volume };
// Parameter indices again, in the order of the name list in CreateSoundManagerSetupPrototype.
enum SetupInput { DistanceFactor, RolloffFactor, GlobalTone, GlobalGain, DopplerFactor };

constexpr int DefaultFadeDelay = 1000;

// Source settings with the one value the mask names; the others are the
// values the engine puts in the fields it does not mean.
OXSourceSettings SourceSettings(float gain, float tone)
{
    OXSourceSettings settings;
    settings.Gain = gain;
    settings.Tone = tone;
    return settings;
}

void SetGlobalGain(OXSoundManager& manager, float gain)
{
    // Only the gain is filled in, and the mask names only that field.
    OXListenerSettings settings;
    settings.GlobalGain = gain;
    manager.ExchangeListenerSettings(OX_SOUND_LISTENERSETTINGS_GLOBALGAIN, &settings, 1);
}

// Starts one instance of the target sound and then sets that instance's volume. The block is done
// in the same frame and keeps no hold on the instance.
int RunPlaySoundInstance(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Comes before the target is looked up, so it also happens when there is no sound to play.
    block.Switch();
    OXWaveSound* sound = TargetSound(block);
    if (!sound)
        return BlockAccess::Done;
    const bool twoD = block.BoolInput(TwoD, false);
    OXObject* object = block.ObjectInput(AttachedObject);
    NuVector position = block.Input<NuVector>(Position, NuVector(0.0f, 0.0f, 0.0f));
    NuVector direction = block.Input<NuVector>(Direction, NuVector(0.0f, 0.0f, 1.0f));
    const float minimumDelay = block.Input<float>(MinimumDelay, 0.0f);
    void* minion = sound->PlayMinion(twoD ? 1 : 0, object, &position, &direction, minimumDelay);
    OXSoundManager* manager = SoundManager(block);
    if (!manager)
        return BlockAccess::Done;
    OXSourceSettings settings = SourceSettings(block.Input<float>(Volume, 1.0f), 1.0f);
    // The gain is set on what PlayMinion returned, so the sound has to be started first. The tone
    // of 1 only fills the struct, as the mask names the gain alone.
    manager->ExchangeSourceSettings(minion, OX_SOUND_SETTINGS_GAIN, &settings, 1);
    return BlockAccess::Done;
}

// The master gain from its start to its end over the delay.
struct Fade
{
    float Start;
    float End;
};

constexpr Fade FadingIn{ 0.0f, 1.0f };
constexpr Fade FadingOut{ 1.0f, 0.0f };

// Runs once per frame until the fade is over. The elapsed time is kept in output parameter 0
// between frames, so that parameter is the fade's memory as well as its result.
int RunFade(const OXBehaviorContext& context, const Fade& fade)
{
    BlockAccess block(context);
    OXSoundManager* manager = SoundManager(block);
    if (!manager)
        return BlockAccess::Done;
    // The delay is read again each frame, so a change during the fade takes effect at once. A
    // negative delay counts as 0.
    const int requested = block.Input<int>(0, DefaultFadeDelay);
    const float delay = static_cast<float>(requested > 0 ? requested : 0);
    // The input starts the fade, or restarts a running one, from elapsed time 0. No frame time is
    // added yet, so the first frame has exactly the start gain.
    if (block.Take(0)) {
        block.SetOutput(0, 0.0f);
        if (delay > 0.0f) {
            SetGlobalGain(*manager, fade.Start);
            return BlockAccess::ActivateNextFrame;
        }
        // Without a delay the end gain is set and the output fired in the same frame.
        SetGlobalGain(*manager, fade.End);
        block.Fire(0);
        return BlockAccess::Done;
    }
    float elapsed = block.Output<float>(0, 0.0f) + block.DeltaTime();
    // The clamp keeps the gain from passing its end and makes the comparison below exact, because
    // the last frame stores the delay itself.
    if (elapsed > delay)
        elapsed = delay;
    block.SetOutput(0, elapsed);
    // The delay can drop to 0 while a fade is running; the test avoids a division by zero and goes
    // straight to the end gain.
    const float progress = delay > 0.0f ? elapsed / delay : 1.0f;
    // With a delay of 1000 and 250 elapsed, progress is 0.25: fading in gives a gain of 0.25,
    // fading out 0.75.
    SetGlobalGain(*manager, fade.Start + (fade.End - fade.Start) * progress);
    if (elapsed != delay)
        return BlockAccess::ActivateNextFrame;
    block.Fire(0);
    return BlockAccess::Done;
}

int RunFadeIn(const OXBehaviorContext& context) { return RunFade(context, FadingIn); }
int RunFadeOut(const OXBehaviorContext& context) { return RunFade(context, FadingOut); }

int RunSetListener(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXSoundManager* manager = SoundManager(block);
    if (!manager)
        return BlockAccess::Done;
    // The entity input is passed on as it was read, with no check here.
    manager->SetListener(block.EntityInput(0));
    block.Switch();
    return BlockAccess::Done;
}

// The tone of every wave sound that has a source, playing or not.
void SetToneOfEverySound(OXContext& context, OXSoundManager& manager, float tone)
{
    const int count = context.GetObjectsCountByClassID(OXCID_WAVESOUND);
    const OX_ID* ids = context.GetObjectsListByClassID(OXCID_WAVESOUND);
    // The list pointer is tested along with the count, so a missing list means no sounds.
    for (int index = 0; ids && index < count; ++index) {
        OXObject* object = context.GetObjectA(ids[index]);
        // The class id has to match exactly, which is what justifies the static_cast; an id that
        // no longer gives an object is skipped.
        OXWaveSound* sound = object && object->GetClassID() == OXCID_WAVESOUND ? static_cast<OXWaveSound*>(object)
                                                                               : nullptr;
        if (!sound || !sound->GetSource())
            continue;
        OXSourceSettings settings = SourceSettings(1.0f, tone);
        manager.ExchangeSourceSettings(sound->GetSource(), OX_SOUND_SETTINGS_TONE, &settings, 1);
    }
}

// Gathers the listener settings in one struct and sends them in a single call, while the tone goes
// to the sounds one by one.
int RunSoundManagerSetup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXSoundManager* manager = SoundManager(block);
    if (!manager)
        return BlockAccess::Done;
    OXListenerSettings settings;
    uint32_t mask = 0;
    // The value is read straight into its field, and the bit is set only if that worked. An input
    // that cannot be read therefore stays out of the mask and does not impose a default.
    if (block.ReadInput(DistanceFactor, &settings.DistanceFactor, sizeof(float)))
        mask |= OX_SOUND_LISTENERSETTINGS_DISTANCEFACTOR;
    if (block.ReadInput(RolloffFactor, &settings.RolloffFactor, sizeof(float)))
        mask |= OX_SOUND_LISTENERSETTINGS_ROLLOFFFACTOR;
    float tone = 1.0f;
    // The tone is not part of the listener settings: it goes to the sources that exist now, so a
    // source made later does not get it from this run.
    if (block.ReadInput(GlobalTone, &tone, sizeof(tone)) && block.Context())
        SetToneOfEverySound(*block.Context(), *manager, tone);
    if (block.ReadInput(GlobalGain, &settings.GlobalGain, sizeof(float)))
        mask |= OX_SOUND_LISTENERSETTINGS_GLOBALGAIN;
    if (block.ReadInput(DopplerFactor, &settings.DopplerFactor, sizeof(float)))
        mask |= OX_SOUND_LISTENERSETTINGS_DOPPLERFACTOR;
    // With no readable listener input there is nothing to exchange, and the call is left out.
    if (mask)
        manager->ExchangeListenerSettings(mask, &settings, 1);
    block.Switch();
    return BlockAccess::Done;
}

OXERROR MakeFadePrototype(OXBehaviorPrototype** result, const char* name, OXBehaviorFunction function)
{
    // The lambda captures by reference, so it may only be called before this function returns.
    return MakeBlockPrototype(
        result, name,
        [&](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("In");
            prototype.DeclareOutput("Out");
            // The default text repeats DefaultFadeDelay, which RunFade uses as its fallback;
            // change both together.
            prototype.DeclareInParameter("Fade Delay", OXTYPE_INT, "1000");
            // RunFade reads this output back as its elapsed time, so it has to stay output
            // parameter 0.
            prototype.DeclareOutParameter("Elapsed Time", OXTYPE_FLOAT, "0");
            prototype.SetFunction(function);
        },
        PrototypeObsolete);
}

} // namespace

OXERROR CreatePlaySoundInstancePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Play Sound Instance", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The parameters from here on have to stay in the order of PlaySoundInstanceInput, because
        // the block reads them by index.
        prototype.DeclareInParameter("2D", OXTYPE_BOOL, "FALSE");
        prototype.DeclareInParameter("Object", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareInParameter("Direction", OXTYPE_VECTOR, "0,0,1");
        prototype.DeclareInParameter("Min Delay", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Volume", OXTYPE_FLOAT, "1");
        // RunPlaySoundInstance takes its sound from the block's target, not from an input
        // parameter.
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunPlaySoundInstance);
    });
}

OXERROR CreateFadeInPrototype(OXBehaviorPrototype** result) { return MakeFadePrototype(result, "Fade In", RunFadeIn); }

OXERROR CreateFadeOutPrototype(OXBehaviorPrototype** result)
{
    return MakeFadePrototype(result, "Fade Out", RunFadeOut);
}

OXERROR CreateSetListenerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Listener", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Listener", OXTYPE_3DENTITY);
        prototype.SetFunction(RunSetListener);
    });
}

OXERROR CreateSoundManagerSetupPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(
        result, "Sound Manager Setup",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInput("In");
            prototype.DeclareOutput("Out");
            // The order of the names sets the indices that SetupInput uses; swapping two would
            // swap their settings.
            for (const char* name : { "Distance Factor", "RollOff Factor", "Global Tone", "Global Gain",
                                      "Doppler Factor" })
                prototype.DeclareInParameter(name, OXTYPE_FLOAT, "1.0");
            prototype.SetFunction(RunSoundManagerSetup);
        },
        PrototypeObsolete);
}
