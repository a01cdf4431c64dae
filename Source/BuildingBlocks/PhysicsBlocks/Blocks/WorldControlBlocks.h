#pragma once
// The blocks that act on the physics world as a whole: "Set Physics
// Globals" (gravity and time factor, or a rebuilt world), "Physics Reset",
// "Physics WakeUp", "DeleteCollisionSurfaces" and "Get Profiler Values",
// with the deferred operations of the middle three.
#include "OXBehaviorPrototype.h"
#include "PhysicsCallback.h"

OXERROR CreateSetPhysicsGlobalsPrototype(OXBehaviorPrototype** prototype);
OXERROR CreatePhysicsResetPrototype(OXBehaviorPrototype** prototype);
OXERROR CreatePhysicsWakeUpPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateDeleteCollisionSurfacesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetProfilerValuesPrototype(OXBehaviorPrototype** prototype);

// Destroys the world and makes a new one; finished at once.
class PhysicsResetCall final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};

// Puts the target's body back into the simulation once it has one.
class PhysicsWakeUpCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};

// Forgets the compiled surfaces once no entity has a body, asking for that
// (with a beep) at every step until then.
class DeleteCollisionSurfacesCallback final : public PhysicsCallback
{
public:
    using PhysicsCallback::PhysicsCallback;
    int Execute() override;
};
