#pragma once
// "Get Pos From Value": a loop over the squares of the current scene's
// grids whose value in a layer passes a test against a value.
#include <cstdint>
#include "OXErrors.h"

class OXBehaviorPrototype;

// Where the walk stands between two steps, kept in the block's "local".
struct PosFromValueState
{
    int32_t CursorX = 0;
    int32_t CursorZ = 0;
    int32_t GridIndex = 0;
    int32_t Comparison = 0;
};
static_assert(sizeof(PosFromValueState) == 16);

OXERROR CreateGetPosFromValuePrototype(OXBehaviorPrototype** result);
