#pragma once
// Loop blocks that bend a direction away from the collision manager's
// obstacles, each seen as a sphere of influence around its barycentre:
// "Avoid Obstacles" computes the new direction, "Home on Entity" turns and
// moves its target towards a destination one step per call.
#include "OXBehaviorPrototype.h"

OXERROR CreateAvoidObstaclesPrototype(OXBehaviorPrototype** result);
OXERROR CreateHomeOnEntityPrototype(OXBehaviorPrototype** result);
