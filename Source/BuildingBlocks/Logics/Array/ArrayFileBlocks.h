#pragma once
// The blocks that load the target array from a tab-separated text file and
// save columns of it to one.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateArrayLoadPrototype(OXBehaviorPrototype** result);
OXERROR CreateArraySavePrototype(OXBehaviorPrototype** result);
