#pragma once
// The path-finding blocks: "Grid Path Init" builds the path graph, "Grid
// Path Solver" solves a path for its target over several frames and hands
// it out as a path ID, a list of points or a curve, and "Character Grid
// Path Follow" walks a character along a path ID.
#include <cstdint>

#include "OXErrors.h"

// The solver's version; behaviours of another one hold the goal's
// referential before its position.
constexpr uint32_t SolverVersion = 0x00020000;

class OXBehaviorPrototype;

OXERROR CreateGridPathInitPrototype(OXBehaviorPrototype** result);
OXERROR CreateGridPathSolverPrototype(OXBehaviorPrototype** result);
OXERROR CreateCharacterGridPathFollowPrototype(OXBehaviorPrototype** result);
