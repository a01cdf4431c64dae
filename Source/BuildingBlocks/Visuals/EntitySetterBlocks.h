#pragma once
// The one-shot blocks that pass their parameters to one property of a 2D
// entity, a sprite or a 3D sprite: material, parent, position, orientation
// mode, colour key and rectangles.
#include "OXBehaviorPrototype.h"

OXERROR CreateSet2DMaterialPrototype(OXBehaviorPrototype** result);
OXERROR CreateSet2DParentPrototype(OXBehaviorPrototype** result);
OXERROR CreateSet2DPositionPrototype(OXBehaviorPrototype** result);
OXERROR CreateSet3DSpriteModePrototype(OXBehaviorPrototype** result);
OXERROR CreateSetColorKey2DPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetRectanglesPrototype(OXBehaviorPrototype** result);
