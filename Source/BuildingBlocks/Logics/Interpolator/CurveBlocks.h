#pragma once
// The blocks that shape a float with an author's 2D curve: two loops that
// step from Min to Max along it, by steps or over a time, and "Bezier
// Transform", which maps one float through it between boundaries.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateBezierInterpolatorPrototype(OXBehaviorPrototype** result);
OXERROR CreateBezierTransformPrototype(OXBehaviorPrototype** result);
OXERROR CreateTimeBezierInterpolatorPrototype(OXBehaviorPrototype** result);
