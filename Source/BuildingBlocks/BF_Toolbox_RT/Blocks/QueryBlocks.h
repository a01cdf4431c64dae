#pragma once
// Query blocks of the toolbox: a group's bounding box, an object's render
// priority, a 2D entity's source rectangle, the flushing of textures and a
// bounding-sphere intersection test between two entities.
#include "OXBehaviorPrototype.h"

OXERROR CreateGetGroupBoundingBoxPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetZOrderPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetUV2DSpritePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateFlushTexturesPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateBoundingSphereIntersectionPrototype(OXBehaviorPrototype** prototype);
