#pragma once
// The blocks that compute one value when their input fires: "Op" runs any
// registered parameter operation on its own inputs, "Mini Calculator"
// applies an arithmetic operator, "Identity" copies its inputs to its
// outputs, "Threshold" clamps a float and "Variation" compares a value with
// the one it saw before.
#include "OXErrors.h"

class OXBehaviorPrototype;

OXERROR CreateIdentityPrototype(OXBehaviorPrototype** result);
OXERROR CreateMiniCalculatorPrototype(OXBehaviorPrototype** result);
OXERROR CreateOpPrototype(OXBehaviorPrototype** result);
OXERROR CreateThresholdPrototype(OXBehaviorPrototype** result);
OXERROR CreateVariationPrototype(OXBehaviorPrototype** result);
