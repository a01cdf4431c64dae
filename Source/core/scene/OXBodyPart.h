#pragma once
// A 3D object that belongs to a character. It carries a rotation joint (how
// it may turn relative to its parent) and an optional exclusive animation:
// when set, only that animation may pose the body part. The render engine
// implements it.
#include "OX3dObject.h"
#include "OXErrors.h"
#include "NuVector.h"

#include <cstdint>

class OXAnimation;
class OXCharacter;

constexpr OX_CLASSID OXCID_BODYPART = 42;

enum OX_JOINT_FLAGS : uint32_t {
    // Rotation about that axis is allowed.
    OX_JOINT_ACTIVE_X = 0x1,
    OX_JOINT_ACTIVE_Y = 0x2,
    OX_JOINT_ACTIVE_Z = 0x4,
    // That Euler angle is limited to [min, max].
    OX_JOINT_LIMITED_X = 0x10,
    OX_JOINT_LIMITED_Y = 0x20,
    OX_JOINT_LIMITED_Z = 0x40,
    // Stored only.
    OX_JOINT_EASED_X = 0x100,
    OX_JOINT_EASED_Y = 0x200,
    OX_JOINT_EASED_Z = 0x400,
};

// The rotation joint; also the exact 40-byte block stored in a body part's
// chunk. Angles are radians.
struct OXJointDesc {
    uint32_t Flags = OX_JOINT_ACTIVE_X | OX_JOINT_ACTIVE_Y | OX_JOINT_ACTIVE_Z;
    NuVector MinAngles;
    NuVector MaxAngles;
    // Stored and copied; not read.
    NuVector Damping;
};
static_assert(sizeof(OXJointDesc) == 40, "the joint is stored as 40 bytes");

class OXBodyPart : public virtual OX3dObject
{
public:
    virtual OXCharacter* GetCharacter() = 0;
    // Null lets every animation pose the body part again.
    virtual void SetExclusiveAnimation(OXAnimation* animation) = 0;
    virtual OXAnimation* GetExclusiveAnimation() = 0;
    // Null arguments do nothing.
    virtual void GetRotationJoint(OXJointDesc* joint) = 0;
    virtual void SetRotationJoint(OXJointDesc* joint) = 0;
    // Clamps the limited Euler angles of the local matrix.
    virtual OXERROR FitToJoint() = 0;

    static OXBodyPart* Cast(OXObject* object);
};
