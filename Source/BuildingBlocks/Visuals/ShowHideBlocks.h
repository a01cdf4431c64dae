#pragma once
// The one-shot blocks that show or hide their target (alone, with its
// descendants, or hierarchically) and the system mouse cursor.
#include "OXBehaviorPrototype.h"

OXERROR CreateHidePrototype(OXBehaviorPrototype** result);
OXERROR CreateShowPrototype(OXBehaviorPrototype** result);
OXERROR CreateHide2DEntityPrototype(OXBehaviorPrototype** result);
OXERROR CreateShow2DEntityPrototype(OXBehaviorPrototype** result);
OXERROR CreateHideHierarchyPrototype(OXBehaviorPrototype** result);
OXERROR CreateShowMouseCursorPrototype(OXBehaviorPrototype** result);
