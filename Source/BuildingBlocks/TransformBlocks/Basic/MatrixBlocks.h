#pragma once
// "Set Local Matrix", "Set World Matrix", "Set Parent" and "Add Child".
#include "OXBehaviorPrototype.h"

OXERROR CreateSetLocalMatrixPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetWorldMatrixPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateSetParentPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateAddChildPrototype(OXBehaviorPrototype** prototype);
