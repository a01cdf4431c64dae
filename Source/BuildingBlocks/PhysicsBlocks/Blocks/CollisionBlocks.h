#pragma once
// The blocks that turn the kit's collision events into pin activations:
// "PhysicsCollDetection" reports hits of its target's body, and
// "PhysicsContinuousContact" reports, per contact group, lasting contact
// that began and ended. Both stay active between "Create" and "Stop".
#include "OXBehaviorPrototype.h"
#include "PhysicsCallback.h"

class OXBehavior;

OXERROR CreatePhysicsCollDetectionPrototype(OXBehaviorPrototype** prototype);
OXERROR CreatePhysicsContinuousContactPrototype(OXBehaviorPrototype** prototype);

// "contact on %d" and "contact off %d" for each of the "Number Group
// Output" groups, in place of every output.
void RebuildContactOutputs(OXBehavior& behavior);

// Puts a collision listener on the target's body once it has one.
class PhysicsCollDetectionCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};

// Gives the target's body a contact state with its listener, when it has a
// body now and no state yet; it does not wait.
class PhysicsContinuousContactCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};
