#pragma once
// The blocks that keep their target out of the obstacles: "Prevent
// Collision" for any 3D entity and "Character Prevent From Collision",
// which lets a character walk off an obstacle it touches.
#include "OXBehaviorPrototype.h"

OXERROR CreatePreventCollisionPrototype(OXBehaviorPrototype** result);
OXERROR CreateCharacterPreventFromCollisionPrototype(OXBehaviorPrototype** result);
