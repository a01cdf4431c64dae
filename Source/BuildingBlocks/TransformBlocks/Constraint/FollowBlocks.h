#pragma once
// "Keep At Constant Distance" and "Mimic".
#include "OXBehaviorPrototype.h"

OXERROR CreateKeepAtConstantDistancePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateMimicPrototype(OXBehaviorPrototype** prototype);
