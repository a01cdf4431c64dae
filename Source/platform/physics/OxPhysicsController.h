#pragma once
// A controller acts on the bodies it controls once per internal step of the
// world. The world owns its controllers (they go with it) and calls them in
// ascending priority, in the order they were added among equal priorities.
#include <vector>

namespace OxPlatform {

class PhysicsBody;

class PhysicsController
{
public:
    virtual ~PhysicsController() = default;

    virtual int GetPriority() const = 0;
    // The controlled bodies that the world simulates in this step.
    virtual void DoSimulation(const std::vector<PhysicsBody*>& cores) = 0;
    // The body is about to be deleted: it is no longer controlled after this.
    virtual void CoreIsGoingToBeDeleted(PhysicsBody& core) = 0;
};

} // namespace OxPlatform
