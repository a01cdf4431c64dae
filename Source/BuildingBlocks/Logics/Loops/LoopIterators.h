#pragma once
// The blocks that repeat part of a graph one step per "Loop In": a counter,
// a condition loop, and walks of a collection and of an entity hierarchy.
#include <cstdint>

#include "OXErrors.h"

constexpr uint32_t CounterCurrentVersion = 0x00020000;

class OXBehaviorPrototype;

OXERROR CreateCounterPrototype(OXBehaviorPrototype** result);
OXERROR CreateWhilePrototype(OXBehaviorPrototype** result);
OXERROR CreateCollectionIteratorPrototype(OXBehaviorPrototype** result);
OXERROR CreateHierarchyParserPrototype(OXBehaviorPrototype** result);
