/*
 * Drives animations from behaviour blocks, either over time or by setting a step directly. The two
 * play blocks share the Play template, which turns frame time into a progression from 0 to 1, maps
 * it through a curve and gives the result to a pose function as the step. The progression lives in
 * a local parameter between frames, so a play block continues where the last frame left it until
 * "On" resets it. The set-step blocks pass their input on once, without a curve. The global
 * variants also move affected characters to the origin before posing.
 */
#include "AnimationBlocks.h"

#include <cmath>

#include "NuMatrix.h"
#include "OX2dCurve.h"
#include "OXAnimation.h"
#include "OXBehavior.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXKeyedAnimation.h"
#include "OXObjectAnimation.h"
#include "OXSceneParameterTypes.h"
#include "TransformAccess.h"
#include "TransformPrototype.h"

namespace {

// These positions follow the order of the Declare calls in MakePlayPrototype; the input type test
// in PlayDuration depends on them too.
enum PlayInput { AnimationInput = 0, DurationInput = 1, ProgressionCurveInput = 2, LoopInput = 3 };
enum PlayPin { OnPin = 0, OffPin = 1 };
constexpr int OneLoopPlayedPin = 0;
constexpr int ProgressionLocal = 0;
// Shorter durations are taken as none: the block waits.
constexpr float ShortestDuration = 0.001f;
// In milliseconds, equal to the "0m 5s 0ms" the prototype declares.
constexpr float DefaultDuration = 5000.0f;

// Blocks saved with whole milliseconds hold the duration as an integer.
float PlayDuration(BlockAccess& block)
{
    if (block.InputType(DurationInput) == OXTYPE_INT)
        return static_cast<float>(block.Input(DurationInput, static_cast<int>(DefaultDuration)));
    return block.Input(DurationInput, DefaultDuration);
}

// Characters whose body parts a keyed animation moves are put at the world's
// origin, as the animation's keys are given there; only the character met
// last is remembered, so one met again after another is handled again.
void PrepareCharacters(OXAnimation* animation, bool stopOwnProcessing)
{
    // Only keyed animations list object animations to walk through; for others, and for null,
    // there is nothing to prepare.
    if (!animation || !OXIsChildClassOf(animation, OXCID_KEYEDANIMATION))
        return;
    OXKeyedAnimation* keyed = OXKeyedAnimation::Cast(animation);
    if (!keyed)
        return;
    OXCharacter* last = nullptr;
    const NuMatrix identity;
    for (int index = 0; index < keyed->GetObjectAnimationCount(); ++index) {
        OXObjectAnimation* objectAnimation = keyed->GetObjectAnimation(index);
        OX3dEntity* entity = objectAnimation ? objectAnimation->GetEntity() : nullptr;
        if (!entity || !OXIsChildClassOf(entity, OXCID_BODYPART))
            continue;
        OXBodyPart* part = OXBodyPart::Cast(entity);
        OXCharacter* character = part ? part->GetCharacter() : nullptr;
        // Parts of one character that follow each other cause one reset. For parts belonging to A,
        // A, B, A the resets are A, B, A.
        if (!character || character == last)
            continue;
        // Requested by the play block when it starts; the set-step block passes false and leaves
        // the character's setting alone.
        if (stopOwnProcessing)
            character->SetAutomaticProcess(false);
        character->SetWorldMatrix(identity, 0);
        last = character;
    }
}

// Advances a play block by the frame's share of the duration and poses
// the animation at the progression curve's value; "On" starts it again
// from step 0.
template <class Start, class Pose>
int Play(const OXBehaviorContext& context, bool needsAnimation, Start&& start, Pose&& pose)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXObject* animation = block.ObjectInput(AnimationInput);
    OX2dCurve* curve = block.Input<OX2dCurve*>(ProgressionCurveInput, nullptr);
    // The curve is required in both blocks, as it supplies the step. A missing animation is an
    // error only where the caller says so; the global block keeps advancing its progression
    // without one.
    if ((needsAnimation && !animation) || !curve)
        return OXBR_PARAMETERERROR;
    const float duration = PlayDuration(block);
    // Tested before the pins, so "On" and "Off" are left as they are, and the division below does
    // not meet a zero duration.
    if (duration < ShortestDuration)
        return BlockAccess::Done;
    // "Off" is looked at first: if both pins are active, the block stops and "On" stays set.
    if (behavior.IsInputActive(OffPin)) {
        behavior.ActivateInput(OffPin, 0);
        return BlockAccess::Done;
    }
    // With a duration of 5000, a frame of 20 adds 0.004. Dividing by the duration makes the speed
    // independent of the frame rate.
    float progression = block.Local(ProgressionLocal, 0.0f) + block.DeltaTime() / duration;
    bool ended = false;
    if (behavior.IsInputActive(OnPin)) {
        behavior.ActivateInput(OnPin, 0);
        // Drops the share just added, so the first pose is taken at the very start of the curve.
        // The start function runs before that pose.
        progression = 0.0f;
        start(animation);
    } else if (progression > 1.0f) {
        // Reaching exactly 1 does not count as the end; the output fires on the frame that goes
        // past it.
        behavior.ActivateOutput(OneLoopPlayedPin, 1);
        // Looping keeps the fraction so no time is lost: 1.25 goes on from 0.25. A long frame that
        // reaches 2.5 goes on from 0.5 and fires the output once.
        if (block.Input(LoopInput, 1))
            progression -= std::floor(progression);
        else {
            // Held at 1 so that the pose below still shows the curve's final value before the
            // block finishes.
            progression = 1.0f;
            ended = true;
        }
    }
    // The plain progression is stored and output, not the curve's value; storing the latter would
    // bend the timing of later frames.
    block.SetLocal(ProgressionLocal, progression);
    block.SetOutput(0, progression);
    pose(animation, curve->GetY(progression));
    return ended ? BlockAccess::Done : OXBR_ACTIVATENEXTFRAME;
}

