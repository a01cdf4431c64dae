#pragma once
// "BF Homing Missile": each step blends its target's velocity direction
// towards the destination, moves and orients the target along it, and
// tells whether the destination's radius is reached; a script loops it
// every frame through "Loop Out" and "Loop In".
#include "OXBehaviorPrototype.h"

OXERROR CreateHomingMissilePrototype(OXBehaviorPrototype** prototype);
