#pragma once
// The world's global object listener: keeps the manager's list of moving
// bodies (the only ones written back each frame) and forgets the records of
// bodies the world deletes.
#include "OxPhysicsWorldListener.h"

class OXIpionManager;

class PhysicsObjectListener final : public OxPlatform::PhysicsWorldListener
{
public:
    explicit PhysicsObjectListener(OXIpionManager* manager) : m_Manager(manager) {}

    void OnObjectCreated(OxPlatform::PhysicsBody&) override {}
    void OnObjectRevived(OxPlatform::PhysicsBody& body) override;
    void OnObjectFrozen(OxPlatform::PhysicsBody& body) override;
    void OnObjectDeleted(OxPlatform::PhysicsBody& body) override;

private:
    OXIpionManager* m_Manager;
};
