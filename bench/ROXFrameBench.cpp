// One frame of a render context over the null rasterizer, for 10,000 boxed
// entities on a grid and a camera turning a little every frame: the opaque
// frame is the scene-graph walk with its frustum culling over bare boxes, the
// drawn one gives every entity a shared cube mesh drawn through the null
// rasterizer, and the transparent one draws those cubes last, sorted back to
// front. The culling walk also runs over 100,000 boxes whose entities all
// ask to be rendered (a render callback draws nothing), warm and cold (every
// box made stale before the frame by a move of nothing), and warm once more
// with every leaf running its own frustum test. The render
// context's own timers split each frame into culling, sorting and drawing
// (counters, in milliseconds). Two floors: a plain loop testing the same
// boxes against the same six planes with glm, and the null rasterizer's own
// calls of one drawn frame (its matrix products, box tests, state cache and
// draws), recorded once and replayed on a null rasterizer context. The warm
// walk runs once more in turn with the glm loop, a frame of each timed in
// every iteration. After the run one line per pair prints the time ratio
// (ours / peer), and the drawn frame's time per drawn mesh beyond the
// rasterizer's calls, each with its target.
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "NuBbox.h"
#include "NuFrustum.h"
#include "OXMesh.h"
#include "OXRasterizerContext.h"
#include "ROX3dEntity.h"
#include "ROXCamera.h"
#include "ROXSceneGraph.h"

#include <glm/glm.hpp>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 100;
constexpr int kLargeSide = 316;
constexpr float kSpacing = 4.0f;

void DrawNothing(OXRenderContext*, OXRenderObject*, void*) {}

// A null rasterizer context that, while recording, keeps every call a frame
// makes with copies of its arguments, and can replay them on itself.
class CallRecorder : public OXRasterizerContext
{
public:
    enum Kind { Transform, RenderState, BoxVisibility, Texture, StageState, Material, Light, LightEnable,
                Viewport, Draw, DrawVB, DrawVBIB, Vertices, VertexShader, PixelShader };

    struct Call
    {
        Kind What;
        int A = 0;
        int B = 0;
        int C = 0;
        uint32_t Value = 0;
        NuMatrix Matrix;
        NuBbox Box;
        bool WithExtents = false;
        OXMaterialData MaterialData;
        OXLightData LightData;
        OXViewportData ViewportData;
        OXDrawPrimitiveData DrawData;
        std::vector<float> Points;
    };

    explicit CallRecorder(OXRasterizerDriver* driver) : OXRasterizerContext(driver) {}

    bool m_Recording = false;
    std::vector<Call> m_Calls;

