#pragma once
// "Physicalize": gives its target a body described by its parameters (at
// once, without a deferred operation) and takes it away again. The shapes
// follow from index 11 on, as many as the three count settings ask for.
#include "OXBehaviorPrototype.h"

class OXBehavior;

OXERROR CreatePhysicalizePrototype(OXBehaviorPrototype** prototype);

// The input parameters the settings ask for, from index 11 on: "convex %d"
// meshes, "ball position %d" and "ball radius %d" pairs, "concave %d" meshes.
void RebuildPhysicalizeShapes(OXBehavior& behavior);
