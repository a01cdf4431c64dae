#pragma once
// Keys that move one 3D entity: position, rotation, scale, scale axis and a
// morph of the entity's mesh, evaluated at a step between 0 and 1 and
// written into the entity's local matrix and mesh vertices. Several object
// animations may share one set of keys; one of them owns and saves it. An
// object animation may also blend two others (merged) or hold a two-key
// transition between poses of two others. The render engine implements it.
#include "OXErrors.h"
#include "OXSceneObject.h"

#include <cstdint>

class OX3dEntity;
class OXAnimController;
class OXAnimation;
class OXMorphController;
struct NuCompressedVector;
struct NuQuaternion;
struct NuVector;

constexpr OX_CLASSID OXCID_OBJECTANIMATION = 15;

enum OX_OBJECTANIMATION_FLAGS : uint32_t {
    OX_OBJECTANIMATION_IGNOREPOSITION = 0x4,
    OX_OBJECTANIMATION_IGNOREROTATION = 0x8,
    OX_OBJECTANIMATION_IGNORESCALE = 0x10,
    OX_OBJECTANIMATION_IGNOREMORPH = 0x20,
    OX_OBJECTANIMATION_IGNORESCALEAXIS = 0x40,
    // Values come from the two merged animations.
    OX_OBJECTANIMATION_MERGED = 0x80,
    // CreateMergedAnimation makes a dynamic object.
    OX_OBJECTANIMATION_DYNAMICMERGE = 0x20000000,
    // Set on the object animations of a keyed transition while it is
    // rebuilt, cleared on those that received a transition.
    OX_OBJECTANIMATION_TRANSITIONPENDING = 0x40000000,
    OX_OBJECTANIMATION_TRANSITION = 0x80000000u,
};

// The animation argument of SetStep that names no animation and skips the
// exclusion test.
inline OXAnimation* const OX_NO_ANIMATION = reinterpret_cast<OXAnimation*>(static_cast<intptr_t>(-1));

class OXObjectAnimation : public OXSceneObject
{
public:
    explicit OXObjectAnimation(OXContext* context, const char* name = nullptr) : OXSceneObject(context, name) {}

    // Controllers and keys. The channel of a type code is its low byte.
    virtual OXAnimController* CreateController(uint32_t type) = 0;
    virtual int DeleteController(uint32_t type) = 0;
    virtual OXAnimController* GetPositionController() = 0;
    virtual OXAnimController* GetScaleController() = 0;
    virtual OXAnimController* GetRotationController() = 0;
    virtual OXAnimController* GetScaleAxisController() = 0;
    virtual OXMorphController* GetMorphController() = 0;

    // Evaluation at a frame of this animation; 0 with the neutral value
    // when the channel is ignored or has no keys (the scale axis is left
    // untouched then).
    virtual int EvaluatePosition(float frame, NuVector* position) = 0;
    virtual int EvaluateScale(float frame, NuVector* scale) = 0;
    virtual int EvaluateRotation(float frame, NuQuaternion* rotation) = 0;
    virtual int EvaluateScaleAxis(float frame, NuQuaternion* scaleAxis) = 0;
    virtual int EvaluateMorphTarget(float frame, int count, void* positions, uint32_t stride,
                                    NuCompressedVector* normals) = 0;
    // The step is clamped to 0..1; null outputs are skipped.
    virtual int EvaluateKeys(float step, NuQuaternion* rotation, NuVector* position, NuVector* scale,
                             NuQuaternion* scaleAxis = nullptr) = 0;
    virtual int HasMorphNormals() = 0;
    virtual int HasMorph() = 0;
    virtual int HasScale() = 0;
    virtual int HasPosition() = 0;
    virtual int HasRotation() = 0;
    virtual int HasScaleAxis() = 0;
    // A channel without controller gets a linear one.
    virtual void AddPositionKey(float frame, NuVector* position) = 0;
    virtual void AddRotationKey(float frame, NuQuaternion* rotation) = 0;
    virtual void AddScaleKey(float frame, NuVector* scale) = 0;
    virtual void AddScaleAxisKey(float frame, NuQuaternion* scaleAxis) = 0;
    virtual int Compare(OXObjectAnimation* other, float threshold = 0.0f) = 0;

    // Key sharing.
    virtual int ShareDataFrom(OXObjectAnimation* source) = 0;
    virtual OXObjectAnimation* GetDataOwner() = 0;

    virtual void SetFlags(uint32_t flags) = 0;
    virtual uint32_t GetFlags() = 0;
    // Forgets entity, merge sources and step; the keys stay.
    virtual void Reset() = 0;
    // Reset, and the owner of the keys also empties them.
    virtual void ClearAll() = 0;
    virtual float GetMergeFactor() = 0;
    virtual void SetMergeFactor(float factor) = 0;
    virtual int IsMerged() = 0;
    virtual OXObjectAnimation* CreateMergedAnimation(OXObjectAnimation* other) = 0;
    virtual void SetLength(float frames) = 0;
    virtual float GetLength() = 0;
    // Displacement of the position over one frame at the step, later minus
    // earlier.
    virtual void GetVelocity(float step, NuVector* velocity) = 0;

    // Poses the entity; the animation names the one on whose behalf the step
    // is set (OX_NO_ANIMATION: none). -24 without entity.
    virtual OXERROR SetStep(float step, OXAnimation* animation = nullptr, int unused = 0) = 0;
    virtual OXERROR SetFrame(float frame, OXAnimation* animation = nullptr, int unused = 0) = 0;
    virtual float GetCurrentStep() = 0;
    virtual void SetEntity(OX3dEntity* entity) = 0;
    virtual OX3dEntity* GetEntity() = 0;
    virtual int GetMorphVertexCount() = 0;
    // Two keys per channel that both animations have: from's pose at time 0,
    // to's pose at time length. Steps are fractions of each one's length.
    virtual void BuildTransition(float length, OXObjectAnimation* from, float fromStep, OXObjectAnimation* to,
                                 float toStep) = 0;
    virtual void Clone(OXObjectAnimation* source) = 0;

    static OXObjectAnimation* Cast(OXObject* object);
};
