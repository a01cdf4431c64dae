#pragma once
// The one-shot blocks that change a sprite's current slot, and any chosen
// set of a 2D entity's position, z order, background, size, pickability,
// clipping and parent alignment. "Edit 2D Entity" keeps exactly the input
// parameters of the components its setting chooses, in a fixed order, and
// rebuilds them whenever the setting is edited.
#include <cstdint>

#include "OXBehaviorPrototype.h"

// The "SpriteEdition" bits, in the order of the parameter layout.
enum SpriteEditionComponent : uint32_t {
    EditPosition = 1,
    EditZOrdering = 2,
    EditBackground = 4,
    EditSize = 8,
    EditPickable = 16,
    EditClipToParent = 32,
    EditParentAlignment = 64,
};
// What a setting that cannot be read edits, and what Load gives a setting
// saved with another type.
constexpr uint32_t EditFallbackComponents = EditPosition | EditZOrdering | EditBackground;

OXERROR CreateChangeSpriteSlotPrototype(OXBehaviorPrototype** result);
OXERROR CreateEdit2DEntityPrototype(OXBehaviorPrototype** result);
