#pragma once
#include "NuImageDescEx.h"
#include "OXRasterizerObjectDesc.h"

#include <cstdint>

class OXTextureDesc : public OXRasterizerObjectDesc
{
public:
    uint32_t Flags = 0; // OX_TEXTURE_DESC_FLAGS
    uint32_t Reserved = 0;
    NuImageDescEx Format; // width and height are the texture's
    uint32_t MipMapCount = 0;
};
