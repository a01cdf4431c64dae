// A mesh of 65,000 vertices (a 250 x 259 grid, its normals and texture
// coordinates its own, colours varying) saved into a state chunk and loaded
// back into another mesh, beside a memcpy of the chunk's bytes, the floor.
// After the run one line per pair prints the time ratio (ours / peer) with
// the target beside it.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "OXStateChunk.h"
#include "ROXMesh.h"

#include <cstring>
#include <vector>

namespace {

// 250 * 260 gives 65,000 vertices, the last with index 64,999, and 2 * 249 * 259 = 128,982 faces.
constexpr int Columns = 250;
constexpr int Rows = 260;

// Holds the filled source mesh and an empty one to load into. Each benchmark makes its own,
// outside its timed loop, so building the grid is not measured.
class SavedMesh
{
public:
    SavedMesh()
    {
        m_Mesh = m_Engine.Create<ROXMesh>(OXCID_MESH, "Grid");
        m_Mesh->SetVertexCount(Columns * Rows);
        for (int row = 0; row < Rows; ++row)
            for (int column = 0; column < Columns; ++column) {
                const int vertex = row * Columns + column;
                // The height steps through seven values from 0 to 0.6, so the grid is not flat:
                // column 3 of row 5 gives 15 % 7 = 1 and a height of 0.1.
                const NuVector position(static_cast<float>(column), static_cast<float>(row),
                                        0.1f * static_cast<float>((column * row) % 7));
                m_Mesh->SetVertexPosition(vertex, &position);
                m_Mesh->SetVertexTextureCoordinates(vertex, column / 250.0f, row / 260.0f);
                // Opaque alpha over the vertex index, so no two vertices share a colour; vertex
                // 300 gets 0xFF00012C.
                m_Mesh->SetVertexColor(vertex, 0xFF000000u | static_cast<uint32_t>(vertex));
            }
        m_Mesh->SetFaceCount(2 * (Columns - 1) * (Rows - 1));
        int face = 0;
        for (int row = 0; row + 1 < Rows; ++row)
            for (int column = 0; column + 1 < Columns; ++column) {
                const int a = row * Columns + column;
                // Both faces of a cell share the diagonal from a to a + 251, and face ends at
                // exactly the count set above.
                m_Mesh->SetFaceVertexIndex(face++, a, a + 1, a + Columns + 1);
                m_Mesh->SetFaceVertexIndex(face++, a, a + Columns + 1, a + Columns);
            }
        m_Mesh->BuildNormals();
        // Normals of their own, so that they are stored.
        m_Mesh->SetFlags(m_Mesh->GetFlags() & ~OX_MESH_NORMALS_BUILT);
        // A unit vector (0.36 + 0.64 = 1) that building would not give: the two faces at vertex 0
        // have normals along (0, -0.1, 1) and (-0.1, 0, 1), up to sign.
        const NuVector tilted(0.0f, 0.6f, 0.8f);
        m_Mesh->SetVertexNormal(0, &tilted);
        m_Loaded = m_Engine.Create<ROXMesh>(OXCID_MESH, "Loaded");
    }

    // Every caller here owns the chunk it gets and frees it with DeleteOXStateChunk.
    OXStateChunk* Save() { return m_Mesh->Save(nullptr, 0xFFF000); }

    BenchRenderEngine m_Engine;
    ROXMesh* m_Mesh = nullptr;
    ROXMesh* m_Loaded = nullptr;
};

void BM_SaveMeshChunk(benchmark::State& state)
{
    SavedMesh mesh;
    int bytes = 0;
    for (auto _ : state) {
        OXStateChunk* chunk = mesh.Save();
        // Read before the chunk is deleted. The deletion is part of the timed loop, so chunks do
        // not pile up over the iterations.
        bytes = chunk->GetDataSize();
        DeleteOXStateChunk(chunk);
    }
    state.counters["vertices"] = mesh.m_Mesh->GetVertexCount();
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_LoadMeshChunk(benchmark::State& state)
{
    SavedMesh mesh;
    OXStateChunk* chunk = mesh.Save();
    for (auto _ : state) {
        // The same chunk is read again in every iteration, so reading has to be started anew
        // before each Load.
        chunk->StartRead();
        // The target mesh is reused: only the first Load fills an empty mesh, and later ones
        // replace contents of the same size.
        benchmark::DoNotOptimize(mesh.m_Loaded->Load(chunk, nullptr));
    }
    state.counters["vertices"] = mesh.m_Loaded->GetVertexCount();
    state.SetBytesProcessed(state.iterations() * chunk->GetDataSize());
    // The chunk must last until its size has been read for the byte count above.
    DeleteOXStateChunk(chunk);
}

// The floor: the same number of bytes copied once.
void BM_MemcpyChunkBytes(benchmark::State& state)
{
    SavedMesh mesh;
    OXStateChunk* chunk = mesh.Save();
    // The size comes from a real save of the same grid, so the copy follows the chunk if its
    // layout changes.
    const size_t bytes = static_cast<size_t>(chunk->GetDataSize());
    DeleteOXStateChunk(chunk);
    // Both buffers are allocated and written before the timing, so the loop measures the copy
    // alone.
    std::vector<char> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as used;
        // otherwise it could drop the repeated copies.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}

// These take no arguments, so the names that main compares are the bare function names.
BENCHMARK(BM_SaveMeshChunk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadMeshChunk)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyChunkBytes)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_SaveMeshChunk", "BM_MemcpyChunkBytes",
                           "a memcpy of the chunk's bytes (the normals are rebuilt to compare)", 30);
    BenchRatio::PrintRatio("BM_LoadMeshChunk", "BM_MemcpyChunkBytes",
                           "a memcpy of the chunk's bytes (face normals are rebuilt)", 15);
    benchmark::Shutdown();
    return 0;
}