    int SetTransformMatrix(int type, const NuMatrix& matrix) override
    {
        if (m_Recording)
            Add(Transform).Matrix = matrix, m_Calls.back().A = type;
        return OXRasterizerContext::SetTransformMatrix(type, matrix);
    }
    int SetRenderState(int state, uint32_t value) override
    {
        if (m_Recording)
            Add(RenderState).A = state, m_Calls.back().Value = value;
        return OXRasterizerContext::SetRenderState(state, value);
    }
    int ComputeBoxVisibility(const NuBbox& box, int worldSpace, NuRect* extents) override
    {
        if (m_Recording) {
            Call& call = Add(BoxVisibility);
            call.Box = box;
            call.A = worldSpace;
            call.WithExtents = extents != nullptr;
        }
        return OXRasterizerContext::ComputeBoxVisibility(box, worldSpace, extents);
    }
    int SetTexture(int texture, int stage) override
    {
        if (m_Recording)
            Add(Texture).A = texture, m_Calls.back().B = stage;
        return OXRasterizerContext::SetTexture(texture, stage);
    }
    int SetTextureStageState(int stage, int state, uint32_t value) override
    {
        if (m_Recording) {
            Call& call = Add(StageState);
            call.A = stage;
            call.B = state;
            call.Value = value;
        }
        return OXRasterizerContext::SetTextureStageState(stage, state, value);
    }
    int SetMaterial(OXMaterialData* material) override
    {
        if (m_Recording && material)
            Add(Material).MaterialData = *material;
        return OXRasterizerContext::SetMaterial(material);
    }
    int SetLight(uint32_t light, OXLightData* data) override
    {
        if (m_Recording && data)
            Add(Light).LightData = *data, m_Calls.back().A = static_cast<int>(light);
        return OXRasterizerContext::SetLight(light, data);
    }
    int EnableLight(uint32_t light, int enable) override
    {
        if (m_Recording)
            Add(LightEnable).A = static_cast<int>(light), m_Calls.back().B = enable;
        return OXRasterizerContext::EnableLight(light, enable);
    }
    int SetViewport(OXViewportData* viewport) override
    {
        if (m_Recording && viewport)
            Add(Viewport).ViewportData = *viewport;
        return OXRasterizerContext::SetViewport(viewport);
    }
    int DrawPrimitive(NU_PRIMITIVE_TYPE type, uint16_t* indices, int indexCount, OXDrawPrimitiveData* data) override
    {
        if (m_Recording) {
            Call& call = Add(Draw);
            call.A = type;
            call.B = indexCount;
            if (data)
                call.DrawData = *data;
        }
        return OXRasterizerContext::DrawPrimitive(type, indices, indexCount, data);
    }
    int DrawPrimitiveVB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int startVertex, int vertexCount,
                        uint16_t* indices, int indexCount) override
    {
        if (m_Recording) {
            Call& call = Add(DrawVB);
            call.A = type;
            call.B = vertexBuffer;
            call.C = vertexCount;
        }
        return OXRasterizerContext::DrawPrimitiveVB(type, vertexBuffer, startVertex, vertexCount, indices,
                                                    indexCount);
    }
    int DrawPrimitiveVBIB(NU_PRIMITIVE_TYPE type, int vertexBuffer, int indexBuffer, int minVertex, int vertexCount,
                          int startIndex, int indexCount) override
    {
        if (m_Recording) {
            Call& call = Add(DrawVBIB);
            call.A = type;
            call.B = vertexBuffer;
            call.C = indexBuffer;
        }
        return OXRasterizerContext::DrawPrimitiveVBIB(type, vertexBuffer, indexBuffer, minVertex, vertexCount,
                                                      startIndex, indexCount);
    }
    int TransformVertices(int vertexCount, OXTransformVertexData* data) override
    {
        if (m_Recording && data && data->InVertices && vertexCount > 0) {
            Call& call = Add(Vertices);
            call.A = vertexCount;
            const int stride = data->InStride ? data->InStride : 16;
            for (int vertex = 0; vertex < vertexCount; ++vertex) {
                const float* in = reinterpret_cast<const float*>(static_cast<const char*>(data->InVertices) +
                                                                  vertex * stride);
                call.Points.insert(call.Points.end(), in, in + 4);
            }
        }
        return OXRasterizerContext::TransformVertices(vertexCount, data);
    }
    int SetVertexShader(int shader) override
    {
        if (m_Recording)
            Add(VertexShader).A = shader;
        return OXRasterizerContext::SetVertexShader(shader);
    }
    int SetPixelShader(int shader) override
    {
        if (m_Recording)
            Add(PixelShader).A = shader;
        return OXRasterizerContext::SetPixelShader(shader);
    }

    // The recorded calls again, through the same virtual operations.
    int Replay(const std::vector<Call>& calls)
    {
        int answers = 0;
        NuRect extents;
        for (const Call& call : calls) {
            switch (call.What) {
            case Transform: answers += SetTransformMatrix(call.A, call.Matrix); break;
            case RenderState: answers += SetRenderState(call.A, call.Value); break;
            case BoxVisibility:
                answers += ComputeBoxVisibility(call.Box, call.A, call.WithExtents ? &extents : nullptr);
                break;
            case Texture: answers += SetTexture(call.A, call.B); break;
            case StageState: answers += SetTextureStageState(call.A, call.B, call.Value); break;
            case Material: answers += SetMaterial(const_cast<OXMaterialData*>(&call.MaterialData)); break;
            case Light: answers += SetLight(static_cast<uint32_t>(call.A), const_cast<OXLightData*>(&call.LightData)); break;
            case LightEnable: answers += EnableLight(static_cast<uint32_t>(call.A), call.B); break;
            case Viewport: answers += SetViewport(const_cast<OXViewportData*>(&call.ViewportData)); break;
            case Draw:
                answers += DrawPrimitive(static_cast<NU_PRIMITIVE_TYPE>(call.A), nullptr, call.B,
                                         const_cast<OXDrawPrimitiveData*>(&call.DrawData));
                break;
            case DrawVB:
                answers += DrawPrimitiveVB(static_cast<NU_PRIMITIVE_TYPE>(call.A), call.B, 0, call.C, nullptr, 0);
                break;
            case DrawVBIB:
                answers += DrawPrimitiveVBIB(static_cast<NU_PRIMITIVE_TYPE>(call.A), call.B, call.C, 0, 0, 0, 0);
                break;
            case Vertices: {
                std::vector<float> out(call.Points.size()), screen(call.Points.size());
                std::vector<uint32_t> flags(static_cast<size_t>(call.A));
                OXTransformVertexData data;
                data.InVertices = const_cast<float*>(call.Points.data());
                data.InStride = 16;
                data.OutVertices = out.data();
                data.ScreenVertices = screen.data();
                data.ClipFlags = flags.data();
                answers += TransformVertices(call.A, &data);
                break;
            }
            case VertexShader: answers += SetVertexShader(call.A); break;
            case PixelShader: answers += SetPixelShader(call.A); break;
            }
        }
        return answers;
    }

