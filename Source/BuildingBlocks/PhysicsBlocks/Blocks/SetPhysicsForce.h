#pragma once
// "SetPhysicsForce": "Create" attaches a lasting force to the target's body
// (once it has one); "Shutdown" removes it.
#include "OXBehaviorPrototype.h"

OXERROR CreateSetPhysicsForcePrototype(OXBehaviorPrototype** prototype);
