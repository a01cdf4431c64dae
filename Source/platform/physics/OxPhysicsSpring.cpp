/*
 * Creates springs between two bodies and turns them into impulses. CreateSpring stores the two
 * world points as anchors in each body's mass frame and hands the spring to the world. Before each
 * internal step the world calls Act, which finds the anchors' present places and pushes the bodies
 * with opposite impulses. A spring whose bodies were cleared stays in the world's list without
 * effect.
 */
#include "OxPhysicsSpring.h"

#include "OxPhysicsWorldState.h"

namespace OxPlatform {

namespace {

// Anchors this close have no direction between them.
constexpr double SmallestLength = 1e-9;

// A body of zero inverse mass is passed over, so a spring tied to a fixed body moves the other one
// alone. Bullet expects the point relative to the mass centre.
void Push(btRigidBody& body, const btVector3& impulse, const btVector3& point)
{
    if (body.getInvMass() == btScalar(0))
        return;
    // An impulse changes velocity but does not wake a body, and a sleeping one would not be moved
    // by it.
    if (!body.isActive())
        body.activate(true);
    body.applyImpulse(impulse, point - body.getCenterOfMassPosition());
}

} // namespace

void PhysicsSpringState::Act(double step)
{
    if (!First || !Second)
        return;
    btRigidBody& a = *First->m_State->Rigid;
    btRigidBody& b = *Second->m_State->Rigid;
    // One awake body is enough for the spring to act and wake the other.
    if (!a.isActive() && !b.isActive())
        return;
    const btVector3 pointA = a.getWorldTransform() * FirstAnchor;
    const btVector3 pointB = b.getWorldTransform() * SecondAnchor;
    const btVector3 between = pointB - pointA;
    const double length = between.length();
    // Coinciding anchors give a zero direction, which leaves only the RelativeDamping term.
    const btVector3 along = length > SmallestLength ? between / static_cast<btScalar>(length) : btVector3(0, 0, 0);
    const btVector3 relative = b.getVelocityInLocalPoint(pointB - b.getCenterOfMassPosition()) -
                               a.getVelocityInLocalPoint(pointA - a.getCenterOfMassPosition());
    const double stretch = length > SmallestLength ? length - Length : 0.0;
    const double alongSpeed = relative.dot(along);
    // With Constant 100, Length 1 and resting anchors 1.5 apart, the second body gets −50 along
    // the direction, a pull towards the first.
    const btVector3 force = along * static_cast<btScalar>(-Constant * stretch - Damping * alongSpeed) -
                            relative * static_cast<btScalar>(RelativeDamping);
    const btVector3 impulse = force * static_cast<btScalar>(step);
    Push(b, impulse, pointB);
    Push(a, -impulse, pointA);
    KeepAwakeWhileMoving(a);
    KeepAwakeWhileMoving(b);
}

PhysicsSpring::PhysicsSpring() : m_State(std::make_unique<PhysicsSpringState>()) {}

PhysicsSpring::~PhysicsSpring() = default;

PhysicsBody* PhysicsSpring::GetFirst() const { return m_State->First; }

PhysicsBody* PhysicsSpring::GetSecond() const { return m_State->Second; }

double PhysicsSpring::GetCurrentLength() const
{
    const PhysicsSpringState& state = *m_State;
    if (!state.First || !state.Second)
        return 0.0;
    const bool simulating = state.First->GetWorld().IsSimulating();
    const btVector3 a = MassTransformNow(simulating, *state.First->m_State) * state.FirstAnchor;
    const btVector3 b = MassTransformNow(simulating, *state.Second->m_State) * state.SecondAnchor;
    return (b - a).length();
}

PhysicsSpring* PhysicsWorld::CreateSpring(const PhysicsSpringTemplate& description)
{
    PhysicsBody* first = description.First;
    PhysicsBody* second = description.Second;
    if (!first || !second || first == second || &first->m_World != this || &second->m_World != this ||
        !IsFinite(description.FirstAnchor) || !IsFinite(description.SecondAnchor) ||
        !std::isfinite(description.Length) || !std::isfinite(description.Constant) ||
        !std::isfinite(description.Damping) || !std::isfinite(description.RelativeDamping))
        return nullptr;
    std::unique_ptr<PhysicsSpring> spring(new PhysicsSpring());
    PhysicsSpringState& state = *spring->m_State;
    state.First = first;
    state.Second = second;
    // GetCurrentLength applies the same transform forwards, so right after creation it gives the
    // distance of the two given points.
    state.FirstAnchor = MassTransformNow(m_Simulating, *first->m_State).inverse() * ToBullet(description.FirstAnchor);
    state.SecondAnchor =
        MassTransformNow(m_Simulating, *second->m_State).inverse() * ToBullet(description.SecondAnchor);
    state.Length = description.Length;
    state.Constant = description.Constant;
    state.Damping = description.Damping;
    state.RelativeDamping = description.RelativeDamping;
    first->Wake();
    second->Wake();
    m_Springs.push_back(std::move(spring));
    return m_Springs.back().get();
}

} // namespace OxPlatform
