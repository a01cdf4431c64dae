#pragma once
// "Scale" and "Set Scale": 3D sprites take the vector's x and y as the size
// of their quad, other entities scale their local axes.
#include "OXBehaviorPrototype.h"

OXERROR CreateScalePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetScalePrototype(OXBehaviorPrototype** prototype);
