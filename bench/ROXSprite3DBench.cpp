// A frame's worth of 10,000 3D sprites of one material, once the batch has
// grown to them: each queued into the material's batch and the batch
// flushed, drawn by the null rasterizer in runs its 16-bit indices reach. The floor is a loop writing the same
// 40,000 vertices from the sprites' matrices. After the run one line prints
// the time ratio (ours / peer) with the target beside it; a second compares
// the first frame, whose batch grows to the 10,000 sprites, with a later one.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "ROXMaterial.h"
#include "ROXSprite3D.h"

#include <vector>

namespace {

constexpr int SpriteCount = 10000;

void BM_QueueAndFlushSprites(benchmark::State& state)
{
    BenchRenderEngine engine;
    ROXRenderContext* renderContext = engine.CreateRenderContext();
    auto* material = engine.Create<ROXMaterial>(OXCID_MATERIAL, "Spark");
    std::vector<ROXSprite3D*> sprites;
    for (int index = 0; index < SpriteCount; ++index) {
        auto* sprite = engine.Create<ROXSprite3D>(OXCID_SPRITE3D);
        sprite->SetMaterial(material);
        sprite->SetPosition(static_cast<float>(index % 100), static_cast<float>(index / 100), 5.0f);
        sprites.push_back(sprite);
    }
    const auto frame = [&] {
        for (ROXSprite3D* sprite : sprites)
            renderContext->AddSprite3DBatch(sprite);
        renderContext->DrawSprite3DBatches();
    };
    // The batch grows to its peak in the first frame and keeps that
    // capacity: the frames measured are the ones after.
    frame();
    for (auto _ : state)
        frame();
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

// The first frame: the batch starts with no storage and grows to the
// frame's 10,000 sprites.
void BM_FirstFrameOfSprites(benchmark::State& state)
{
    BenchRenderEngine engine;
    ROXRenderContext* renderContext = engine.CreateRenderContext();
    auto* material = engine.Create<ROXMaterial>(OXCID_MATERIAL, "Spark");
    std::vector<ROXSprite3D*> sprites;
    for (int index = 0; index < SpriteCount; ++index) {
        auto* sprite = engine.Create<ROXSprite3D>(OXCID_SPRITE3D);
        sprite->SetMaterial(material);
        sprite->SetPosition(static_cast<float>(index % 100), static_cast<float>(index / 100), 5.0f);
        sprites.push_back(sprite);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (ROXSprite3DBatch* batch = material->GetSprite3DBatch(0)) {
            XArray<ROXSprite3DBatchVertex>().Swap(batch->Vertices);
            XArray<uint16_t>().Swap(batch->Indices);
        }
        state.ResumeTiming();
        for (ROXSprite3D* sprite : sprites)
            renderContext->AddSprite3DBatch(sprite);
        renderContext->DrawSprite3DBatches();
    }
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

// The floor: four corners a sprite, each a 32-byte vertex.
void BM_WriteVertexLoop(benchmark::State& state)
{
    struct Vertex {
        float Position[4];
        uint32_t Diffuse;
        uint32_t Specular;
        float U, V;
    };
    std::vector<NuMatrix> matrices(SpriteCount);
    for (int index = 0; index < SpriteCount; ++index)
        matrices[static_cast<size_t>(index)].SetPosition(
            NuVector(static_cast<float>(index % 100), static_cast<float>(index / 100), 5.0f));
    std::vector<Vertex> vertices(4 * SpriteCount);
    static const float Corners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    for (auto _ : state) {
        for (int sprite = 0; sprite < SpriteCount; ++sprite) {
            const NuMatrix& m = matrices[static_cast<size_t>(sprite)];
            for (int corner = 0; corner < 4; ++corner) {
                Vertex& vertex = vertices[static_cast<size_t>(4 * sprite + corner)];
                for (int axis = 0; axis < 3; ++axis)
                    vertex.Position[axis] =
                        m.Data[3][axis] + Corners[corner][0] * m.Data[0][axis] + Corners[corner][1] * m.Data[1][axis];
                vertex.Position[3] = 1.0f;
                vertex.Diffuse = 0xFFFFFFFFu;
                vertex.Specular = 0xFF000000u;
                vertex.U = Corners[corner][0] > 0.0f ? 1.0f : 0.0f;
                vertex.V = Corners[corner][1] > 0.0f ? 0.0f : 1.0f;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SpriteCount);
}

BENCHMARK(BM_QueueAndFlushSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstFrameOfSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteVertexLoop)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_QueueAndFlushSprites", "BM_WriteVertexLoop",
                           "a loop writing the same vertices (target 3 or less)");
    // Growing the batch costs the first frame a few copies of it, not one a sprite.
    BenchRatio::PrintRatio("BM_FirstFrameOfSprites", "BM_QueueAndFlushSprites", "a later frame", 2.0);
    BenchRatio::PrintRatio("BM_FirstFrameOfSprites", "BM_WriteVertexLoop",
                           "a loop writing the same vertices (no copy per sprite)");
    benchmark::Shutdown();
    return 0;
}
