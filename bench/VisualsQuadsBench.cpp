// The camera-facing squares of "Vertex Render" for a 50,000-vertex mesh,
// and the drawing of 10,000 live square marks of one material, a frame
// each: the blocks' own drawing into a render context's scratch draw
// record (16-byte positions, colours, coordinates, 16-bit indices in
// batches), beside the same quads built with Eigen in one batched loop
// (the corners as column blocks of one matrix, coordinates and indices
// filled alongside). Printed when the program ends: the milliseconds a
// frame of each and the ratios (above 1, ours is slower) with their target.
#include <benchmark/benchmark.h>

#include <eigen3/Eigen/Dense>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "MarkSystem.h"
#include "OX3dEntity.h"
#include "OXBehavior.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXMesh.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "OXRasterizerTypes.h"
#include "ROXClassRegistration.h"
#include "ROXRenderManager.h"
#include "RenderHooks.h"
#include "StubRenderContext.h"
#include "VertexRender.h"
#include "VisualsClasses.h"
#include "VisualsDeclarations.h"
#include "VisualsPlugin.h"

namespace {

// Both sides write the same bytes a quad; ours reads the mesh through its
// strides and keeps the batches of 16-bit indices.
constexpr double TargetRatio = 1.5;
// At four corners each, these vertices need 200,000 corner positions, more than a 16-bit index can
// reach, so the indices have to start over in batches.
constexpr int CloudVertices = 50000;
// 40,000 corners stay below 65,536, so the marks fit in one run of 16-bit indices and the wrap in
// FillQuadIndices never takes effect for them.
constexpr int LiveMarks = 10000;
constexpr OXGUID VertexRenderGuid(0xCC030377, 0x897AAAAA);

// A render context whose draw record is scratch arrays sized once, as the
// render engine keeps its own; drawing only keeps the record alive.
class ScratchRenderContext : public StubRenderContext
{
public:
    ScratchRenderContext(OXContext* context, OX3dEntity* viewpoint)
        : StubRenderContext(context, "Scratch"), m_Viewpoint(viewpoint)
    {
    }

