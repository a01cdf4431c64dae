#pragma once
// "Position On Curve".
#include "OXBehaviorPrototype.h"

OXERROR CreatePositionOnCurvePrototype(OXBehaviorPrototype** prototype);
