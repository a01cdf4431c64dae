/*
 * Ties a block to the contact state of a body, and fires an output only while the block's id still
 * gives the address kept beside it.
 */
#include "PhysicsContactState.h"

#include "OXBehavior.h"
#include "OXContext.h"
#include "OXIpionManager.h"

PhysicsContactState::PhysicsContactState(OXIpionManager* manager, PhysicsBodyRecord* record, OXBehavior* behavior,
                                         float startDelay, float endDelay, int groupCount)
    : m_Manager(manager), m_Record(record), m_Behavior(behavior), m_BehaviorId(behavior ? behavior->GetID() : 0),
      m_StartDelay(startDelay), m_EndDelay(endDelay), m_Groups(static_cast<size_t>(groupCount > 0 ? groupCount : 0))
{
}

bool PhysicsContactState::HasLiveBehavior() const
{
    OXContext* context = m_Manager ? m_Manager->GetOXContext() : nullptr;
    // The kept pointer is only compared, not followed, so this works after the block has been
    // deleted.
    return m_Behavior && context && context->GetObjectA(m_BehaviorId) == m_Behavior;
}

void PhysicsContactState::Fire(int output) const
{
    if (HasLiveBehavior())
        m_Behavior->ActivateOutput(output, 1);
}
