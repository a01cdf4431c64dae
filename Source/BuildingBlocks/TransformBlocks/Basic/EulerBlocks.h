#pragma once
// "Set Euler Orientation", whose setting "Merge Angles Params" chooses one
// "Orientation" input or three angle inputs, and "Get Euler Orientation".
#include "OXBehaviorPrototype.h"

OXERROR CreateSetEulerOrientationPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetEulerOrientationPrototype(OXBehaviorPrototype** prototype);
