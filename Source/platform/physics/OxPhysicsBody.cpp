/*
 * Reads and pushes one Bullet rigid body, converting between its object frame, its mass frame
 * (along the principal axes) and its core frame. Positions come from the motion state between
 * steps and from the rigid body inside one, while velocities, mass and inertia come straight from
 * the rigid body. The constructor makes an empty state, so Rigid must be set before a member that
 * uses it is called. Waking and collision changes are passed on to the world.
 */
#include "OxPhysicsBody.h"

#include <cstring>

#include "OxPhysicsInternals.h"
#include "OxPhysicsWorld.h"

namespace OxPlatform {

namespace {

// Bullet stores inverse masses, with 0 for what cannot move: 0.25 gives back 4, and 0 gives 0
// instead of infinity.
btScalar InverseOrZero(btScalar value) { return value != btScalar(0) ? btScalar(1) / value : btScalar(0); }

} // namespace

PhysicsBody::PhysicsBody(PhysicsWorld& world, const PhysicsTemplate& bodyTemplate)
    : m_World(world), m_State(std::make_unique<PhysicsBodyState>()), m_Name(bodyTemplate.Name),
      m_Fixed(bodyTemplate.Fixed)
{
    std::memcpy(m_CollisionGroup, bodyTemplate.CollisionGroup, sizeof(m_CollisionGroup));
    // The last byte is forced to zero, so a group name that fills the array loses its last
    // character.
    m_CollisionGroup[PhysicsGroupIdentifierSize - 1] = '\0';
}

PhysicsBody::~PhysicsBody() = default;

bool PhysicsBody::IsSimulated() const { return !m_Fixed && m_State->Rigid->isActive(); }

void PhysicsBody::Wake()
{
    if (m_Fixed)
        return;
    m_State->Rigid->activate(true);
    // Only a body last reported asleep is announced, so repeated calls do not notify again.
    if (!m_Simulated)
        m_World.NotifySimulated(*this, true);
}

void PhysicsBody::EnableCollisionDetection(bool enable)
{
    if (enable == m_CollisionEnabled)
        return;
    m_CollisionEnabled = enable;
    m_World.RefilterBody(*this);
}

namespace {

const btTransform& MassTransformNow(const PhysicsWorld& world, const PhysicsBodyState& state)
{
    return MassTransformNow(world.IsSimulating(), state);
}

btTransform CoreTransform(const PhysicsWorld& world, const PhysicsBodyState& state)
{
    const btTransform& mass = MassTransformNow(world, state);
    // The mass basis is the object's rotation times the principal axes' rotation, so the transpose
    // cancels the second: 120 degrees with principal axes at 30 about the same axis leaves 90.
    return btTransform(mass.getBasis() * state.MassFrame.getBasis().transpose(), mass.getOrigin());
}

} // namespace

const PhysicsSurface* PhysicsBody::GetSurface() const { return m_State->Surface.get(); }

double PhysicsBody::GetVolume() const
{
    constexpr double Pi = 3.14159265358979323846;
    if (m_ShapeKind == PhysicsShapeKind::Ball)
        return 4.0 / 3.0 * Pi * m_BallRadius * m_BallRadius * m_BallRadius;
    return m_State->Surface ? m_State->Surface->GetMassProperties().Volume : 0.0;
}

PhysicsFrame PhysicsBody::GetWorldFrame() const
{
    return FromBullet(MassTransformNow(m_World, *m_State) * m_State->MassFrameInverse);
}

PhysicsFrame PhysicsBody::GetCoreFrame() const { return FromBullet(CoreTransform(m_World, *m_State)); }

void PhysicsBody::PushAtCorePoint(const PhysicsVector& point, const PhysicsVector& impulse)
{
    if (m_Fixed)
        return;
    const btMatrix3x3 axes = CoreTransform(m_World, *m_State).getBasis();
    // The core frame starts at the mass centre, so the turned point already is the lever arm
    // Bullet expects. The impulse does not wake a sleeping body.
    m_State->Rigid->applyImpulse(axes * ToBullet(impulse), axes * ToBullet(point));
}

void PhysicsBody::PushAtWorldPoint(const PhysicsVector& point, const PhysicsVector& impulse)
{
    if (m_Fixed)
        return;
    const btVector3 centre = MassTransformNow(m_World, *m_State).getOrigin();
    m_State->Rigid->applyImpulse(ToBullet(impulse), ToBullet(point) - centre);
}

double PhysicsBody::GetMass() const { return InverseOrZero(m_State->Rigid->getInvMass()); }

PhysicsVector PhysicsBody::GetMassCentre() const { return FromBullet(m_State->MassFrame.getOrigin()); }

PhysicsFrame PhysicsBody::GetPrincipalFrame() const { return FromBullet(m_State->MassFrame); }

PhysicsVector PhysicsBody::GetPrincipalInertia() const
{
    const btVector3& inverse = m_State->Rigid->getInvInertiaDiagLocal();
    return { InverseOrZero(inverse.x()), InverseOrZero(inverse.y()), InverseOrZero(inverse.z()) };
}

PhysicsVector PhysicsBody::GetLinearVelocity() const { return FromBullet(m_State->Rigid->getLinearVelocity()); }

PhysicsVector PhysicsBody::GetAngularVelocity() const { return FromBullet(m_State->Rigid->getAngularVelocity()); }

} // namespace OxPlatform
