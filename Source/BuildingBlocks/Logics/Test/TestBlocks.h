#pragma once
// The blocks that choose an output by a test: a comparison of two values,
// the distance between two entities against a range, an obstacle on the
// segment between two entities, and whether an entity is in view.
#include <cstdint>

#include "OXErrors.h"

constexpr uint32_t ViewFrustumVersion = 0x00030000;

class OXBehaviorPrototype;

OXERROR CreateIsInViewFrustumPrototype(OXBehaviorPrototype** result);
OXERROR CreateObjectBetweenPrototype(OXBehaviorPrototype** result);
OXERROR CreateProximityPrototype(OXBehaviorPrototype** result);
OXERROR CreateTestPrototype(OXBehaviorPrototype** result);