private:
    Call& Add(Kind kind)
    {
        m_Calls.emplace_back();
        m_Calls.back().What = kind;
        return m_Calls.back();
    }
};

class FrameScene
{
public:
    enum Kind { Opaque, Transparent, Drawn, Culled };

    explicit FrameScene(Kind kind, int side = kSide) : m_Side(side)
    {
        m_RenderContext = m_Engine.CreateRenderContext();
        const NuBbox unit(NuVector(-1.0f, -1.0f, -1.0f), NuVector(1.0f, 1.0f, 1.0f));
        OXMesh* cube = kind == Transparent || kind == Drawn ? MakeCube() : nullptr;
        for (int index = 0; index < side * side; ++index) {
            auto* entity = ROX3dEntity::Cast(m_Engine.m_Context->CreateObject(OXCID_3DENTITY));
            if (cube)
                entity->SetCurrentMesh(cube);
            else
                entity->SetBoundingBox(&unit, 1);
            // A render callback in place of drawing: every entity is to be
            // rendered, so the walk tests each box against the frustum.
            if (kind == Culled)
                entity->SetRenderCallback(DrawNothing, nullptr);
            const NuVector position = Position(index, side);
            entity->SetPosition(&position);
            entity->ModifyStateFlags(OX_3DENTITY_STATE_VISIBLE, 0);
            if (kind == Transparent)
                entity->SetRenderLast(1);
            m_RenderContext->AddObject(entity);
            m_Entities.push_back(entity);
            m_Boxes.push_back(NuBbox(position + unit.Min, position + unit.Max));
        }
        m_Camera = dynamic_cast<ROXCamera*>(m_Engine.m_Context->CreateObject(ROXCamera::m_ClassID));
        m_Camera->SetPosition(0.0f, 20.0f, 0.0f);
        m_Camera->SetFarClip(300.0f);
        m_RenderContext->AttachViewpointToCamera(m_Camera);
    }

    static NuVector Position(int index, int side = kSide)
    {
        return NuVector((static_cast<float>(index % side) - side / 2) * kSpacing, 0.0f,
                        (static_cast<float>(index / side) - side / 2) * kSpacing);
    }

    // Every box stale, as after a frame in which everything moved.
    void Stale()
    {
        const NuVector nothing(0.0f, 0.0f, 0.0f);
        for (ROX3dEntity* entity : m_Entities)
            entity->Translate(&nothing);
    }

    // A new frame, as the render context's own frame starts one: the frame
    // counted (what the transparent queue keeps is this frame's), and the
    // viewpoint taking the turned camera's matrix, and its projection on the
    // first turn.
    void Turn()
    {
        ++m_RenderContext->m_FrameCount;
        m_Camera->Rotate(0.0f, 1.0f, 0.0f, 0.01f);
        m_RenderContext->PrepareCameras();
    }

