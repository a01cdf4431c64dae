#pragma once
// The blocks that measure time: a timer that loops until a duration has
// passed, a delayer that waits by staying active, and a chronometer.
#include <cstdint>

#include "OXErrors.h"

// Behaviours from this version on hold their times as "Time" floats.
constexpr uint32_t TimerFloatVersion = 0x00010005;

class OXBehaviorPrototype;

OXERROR CreateTimerPrototype(OXBehaviorPrototype** result);
OXERROR CreateDelayerPrototype(OXBehaviorPrototype** result);
OXERROR CreateChronoPrototype(OXBehaviorPrototype** result);
