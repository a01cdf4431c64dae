#pragma once
// The members of one structure type: a parameter type and a name each.
#include "OXGUID.h"

struct OXStructStruct
{
    int Count = 0;
    OXGUID* MemberGuids = nullptr;
    // Owned C strings, one per member.
    char** MemberNames = nullptr;
};