    // Hands out the one m_Data member, so each call overwrites the record returned by the previous
    // one. The arrays only ever grow, which means that once the largest request has been served,
    // later frames allocate nothing.
    OXDrawPrimitiveData* GetDrawPrimitiveStructure(uint32_t flags, int count) override
    {
        const auto size = static_cast<size_t>(count);
        // The three arrays are resized together, so checking the positions is enough. A count of
        // 100 needs 400 position floats, 100 colours and 200 coordinate floats.
        if (m_Positions.size() < size * 4) {
            m_Positions.resize(size * 4);
            m_Colors.resize(size);
            m_Coordinates.resize(size * 2);
        }
        // Starting from a fresh record keeps fields of the previous request from leaking into this
        // one.
        m_Data = OXDrawPrimitiveData();
        m_Data.VertexCount = count;
        m_Data.Flags = flags;
        m_Data.PositionPtr = m_Positions.data();
        // Strides are in bytes: four floats a position, and below it one 32-bit colour and two
        // floats of coordinates, matching how the arrays were sized.
        m_Data.PositionStride = 16;
        // The colour array is sized in any case, but its pointer is given only when the flags ask
        // for colours.
        m_Data.ColorPtr = (flags & OX_DP_COLOR) ? m_Colors.data() : nullptr;
        m_Data.ColorStride = 4;
        m_Data.TexCoordPtr = m_Coordinates.data();
        m_Data.TexCoordStride = 8;
        return &m_Data;
    }
    // A larger request may move the array, so a pointer from an earlier call must not be used
    // after this one.
    uint16_t* GetDrawPrimitiveIndices(int count) override
    {
        if (m_Indices.size() < static_cast<size_t>(count))
            m_Indices.resize(static_cast<size_t>(count));
        return m_Indices.data();
    }
    // Nothing is rasterized. Letting the pointers escape and clobbering memory makes the compiler
    // treat the written vertices and indices as read, so it cannot drop the filling that is being
    // timed.
    int DrawPrimitive(NU_PRIMITIVE_TYPE, uint16_t* indices, int, OXDrawPrimitiveData* data) override
    {
        benchmark::DoNotOptimize(indices);
        benchmark::DoNotOptimize(data->PositionPtr);
        benchmark::ClobberMemory();
        return 1;
    }
    OX3dEntity* GetViewpoint() override { return m_Viewpoint; }
    // The matrices are only stored, so that a caller which sets one reads the same value back.
    void SetWorldTransformationMatrix(const NuMatrix& matrix) override { m_World = matrix; }
    const NuMatrix& GetWorldTransformationMatrix() override { return m_World; }
    void SetProjectionTransformationMatrix(const NuMatrix& matrix) override { m_Projection = matrix; }
    const NuMatrix& GetProjectionTransformationMatrix() override { return m_Projection; }

private:
    // Not owned: the entity is created through the context, and this class never deletes it.
    OX3dEntity* m_Viewpoint;
    std::vector<float> m_Positions;
    std::vector<uint32_t> m_Colors;
    std::vector<float> m_Coordinates;
    std::vector<uint16_t> m_Indices;
    OXDrawPrimitiveData m_Data;
    NuMatrix m_World;
    NuMatrix m_Projection;
};

// Builds the engine, the cloud and the marks once, and keeps Eigen copies of the same points, so
// that both sides of each comparison start from identical data.
class Scene
{
public:
    Scene()
    {
        OXStartUp();
        RegisterRenderEngineClasses();
        // Rasterizer discovery gets a folder made for this bench. It may remain from an earlier
        // run, which create_directories accepts. The slash is appended because path::string() does
        // not end in one here.
        const std::filesystem::path empty = std::filesystem::temp_directory_path() / "VisualsQuadsBench-empty";
        std::filesystem::create_directories(empty);
        GetRasterizerDiscovery().DiscoverRasterizers((empty.string() + "/").c_str());
        OXGetPluginManager()->RegisterStaticPlugin("Visuals", GetVisualsInfoCount, GetVisualsInfo, nullptr,
                                                   RegisterVisualsDeclarations);
        OXCreateContext(&m_Context, nullptr, 0, 0);
        new ROXRenderManager(m_Context);

        // The fixed seed repeats the same scene in each run. The marks draw from this generator
        // after the cloud does, so changing CloudVertices also moves the marks.
        std::mt19937 random(5);
        std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
        OXMesh* mesh = OXMesh::Cast(m_Context->CreateObject(OXCID_MESH, "Cloud"));
        mesh->SetVertexCount(CloudVertices);
        Points.resize(3, CloudVertices);
        for (int vertex = 0; vertex < CloudVertices; ++vertex) {
            const NuVector position(spread(random), spread(random), spread(random));
            mesh->SetVertexPosition(vertex, &position);
            // Taken from the position the mesh was given, one column a vertex, so column n of
            // Points and vertex n of the mesh agree.
            Points.col(vertex) = Eigen::Vector3f(position.x, position.y, position.z);
        }
        Cloud = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DOBJECT, "Cloud"));
        Cloud->SetCurrentMesh(mesh, 1);
        OX3dEntity* eye = OX3dEntity::Cast(m_Context->CreateObject(OXCID_3DENTITY, "Eye"));
        // The cloud spans -20 to 20 on each axis, so the eye stands outside it, at least 30 units
        // from the nearest vertex along z.
        eye->SetPosition(0.0f, 0.0f, -50.0f);
        Render = std::make_unique<ScratchRenderContext>(m_Context, eye);

