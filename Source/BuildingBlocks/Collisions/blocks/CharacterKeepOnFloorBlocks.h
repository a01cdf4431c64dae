#pragma once
// "Character Keep On Floor" puts a character on the nearest floor once per
// call; "Character Keep On Floor Limits" also keeps its box inside the
// floor, as if the floor's outline were a wall.
#include "OXBehaviorPrototype.h"

OXERROR CreateCharacterKeepOnFloorPrototype(OXBehaviorPrototype** result);
OXERROR CreateCharacterKeepOnFloorLimitsPrototype(OXBehaviorPrototype** result);
