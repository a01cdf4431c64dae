#pragma once
// The operation numbers that blocks "Op" of the first version saved in
// their local 1, with the GUID of the operation type each stands for. Some
// name operations no library of this system registers; a block that uses
// one has no function.
#include "OXDefines.h"

// The null GUID for a number outside the table.
OXGUID OpOperationOfIndex(int index);
