#pragma once
// The blocks that depend on time or chance: "Get Delta Time" gives the
// frame's duration, "Per Second" turns speeds into one frame's progression,
// and "Random" draws a value between two limits of its output's type.
#include <cstdint>

#include "OXErrors.h"

constexpr uint32_t DeltaTimeFloatVersion = 0x00020000;

class OXBehaviorPrototype;

OXERROR CreateGetDeltaTimePrototype(OXBehaviorPrototype** result);
OXERROR CreatePerSecondPrototype(OXBehaviorPrototype** result);
OXERROR CreateRandomPrototype(OXBehaviorPrototype** result);
