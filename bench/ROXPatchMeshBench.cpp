// Tessellate on a torus of 128 bicubic quad patches at levels 0 to 20, with
// the topology caches kept and with them rebuilt every time, beside GLU's
// NURBS tessellator (callback mode, a grid of level + 1 steps) on the same
// control nets. Both leave the normals out. After the run one line per
// level prints the time ratio (ours / peer).
#include "BenchRatio.h"
#include "BenchRenderEngine.h"

#include "OXContext.h"
#include "ROXPatchMesh.h"

#include <GL/glu.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// 16 * 8 gives 128 patches. The torus closes both ways, so it has 128 vertices as well, and 256
// edges.
constexpr int kAround = 16;
constexpr int kAlong = 8;
// Used both to register the benchmarks and to rebuild their names in main, so the two cannot drift
// apart.
const int kLevels[] = {0, 1, 2, 4, 8, 12, 16, 20};

class TorusScene
{
    // First, so that it outlives every object made in its context.
    BenchRenderEngine m_Engine;
    // Initialised from m_Engine, which therefore has to be declared before it.
    OXContext* m_Context = m_Engine.Context();

public:
    TorusScene()
    {
        // The order matters: Build only reserves places for the tangents, the automatic pass then
        // fills them, and clearing the flag keeps later calls to Tessellate from deriving them
        // again. Nets reads the result.
        m_Mesh = ROXPatchMesh::Cast(m_Context->CreateObject(ROXPatchMesh::m_ClassID, "Torus"));
        Build();
        // Side tangents from the surface's normals once; then kept.
        m_Mesh->SetPatchFlags(OX_PATCHMESH_AUTOTANGENTS);
        m_Mesh->Tessellate();
        m_Mesh->SetPatchFlags(0);
    }

    // The 4 x 4 control net of every patch, row along v, column along u.
    std::vector<std::vector<GLfloat>> Nets() const
    {
        std::vector<std::vector<GLfloat>> nets;
        for (int index = 0; index < m_Mesh->GetPatchCount(); ++index) {
            OXPatch patch;
            m_Mesh->GetPatch(index, &patch);
            auto vertex = [&](int k) {
                NuVector value;
                m_Mesh->GetPatchVertex(patch.corners[k], &value);
                return value;
            };
            // Patches store indices into one shared pool of vectors. The values serve directly as
            // control points, not as offsets from a corner.
            auto tangent = [&](int k) {
                NuVector value;
                m_Mesh->GetTangentVector(k, &value);
                return value;
            };
            const NuVector t[8] = {tangent(patch.tangents[0]), tangent(patch.tangents[1]), tangent(patch.tangents[2]),
                                   tangent(patch.tangents[3]), tangent(patch.tangents[4]), tangent(patch.tangents[5]),
                                   tangent(patch.tangents[6]), tangent(patch.tangents[7])};
            // Corners and side tangents are numbered round the patch, the net by rows. So the last
            // row and the left column are filled backwards (t[5], t[4] and t[7], t[6]), and
            // interior k ends up beside corner k.
            const NuVector net[4][4] = {{vertex(0), t[0], t[1], vertex(1)},
                                        {t[7], tangent(patch.interiors[0]), tangent(patch.interiors[1]), t[2]},
                                        {t[6], tangent(patch.interiors[3]), tangent(patch.interiors[2]), t[3]},
                                        {vertex(3), t[5], t[4], vertex(2)}};
            // Flattened with u as the outer index, to match the strides of 12 and 3 floats given
            // to gluNurbsSurface. For u = 2 and v = 1 the point lands at floats 27 to 29 and comes
            // from net[1][2], which is interior 1.
            std::vector<GLfloat> control(4 * 4 * 3);
            for (int u = 0; u < 4; ++u)
                for (int v = 0; v < 4; ++v)
                    for (int c = 0; c < 3; ++c)
                        control[static_cast<size_t>((u * 4 + v) * 3 + c)] = net[v][u][c];
            nets.push_back(control);
        }
        return nets;
    }

