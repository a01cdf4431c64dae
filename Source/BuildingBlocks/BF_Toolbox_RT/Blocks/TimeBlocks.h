#pragma once
// "BF_GetTime" reads the toolbox's game clock, "BF_Timer" runs, pauses and
// resets it, "BF_Chrono" is a stopwatch and "BF ConvertTimeToString" formats
// a time as minutes, seconds and hundredths.
#include <string>

#include "OXBehaviorPrototype.h"

OXERROR CreateGetTimePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateTimerPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateChronoPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateConvertTimeToStringPrototype(OXBehaviorPrototype** prototype);

// "MM:SS:HH" of a time in milliseconds; "00:00:00" outside (0, one hour).
std::string TimeToString(float milliseconds);
