#pragma once
// The listener of a "PhysicsCollDetection" block on its target's body: a
// hit fast enough fills the block's outputs (the other entity, the speed
// over the maximum, the normal towards the body and the point) and fires
// "Collision", at most once a frame and once per "Sleep afterwards" of
// world time. It keeps the block's id beside its address: once the block
// is gone the listener deletes itself at the next event, touching nothing
// of the block.
#include "OXDefines.h"
#include "OxPhysicsCollisionListener.h"
#include "PhysicsHandleTable.h"

class OXBehavior;
class OXIpionManager;

struct PhysicsCollDetectionValues
{
    float MinimumSpeed = 0.3f;
    float MaximumSpeed = 0.3f;
    float Sleep = 0.5f;
    int CollisionId = 1;
};

class PhysicsCollDetectionListener final : public OxPlatform::PhysicsCollisionListener
{
public:
    // Below this a speed is reported as this; a maximum below it gives 1.
    static constexpr float SmallestSpeed = 0.0001f;

    PhysicsCollDetectionListener(OXIpionManager* manager, OXBehavior* behavior, OxPlatform::PhysicsBody* body,
                                 const PhysicsCollDetectionValues& values);

    void OnPostCollision(const OxPlatform::PhysicsCollisionEvent& event) override;
    void OnObjectDeleted(OxPlatform::PhysicsBody& body) override;

    OxPlatform::PhysicsBody* GetBody() const { return m_Body; }
    double GetLastReport() const { return m_LastReport; }

    // Its handle in the manager's table, which it leaves when it deletes itself.
    PhysicsHandleTable::Handle Handle = PhysicsHandleTable::NoHandle;

private:
    bool HasLiveBehavior() const;

    double m_LastReport = 0.0;
    PhysicsCollDetectionValues m_Values;
    OxPlatform::PhysicsBody* m_Body;
    OXIpionManager* m_Manager;
    OXBehavior* m_Behavior;
    OX_ID m_BehaviorId;
};
