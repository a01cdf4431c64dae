#pragma once
// Constraints between two bodies of a world, described at the world's
// current time in world coordinates and fixed in the reference body's
// frame: a ball joint (three translations fixed, no rotation), a hinge
// (three translations and two rotations fixed) and a slider (two
// translations and three rotations fixed). The constraint frame's axis 2 is
// the given axis (the hinge's free rotation, the slider's free
// translation); without an axis the frame has the reference body's own
// axes. The two bodies no longer collide with each other while joined.
//
// The world owns its constraints. A constraint whose body is deleted stops
// acting and stays until deleted or until the world goes.
#include <memory>

#include "OxPhysicsTypes.h"

namespace OxPlatform {

class PhysicsBody;
class PhysicsWorld;
struct PhysicsConstraintState;

enum class PhysicsConstraintKind { BallJoint, Hinge, Slider };

struct PhysicsConstraintTemplate
{
    // An axis whose squared length is at most this is none.
    static constexpr double SmallestAxis = 1e-20;

    PhysicsBody* Reference = nullptr;
    PhysicsBody* Attached = nullptr;
    PhysicsVector Anchor;
    PhysicsVector Axis;
    int FixedTranslations = 3;
    int FixedRotations = 0;
    // Limits on axis 2: radians for a hinge, metres for a slider.
    bool Limited = false;
    double LowerLimit = 0.0;
    double UpperLimit = 0.0;
};

class PhysicsConstraint
{
public:
    ~PhysicsConstraint();
    PhysicsConstraint(const PhysicsConstraint&) = delete;
    PhysicsConstraint& operator=(const PhysicsConstraint&) = delete;

    PhysicsConstraintKind GetKind() const { return m_Kind; }
    // Null once that body was deleted.
    PhysicsBody* GetReference() const { return m_Reference; }
    PhysicsBody* GetAttached() const { return m_Attached; }
    bool IsActing() const { return m_Reference && m_Attached; }

private:
    friend class PhysicsWorld;
    PhysicsConstraint(PhysicsConstraintKind kind, PhysicsBody& reference, PhysicsBody& attached);

    PhysicsConstraintKind m_Kind;
    PhysicsBody* m_Reference;
    PhysicsBody* m_Attached;
    std::unique_ptr<PhysicsConstraintState> m_State;
};

} // namespace OxPlatform
