#pragma once
// "Layer Slider": keeps a 3D entity out of the squares of grid layers whose
// value is not 0, sliding it along their sides and around their corners.
#include "NuVector.h"
#include "OXErrors.h"

class OXBehaviorPrototype;

// The target's previous world position, kept in the block's buffer local
// itself: the behaviour owns no memory and a copy or a saved composition
// carries nothing but these twelve bytes.
struct LayerSliderState
{
    NuVector PreviousPosition;
};
static_assert(sizeof(LayerSliderState) == 12);

OXERROR CreateLayerSliderPrototype(OXBehaviorPrototype** result);
