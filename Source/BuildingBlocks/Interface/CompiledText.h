#pragma once
// Vertices and triangle-list indices of laid-out text, kept to be drawn
// again. Indices are 16-bit, so the vertices go in batches of at most
// MaxBatchVertices: a reservation that would pass it starts a new batch,
// and the indices of each batch address its own vertices.
#include <cstdint>
#include <memory>
#include <vector>

#include "InterfaceTypes.h"
#include "OXRasterizerTypes.h"

class OXRenderContext;

class CompiledText
{
public:
    static constexpr int MaxBatchVertices = 65532;

    CompiledText();
    ~CompiledText();
    CompiledText(const CompiledText&) = delete;
    CompiledText& operator=(const CompiledText&) = delete;

    // Empties the vertices, indices and rectangle; capacities stay.
    void Clear();
    // Room for count more vertices of the format in the current batch;
    // the record of just those vertices.
    OXDrawPrimitiveData* ReserveVertices(int format, int count);
    uint16_t* ReserveIndices(int count);
    // Of the last reserved indices the first used ones are made to address
    // the batch's whole vertex arrays; the rest are dropped.
    void TrimIndices(int reserved, int used);
    void Draw(OXRenderContext* renderContext);
    // Draws count indices from first of one batch.
    void DrawRange(OXRenderContext* renderContext, int batch, int first, int count);

    int GetIndexCount() const { return static_cast<int>(Current().Indices.size()); }
    uint16_t* GetIndices() { return Current().Indices.data(); }
    OXDrawPrimitiveData* GetVertexData() { return &Current().Vertices; }
    int GetBatch() const { return m_Batch; }
    int GetBatchCount() const { return m_Batch + 1; }
    int GetBatchIndexCount(int batch) const;
    int GetCapacity() const { return Current().Capacity; }

    NuRect Rect;
    OXDrawPrimitiveData CallVertices;
    // Commands of the frame's buffer; compiled texts have none.
    std::vector<TextCommand> Commands;

private:
    struct Batch {
        OXDrawPrimitiveData Vertices;
        std::vector<uint16_t> Indices;
        int Capacity = 0;
        std::unique_ptr<float[]> Positions;
        std::unique_ptr<float[]> Normals;
        std::unique_ptr<uint32_t[]> Colors;
        std::unique_ptr<uint32_t[]> Speculars;
        std::unique_ptr<float[]> TexCoords;
    };

    Batch& Current() { return *m_Batches[static_cast<size_t>(m_Batch)]; }
    const Batch& Current() const { return *m_Batches[static_cast<size_t>(m_Batch)]; }
    static void Grow(Batch& batch, int needed);

    std::vector<std::unique_ptr<Batch>> m_Batches;
    int m_Batch = 0;
};
