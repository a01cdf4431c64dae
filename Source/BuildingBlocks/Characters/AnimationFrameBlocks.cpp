// "Set Animation Frame", "Set Animation Step" and "Set Bodypart Animation
// Frame": an animation, or one body part's share of it, posed at a frame.
#include "CharacterBlock.h"
#include "CharactersPrototypes.h"
#include "OX3dEntity.h"
#include "OXAnimation.h"
#include "OXBuiltinParameterTypes.h"
#include "OXKeyedAnimation.h"
#include "OXObjectAnimation.h"
#include "OXSceneParameterTypes.h"

namespace {

// The values are the positions at which MakeFramePrototype declares the two input parameters, so
// the enum and the order of those declarations must change together.
enum FrameParameters { FrameValue = 0, FrameAnimation = 1 };

// The setter is a template argument, so each instantiation is a plain function that can be
// registered as a behaviour function, without a per-block wrapper.
template <void (OXAnimation::*Pose)(float)>
int RunPoseAnimation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The target only has to exist; the pose itself goes to the animation from the input. An empty
    // animation input is no error here: nothing is posed and the block still ends with Done.
    if (!block.TargetObject())
        return BlockAccess::TargetError;
    block.Switch();
    const float value = block.Input(FrameValue, 0.0f);
    if (OXAnimation* animation = AnimationInput(block, FrameAnimation))
        (animation->*Pose)(value);
    return BlockAccess::Done;
}

// Only a keyed animation knows the body part's own object animation; the
// render engine poses it even when the body part is excluded from animation.
int RunSetBodypartAnimationFrame(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    const float frame = block.Input(FrameValue, 0.0f);
    OXObject* animation = block.ObjectInput(FrameAnimation);
    // The class is compared exactly, so an object of any other class, derived ones included, ends
    // in ParameterError, as does an empty input. This is tested before the target, so with both
    // missing the parameter error is returned.
    if (!animation || animation->GetClassID() != OXCID_KEYEDANIMATION)
        return BlockAccess::ParameterError;
    OX3dEntity* bodyPart = block.Target();
    if (!bodyPart)
        return BlockAccess::TargetError;
    OXKeyedAnimation* keyed = OXKeyedAnimation::Cast(animation);
    // A body part for which the animation yields no object animation is left unposed, and the
    // block still returns Done.
    if (OXObjectAnimation* part = keyed ? keyed->FindObjectAnimation(bodyPart) : nullptr)
        part->SetFrame(frame, OX_NO_ANIMATION);
    return BlockAccess::Done;
}

OXERROR MakeFramePrototype(OXBehaviorPrototype** result, const char* name, const char* valueName, OXGUID valueType,
                           const char* valueDefault, OXBehaviorFunction function)
{
    // The lambda captures by value, so it holds copies of the pointers and the type, not
    // references to this function's parameters.
    return MakeBlockPrototype(result, name, [=](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareInParameter(valueName, valueType, valueDefault);
        prototype.DeclareInParameter("Animation", OXTYPE_ANIMATION);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(function);
    });
}

} // namespace

OXERROR CreateSetAnimationFramePrototype(OXBehaviorPrototype** result)
{
    return MakeFramePrototype(result, "Set Animation Frame", "Frame", OXTYPE_FLOAT, nullptr,
                              RunPoseAnimation<&OXAnimation::SetFrame>);
}

OXERROR CreateSetAnimationStepPrototype(OXBehaviorPrototype** result)
{
    return MakeFramePrototype(result, "Set Animation Step", "Step", OXTYPE_PERCENTAGE, "0",
                              RunPoseAnimation<&OXAnimation::SetStep>);
}

OXERROR CreateSetBodypartAnimationFramePrototype(OXBehaviorPrototype** result)
{
    return MakeFramePrototype(result, "Set Bodypart Animation Frame", "Frame", OXTYPE_FLOAT, nullptr,
                              RunSetBodypartAnimationFrame);
}
