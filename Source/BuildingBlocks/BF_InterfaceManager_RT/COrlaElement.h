#pragma once
// One stored cell of an installed array: a 32-bit value (an int, the bits
// of a float, an object id), the text of a string cell, or the value bytes
// of a parameter cell with the parameter's type.
#include <cstdint>
#include <string>
#include <vector>

#include "OXDataArray.h"

class COrlaElement
{
public:
    virtual ~COrlaElement() = default;

    int Type = OX_ARRAYTYPE_INT;
    uint32_t Value = 0;
    std::string Text;
    OXGUID ParameterType;
    std::vector<uint8_t> ParameterValue;
};
