/*
 * Turns a "Hierarchy" value of 1, also the fallback, into 0.
 */
#include "TransformAccess.h"

int KeepChildren(const BlockAccess& block, int hierarchyInput) { return block.Input<int>(hierarchyInput, 1) ? 0 : 1; }
