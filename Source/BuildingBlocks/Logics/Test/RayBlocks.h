#pragma once
// The blocks that cast a ray into the scene and report the nearest object
// hit: against the boxes of a group's members, and against the geometry of
// the scene's 3D objects, characters (by body part) and 3D sprites.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateRayIntersectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateRayBoxIntersectionPrototype(OXBehaviorPrototype** result);
