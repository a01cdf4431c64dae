#pragma once
// "Physics Impulse": changes a body's momentum once, at a point and along a
// direction that other entities' frames may give; with "Constant Force ?"
// the impulse is scaled by the physics step, so that a push every frame
// acts as a force.
#include "OXBehaviorPrototype.h"

class OXBehavior;

OXERROR CreatePhysicsImpulsePrototype(OXBehaviorPrototype** prototype);

// Names inputs 0 to 3 after the "2 pos instead of dir ?" setting.
void RenameImpulseInputs(OXBehavior& behavior);
