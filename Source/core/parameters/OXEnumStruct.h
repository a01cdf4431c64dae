#pragma once
// The values of one enumeration type, in declaration order.
#include <cstdint>

struct OXEnumStruct
{
    int Count = 0;
    int* Values = nullptr;
    // Owned C strings, one per value.
    char** Names = nullptr;
};