        OXBehavior* script = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR, "Script"));
        script->UseGraph();
        script->SetType(1);
        Cloud->AddScript(script);
        Lights = OXBehavior::Cast(m_Context->CreateObject(OXCID_BEHAVIOR));
        Lights->InitFromGuid(VertexRenderGuid);
        script->AddSubBehavior(Lights);
        // The create callback is called by hand, after the block has been initialised from its
        // GUID and placed in the script attached to the cloud.
        Lights->CallCallbackFunction(CallbackCreate);

        Marks = std::make_unique<MarkSystem>(LiveMarks);
        MarkCorners.resize(3, 4 * LiveMarks);
        for (int mark = 0; mark < LiveMarks; ++mark) {
            MarkPlacement placement;
            // The marks are scattered over the plane y = 0, with a normal that leans slightly away
            // from the y axis.
            placement.Position = NuVector(spread(random), 0.0f, spread(random));
            placement.Normal = NuVector(0.1f, 1.0f, 0.05f);
            placement.Lifespan = 0.0f;
            Marks->AddSquare(0, placement);
        }
        // The corners in the order the marks are drawn, newest first.
        int column = 0;
        // Follows the list from Newest through Older. MarkCorners has room for four corners of
        // each of the LiveMarks records, so column must end at 40,000 at most.
        for (const MarkRecord* record = Marks->GroupOf(0)->Newest; record; record = record->Older)
            for (const NuVector& corner : record->Points)
                MarkCorners.col(column++) = Eigen::Vector3f(corner.x, corner.y, corner.z);
    }
    ~Scene()
    {
        // Members are normally destroyed after this body, which would be after the engine is shut
        // down. Both objects are therefore released by hand first, while the context that Render
        // was built with is still open.
        Marks.reset();
        Render.reset();
        OXCloseContext(m_Context);
        OXShutdown();
    }
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    OXContext& Context() { return *m_Context; }

    OX3dEntity* Cloud = nullptr;
    OXBehavior* Lights = nullptr;
    std::unique_ptr<ScratchRenderContext> Render;
    std::unique_ptr<MarkSystem> Marks;
    Eigen::Matrix<float, 3, Eigen::Dynamic> Points;
    Eigen::Matrix<float, 3, Eigen::Dynamic> MarkCorners;

private:
    OXContext* m_Context = nullptr;
};

Scene& TheScene()
{
    // Built on the first call and destroyed after main returns. The benchmarks call this before
    // their loops, so the set-up is not part of the measured time.
    static Scene scene;
    return scene;
}

// The record the Eigen side fills, laid out as the scratch one.
struct EigenRecord
{
    // Four vertices make a quad and a quad takes six indices, so 200,000 vertices give 300,000
    // indices. The vertex count should be a multiple of four.
    explicit EigenRecord(int vertices)
        : Positions(4, vertices), Colors(vertices), Coordinates(2, vertices), Indices(6 * vertices / 4)
    {
        // The fills write only the first three rows, and Eigen leaves a new matrix uninitialised,
        // so the fourth float of each position gets its value here.
        Positions.setZero();
    }
    Eigen::Matrix<float, 4, Eigen::Dynamic> Positions;
    std::vector<uint32_t> Colors;
    Eigen::Matrix<float, 2, Eigen::Dynamic> Coordinates;
    std::vector<uint16_t> Indices;
};

using CornerColumns = Eigen::Map<Eigen::Matrix<float, 3, Eigen::Dynamic>, 0, Eigen::OuterStride<>>;

// Corner c of every quad: every fourth column of the record, from c.
CornerColumns Corners(EigenRecord& record, int corner, int quads)
{
    // The stride counts floats: 16 of them are four columns. For corner 2 of quad 5 the offset is
    // 8 + 5 * 16 = 88 floats, which is column 22, or 4 * 5 + 2.
    return CornerColumns(record.Positions.data() + 4 * corner, 3, quads, Eigen::OuterStride<>(16));
}

// Writes six indices a quad, two triangles in the corner order of the pattern. The vector must
// already hold 6 * quads entries, as nothing is resized here.
void FillQuadIndices(std::vector<uint16_t>& indices, int quads, const int (&pattern)[6])
{
    for (int quad = 0; quad < quads; ++quad) {
        // A batch holds 16,383 quads. Quad 16,382 starts at vertex 65,528 and ends at 65,531,
        // still within 16 bits; quad 16,383 starts again at 0, so indices count from the start of
        // their batch.
        const int first = 4 * (quad % (65532 / 4));
        for (int corner = 0; corner < 6; ++corner)
            indices[static_cast<size_t>(6 * quad + corner)] = static_cast<uint16_t>(first + pattern[corner]);
    }
}

void BM_VertexRenderSquares(benchmark::State& state)
{
    Scene& scene = TheScene();
    // Fetched once, ahead of the loop, so that the iterations time the drawing call alone.
    void* argument = BehaviorArgument(*scene.Lights);
    for (auto _ : state)
        DrawVertexRender(scene.Render.get(), scene.Cloud, argument);
}

