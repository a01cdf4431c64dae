#pragma once
// "3D Entity Fill" and "Fill Layer": blocks that write many squares at once.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateEntityFillPrototype(OXBehaviorPrototype** result);
OXERROR CreateFillLayerPrototype(OXBehaviorPrototype** result);
