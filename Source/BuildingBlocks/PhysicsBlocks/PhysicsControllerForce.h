#pragma once
// A lasting force on one body: a fixed world vector pushing at a point of
// the body's core frame (so the point moves with the body), applied as a
// momentum change in every internal step of the world while the body is
// simulated, without being multiplied by the step's length.
#include "OxPhysicsController.h"
#include "OxPhysicsTypes.h"

class PhysicsControllerForce final : public OxPlatform::PhysicsController
{
public:
    static constexpr int Priority = 1500;

    PhysicsControllerForce(OxPlatform::PhysicsBody* core, const OxPlatform::PhysicsVector& point,
                           const OxPlatform::PhysicsVector& force)
        : m_Core(core), m_Point(point), m_Force(force)
    {
    }

    int GetPriority() const override { return Priority; }
    void DoSimulation(const std::vector<OxPlatform::PhysicsBody*>& cores) override;
    // The controller forgets the body and stays until its block deletes it.
    void CoreIsGoingToBeDeleted(OxPlatform::PhysicsBody& core) override;

    OxPlatform::PhysicsBody* GetCore() const { return m_Core; }
    const OxPlatform::PhysicsVector& GetPoint() const { return m_Point; }
    const OxPlatform::PhysicsVector& GetForce() const { return m_Force; }

private:
    OxPlatform::PhysicsBody* m_Core;
    OxPlatform::PhysicsVector m_Point;
    OxPlatform::PhysicsVector m_Force;
};
