/*
 * Stores text geometry in batches whose vertices 16-bit indices can address. A caller reserves
 * vertices first, which picks the batch and points CallVertices at the new range, then reserves
 * indices, writes them counting from 0 within that range, and has TrimIndices shift them to the
 * batch's numbering. Draw then issues each batch up to the current one. Clear keeps batches and
 * arrays, so text laid out again reuses them.
 */
#include "CompiledText.h"

#include <algorithm>
#include <cstring>

#include "OXRasterizerEnums.h"
#include "OXRenderContext.h"

namespace {

constexpr int PositionFloats = 4;
constexpr int NormalFloats = 3;
constexpr int TexCoordFloats = 2;

void SetStrides(OXDrawPrimitiveData& data)
{
    data.PositionStride = PositionFloats * sizeof(float);
    data.NormalStride = NormalFloats * sizeof(float);
    data.ColorStride = sizeof(uint32_t);
    data.SpecularColorStride = sizeof(uint32_t);
    data.TexCoordStride = TexCoordFloats * sizeof(float);
    for (int32_t& stride : data.TexCoordStrides)
        stride = TexCoordFloats * sizeof(float);
}

// Only the first kept vertices are copied; the rest of the new array is zero. The old array is
// freed on the move, so pointers into it become invalid.
template <class T>
void Reallocate(std::unique_ptr<T[]>& array, int capacity, int kept, int components)
{
    auto grown = std::make_unique<T[]>(static_cast<size_t>(capacity) * components);
    if (array && kept > 0)
        std::memcpy(grown.get(), array.get(), static_cast<size_t>(kept) * components * sizeof(T));
    array = std::move(grown);
}

} // namespace

CompiledText::CompiledText()
{
    // One batch exists from the start, which lets Current() index m_Batches without a test.
    m_Batches.push_back(std::make_unique<Batch>());
    SetStrides(m_Batches[0]->Vertices);
    SetStrides(CallVertices);
}

CompiledText::~CompiledText() = default;

void CompiledText::Clear()
{
    // Every batch is emptied, not just the current one, because ReserveVertices later moves into
    // the following batches and expects to find them empty.
    for (const std::unique_ptr<Batch>& batch : m_Batches) {
        batch->Vertices.VertexCount = 0;
        batch->Indices.clear();
    }
    m_Batch = 0;
    CallVertices.VertexCount = 0;
    Rect = NuRect();
}

void CompiledText::Grow(Batch& batch, int needed)
{
    // Relies on VertexCount still being the count before the reservation; ReserveVertices raises
    // it only afterwards.
    const int old = batch.Vertices.VertexCount;
    // Doubles when that is enough: from 100, a need of 120 gives 200, while a need of 250 gives
    // exactly 250.
    const int capacity = batch.Capacity != 0 && 2 * batch.Capacity >= needed ? 2 * batch.Capacity : needed;
    Reallocate(batch.Positions, capacity, old, PositionFloats);
    Reallocate(batch.Normals, capacity, old, NormalFloats);
    Reallocate(batch.Colors, capacity, old, 1);
    Reallocate(batch.Speculars, capacity, old, 1);
    Reallocate(batch.TexCoords, capacity, old, TexCoordFloats);
    batch.Capacity = capacity;
    // The draw record has to follow the new arrays. A CallVertices range handed out earlier for
    // this batch is stale after this.
    batch.Vertices.PositionPtr = batch.Positions.get();
    batch.Vertices.NormalPtr = batch.Normals.get();
    batch.Vertices.ColorPtr = batch.Colors.get();
    batch.Vertices.SpecularColorPtr = batch.Speculars.get();
    batch.Vertices.TexCoordPtr = batch.TexCoords.get();
}

