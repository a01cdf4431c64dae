#pragma once
#include "OXRasterizerEnums.h"
#include "OXRasterizerObjectDesc.h"

#include <cstdint>

class OXVertexBufferDesc : public OXRasterizerObjectDesc
{
public:
    uint32_t Flags = 0; // OX_BUFFER_DESC_FLAGS
    NU_VERTEX_FORMAT VertexFormat = NU_VF_NONE;
    uint32_t MaxVertexCount = 0;
    uint32_t VertexSize = 0;
    uint32_t CurrentVCount = 0; // where the next piece of a dynamic buffer goes
};