int PlayAnimation3dEntity(const OXBehaviorContext& context)
{
    // The animation is required here and nothing has to be prepared at the start. An object of
    // another class is left unposed, though the progression still advances.
    return Play(
        context, true, [](OXObject*) {},
        [](OXObject* animation, float step) {
            if (OXObjectAnimation* objectAnimation = OXObjectAnimation::Cast(animation))
                objectAnimation->SetStep(step, nullptr);
        });
}

int PlayGlobalAnimation(const OXBehaviorContext& context)
{
    // Characters are prepared only when "On" starts the animation, not on each frame.
    return Play(
        context, false, [](OXObject* animation) { PrepareCharacters(OXAnimation::Cast(animation), true); },
        [](OXObject* object, float step) {
            if (OXAnimation* animation = OXAnimation::Cast(object))
                animation->SetStep(step);
        });
}

int SetAnimationStepEntity(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    // The input is the step itself and goes to the animation as read.
    const float step = block.Input(1, 0.0f);
    if (OXObjectAnimation* animation = OXObjectAnimation::Cast(block.ObjectInput(0)))
        animation->SetStep(step, nullptr);
    return BlockAccess::Done;
}

int SetGlobalAnimationStep(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const float step = block.Input(1, 0.0f);
    OXAnimation* animation = OXAnimation::Cast(block.ObjectInput(0));
    // Done before SetStep, so the characters are already at the origin when the animation is
    // posed. A null animation is accepted here and tested again below.
    PrepareCharacters(animation, false);
    if (animation)
        animation->SetStep(step);
    return BlockAccess::Done;
}

// The type given here decides which animations the input accepts, so it has to fit the class the
// run function casts to.
OXERROR MakePlayPrototype(OXBehaviorPrototype** result, const char* name, OXGUID animationType,
                          OXBehaviorFunction function)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("One Loop Played");
        prototype.DeclareInParameter("Animation", animationType);
        prototype.DeclareInParameter("Duration", OXTYPE_TIME, "0m 5s 0ms");
        prototype.DeclareInParameter("Progression Curve", OXTYPE_2DCURVE);
        prototype.DeclareInParameter("Loop", OXTYPE_BOOL, "TRUE");
        prototype.DeclareOutParameter("Progression", OXTYPE_PERCENTAGE);
        // The first and only local parameter, hence index 0 in ProgressionLocal. Another one
        // declared ahead of it would shift that index.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_PERCENTAGE);
        SetTransformFunction(prototype, function, PrototypeNormal, 0);
    });
}

// The run functions read these by plain index, the animation at 0 and the step at 1, so the order
// here is fixed.
OXERROR MakeSetStepPrototype(OXBehaviorPrototype** result, const char* name, OXGUID animationType,
                             OXBehaviorFunction function)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Animation", animationType, "0");
        prototype.DeclareInParameter("Step", OXTYPE_PERCENTAGE, "0");
        SetTransformFunction(prototype, function, PrototypeNormal, 0);
    });
}

} // namespace

OXERROR CreatePlayAnimation3dEntityPrototype(OXBehaviorPrototype** result)
{
    return MakePlayPrototype(result, "Play Animation 3D Entity", OXTYPE_OBJECTANIMATION, PlayAnimation3dEntity);
}

OXERROR CreatePlayGlobalAnimationPrototype(OXBehaviorPrototype** result)
{
    // Differs from the entity block in both type and function; the two have to be changed
    // together.
    return MakePlayPrototype(result, "Play Global Animation", OXTYPE_ANIMATION, PlayGlobalAnimation);
}

OXERROR CreateSetAnimationStepEntityPrototype(OXBehaviorPrototype** result)
{
    return MakeSetStepPrototype(result, "Set Animation Step Entity", OXTYPE_OBJECTANIMATION, SetAnimationStepEntity);
}

OXERROR CreateSetGlobalAnimationStepPrototype(OXBehaviorPrototype** result)
{
    return MakeSetStepPrototype(result, "Set Global Animation Step", OXTYPE_ANIMATION, SetGlobalAnimationStep);
}