OXDrawPrimitiveData* CompiledText::ReserveVertices(int format, int count)
{
    count = std::max(count, 0);
    // 65000 vertices plus 600 would pass 65532, so a new batch starts. An empty batch takes any
    // count, even a larger one, since moving on would not help; callers must keep a single
    // reservation within the limit.
    if (Current().Vertices.VertexCount > 0 && Current().Vertices.VertexCount + count > MaxBatchVertices) {
        ++m_Batch;
        // A batch left from before a Clear is used again; a new one is made only past the end.
        if (static_cast<size_t>(m_Batch) == m_Batches.size()) {
            m_Batches.push_back(std::make_unique<Batch>());
            SetStrides(m_Batches.back()->Vertices);
        }
    }
    Batch& batch = Current();
    const int old = batch.Vertices.VertexCount;
    const int needed = old + count;
    if (needed > batch.Capacity)
        Grow(batch, needed);
    batch.Vertices.VertexCount = needed;
    // Flags apply to the whole batch, so the last reservation's format holds for all its vertices
    // when drawn.
    batch.Vertices.Flags = static_cast<uint32_t>(format);
    CallVertices.VertexCount = count;
    CallVertices.Flags = static_cast<uint32_t>(format);
    CallVertices.PositionPtr = batch.Positions.get() + static_cast<size_t>(old) * PositionFloats;
    CallVertices.NormalPtr = batch.Normals.get() + static_cast<size_t>(old) * NormalFloats;
    CallVertices.ColorPtr = batch.Colors.get() + old;
    // Null tells the caller that the format has no specular colours, though the batch keeps room
    // for them.
    CallVertices.SpecularColorPtr = (format & OX_DP_SPECULAR) ? batch.Speculars.get() + old : nullptr;
    CallVertices.TexCoordPtr = batch.TexCoords.get() + static_cast<size_t>(old) * TexCoordFloats;
    return &CallVertices;
}

uint16_t* CompiledText::ReserveIndices(int count)
{
    std::vector<uint16_t>& indices = Current().Indices;
    const size_t first = indices.size();
    // Resizing may move the storage, so the returned pointer holds only until the next
    // reservation.
    indices.resize(first + static_cast<size_t>(std::max(count, 0)));
    return indices.data() + first;
}

void CompiledText::TrimIndices(int reserved, int used)
{
    std::vector<uint16_t>& indices = Current().Indices;
    reserved = std::clamp(reserved, 0, static_cast<int>(indices.size()));
    used = std::clamp(used, 0, reserved);
    // With 12 vertices in the batch, 4 of them just reserved, the base is 8 and a written index 3
    // becomes 11. This has to run once per reservation and before the next ReserveVertices, which
    // changes both counts.
    const int base = Current().Vertices.VertexCount - CallVertices.VertexCount;
    const size_t first = indices.size() - static_cast<size_t>(reserved);
    for (int index = 0; index < used; ++index)
        indices[first + static_cast<size_t>(index)] =
            static_cast<uint16_t>(indices[first + static_cast<size_t>(index)] + base);
    indices.resize(first + static_cast<size_t>(used));
}

int CompiledText::GetBatchIndexCount(int batch) const
{
    if (batch < 0 || batch > m_Batch)
        return 0;
    return static_cast<int>(m_Batches[static_cast<size_t>(batch)]->Indices.size());
}

void CompiledText::DrawRange(OXRenderContext* renderContext, int batch, int first, int count)
{
    if (!renderContext || batch < 0 || batch > m_Batch)
        return;
    Batch& drawn = *m_Batches[static_cast<size_t>(batch)];
    // A range reaching past the batch's indices draws nothing at all instead of being cut short.
    if (first < 0 || count <= 0 || static_cast<size_t>(first) + static_cast<size_t>(count) > drawn.Indices.size())
        return;
    renderContext->DrawPrimitive(NU_TRIANGLELIST, drawn.Indices.data() + first, count, &drawn.Vertices);
}

void CompiledText::Draw(OXRenderContext* renderContext)
{
    for (int batch = 0; batch <= m_Batch; ++batch)
        DrawRange(renderContext, batch, 0, GetBatchIndexCount(batch));
}
