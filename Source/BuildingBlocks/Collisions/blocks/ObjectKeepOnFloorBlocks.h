#pragma once
// "Object Keep On Floor" puts its target on the nearest floor once per
// call; "Object Keep On Floor V2" keeps it at an altitude above the floors
// frame after frame, by one probe point or by the four bottom corners of
// its box, optionally tilting it to the slope and sliding it back along
// the floors' border.
#include "OXBehaviorPrototype.h"

OXERROR CreateObjectKeepOnFloorPrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectKeepOnFloorV2Prototype(OXBehaviorPrototype** result);
