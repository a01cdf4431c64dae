#pragma once
// What the grid blocks need beside the block access: the grid manager, the
// square under a position, pin names made of an index and layer inputs
// retyped.
#include <cstdio>

#include "BlockAccess.h"

class GridManager;
class OX3dEntity;
class OXGrid;
class OXParameterIn;
struct NuVector;

// The library's manager, null when the context has none.
GridManager* FindGridManager(const BlockAccess& block);

// The square under a position given in the reference's frame (world
// without one), on the grid preferred there; no grid when none holds it.
struct GridSquare
{
    OXGrid* Grid = nullptr;
    int X = 0;
    int Z = 0;
};
GridSquare FindSquareAt(GridManager& grids, NuVector& position, OX3dEntity* reference);

// A pin or parameter name made of a format and an index.
struct IndexedName
{
    IndexedName(const char* format, int index) { std::snprintf(Text, sizeof(Text), format, index); }
    char Text[32];
};

// Gives a layer input the type "Layer Type", and the input it shares its
// source with too.
void RetypeToLayerType(OXParameterIn* input);