void BM_EigenVertexSquares(benchmark::State& state)
{
    Scene& scene = TheScene();
    EigenRecord record(4 * CloudVertices);
    const Eigen::Vector3f up(0.0f, 0.5f, 0.0f);
    const Eigen::Vector3f right(0.5f, 0.0f, 0.0f);
    // The corners run around the square: (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5), (-0.5, -0.5) in x
    // and y. The axes are constants here, not worked out from a viewpoint.
    const Eigen::Vector3f offsets[4] = { up - right, up + right, right - up, -up - right };
    const float u[4] = { 0, 1, 1, 0 };
    const float v[4] = { 0, 0, 1, 1 };
    // Both triangles share the diagonal from corner 0 to corner 2. Quad 1 becomes 4, 5, 6 and 4,
    // 6, 7.
    const int pattern[6] = { 0, 1, 2, 0, 2, 3 };
    for (auto _ : state) {
        for (int corner = 0; corner < 4; ++corner) {
            // One pass a corner: the offset is added to every point and the sums go to every
            // fourth column of the record.
            Corners(record, corner, CloudVertices) = scene.Points.colwise() + offsets[corner];
            Eigen::Map<Eigen::Matrix<float, 2, Eigen::Dynamic>, 0, Eigen::OuterStride<>> coordinates(
                record.Coordinates.data() + 2 * corner, 2, CloudVertices, Eigen::OuterStride<>(8));
            // Coordinates have two floats a column, so the stride of 8 again steps over four
            // columns and the whole row receives this corner's value.
            coordinates.row(0).setConstant(u[corner]);
            coordinates.row(1).setConstant(v[corner]);
        }
        FillQuadIndices(record.Indices, CloudVertices, pattern);
        benchmark::DoNotOptimize(record.Positions.data());
        benchmark::DoNotOptimize(record.Indices.data());
        benchmark::ClobberMemory();
    }
}

void BM_MarkSystemDraw(benchmark::State& state)
{
    Scene& scene = TheScene();
    // The marks were added when the scene was built, so the loop holds only their drawing.
    for (auto _ : state)
        scene.Marks->Draw(*scene.Render, scene.Context(), 0.2f);
}

void BM_EigenMarkQuads(benchmark::State& state)
{
    Scene& scene = TheScene();
    EigenRecord record(4 * LiveMarks);
    // These corners run row by row instead of around the square, which is why the pattern below
    // splits the quad along corners 1 and 2.
    const float u[4] = { 0, 1, 0, 1 };
    const float v[4] = { 0, 0, 1, 1 };
    const int pattern[6] = { 0, 1, 2, 1, 3, 2 };
    for (auto _ : state) {
        // The corners are already computed, so this is a plain copy into the first three rows of
        // each column.
        record.Positions.topRows<3>() = scene.MarkCorners;
        std::fill(record.Colors.begin(), record.Colors.end(), 0xFFFFFFFFu);
        for (int corner = 0; corner < 4; ++corner) {
            Eigen::Map<Eigen::Matrix<float, 2, Eigen::Dynamic>, 0, Eigen::OuterStride<>> coordinates(
                record.Coordinates.data() + 2 * corner, 2, LiveMarks, Eigen::OuterStride<>(8));
            coordinates.row(0).setConstant(u[corner]);
            coordinates.row(1).setConstant(v[corner]);
        }
        FillQuadIndices(record.Indices, LiveMarks, pattern);
        benchmark::DoNotOptimize(record.Positions.data());
        benchmark::DoNotOptimize(record.Indices.data());
        benchmark::ClobberMemory();
    }
}

// The names passed to print in main must match these function names, as the times are looked up by
// them.
BENCHMARK(BM_VertexRenderSquares)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenVertexSquares)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkSystemDraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenMarkQuads)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto print = [](const char* what, const char* ours, const char* eigen) {
        double mine = 0.0;
        double theirs = 0.0;
        // The line is printed only if TimesOf reports success. With 3 ms against 2 ms the ratio is
        // 1.5, exactly TargetRatio.
        if (BenchRatio::TimesOf(ours, eigen, mine, theirs))
            std::printf("%s: %.3f ms a frame (Eigen batched %.3f ms); ratio vs Eigen: %.3f%s\n", what, mine, theirs,
                        mine / theirs, BenchRatio::TargetText(TargetRatio).c_str());
    };
    print("Vertex Render, 50,000 vertices", "BM_VertexRenderSquares", "BM_EigenVertexSquares");
    print("Mark System, 10,000 live marks", "BM_MarkSystemDraw", "BM_EigenMarkQuads");
    benchmark::Shutdown();
    return 0;
}
