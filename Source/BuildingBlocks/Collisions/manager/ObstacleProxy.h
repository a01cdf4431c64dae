#pragma once
// One indexed obstacle: its world box, the per-axis marks of a query (zero
// between queries) and whether it moves.
#include <cstdint>

#include "NuBbox.h"

class OX3dEntity;

struct ObstacleProxy
{
    NuBbox Box;
    // Bit 0 x, bit 1 y, bit 2 z.
    uint16_t Marks = 0;
    uint16_t Moving = 0;
    OX3dEntity* Entity = nullptr;
    // Where its Min and Max endpoints lie in each axis's list, as the last
    // pair computation found them; Odd when a Max lies before its Min.
    uint32_t Place[3][2] = {};
    uint32_t Odd = 0;
    // The next free proxy of its pool block while it is free.
    ObstacleProxy* NextFree = nullptr;
};
