#pragma once
// The blocks that drive a float from A to B over loop steps or over time:
// linearly, along a 2D curve or along gradient noise, and the one that walks
// a 2D curve in fixed increments.
#include <cstdint>

#include "OXErrors.h"

// Behaviours from this version on keep "Time" spans.
constexpr uint32_t ProgressionTimeVersion = 0x00010005;

class OXBehaviorPrototype;

OXERROR CreateBezierProgressionPrototype(OXBehaviorPrototype** result);
OXERROR CreateIbcqPrototype(OXBehaviorPrototype** result);
OXERROR CreateLinearProgressionPrototype(OXBehaviorPrototype** result);
OXERROR CreateNoiseProgressionPrototype(OXBehaviorPrototype** result);
