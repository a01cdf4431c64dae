#pragma once
// The blocks that declare obstacles and detect collisions against them:
// "Add Obstacle", "Declare Obstacles", "Collision Detection" and
// "Multi Collision Detection".
#include "OXBehaviorPrototype.h"

OXERROR CreateAddObstaclePrototype(OXBehaviorPrototype** result);
OXERROR CreateDeclareObstaclesPrototype(OXBehaviorPrototype** result);
OXERROR CreateCollisionDetectionPrototype(OXBehaviorPrototype** result);
OXERROR CreateMultiCollisionDetectionPrototype(OXBehaviorPrototype** result);
