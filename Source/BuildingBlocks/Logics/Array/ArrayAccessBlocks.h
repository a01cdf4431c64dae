#pragma once
// The blocks that read and write cells, rows and column names of the target
// array, find rows by its key column, add and remove rows and empty it.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateGetCellPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetCellPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateAddRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetKeyRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetKeyRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveKeyRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateRemoveRowPrototype(OXBehaviorPrototype** result);
OXERROR CreateGetColumnNamePrototype(OXBehaviorPrototype** result);
OXERROR CreateClearArrayPrototype(OXBehaviorPrototype** result);
