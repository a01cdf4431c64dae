#pragma once
// Compiled shader code, as 32-bit words.
#include "OXRasterizerObjectDesc.h"

#include <cstdint>

class OXVertexShaderDesc : public OXRasterizerObjectDesc
{
public:
    uint32_t* Function = nullptr;
    uint32_t FunctionSize = 0;
};
