#pragma once
// One draw batch of a mesh's material group. Kept in an XClassArray, so a
// reallocation copies every field by assignment and the index list gets
// storage of its own.
#include "OXRasterizerEnums.h"
#include "XArray.h"

#include <cstdint>

struct OXMeshPrimitive {
    // Type and IndexBufferStart are left unset: whoever adds a primitive
    // sets both before it is drawn.
    OXMeshPrimitive() {}

    NU_PRIMITIVE_TYPE Type;
    XArray<uint16_t> Indices;
    // -1 when the indices are drawn from the list itself.
    int32_t IndexBufferStart;
};
