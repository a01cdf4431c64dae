#pragma once
// A timeline that a character plays: a length in frames, a current step
// between 0 and 1 (frame = step x length), a frame-rate link, transition and
// secondary-play modes and the owning character. Setting the step only
// records it. The render engine implements it.
#include "OXSceneObject.h"

#include <cstdint>

class OX3dEntity;
class OXCharacter;

constexpr OX_CLASSID OXCID_ANIMATION = 16;
constexpr OX_CLASSID OXCID_KEYEDANIMATION = 18;

enum OX_ANIMATION_FLAGS : uint32_t {
    // GetNextFrame advances by the elapsed time at the linked frame rate.
    OX_ANIMATION_LINKTOFRAMERATE = 0x1,
    OX_ANIMATION_CANBEINTERRUPTED = 0x4,
    // The character's own transition animation.
    OX_ANIMATION_CHARACTERTRANSITION = 0x8,
    OX_ANIMATION_ROOTORIENTATION = 0x10,
    // The private transition copy of a secondary animation.
    OX_ANIMATION_SECONDARYTRANSITION = 0x20,
    // Set on a transition and both its animations when it is built; cleared
    // when a keyed animation's list changes or it is loaded.
    OX_ANIMATION_TRANSITIONBUILT = 0x40,
    OX_ANIMATION_TRANSITIONMODE_MASK = 0x1FF00,
    OX_ANIMATION_SECONDARYMODE_MASK = 0xEC0000,

    OX_ANIMATION_DEFAULTFLAGS = OX_ANIMATION_LINKTOFRAMERATE | OX_ANIMATION_CANBEINTERRUPTED,
};

class OXAnimation : public OXSceneObject
{
public:
    explicit OXAnimation(OXContext* context, const char* name = nullptr) : OXSceneObject(context, name) {}

    virtual float GetLength() = 0;
    virtual float GetFrame() = 0;
    virtual float GetNextFrame(float elapsedMilliseconds) = 0;
    virtual float GetStep() = 0;
    virtual void SetFrame(float frame) = 0;
    virtual void SetStep(float step) = 0;
    virtual void SetLength(float frames) = 0;
    virtual OXCharacter* GetCharacter() = 0;
    virtual void LinkToFrameRate(int link, float frameRate = 30.0f) = 0;
    virtual float GetLinkedFrameRate() = 0;
    virtual int IsLinkedToFrameRate() = 0;
    virtual void SetTransitionMode(uint32_t mode) = 0;
    virtual uint32_t GetTransitionMode() = 0;
    virtual void SetSecondaryMode(uint32_t mode) = 0;
    virtual uint32_t GetSecondaryMode() = 0;
    virtual void SetCanBeInterrupted(int can = 1) = 0;
    virtual int CanBeInterrupted() = 0;
    virtual void SetRootOrientationFlag(int on = 1) = 0;
    virtual int GetRootOrientationFlag() = 0;
    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() = 0;
    virtual OX3dEntity* GetRootEntity() = 0;
    virtual void CenterAnimation(float frame) = 0;
    virtual float GetReservedFactor() = 0;
    virtual void SetReservedFactor(float factor) = 0;
    virtual int IsReservedFlagSet() = 0;
    virtual OXAnimation* MergeAnimations(OXAnimation* other, int commonEntitiesOnly = 0) = 0;
    virtual void SetCurrentStep(float step) = 0;
    // Called on the animation that becomes the transition from a to b;
    // answers the frame at which b resumes.
    virtual float BuildTransition(OXAnimation* a, OXAnimation* b, uint32_t transitionMode, float length,
                                  float frame) = 0;

    static OXAnimation* Cast(OXObject* object);
};
