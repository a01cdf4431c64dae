#pragma once
// The blocks that change the shape and order of the target array: columns
// inserted, removed and moved; rows moved, swapped, reversed, shuffled,
// sorted and made unique; whole columns computed; rows changed or removed
// where their cell passes a test.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateInsertColumnPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveColumnPrototype(OXBehaviorPrototype** result);
OXERROR CreateMoveColumnPrototype(OXBehaviorPrototype** result);
OXERROR CreateMoveRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateSwapRowsPrototype(OXBehaviorPrototype** result);
OXERROR CreateReverseOrderPrototype(OXBehaviorPrototype** result);
OXERROR CreateShuffleOrderPrototype(OXBehaviorPrototype** result);
OXERROR CreateSortRowsPrototype(OXBehaviorPrototype** result);
OXERROR CreateMakeRowsUniquePrototype(OXBehaviorPrototype** result);
OXERROR CreateColumnTransformPrototype(OXBehaviorPrototype** result);
OXERROR CreateColumnOperationPrototype(OXBehaviorPrototype** result);
OXERROR CreateChangeValueIfPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveRowIfPrototype(OXBehaviorPrototype** result);