    ROXPatchMesh* m_Mesh = nullptr;

private:
    void Build()
    {
        const double pi = 3.14159265358979;
        std::vector<NuVector> vertices;
        for (int i = 0; i < kAround; ++i)
            for (int j = 0; j < kAlong; ++j) {
                const double u = 2 * pi * i / kAround, v = 2 * pi * j / kAlong;
                // A tube of radius 1 round a circle of radius 3, so the distance from the axis
                // runs from 2 to 4.
                const double radius = 3.0 + std::cos(v);
                vertices.push_back(NuVector(float(radius * std::cos(u)), float(radius * std::sin(u)), float(std::sin(v))));
            }
        // Wraps both ways round the torus. The remainder of a negative number is negative in C++,
        // so callers that step back add a full turn first: at(0, 0 - 1 + 8) is 7.
        auto at = [](int i, int j) { return (i % kAround) * kAlong + (j % kAlong); };
        // Edges along u (i to i + 1) then along v (j to j + 1); two tangents each.
        const int edgeCount = 2 * kAround * kAlong;
        // Two tangents for each of 256 edges, then four interiors for each of 128 patches: 512 +
        // 512 = 1024 vectors. The highest index is 1023, so the casts to int16_t below lose
        // nothing.
        m_Mesh->SetVertexVectorCounts(static_cast<int>(vertices.size()), 2 * edgeCount + 4 * kAround * kAlong);
        for (size_t vertex = 0; vertex < vertices.size(); ++vertex)
            m_Mesh->SetPatchVertex(static_cast<int>(vertex), &vertices[vertex]);
        m_Mesh->SetEdgeCount(edgeCount);
        // Edges along u take 0 to 127 and edges along v take 128 to 255. Edge e owns the vectors
        // 2e and 2e + 1, the first near its start and the second near its end.
        auto uEdge = [&](int i, int j) { return at(i, j); };
        auto vEdge = [&](int i, int j) { return kAround * kAlong + at(i, j); };
        for (int i = 0; i < kAround; ++i)
            for (int j = 0; j < kAlong; ++j) {
                OXPatchEdge along;
                along.start = static_cast<int16_t>(at(i, j));
                along.end = static_cast<int16_t>(at(i + 1, j));
                along.startTangent = static_cast<int16_t>(2 * uEdge(i, j));
                along.endTangent = static_cast<int16_t>(2 * uEdge(i, j) + 1);
                // An edge along u lies between patch (i, j) and the patch one step back in j; an
                // edge along v lies between (i, j) and the one one step back in i. These indices
                // must agree with the order in which the patches are stored below.
                along.firstPatch = static_cast<int16_t>(at(i, j));
                along.secondPatch = static_cast<int16_t>(at(i, j - 1 + kAlong));
                m_Mesh->SetEdge(uEdge(i, j), &along);
                OXPatchEdge across;
                across.start = static_cast<int16_t>(at(i, j));
                across.end = static_cast<int16_t>(at(i, j + 1));
                across.startTangent = static_cast<int16_t>(2 * vEdge(i, j));
                across.endTangent = static_cast<int16_t>(2 * vEdge(i, j) + 1);
                across.firstPatch = static_cast<int16_t>(at(i - 1 + kAround, j));
                across.secondPatch = static_cast<int16_t>(at(i, j));
                m_Mesh->SetEdge(vEdge(i, j), &across);
            }
        m_Mesh->SetPatchCount(kAround * kAlong);
        // Interiors follow the edge tangents: patch 0 takes 512 to 515 and the last patch ends at
        // 1023.
        int interior = 2 * edgeCount;
        for (int i = 0; i < kAround; ++i)
            for (int j = 0; j < kAlong; ++j) {
                OXPatch patch;
                patch.type = OX_PATCH_QUAD;
                // The corners go round the patch, so side s runs from corner s to the next one,
                // and the last side returns to corner 0.
                const int corners[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
                for (int k = 0; k < 4; ++k)
                    patch.corners[k] = static_cast<int16_t>(corners[k]);
                // Sides: along u at j, across v at i + 1, along u at j + 1 (backwards), across at i (backwards).
                const int sides[4] = {uEdge(i, j), vEdge(i + 1, j), uEdge(i, j + 1), vEdge(i, j)};
                // The last two sides are walked against the direction in which their edges are
                // stored.
                const bool forward[4] = {true, true, false, false};
                for (int s = 0; s < 4; ++s) {
                    patch.edges[s] = static_cast<int16_t>(sides[s]);
                    // A side walked backwards takes its edge's two tangents in swapped order. For
                    // patch (0, 0) side 2 is edge 1, so tangents[4] is 3 and tangents[5] is 2: the
                    // first lies next to corner 2, where that edge ends. Neighbours thus share the
                    // same vectors and the surface has no gap between them.
                    patch.tangents[2 * s] = static_cast<int16_t>(2 * sides[s] + (forward[s] ? 0 : 1));
                    patch.tangents[2 * s + 1] = static_cast<int16_t>(2 * sides[s] + (forward[s] ? 1 : 0));
                    patch.interiors[s] = static_cast<int16_t>(interior++);
                }
                patch.smoothingGroups = 1;
                m_Mesh->SetPatch(at(i, j), &patch);
            }
    }
};

void BM_TessellateCached(benchmark::State& state)
{
    TorusScene scene;
    scene.m_Mesh->SetTessellationLevel(static_cast<int>(state.range(0)));
    // The first pass at this level runs outside the loop, so the topology already exists when the
    // timing starts.
    scene.m_Mesh->Tessellate();
    for (auto _ : state) {
        scene.m_Mesh->SetPatchFlags(0);
        scene.m_Mesh->Tessellate();
    }
    state.counters["vertices"] = scene.m_Mesh->GetVertexCount();
}

void BM_TessellateRebuilt(benchmark::State& state)
{
    TorusScene scene;
    scene.m_Mesh->SetTessellationLevel(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Sets the group that Build already gave patch 0, so the surface stays the same. This call
        // is the only difference between this loop and the cached one.
        scene.m_Mesh->SetPatchSmoothingGroup(0, 1);
        scene.m_Mesh->SetPatchFlags(0);
        scene.m_Mesh->Tessellate();
    }
}

// GLU calls this for every vertex it emits, with the pointer registered through
// gluNurbsCallbackData. GLAPIENTRY must stay, since on Windows the calling convention differs from
// the default one.
void GLAPIENTRY CountVertex(GLfloat* vertex, void* count)
{
    benchmark::DoNotOptimize(vertex[0]);
    ++*static_cast<size_t*>(count);
}

void BM_GluNurbs(benchmark::State& state)
{
    TorusScene scene;
    // Taken after the constructor has filled the tangents, so GLU gets the same surface as
    // Tessellate.
    const std::vector<std::vector<GLfloat>> nets = scene.Nets();
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    gluNurbsProperty(nurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
    // With automatic loading on, GLU would fetch the matrices from the current OpenGL context.
    // Culling depends on them too, and would leave out parts of the surface.
    gluNurbsProperty(nurbs, GLU_AUTO_LOAD_MATRIX, GL_FALSE);
    gluNurbsProperty(nurbs, GLU_CULLING, GL_FALSE);
    // Domain distance sampling takes the steps per unit of parameter. The knots span 0 to 1, so
    // level 4 gives 5 steps each way on every patch.
    gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
    gluNurbsProperty(nurbs, GLU_U_STEP, static_cast<GLfloat>(state.range(0) + 1));
    gluNurbsProperty(nurbs, GLU_V_STEP, static_cast<GLfloat>(state.range(0) + 1));
    size_t vertices = 0;
    gluNurbsCallbackData(nurbs, &vertices);
    // GLU takes every callback as a function without parameters, hence the cast; the DATA variant
    // is the one that passes the counter along.
    gluNurbsCallback(nurbs, GLU_NURBS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&CountVertex));
    // Four equal knots at each end and none between make a single cubic span, which is exactly a
    // Bezier patch. The 8 knots are the 4 control points plus the order of 4.
    GLfloat knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (auto _ : state) {
        // Starts again on each pass, so the counter shows the vertices of one tessellation of all
        // the patches.
        vertices = 0;
        for (const std::vector<GLfloat>& net : nets) {
            gluBeginSurface(nurbs);
            gluNurbsSurface(nurbs, 8, knots, 8, knots, 4 * 3, 3, const_cast<GLfloat*>(net.data()), 4, 4,
                            GL_MAP2_VERTEX_3);
            gluEndSurface(nurbs);
        }
    }
    gluDeleteNurbsRenderer(nurbs);
    state.counters["vertices"] = static_cast<double>(vertices);
}

void Levels(benchmark::internal::Benchmark* benchmark)
{
    for (int level : kLevels)
        benchmark->Arg(level);
}

BENCHMARK(BM_TessellateCached)->Apply(Levels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TessellateRebuilt)->Apply(Levels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GluNurbs)->Apply(Levels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    BenchRatio::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int level : kLevels) {
        // Google Benchmark appends the argument to the function name, so level 12 is found as
        // BM_GluNurbs/12.
        const std::string arg = "/" + std::to_string(level);
        BenchRatio::PrintRatio(("BM_TessellateCached" + arg).c_str(), ("BM_GluNurbs" + arg).c_str(),
                               "GLU's NURBS tessellator, topology kept", 1.0);
        BenchRatio::PrintRatio(("BM_TessellateRebuilt" + arg).c_str(), ("BM_GluNurbs" + arg).c_str(),
                               "GLU's NURBS tessellator, topology rebuilt", 1.5);
    }
    benchmark::Shutdown();
    return 0;
}
