#pragma once
// The blocks that edit curves and their control points: "Add Control
// Point", "Remove Control Point" and the four property blocks.
#include "OXBehaviorPrototype.h"

OXERROR CreateAddControlPointPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateRemoveControlPointPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetControlPointPropertiesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetControlPointPropertiesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetCurvePropertiesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetCurvePropertiesPrototype(OXBehaviorPrototype** prototype);
