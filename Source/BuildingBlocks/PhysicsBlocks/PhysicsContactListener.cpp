/*
 * Turns the start and end of a body's contacts into tracker calls. Both events go through Change,
 * which drops contacts that the block does not watch, finds the contact state through the body's
 * record and passes on the record, a zero-based group and the world's time.
 */
#include "PhysicsContactListener.h"

#include "OXIpionManager.h"
#include "OxPhysicsBody.h"
#include "PhysicsContactState.h"
#include "PhysicsContactTracker.h"

void PhysicsContactListener::OnContactStarted(OxPlatform::PhysicsBody& body, OxPlatform::PhysicsBody& other)
{
    Change(body, other, true);
}

void PhysicsContactListener::OnContactEnded(OxPlatform::PhysicsBody& body, OxPlatform::PhysicsBody& other)
{
    Change(body, other, false);
}

void PhysicsContactListener::OnObjectDeleted(OxPlatform::PhysicsBody& body)
{
    if (&body == m_Body)
        m_Body = nullptr;
}

void PhysicsContactListener::Change(OxPlatform::PhysicsBody& body, OxPlatform::PhysicsBody& other, bool started)
{
    if (&body != m_Body)
        return;
    OX3dEntity* entity = m_Manager->EntityOfBody(other);
    if (!entity)
        return;
    // Contact groups count from 1 and the tracker's from 0, so 0 or less means no group and group
    // 3 becomes index 2.
    const int group = m_Manager->GetContactGroup(entity);
    if (group <= 0)
        return;
    PhysicsBodyRecord* record = body.GetClientId() ? m_Manager->FindRecord(body.GetClientId()) : nullptr;
    PhysicsContactState* state = record && record->Body == &body ? record->ContactState : nullptr;
    PhysicsContactTracker* tracker = m_Manager->GetContactTracker();
    if (!state || !tracker || group - 1 >= state->GetGroupCount())
        return;
    // The block went: its state goes, with this listener.
    if (!state->HasLiveBehavior()) {
        // Releasing the state also frees this listener, so no member may be touched after this
        // call.
        m_Manager->ReleaseContactState(*record);
        return;
    }
    if (started)
        tracker->ContactStarted(*record, group - 1, m_Manager->GetWorldTime());
    else
        tracker->ContactEnded(*record, group - 1, m_Manager->GetWorldTime());
}
