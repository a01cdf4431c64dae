#pragma once
// Mesh blocks that make or lift flat grids: "BF_GeneratePlane" (a new grid
// of quads on a new entity in the scene) and "BF_HighMapMeshform" (heights
// from the alpha channel of the object's own texture).
#include "OXBehaviorPrototype.h"

OXERROR CreateGeneratePlanePrototype(OXBehaviorPrototype** prototype);
OXERROR CreateHighMapMeshformPrototype(OXBehaviorPrototype** prototype);
