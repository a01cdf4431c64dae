#pragma once
// A vertex buffer the engine's meshes and blocks fill and draw, handed out
// by the render manager. The operations keep their slot order.
#include "OXRasterizerTypes.h"

#include <cstdint>

class OXRenderContext;

class OXVertexBuffer
{
public:
    virtual ~OXVertexBuffer() = default;
    virtual void Destroy() = 0;
    // 1 when the caller must (re)fill the vertices.
    virtual int Check(OXRenderContext* renderContext, uint32_t vertexCount, uint32_t drawFlags, int dynamic) = 0;
    virtual OXDrawPrimitiveData* Lock(OXRenderContext* renderContext, uint32_t firstVertex, uint32_t vertexCount,
                                      uint32_t lockFlags) = 0;
    virtual void Unlock(OXRenderContext* renderContext) = 0;
    virtual int Draw(OXRenderContext* renderContext, NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount,
                     uint32_t firstVertex, uint32_t vertexCount) = 0;
};
