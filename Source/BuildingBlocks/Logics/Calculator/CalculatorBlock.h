#pragma once
// "Calculator": evaluates an author's expression over its input parameters
// into "x", compiling it again whenever its text changes.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateCalculatorPrototype(OXBehaviorPrototype** result);
