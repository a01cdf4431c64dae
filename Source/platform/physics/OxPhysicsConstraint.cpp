/*
 * Turns a constraint description into a Bullet joint between two bodies of the same world. The
 * fixed translations and rotations select the joint, the world-space anchor and axis become one
 * frame in each body's mass frame, and the joint then enters the dynamics world. Its state
 * remembers that world, so that removal or destruction takes the joint out before it is freed.
 */
#include "OxPhysicsConstraint.h"

#include "OxPhysicsWorldState.h"

namespace OxPlatform {

namespace {

bool IsFiniteValue(double value) { return std::isfinite(value); }

// The constraint frame in world coordinates: axis 2 along the axis, or the
// reference body's own axes without one.
btTransform WorldFrame(const PhysicsConstraintTemplate& description, const btTransform& reference)
{
    btMatrix3x3 basis = reference.getBasis();
    const btVector3 axis = ToBullet(description.Axis);
    const double squared = description.Axis.x * description.Axis.x + description.Axis.y * description.Axis.y +
                           description.Axis.z * description.Axis.z;
    // Shorter axes have no dependable direction to normalise, so the reference basis stays.
    if (squared > PhysicsConstraintTemplate::SmallestAxis) {
        const btVector3 along = axis / static_cast<btScalar>(std::sqrt(squared));
        btVector3 first;
        btVector3 second;
        btPlaneSpace1(along, first, second);
        // setValue takes rows, so the three vectors end up as columns. They form a right-handed
        // basis: axis (0, 0, 2) gives first (0, -1, 0), second (1, 0, 0) and along (0, 0, 1).
        basis.setValue(first.x(), second.x(), along.x(), first.y(), second.y(), along.y(), first.z(), second.z(),
                       along.z());
    }
    return btTransform(basis, ToBullet(description.Anchor));
}

// Bullet's slider moves along its frames' X axis: the frame's axes turned
// so that X is axis 2 (and Y, Z axes 0 and 1).
btTransform SliderFrame(const btTransform& frame)
{
    const btMatrix3x3 turn(0, 1, 0, 0, 0, 1, 1, 0, 0);
    return btTransform(frame.getBasis() * turn, frame.getOrigin());
}

} // namespace

// Clearing Added makes a second call do nothing, so the destructor may follow an explicit removal.
// The dynamics world must still exist while Added is set.
void PhysicsConstraintState::Remove()
{
    if (Added && Dynamics && Constraint)
        Dynamics->removeConstraint(Constraint.get());
    Added = false;
}

PhysicsConstraint::PhysicsConstraint(PhysicsConstraintKind kind, PhysicsBody& reference, PhysicsBody& attached)
    : m_Kind(kind), m_Reference(&reference), m_Attached(&attached), m_State(std::make_unique<PhysicsConstraintState>())
{
}

PhysicsConstraint::~PhysicsConstraint() = default;

PhysicsConstraint* PhysicsWorld::CreateConstraint(const PhysicsConstraintTemplate& description)
{
    PhysicsBody* reference = description.Reference;
    PhysicsBody* attached = description.Attached;
    // Null is tested before either body's world is read. The limits must be finite even when
    // Limited is false.
    if (!reference || !attached || reference == attached || &reference->m_World != this ||
        &attached->m_World != this || !IsFinite(description.Anchor) || !IsFinite(description.Axis) ||
        !IsFiniteValue(description.LowerLimit) || !IsFiniteValue(description.UpperLimit))
        return nullptr;
    PhysicsConstraintKind kind;
    // Other combinations are refused: three translations with one rotation, for example, return
    // null.
    if (description.FixedTranslations == 3 && description.FixedRotations == 0)
        kind = PhysicsConstraintKind::BallJoint;
    else if (description.FixedTranslations == 3 && description.FixedRotations == 2)
        kind = PhysicsConstraintKind::Hinge;
    else if (description.FixedTranslations == 2 && description.FixedRotations == 3)
        kind = PhysicsConstraintKind::Slider;
    else
        return nullptr;

    PhysicsBodyState& first = *reference->m_State;
    PhysicsBodyState& second = *attached->m_State;
    btRigidBody& a = *first.Rigid;
    btRigidBody& b = *second.Rigid;
    // Fixed in the reference body as it lies at the world's time, and
    // handed to Bullet in both bodies' mass frames as the solver sees them.
    const btTransform referenceNow = ObjectTransformNow(m_Simulating, first);
    // Read from right to left: the world frame is brought into the reference's object frame, then
    // into its mass frame.
    const btTransform inReference = first.MassFrame.inverse() * referenceNow.inverse() *
                                    WorldFrame(description, referenceNow);
    // This uses the solver's own poses instead of the extrapolated ones. Both frames then coincide
    // where the solver has the bodies, and the joint starts with no error to correct; mixing the
    // two kinds of pose would leave a gap as large as the extrapolated motion.
    const btTransform inAttached = b.getWorldTransform().inverse() * a.getWorldTransform() * inReference;

    std::unique_ptr<PhysicsConstraint> constraint(new PhysicsConstraint(kind, *reference, *attached));
    PhysicsConstraintState& state = *constraint->m_State;
    const auto lower = static_cast<btScalar>(description.LowerLimit);
    const auto upper = static_cast<btScalar>(description.UpperLimit);
    switch (kind) {
    case PhysicsConstraintKind::BallJoint:
        state.Constraint =
            std::make_unique<btPoint2PointConstraint>(a, b, inReference.getOrigin(), inAttached.getOrigin());
        break;
    case PhysicsConstraintKind::Hinge: {
        auto hinge = std::make_unique<btHingeConstraint>(a, b, inReference, inAttached, false);
        // Without this call the hinge turns freely.
        if (description.Limited)
            hinge->setLimit(lower, upper);
        state.Constraint = std::move(hinge);
        break;
    }
    case PhysicsConstraintKind::Slider: {
        auto slider = std::make_unique<btSliderConstraint>(a, b, SliderFrame(inReference), SliderFrame(inAttached),
                                                           true);
        // Bullet's slider can also turn about its axis; equal limits of zero lock that third
        // rotation.
        slider->setLowerAngLimit(0);
        slider->setUpperAngLimit(0);
        // A lower limit above the upper one leaves the axis free.
        slider->setLowerLinLimit(description.Limited ? lower : btScalar(1));
        slider->setUpperLinLimit(description.Limited ? upper : btScalar(-1));
        state.Constraint = std::move(slider);
        break;
    }
    }
    state.Dynamics = &m_State->Dynamics;
    // The flag turns off collisions between the joined bodies. Bullet keeps only a raw pointer, so
    // the state must own the joint for as long as it is added.
    m_State->Dynamics.addConstraint(state.Constraint.get(), true);
    state.Added = true;
    m_Constraints.push_back(std::move(constraint));
    return m_Constraints.back().get();
}

} // namespace OxPlatform