    // The null rasterizer's calls of one frame, made on a recording context
    // after a first frame has filled its state cache as the frames measured
    // find it.
    std::vector<CallRecorder::Call> RecordFrame()
    {
        OXRasterizerContext* original = m_RenderContext->m_RasterizerContext;
        CallRecorder recorder(original->m_Driver);
        recorder.m_Width = original->m_Width;
        recorder.m_Height = original->m_Height;
        m_RenderContext->m_RasterizerContext = &recorder;
        Turn();
        m_RenderContext->DrawScene();
        recorder.m_Recording = true;
        Turn();
        m_RenderContext->DrawScene();
        recorder.m_Recording = false;
        m_RenderContext->m_RasterizerContext = original;
        return std::move(recorder.m_Calls);
    }

    // Twelve triangles from (-1, -1, -1) to (1, 1, 1).
    OXMesh* MakeCube()
    {
        auto* mesh = dynamic_cast<OXMesh*>(m_Engine.m_Context->CreateObject(OXCID_MESH, "Cube"));
        mesh->SetVertexCount(8);
        for (int corner = 0; corner < 8; ++corner) {
            const NuVector position((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f,
                                    (corner & 4) ? 1.0f : -1.0f);
            mesh->SetVertexPosition(corner, &position);
        }
        static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                         {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        mesh->SetFaceCount(12);
        for (int face = 0; face < 12; ++face)
            mesh->SetFaceVertexIndex(face, faces[face][0], faces[face][1], faces[face][2]);
        mesh->BuildNormals();
        return mesh;
    }

    BenchRenderEngine m_Engine;
    ROXRenderContext* m_RenderContext = nullptr;
    std::vector<NuBbox> m_Boxes;
    std::vector<ROX3dEntity*> m_Entities;
    int m_Side;

private:
    ROXCamera* m_Camera = nullptr;
};

// Meshes drawn in a drawn frame, as the render context counted them.
double drawnPerFrame = 0.0;

void RunFrames(benchmark::State& state, FrameScene::Kind kind, int side = kSide, bool cold = false)
{
    FrameScene scene(kind, side);
    double culling = 0.0;
    double sorting = 0.0;
    double drawing = 0.0;
    double drawn = 0.0;
    double slotted = 0.0;
    double blocks = 0.0;
    double inView = 0.0;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            scene.Stale();
            state.ResumeTiming();
        }
        scene.Turn();
        benchmark::DoNotOptimize(scene.m_RenderContext->DrawScene());
        const OXRenderStats& stats = scene.m_RenderContext->GetStats();
        culling += stats.SceneTraversalTime;
        sorting += stats.TransparentObjectsSortTime;
        drawing += stats.ObjectsRenderTime;
        drawn += stats.NbObjectDrawn;
        slotted += OXSceneCullNode::GetLastSlotRejections();
        blocks += OXSceneCullNode::GetLastBlockRejections();
        inView += OXSceneCullNode::GetLastInViewLeaves();
    }
    // The render context's own split of each frame, in milliseconds.
    const double frames = static_cast<double>(state.iterations());
    state.counters["culling_ms"] = culling / frames;
    state.counters["sorting_ms"] = sorting / frames;
    state.counters["drawing_ms"] = drawing / frames;
    state.counters["drawn"] = drawn / frames;
    // Leaves rejected again from their parent's slots without being read.
    state.counters["slotted"] = slotted / frames;
    // Of those, the leaves rejected with a whole block or group by one box;
    // and the leaves whose slots showed them in view, whose entities the
    // walk still reads for their own test and drawing.
    state.counters["by_block"] = blocks / frames;
    state.counters["in_view"] = inView / frames;
    if (kind == FrameScene::Drawn)
        drawnPerFrame = drawn / frames;
}

void BM_FrameOpaque(benchmark::State& state) { RunFrames(state, FrameScene::Opaque); }

void BM_FrameTransparent(benchmark::State& state) { RunFrames(state, FrameScene::Transparent); }

void BM_FrameDrawn(benchmark::State& state) { RunFrames(state, FrameScene::Drawn); }

