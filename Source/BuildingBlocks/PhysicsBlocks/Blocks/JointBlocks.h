#pragma once
// The blocks that join the target's body to "Object2"'s: "Set Physics Ball
// Joint", "Set Physics Hinge", "Set Physics Slider" and "Set Physics
// Spring". Each "Create" hands over an operation that makes the kit object
// once both entities have bodies and keeps its handle; "Shutdown" deletes
// it. A hinge is made anew on every "Create".
#include "OXBehaviorPrototype.h"
#include "PhysicsCallback.h"

class OXBehavior;

OXERROR CreateSetPhysicsBallJointPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetPhysicsHingePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetPhysicsSliderPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetPhysicsSpringPrototype(OXBehaviorPrototype** prototype);

// Keeps "Object2", "Position 1" and "Referential 1" of the ball joint's
// input parameters and destroys the rest.
void TrimBallJointInputs(OXBehavior& behavior);

class PhysicsBallJointCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};

class PhysicsHingeCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};

class PhysicsSliderCall final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};

// Unlike the joints, waits for an "Object2".
class PhysicsSpringCall final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};
