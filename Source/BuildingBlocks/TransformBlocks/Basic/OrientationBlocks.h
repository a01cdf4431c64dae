#pragma once
// "Set Orientation" (a direction and an up vector) and "Set Quaternion
// Orientation".
#include "OXBehaviorPrototype.h"

OXERROR CreateSetOrientationPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetQuaternionOrientationPrototype(OXBehaviorPrototype** prototype);
