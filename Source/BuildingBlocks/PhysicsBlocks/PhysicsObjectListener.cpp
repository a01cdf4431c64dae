/*
 * Turns the world's revive, freeze and delete events into edits of the manager's moving-body list,
 * which fixed bodies never enter here. A deletion takes the freeze path first, then drops the
 * body's record.
 */
#include "PhysicsObjectListener.h"

#include "OXIpionManager.h"
#include "OxPhysicsBody.h"

namespace {

// From the end, keeping the order of the others.
void RemoveLast(XArray<OxPlatform::PhysicsBody*>& bodies, OxPlatform::PhysicsBody* body)
{
    for (int index = bodies.Size() - 1; index >= 0; --index)
        if (bodies[index] == body) {
            bodies.RemoveAt(index);
            return;
        }
}

} // namespace

void PhysicsObjectListener::OnObjectRevived(OxPlatform::PhysicsBody& body)
{
    if (!body.IsFixed())
        m_Manager->MovingBodies().PushBack(&body);
}

void PhysicsObjectListener::OnObjectFrozen(OxPlatform::PhysicsBody& body)
{
    if (!body.IsFixed())
        RemoveLast(m_Manager->MovingBodies(), &body);
}

void PhysicsObjectListener::OnObjectDeleted(OxPlatform::PhysicsBody& body)
{
    OnObjectFrozen(body);
    if (!body.GetClientId())
        return;
    const PhysicsBodyRecord* record = m_Manager->FindRecord(body.GetClientId());
    // The id may be recorded for another body by now, and that record must stay.
    if (record && record->Body == &body)
        m_Manager->RemoveBody(body.GetClientId());
}
