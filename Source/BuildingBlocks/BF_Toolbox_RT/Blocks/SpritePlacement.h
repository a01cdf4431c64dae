#pragma once
// Place a 2D entity or a 3D sprite and set its texture window in one step.
// The setting "Add Input:" chooses which values come from input pins (in
// the order position, size, offset, texture window); the others keep the
// entity's own. Changing the setting rebuilds the pins.
#include "OXBehaviorPrototype.h"

OXERROR CreateSet2DSpriteOldPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSet2DSpritePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSet3DSpritePrototype(OXBehaviorPrototype** prototype);
