#pragma once
// The listener of a "PhysicsContinuousContact" block on its target's body:
// each lasting contact that starts or ends with an entity of a contact
// group ("Continuous Contact ID" above 0) goes to the manager's tracker
// for the body's contact state. It is freed with that state.
#include "OxPhysicsCollisionListener.h"

class OXIpionManager;

class PhysicsContactListener final : public OxPlatform::PhysicsCollisionListener
{
public:
    PhysicsContactListener(OXIpionManager* manager, OxPlatform::PhysicsBody* body) : m_Manager(manager), m_Body(body)
    {
    }

    void OnContactStarted(OxPlatform::PhysicsBody& body, OxPlatform::PhysicsBody& other) override;
    void OnContactEnded(OxPlatform::PhysicsBody& body, OxPlatform::PhysicsBody& other) override;
    void OnObjectDeleted(OxPlatform::PhysicsBody& body) override;

    // Null once the body went.
    OxPlatform::PhysicsBody* GetBody() const { return m_Body; }

private:
    void Change(OxPlatform::PhysicsBody& body, OxPlatform::PhysicsBody& other, bool started);

    OXIpionManager* m_Manager;
    OxPlatform::PhysicsBody* m_Body;
};
