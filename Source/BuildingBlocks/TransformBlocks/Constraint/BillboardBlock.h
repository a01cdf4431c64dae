/*
 * Declares the factory that makes the prototype of the "Billboard" block.
 */
#pragma once
// "Billboard".
#include "OXBehaviorPrototype.h"

OXERROR CreateBillboardPrototype(OXBehaviorPrototype** prototype);
