/*
 * Ties a deferred operation to the behaviour that made it, by pointer and by id.
 */
#include "PhysicsCallback.h"

#include "OXBehavior.h"
#include "OXContext.h"
#include "OXIpionManager.h"

PhysicsCallback::PhysicsCallback(OXIpionManager* manager, OXBehavior* behavior, int priority)
    : m_Manager(manager), m_Priority(priority), m_Behavior(behavior), m_BehaviorId(behavior ? behavior->GetID() : 0)
{
}

bool PhysicsCallback::HasLiveBehavior() const
{
    if (!m_Behavior || !m_Manager)
        return false;
    OXContext* context = m_Manager->GetOXContext();
    // The stored pointer is only compared, not followed, since its behaviour may be gone.
    return context && context->GetObjectA(m_BehaviorId) == m_Behavior;
}
