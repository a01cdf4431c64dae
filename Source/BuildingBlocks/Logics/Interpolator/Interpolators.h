#pragma once
// The blocks that blend two values A and B by a percentage: "Interpolator",
// which follows the type of its output, the older blocks fixed to one type,
// and "Interpolator Object Orientation", which blends the orientations of
// two entities.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateInterpolatorPrototype(OXBehaviorPrototype** result);
OXERROR CreateInterpolatorColorPrototype(OXBehaviorPrototype** result);
OXERROR CreateInterpolatorFloatPrototype(OXBehaviorPrototype** result);
OXERROR CreateInterpolatorHsvColorPrototype(OXBehaviorPrototype** result);
OXERROR CreateInterpolatorIntPrototype(OXBehaviorPrototype** result);
OXERROR CreateInterpolatorMatrixPrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectOrientationPrototype(OXBehaviorPrototype** result);
OXERROR CreateInterpolatorVectorPrototype(OXBehaviorPrototype** result);
