/*
 * Declares the factory that returns the block's prototype through a pointer.
 */
#pragma once
// "Move To".
#include "OXBehaviorPrototype.h"

OXERROR CreateMoveToPrototype(OXBehaviorPrototype** prototype);