void BM_CullingWalkWarm100k(benchmark::State& state) { RunFrames(state, FrameScene::Culled, kLargeSide); }

void BM_CullingWalkCold100k(benchmark::State& state) { RunFrames(state, FrameScene::Culled, kLargeSide, true); }

// The same warm walk with every leaf running its own frustum test.
void BM_CullingWalkLeafByLeaf100k(benchmark::State& state)
{
    OXSceneCullNode::SetPlaneRejection(0);
    RunFrames(state, FrameScene::Culled, kLargeSide);
    OXSceneCullNode::SetPlaneRejection(1);
}

// The rasterizer's share of a drawn frame: its calls of one frame, replayed.
void BM_NullRasterizerCallsOfAFrame(benchmark::State& state)
{
    FrameScene scene(FrameScene::Drawn);
    const std::vector<CallRecorder::Call> calls = scene.RecordFrame();
    CallRecorder replay(nullptr);
    replay.m_Width = 640;
    replay.m_Height = 480;
    replay.Replay(calls);
    for (auto _ : state)
        benchmark::DoNotOptimize(replay.Replay(calls));
    state.counters["calls"] = static_cast<double>(calls.size());
}

// The boxes in view of the six planes of the view turned to angle, by the
// positive-vertex test.
__attribute__((always_inline)) inline int GlmBoxesInView(const glm::vec3* minimums, const glm::vec3* maximums,
                                                         int count, float angle)
{
    const glm::vec3 eye(0.0f, 20.0f, 0.0f);
    const glm::vec3 forward(std::sin(angle), 0.0f, std::cos(angle));
    const glm::vec3 right(forward.z, 0.0f, -forward.x);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    const float halfWidth = 0.5f;
    const float halfHeight = 0.375f;
    const glm::vec3 normals[6] = {forward,
                                  -forward,
                                  glm::normalize(right + forward * halfWidth),
                                  glm::normalize(-right + forward * halfWidth),
                                  glm::normalize(up + forward * halfHeight),
                                  glm::normalize(-up + forward * halfHeight)};
    const float distances[6] = {-glm::dot(forward, eye) - 1.0f, glm::dot(forward, eye) + 300.0f,
                                -glm::dot(normals[2], eye),    -glm::dot(normals[3], eye),
                                -glm::dot(normals[4], eye),    -glm::dot(normals[5], eye)};
    int visible = 0;
    for (int index = 0; index < count; ++index) {
        bool inside = true;
        for (int plane = 0; plane < 6 && inside; ++plane) {
            const glm::vec3& n = normals[plane];
            const glm::vec3 positive(n.x >= 0 ? maximums[index].x : minimums[index].x,
                                     n.y >= 0 ? maximums[index].y : minimums[index].y,
                                     n.z >= 0 ? maximums[index].z : minimums[index].z);
            inside = glm::dot(n, positive) + distances[plane] >= 0.0f;
        }
        visible += inside ? 1 : 0;
    }
    return visible;
}

// The same boxes against six planes of a turning view.
void GlmBoxes(int side, std::vector<glm::vec3>& minimums, std::vector<glm::vec3>& maximums)
{
    const int count = side * side;
    for (int index = 0; index < count; ++index) {
        const NuVector position = FrameScene::Position(index, side);
        minimums.emplace_back(position.x - 1.0f, position.y - 1.0f, position.z - 1.0f);
        maximums.emplace_back(position.x + 1.0f, position.y + 1.0f, position.z + 1.0f);
    }
}

void GlmFrustumLoop(benchmark::State& state, int side)
{
    const int count = side * side;
    std::vector<glm::vec3> minimums;
    std::vector<glm::vec3> maximums;
    GlmBoxes(side, minimums, maximums);
    float angle = 0.0f;
    for (auto _ : state) {
        angle += 0.01f;
        benchmark::DoNotOptimize(GlmBoxesInView(minimums.data(), maximums.data(), count, angle));
    }
}

