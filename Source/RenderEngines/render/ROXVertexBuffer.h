/*
 * Holds both forms of storage behind one interface. The expected order is Check, then Lock,
 * writing and Unlock, then Draw. Check sets m_Desc and m_InDevice, and the other calls rely on
 * them.
 */
#pragma once
// The engine's vertex buffer: a device vertex buffer of the first
// rasterizer when one can be made, else a copy in system memory drawn
// through DrawPrimitive.
#include "OXVertexBuffer.h"
#include "OXVertexBufferDesc.h"

#include <cstdint>

class OXContext;
class OXRasterizerContext;

class ROXVertexBuffer : public OXVertexBuffer
{
public:
    explicit ROXVertexBuffer(OXContext* context);
    ~ROXVertexBuffer() override;
    // A copy would release the same object index and free the same memory a second time.
    ROXVertexBuffer(const ROXVertexBuffer&) = delete;
    ROXVertexBuffer& operator=(const ROXVertexBuffer&) = delete;

    void Destroy() override;
    int Check(OXRenderContext* renderContext, uint32_t vertexCount, uint32_t drawFlags, int dynamic) override;
    OXDrawPrimitiveData* Lock(OXRenderContext* renderContext, uint32_t firstVertex, uint32_t vertexCount,
                              uint32_t lockFlags) override;
    void Unlock(OXRenderContext* renderContext) override;
    int Draw(OXRenderContext* renderContext, NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount,
             uint32_t firstVertex, uint32_t vertexCount) override;

    int GetObjectIndex() const { return m_ObjectIndex; }
    int IsInDevice() const { return m_InDevice; }

private:
    void GrowSystemMemory(uint32_t words);

    // Index shared with the rasterizer; 0 means none was obtained.
    int32_t m_ObjectIndex = 0;
    OXVertexBufferDesc m_Desc;
    uint32_t* m_SystemMemory = nullptr;
    // Capacity in 4-byte words, which may exceed what m_Desc needs.
    uint32_t m_SystemMemoryWords = 0;
    OXContext* m_Context = nullptr;
    OXDrawPrimitiveData m_DrawData;
    // Non-zero while the vertices live in the device buffer.
    int32_t m_InDevice = 0;
};
