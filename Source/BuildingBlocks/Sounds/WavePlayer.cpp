// "Wave Player": its wave sound played, stopped, paused and resumed, with
// fades, and the end of the playing reported; and the older form, whose
// first input is the sound.
#include "OXBuiltinParameterTypes.h"
#include "OXWaveSound.h"
#include "SoundsBlocks.h"

namespace {

// Pins, outputs and inputs are addressed by these positions, so the three enumerations have to
// follow the order of the Declare calls in CreateWavePlayerPrototype.
enum WavePlayerPin { Play, Stop, PauseResume };
enum WavePlayerOutput { StartPlaying, EndPlaying, PausedResumed };
enum WavePlayerInput { FadeIn, FadeOut, Loop };
// The older form: the sound first, then the three above.
enum OlderWavePlayerInput { OlderSound, OlderFadeIn, OlderFadeOut, OlderLoop };

// Handles at most one of play, pause or resume, and stop per run, tested in that order. With none
// of them handled, it checks whether the sound has ended. ActivateNextFrame keeps that check going
// from frame to frame.
int RunWavePlayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXWaveSound* sound = TargetSound(block);
    if (!sound)
        return BlockAccess::ParameterError;
    if (block.Take(Play)) {
        const float fadeIn = block.Input<float>(FadeIn, 0.0f);
        const int loop = block.Input<int>(Loop, 0);
        sound->SetLoopMode(loop);
        sound->Play(fadeIn, sound->GetGain());
        block.Fire(StartPlaying);
        // A looping sound does not end by itself, so there is nothing to wait for; otherwise the
        // block stays active to report the end.
        return loop ? BlockAccess::Done : BlockAccess::ActivateNextFrame;
    }
    // The count is tested first because a behaviour may have only two inputs, and then there is no
    // third pin to take.
    if (block.InputCount() > PauseResume && block.Take(PauseResume)) {
        block.Fire(PausedResumed);
        if (sound->IsPlaying()) {
            sound->Pause();
            // Done ends the frame-by-frame check during the pause, so the end is not reported
            // meanwhile; resuming starts it again.
            return BlockAccess::Done;
        }
        if (sound->IsPaused()) {
            sound->Resume();
            return BlockAccess::ActivateNextFrame;
        }
    }
    if (block.Take(Stop)) {
        const float fadeOut = block.Input<float>(FadeOut, 0.0f);
        sound->Stop(fadeOut);
        // Without a fade the end is reported at once. With a fade of 2, say, the block stays
        // active and the check below reports the end once the sound no longer plays.
        if (fadeOut == 0.0f) {
            block.Fire(EndPlaying);
            return BlockAccess::Done;
        }
        return BlockAccess::ActivateNextFrame;
    }
    if (!sound->IsPlaying()) {
        block.Fire(EndPlaying);
        return BlockAccess::Done;
    }
    return BlockAccess::ActivateNextFrame;
}

// Play wins over stop when both are active. The older form does not wait for the end: it fires
// output 0 after either action and is done, and it plays at volume 1 instead of the sound's own
// gain.
int RunOlderWavePlayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXWaveSound* sound = SoundInput(block, OlderSound);
    if (!sound)
        return BlockAccess::ParameterError;
    if (block.Take(Play)) {
        sound->SetLoopMode(block.Input<int>(OlderLoop, 0));
        sound->Play(block.Input<float>(OlderFadeIn, 0.0f), 1.0f);
    } else if (block.Take(Stop)) {
        sound->Stop(block.Input<float>(OlderFadeOut, 0.0f));
    }
    block.Fire(StartPlaying);
    return BlockAccess::Done;
}

int WavePlayerCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case OXCB_LOAD:
        if (IsOlderForm(block))
            block.Behavior().SetFunction(RunOlderWavePlayer);
        return 0;
    case OXCB_DEACTIVATESCRIPT: {
        // The callback is shared by both forms, so it has to find the sound the way the matching
        // run function does.
        OXWaveSound* sound = IsOlderForm(block) ? SoundInput(block, OlderSound) : TargetSound(block);
        if (!sound)
            return BlockAccess::ParameterError;
        // Paused rather than stopped when the script is deactivated.
        sound->Pause();
        return 0;
    }
    default:
        return 0;
    }
}

} // namespace

OXERROR CreateWavePlayerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Wave Player", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Play");
        prototype.DeclareInput("Stop");
        prototype.DeclareInput("Pause/Resume");
        prototype.DeclareOutput("Start Playing");
        prototype.DeclareOutput("End Playing");
        prototype.DeclareOutput("Paused/Resumed");
        prototype.DeclareInParameter("Fade In", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Fade Out", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("Loop", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunWavePlayer);
        // The callback acts on two messages, load and script deactivation, so a mask for load
        // alone would not be enough.
        prototype.SetBehaviorCallbackFct(WavePlayerCallback, AllCallbackMessages);
    });
}
