/*
 * Keeps vertices either in a device buffer of the rasterizer or, when that cannot be created, in
 * aligned system memory. Check picks the format, size and storage and records the choice in
 * m_InDevice, which Lock, Unlock and Draw then follow. It therefore has to run before the first
 * Lock, and a return of 1 tells the caller to fill the vertices again. Lock and the system-memory
 * path of Draw share m_DrawData, the record of vertex pointers handed to callers and to
 * DrawPrimitive.
 */
#include "ROXVertexBuffer.h"

#include "NuMemory.h"
#include "OXContext.h"
#include "OXRasterizerContext.h"
#include "OXVertexFormat.h"
#include "ROXRenderContext.h"
#include "ROXRenderManager.h"

namespace {

constexpr size_t SystemMemoryAlignment = 16;

ROXRenderManager* RenderManagerOf(OXContext* context)
{
    return context ? static_cast<ROXRenderManager*>(context->GetRenderManager()) : nullptr;
}

OXRasterizerContext* RasterizerContextOf(OXRenderContext* renderContext)
{
    ROXRenderContext* context = static_cast<ROXRenderContext*>(renderContext);
    return context ? context->GetRasterizerContext() : nullptr;
}

// Points are counted from the vertices, lines and triangles from the indices. With 12 indices a
// triangle list adds 12 / 3 = 4 triangles, while a strip or fan adds 12 - 2 = 10.
void CountDrawnPrimitives(OXRenderStats& stats, NU_PRIMITIVE_TYPE type, int indexCount, uint32_t vertexCount)
{
    switch (type) {
    case NU_POINTLIST:
        stats.NbPointsDrawn += static_cast<int32_t>(vertexCount);
        break;
    case NU_LINELIST:
        stats.NbLinesDrawn += indexCount / 2;
        break;
    case NU_LINESTRIP:
        stats.NbLinesDrawn += indexCount - 1;
        break;
    case NU_TRIANGLELIST:
        stats.NbTrianglesDrawn += indexCount / 3;
        break;
    case NU_TRIANGLESTRIP:
    case NU_TRIANGLEFAN:
        stats.NbTrianglesDrawn += indexCount - 2;
        break;
    }
    stats.NbVerticesProcessed += static_cast<int32_t>(vertexCount);
}

} // namespace

ROXVertexBuffer::ROXVertexBuffer(OXContext* context) : m_Context(context)
{
    // Without a render manager the index keeps its default of 0, which Check reads as "no device
    // object possible" and so uses system memory.
    if (ROXRenderManager* renderManager = RenderManagerOf(context))
        m_ObjectIndex = renderManager->CreateObjectIndex(OX_RASTERIZER_OBJ_VERTEXBUFFER);
}

ROXVertexBuffer::~ROXVertexBuffer()
{
    if (ROXRenderManager* renderManager = RenderManagerOf(m_Context))
        if (m_ObjectIndex)
            renderManager->ReleaseObjectIndex(m_ObjectIndex, OX_RASTERIZER_OBJ_VERTEXBUFFER);
    NuDeleteAligned(m_SystemMemory);
}

void ROXVertexBuffer::Destroy()
{
    if (ROXRenderManager* renderManager = RenderManagerOf(m_Context))
        renderManager->DestroyVertexBuffer(this);
}

// Returns 1 when the vertices must be written again, and 0 when the contents still hold or there
// is no rasterizer context.
int ROXVertexBuffer::Check(OXRenderContext* renderContext, uint32_t vertexCount, uint32_t drawFlags, int dynamic)
{
    OXRasterizerContext* rasterizerContext = RasterizerContextOf(renderContext);
    if (!rasterizerContext)
        return 0;
    OXVertexBufferDesc* deviceBuffer = rasterizerContext->GetVertexBufferData(m_ObjectIndex);
    uint32_t vertexSize = 0;
    const NU_VERTEX_FORMAT format = GetVertexFormatFromFlags(drawFlags, vertexSize);
    // Only a larger vertex count forces a new buffer: one made for 100 vertices still serves a
    // request for 60. A change in the dynamic argument alone does not count.
    const bool changed = drawFlags != m_DrawData.Flags || format != m_Desc.VertexFormat ||
                         m_Desc.MaxVertexCount < vertexCount;
    if (deviceBuffer && !changed)
        return 0;
    // The old device object goes first because the new one is created under the same index.
    if (deviceBuffer)
        rasterizerContext->DeleteObject(m_ObjectIndex, OX_RASTERIZER_OBJ_VERTEXBUFFER);

    m_Desc.VertexFormat = format;
    m_Desc.VertexSize = vertexSize;
    m_Desc.MaxVertexCount = vertexCount;
    m_DrawData.Flags = drawFlags;
    m_Desc.Flags = OX_BUFFER_WRITEONLY;
    if (drawFlags & OX_DP_DOCLIP)
        m_Desc.Flags |= OX_BUFFER_DOCLIP;
    if (dynamic)
        m_Desc.Flags |= OX_BUFFER_DYNAMIC;
    // Also reached with unchanged settings when no device buffer exists, so creation is tried
    // again at each such Check. A new device buffer starts without the caller's vertices, hence
    // the 1.
    if (m_ObjectIndex && rasterizerContext->CreateObject(m_ObjectIndex, OX_RASTERIZER_OBJ_VERTEXBUFFER, &m_Desc)) {
        m_InDevice = 1;
        return 1;
    }
    // Remembered before the reset, since moving from the device to system memory loses the
    // contents even if the format stayed the same.
    const bool wasInDevice = m_InDevice != 0;
    m_InDevice = 0;
    // The division rounds down, so one word is added to cover a remainder: 3 vertices of 30 bytes
    // give 90 / 4 + 1 = 23 words, or 92 bytes.
    GrowSystemMemory(vertexSize * vertexCount / 4 + 1);
    return changed || wasInDevice ? 1 : 0;
}

