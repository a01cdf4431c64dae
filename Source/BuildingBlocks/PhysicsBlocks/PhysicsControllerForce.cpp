/*
 * Pushes the body at a fixed core point, turning the world force into the current core frame each
 * time, until the body is deleted.
 */
#include "PhysicsControllerForce.h"

#include "OxPhysicsBody.h"
#include "PhysicsVectors.h"

void PhysicsControllerForce::DoSimulation(const std::vector<OxPlatform::PhysicsBody*>& cores)
{
    if (cores.empty() || !m_Core)
        return;
    m_Core->PushAtCorePoint(m_Point, IntoFrame(m_Core->GetCoreFrame(), m_Force));
}

void PhysicsControllerForce::CoreIsGoingToBeDeleted(OxPlatform::PhysicsBody& core)
{
    if (&core == m_Core)
        m_Core = nullptr;
}
