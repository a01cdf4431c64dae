#pragma once
// A 3D entity that owns a skeleton of body parts and plays animations on
// it: one active animation, at most one scheduled next, an internal
// transition blending between them, and secondary animations on top. The
// character follows its root body part so that authored root motion moves
// the character. The render engine implements it.
#include "OX3dEntity.h"
#include "OXErrors.h"

#include <cstdint>

class OXAnimation;
class OXBodyPart;
struct NuVector;

// OXCID_CHARACTER (40) is defined with the core class ids.

// Play flags of a secondary animation.
enum OX_SECONDARY_ANIMATION_MODE : uint32_t {
    // The record is dropped at the end (or blended out with OX_SECONDARY_BLEND).
    OX_SECONDARY_ONCE = 0x004,
    // Starts again, carrying the overshoot.
    OX_SECONDARY_LOOP = 0x008,
    // Stays on its last frame until stopped.
    OX_SECONDARY_HOLDLAST = 0x020,
    // Loops while the loop count stays above 0.
    OX_SECONDARY_LOOPCOUNT = 0x040,
    // Blends in when started and out when it ends or is stopped.
    OX_SECONDARY_BLEND = 0x080,
    // Play argument only: use the animation's own secondary mode when set.
    OX_SECONDARY_ANIMATIONMODE = 0x100,
};

// How SetNextActiveAnimation hands over to the requested animation.
enum OX_ANIMATION_TRANSITION_MODE : uint32_t {
    // Switch at once when the active animation can be interrupted.
    OX_TRANSITION_IMMEDIATE = 0x001,
    OX_TRANSITION_BLEND = 0x002,
    // Schedule the animation for the end of the active one.
    OX_TRANSITION_ATEND = 0x008,
    OX_TRANSITION_BLENDSTART = 0x010,
    OX_TRANSITION_BLENDBEST = 0x020,
    // Handed to the root entity's object-animation transition.
    OX_TRANSITION_ROOTOPTION = 0x040,
    // Requesting the active animation restarts it only past step 0.3.
    OX_TRANSITION_NORESTART = 0x080,
    // Blend; the target starts at its length times the merge factor.
    OX_TRANSITION_BLENDSAMEPOS = 0x100,
    // Use the requested animation's own transition mode when set.
    OX_TRANSITION_ANIMATIONMODE = 0x200,
};

class OXCharacter : public virtual OX3dEntity
{
public:
    // Body parts.
    // -1 for null, OXERR_ALREADYPRESENT when already a part.
    virtual OXERROR AddBodyPart(OXBodyPart* part) = 0;
    virtual OXERROR RemoveBodyPart(OXBodyPart* part) = 0;
    virtual OXBodyPart* GetRootBodyPart() = 0;
    virtual OXERROR SetRootBodyPart(OXBodyPart* part) = 0;
    virtual OXBodyPart* GetBodyPart(int index) = 0;
    virtual int GetBodyPartCount() = 0;

    // Animations.
    virtual OXERROR AddAnimation(OXAnimation* animation) = 0;
    virtual OXERROR RemoveAnimation(OXAnimation* animation) = 0;
    virtual OXAnimation* GetAnimation(int index) = 0;
    virtual int GetAnimationCount() = 0;
    virtual OXAnimation* GetTransitionAnimation() = 0;
    virtual OXAnimation* GetActiveAnimation() = 0;
    virtual OXAnimation* GetNextActiveAnimation() = 0;
    virtual OXERROR SetActiveAnimation(OXAnimation* animation) = 0;
    // mode is an OX_ANIMATION_TRANSITION_MODE; the blend length is in frames.
    virtual OXERROR SetNextActiveAnimation(OXAnimation* animation, uint32_t transitionMode,
                                           float blendLength = 5.0f) = 0;
    // The per-frame driver; the delta time is in milliseconds.
    virtual void ProcessAnimation(float deltaTime) = 0;
    virtual void SetAutomaticProcess(bool process = true) = 0;
    virtual bool IsAutomaticProcess() = 0;
    // The root displacement over the delta time (not divided by time).
    virtual void GetEstimatedVelocity(float deltaTime, NuVector* velocity) = 0;

    // Secondary animations; mode is an OX_SECONDARY_ANIMATION_MODE.
    virtual OXERROR PlaySecondaryAnimation(OXAnimation* animation, float startFrame = 0.0f,
                                           uint32_t mode = OX_SECONDARY_ONCE, float blendLength = 5.0f,
                                           int loopCount = 0) = 0;
    virtual OXERROR StopSecondaryAnimation(OXAnimation* animation, float blendLength = 5.0f) = 0;
    virtual OXERROR StopSecondaryAnimationEx(OXAnimation* animation, bool blend, float blendLength = 5.0f) = 0;
    virtual int GetSecondaryAnimationCount() = 0;
    virtual OXAnimation* GetSecondaryAnimation(int index) = 0;
    virtual void FlushSecondaryAnimations() = 0;

    // Moves the character to its root body part without moving the children.
    virtual void AlignWithRootPosition() = 0;
    virtual OX3dEntity* GetFloorReference() = 0;
    virtual void SetFloorReference(OX3dEntity* floor) = 0;
    virtual void SetAnimationLevelOfDetail(float level) = 0;
    virtual float GetAnimationLevelOfDetail() = 0;
    // Null outputs are skipped.
    virtual void GetTransitionParameters(uint32_t* transitionMode, OXAnimation** previous, float* previousFrame,
                                         OXAnimation** next, float* nextStartFrame) = 0;

    static OXCharacter* Cast(OXObject* object);
};
