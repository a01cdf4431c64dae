/*
 * Describes an index buffer by its flags, its capacity and its current count.
 */
#pragma once
// Indices are 16-bit.
#include "OXRasterizerObjectDesc.h"

#include <cstdint>

class OXIndexBufferDesc : public OXRasterizerObjectDesc
{
public:
    uint32_t Flags = 0; // OX_BUFFER_DESC_FLAGS
    uint32_t MaxIndexCount = 0;
    uint32_t CurrentICount = 0;
};
