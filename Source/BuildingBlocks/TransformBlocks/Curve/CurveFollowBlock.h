/*
 * Declares the factory that hands the finished prototype back through its argument.
 */
#pragma once
// "Curve Follow".
#include "OXBehaviorPrototype.h"

OXERROR CreateCurveFollowPrototype(OXBehaviorPrototype** prototype);