// The block never shrinks, and growing it drops the old contents instead of copying them.
void ROXVertexBuffer::GrowSystemMemory(uint32_t words)
{
    if (words <= m_SystemMemoryWords)
        return;
    NuDeleteAligned(m_SystemMemory);
    m_SystemMemory = static_cast<uint32_t*>(NuNewAligned(static_cast<size_t>(words) * 4, SystemMemoryAlignment));
    // After a failed allocation the capacity is 0, so the next request tries again.
    m_SystemMemoryWords = m_SystemMemory ? words : 0;
}

// Returns a pointer to the member m_DrawData, not a copy; a later Lock rewrites it. Null means
// that no memory could be reached. The flags matter only for a device buffer.
OXDrawPrimitiveData* ROXVertexBuffer::Lock(OXRenderContext* renderContext, uint32_t firstVertex,
                                           uint32_t vertexCount, uint32_t lockFlags)
{
    OXRasterizerContext* rasterizerContext = RasterizerContextOf(renderContext);
    void* memory = nullptr;
    if (m_InDevice) {
        if (rasterizerContext)
            memory = rasterizerContext->LockVertexBuffer(m_ObjectIndex, firstVertex, vertexCount, lockFlags);
    } else if (m_SystemMemory && firstVertex + vertexCount <= m_Desc.MaxVertexCount) {
        // The offset is in bytes: vertex 10 of a 32-byte format starts 320 bytes in.
        memory = reinterpret_cast<uint8_t*>(m_SystemMemory) + static_cast<size_t>(firstVertex) * m_Desc.VertexSize;
    }
    if (!memory)
        return nullptr;
    m_DrawData.VertexCount = static_cast<int32_t>(vertexCount);
    SetDrawPrimitivePointers(memory, m_Desc, m_DrawData);
    return &m_DrawData;
}

void ROXVertexBuffer::Unlock(OXRenderContext* renderContext)
{
    OXRasterizerContext* rasterizerContext = RasterizerContextOf(renderContext);
    if (m_InDevice && rasterizerContext)
        rasterizerContext->UnlockVertexBuffer(m_ObjectIndex);
}

int ROXVertexBuffer::Draw(OXRenderContext* renderContext, NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount,
                          uint32_t firstVertex, uint32_t vertexCount)
{
    if (vertexCount == 0)
        return 0;
    ROXRenderContext* context = static_cast<ROXRenderContext*>(renderContext);
    OXRasterizerContext* rasterizerContext = RasterizerContextOf(renderContext);
    if (!rasterizerContext)
        return 0;
    rasterizerContext->SetRenderState(NU_RS_LIGHTING, (m_DrawData.Flags & OX_DP_LIGHT) ? 1 : 0);
    // Without indices the vertices are taken in order, so 6 of them in a triangle list count as 2
    // triangles.
    if (!indices)
        indexCount = static_cast<int>(vertexCount);
    // The context cannot be null here, because a null one gives no rasterizer context and has
    // already returned.
    CountDrawnPrimitives(context->GetStats(), type, indexCount, vertexCount);
    if (m_InDevice)
        return rasterizerContext->DrawPrimitiveVB(type, m_ObjectIndex, static_cast<int>(firstVertex),
                                                  static_cast<int>(vertexCount), indices, indexCount);
    if (!m_SystemMemory || firstVertex + vertexCount > m_Desc.MaxVertexCount)
        return 0;
    // The pointers are set again because the last Lock may have started at another vertex.
    m_DrawData.VertexCount = static_cast<int32_t>(vertexCount);
    SetDrawPrimitivePointers(reinterpret_cast<uint8_t*>(m_SystemMemory) +
                                 static_cast<size_t>(firstVertex) * m_Desc.VertexSize,
                             m_Desc, m_DrawData);
    return rasterizerContext->DrawPrimitive(type, indices, indexCount, &m_DrawData);
}
