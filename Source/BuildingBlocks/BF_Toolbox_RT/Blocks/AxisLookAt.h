#pragma once
// "BF LookAt": the transformation library's look-at step with chosen
// components of the direction dropped first, so that an entity (a turret)
// turns only within a plane.
#include "OXBehaviorPrototype.h"

OXERROR CreateAxisLookAtPrototype(OXBehaviorPrototype** prototype);