// A frame of the 100,000-box walk and one of the glm loop over the same
// boxes in each iteration, each timed on its own, so that both meet the
// same state of a shared machine (its clock, its other work) and their
// ratio does not drift with it as between two rows run seconds apart. The
// glm loop's data passes through the caches between the walk's frames,
// which can only slow the walk.
void BM_CullingWalkWarm100kPaired(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    FrameScene scene(FrameScene::Culled, kLargeSide);
    const int count = kLargeSide * kLargeSide;
    std::vector<glm::vec3> minimums;
    std::vector<glm::vec3> maximums;
    GlmBoxes(kLargeSide, minimums, maximums);
    float angle = 0.0f;
    double oursSeconds = 0.0;
    double peerSeconds = 0.0;
    bool oursFirst = true;
    auto timeOurs = [&] {
        const Clock::time_point start = Clock::now();
        scene.Turn();
        benchmark::DoNotOptimize(scene.m_RenderContext->DrawScene());
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto timePeer = [&] {
        const Clock::time_point start = Clock::now();
        angle += 0.01f;
        benchmark::DoNotOptimize(GlmBoxesInView(minimums.data(), maximums.data(), count, angle));
        benchmark::ClobberMemory();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    for (auto _ : state) {
        // Alternating the order keeps either side from always finding the
        // caches as the other left them.
        if (oursFirst) {
            oursSeconds += timeOurs();
            peerSeconds += timePeer();
        } else {
            peerSeconds += timePeer();
            oursSeconds += timeOurs();
        }
        oursFirst = !oursFirst;
    }
    const double iterations = static_cast<double>(state.iterations());
    if (iterations > 0)
        BenchRatio::KeepPair(state, oursSeconds / iterations, peerSeconds / iterations);
}

void BM_GlmFrustumLoop(benchmark::State& state) { GlmFrustumLoop(state, kSide); }

void BM_GlmFrustumLoop100k(benchmark::State& state) { GlmFrustumLoop(state, kLargeSide); }

BENCHMARK(BM_FrameOpaque)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTransparent)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameDrawn)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NullRasterizerCallsOfAFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlmFrustumLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CullingWalkWarm100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullingWalkCold100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullingWalkLeafByLeaf100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlmFrustumLoop100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CullingWalkWarm100kPaired)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    BenchRatio::PrintRatio("BM_FrameOpaque", "BM_GlmFrustumLoop", "a glm frustum loop over the same boxes");
    BenchRatio::PrintRatio("BM_FrameTransparent", "BM_FrameDrawn", "the same cubes drawn opaque (the sort's share)");
    BenchRatio::PrintRatio("BM_FrameDrawn", "BM_GlmFrustumLoop", "a glm frustum loop over the same boxes");
    BenchRatio::PrintRatio("BM_CullingWalkWarm100k", "BM_GlmFrustumLoop100k", "a glm frustum loop over 100,000 boxes",
                           2.0);
    BenchRatio::PrintRatio("BM_CullingWalkCold100k", "BM_GlmFrustumLoop100k",
                           "a glm frustum loop over 100,000 boxes (every box is rebuilt)", 5.0);
    BenchRatio::PrintRatio("BM_CullingWalkLeafByLeaf100k", "BM_GlmFrustumLoop100k",
                           "a glm frustum loop over 100,000 boxes (no plane rejection)");
    BenchRatio::PrintPairRatio("BM_CullingWalkWarm100kPaired", "a glm frustum loop over 100,000 boxes, frame by frame",
                               2.0);
    BenchRatio::PrintRatio("BM_FrameDrawn", "BM_NullRasterizerCallsOfAFrame", "the null rasterizer's own calls");
    // Times are kept in the benchmarks' unit, microseconds.
    const double frame = BenchRatio::TimeOf("BM_FrameDrawn");
    const double rasterizer = BenchRatio::TimeOf("BM_NullRasterizerCallsOfAFrame");
    if (frame > 0 && rasterizer >= 0 && drawnPerFrame > 0)
        std::printf("BM_FrameDrawn: %.3f us per drawn mesh beyond the rasterizer's calls (%.0f drawn, frame %.0f us, "
                    "rasterizer %.0f us) (target \u2264 1 us)\n",
                    (frame - rasterizer) / drawnPerFrame, drawnPerFrame, frame, rasterizer);
    benchmark::Shutdown();
    return 0;
}
