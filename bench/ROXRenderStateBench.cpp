// The rasterizer framework's render-state cache and vertex transformation
// beside the loops a caller would otherwise write: a plain array of states,
// and glm's matrix times vector with the same clip flags and screen
// projection. After the run one line per pair prints the time ratio (ours /
// peer; below 1 is faster).
#include "BenchRatio.h"
#include "OXRasterizerContext.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

namespace {

// The same count sizes the input, output and clip-flag arrays of both transform benchmarks, so
// their times compare directly.
constexpr int kVertexCount = 100000;
// One iteration makes 16 passes over 256 state indices. The value, change >> 9, moves on every 512
// changes, so each value lasts two passes: the first pass stores it and the second repeats it,
// which makes half the calls redundant.
constexpr int kStateChanges = 4096;

struct Vertex4 {
    float x, y, z, w;
};

// Gives x from -48 to 48, y from -44 to 44, z from 1 to 83, and w of 1. The three moduli share no
// factor and their product exceeds the vertex count, so no two vertices are equal. Keeping z at 1
// or more matters for the later division by w.
std::vector<Vertex4> MakeVertices()
{
    std::vector<Vertex4> vertices(kVertexCount);
    for (int index = 0; index < kVertexCount; ++index)
        vertices[index] = {static_cast<float>(index % 97) - 48.0f, static_cast<float>(index % 89) - 44.0f,
                           static_cast<float>(index % 83) + 1.0f, 1.0f};
    return vertices;
}

NuMatrix MakeProjection()
{
    NuMatrix projection;
    projection.Data[0][0] = 1.2f;
    projection.Data[1][1] = 1.6f;
    projection.Data[2][2] = 1.001f;
    // Rows multiply on the left here: this element copies z into the output w, and the zero in
    // [3][3] removes the input w from it. Output w therefore equals z and is never zero for these
    // vertices.
    projection.Data[2][3] = 1.0f;
    projection.Data[3][2] = -1.001f;
    projection.Data[3][3] = 0.0f;
    return projection;
}

void BM_SetRenderState(benchmark::State& state)
{
    OXRasterizerContext context;
    for (auto _ : state)
        for (int change = 0; change < kStateChanges; ++change)
            benchmark::DoNotOptimize(context.SetRenderState(change & 0xFF, static_cast<uint32_t>(change >> 9)));
}

// The peer keeps values and valid marks in two arrays and skips redundant writes.
void BM_PlainStateArray(benchmark::State& state)
{
    uint32_t values[256] = {};
    bool valid[256] = {};
    for (auto _ : state)
        for (int change = 0; change < kStateChanges; ++change) {
            const int index = change & 0xFF;
            const uint32_t value = static_cast<uint32_t>(change >> 9);
            // Must be read before the two stores below overwrite the old value and mark. The valid
            // mark stops a first write of 0 from matching the zeroed array.
            const bool redundant = valid[index] && values[index] == value;
            values[index] = value;
            valid[index] = true;
            benchmark::DoNotOptimize(redundant);
        }
}

void BM_TransformVertices(benchmark::State& state)
{
    OXRasterizerContext context;
    OXViewportData viewport;
    // A 640 by 480 view corresponds to the 320 and 240 half sizes in the glm loop; change them
    // together.
    viewport.ViewWidth = 640;
    viewport.ViewHeight = 480;
    context.SetViewport(&viewport);
    context.SetTransformMatrix(OX_MATRIX_PROJECTION, MakeProjection());
    std::vector<Vertex4> vertices = MakeVertices();
    std::vector<Vertex4> transformed(kVertexCount);
    std::vector<Vertex4> screen(kVertexCount);
    std::vector<uint32_t> clipFlags(kVertexCount);
    OXTransformVertexData data;
    // The struct holds bare pointers into the vectors above, which must neither be resized nor
    // destroyed while the loop runs.
    data.InVertices = vertices.data();
    data.InStride = sizeof(Vertex4);
    data.OutVertices = transformed.data();
    data.ScreenVertices = screen.data();
    data.ClipFlags = clipFlags.data();
    for (auto _ : state) {
        context.TransformVertices(kVertexCount, &data);
        benchmark::DoNotOptimize(data.ResultClipFlags);
        benchmark::ClobberMemory();
    }
}

void BM_GlmTransformLoop(benchmark::State& state)
{
    const NuMatrix projection = MakeProjection();
    glm::mat4 matrix;
    // glm's first index picks a column, so copying rows into it transposes the matrix. Its matrix
    // times column vector then equals the row vector times matrix product.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            matrix[row][column] = projection.Data[row][column];
    std::vector<Vertex4> vertices = MakeVertices();
    std::vector<glm::vec4> transformed(kVertexCount);
    std::vector<Vertex4> screen(kVertexCount);
    std::vector<uint32_t> clipFlags(kVertexCount);
    const float halfWidth = 320.0f;
    const float halfHeight = 240.0f;
    for (auto _ : state) {
        // Starts with all bits set because it is narrowed by AND: a bit survives only if every
        // vertex has it.
        uint32_t allFlags = 0xFFFFFFFFu;
        for (int index = 0; index < kVertexCount; ++index) {
            const Vertex4& in = vertices[index];
            const glm::vec4 out = matrix * glm::vec4(in.x, in.y, in.z, in.w);
            transformed[index] = out;
            // Vertex 0 is (-48, -44, 1, 1) and transforms to x -57.6, y -70.4, z 0, w 1. It is
            // left of -w and below -w, so its flags are 0x10 | 0x80 = 0x90.
            uint32_t flags = 0;
            flags |= out.x < -out.w ? 0x10u : 0u;
            flags |= out.x > out.w ? 0x20u : 0u;
            flags |= out.y > out.w ? 0x40u : 0u;
            flags |= out.y < -out.w ? 0x80u : 0u;
            flags |= out.z < 0.0f ? 0x100u : 0u;
            flags |= out.z > out.w ? 0x200u : 0u;
            clipFlags[index] = flags;
            allFlags &= flags;
            const float rhw = 1.0f / out.w;
            // Screen y grows downwards, hence the minus: a projected y of 1 lands on 0 and -1 on
            // 480. Clipped vertices are projected too, with no early exit.
            screen[index] = {halfWidth + out.x * rhw * halfWidth, halfHeight - out.y * rhw * halfHeight, out.z * rhw,
                             rhw};
        }
        // The mask 0x3F0 is the union of the six flags, and drops the other bits the all-ones
        // start would leave set.
        benchmark::DoNotOptimize(allFlags & 0x3F0u);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_SetRenderState);
BENCHMARK(BM_PlainStateArray);
BENCHMARK(BM_TransformVertices)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlmTransformLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the registered function names, and the run has to come first because it
    // supplies the times.
    BenchRatio::PrintRatio("BM_SetRenderState", "BM_PlainStateArray", "a plain state array");
    BenchRatio::PrintRatio("BM_TransformVertices", "BM_GlmTransformLoop", "a glm loop");
    benchmark::Shutdown();
    return 0;
}
