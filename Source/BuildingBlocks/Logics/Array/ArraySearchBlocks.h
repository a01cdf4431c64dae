#pragma once
// The blocks that search the target array, test a cell, count matches,
// iterate over its rows, find the highest, lowest and nearest values of a
// column, add up or multiply a column, and gather a group from the objects
// of the matching rows.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateRowSearchPrototype(OXBehaviorPrototype** result);
OXERROR CreateTestCellPrototype(OXBehaviorPrototype** result);
OXERROR CreateValueCountPrototype(OXBehaviorPrototype** result);
OXERROR CreateArrayIteratorPrototype(OXBehaviorPrototype** result);
OXERROR CreateArrayIteratorIfPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetHighestPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetLowestPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetNearestPrototype(OXBehaviorPrototype** result);
OXERROR CreateColumnSumPrototype(OXBehaviorPrototype** result);
OXERROR CreateColumnProductPrototype(OXBehaviorPrototype** result);
OXERROR CreateCreateGroupFromArrayPrototype(OXBehaviorPrototype** result);
