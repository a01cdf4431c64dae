#pragma once
// The named bits of one flags type, in declaration order.
#include <cstdint>

struct OXFlagsStruct
{
    int Count = 0;
    int* Values = nullptr;
    // Owned C strings, one per value.
    char** Names = nullptr;
};
