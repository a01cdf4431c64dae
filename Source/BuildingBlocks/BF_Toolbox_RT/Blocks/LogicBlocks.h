#pragma once
// Small logic and conversion blocks of the toolbox: a wrapping counter, a
// search of an object's name for substrings, boxes and angles from vectors,
// pixel and homogeneous coordinates, an iterator over an entity's children
// and the reactivation of an object's scripts.
#include "Nu2DVector.h"
#include "OXBehaviorPrototype.h"

OXERROR CreateActivateObjectPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateChildrenIteratorPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateConvertBoxPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateConvertPixelHomogenPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateCounterPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateFindSubStringPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetFullAnglePrototype(OXBehaviorPrototype** prototype);

// The angle from a to b, counter-clockwise, 0 to 2 pi.
float FullAngle(Nu2DVector a, Nu2DVector b);
