#pragma once
// "Get Square From 3D Pos", "Set Square From 3D Pos" and "Set Grid
// Priority": blocks that read or write one square, or one grid.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateGetSquarePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetSquarePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetGridPriorityPrototype(OXBehaviorPrototype** result);
