// Patch tessellation held against GLU's NURBS tessellator for bicubic quads
// and against the quartic Bernstein form, written here, for triangles: a
// single quad, two quads on a smooth edge and on a seam, a fan of four
// around a vertex, a closed torus and a capped capsule, at levels 0 to 4,
// with their counts and, where every edge is smooth, no open edge.
#include "ROXPatchMeshFixture.h"

#include <GL/glu.h>
#include <glm/glm.hpp>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// An absolute distance. Floats between 2 and 4 are about 2.4e-7 apart, so this leaves room for
// some forty rounding steps at the size of the torus.
constexpr double Tolerance = 1e-5;

glm::dvec3 ToGlm(const NuVector& v) { return glm::dvec3(v.x, v.y, v.z); }

// GLU calls this through a C function pointer, so the calling convention must stay GLAPIENTRY. The
// second argument is the pointer registered with gluNurbsCallbackData.
void GLAPIENTRY CollectVertex(GLfloat* vertex, void* points)
{
    static_cast<std::vector<glm::dvec3>*>(points)->emplace_back(vertex[0], vertex[1], vertex[2]);
}

// GLU's points of a bicubic Bezier patch on a grid of level + 1 steps per
// parameter: net[row][column], the row along v and the column along u.
std::vector<glm::dvec3> GluQuadPoints(const glm::dvec3 net[4][4], int level)
{
    // The tessellator mode hands the points to the callback instead of drawing them. Matrix
    // loading and culling are off and sampling goes by parameter distance, so the result depends
    // on the net and the level, not on a view.
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    gluNurbsProperty(nurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
    gluNurbsProperty(nurbs, GLU_AUTO_LOAD_MATRIX, GL_FALSE);
    gluNurbsProperty(nurbs, GLU_CULLING, GL_FALSE);
    gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
    // The parameters run from 0 to 1, so the step value is the number of intervals: level 0 gives
    // the four corners, level 4 a grid of 6 by 6 points. Repeated points do no harm to the
    // comparison.
    gluNurbsProperty(nurbs, GLU_U_STEP, static_cast<GLfloat>(level + 1));
    gluNurbsProperty(nurbs, GLU_V_STEP, static_cast<GLfloat>(level + 1));
    std::vector<glm::dvec3> points;
    gluNurbsCallbackData(nurbs, &points);
    gluNurbsCallback(nurbs, GLU_NURBS_VERTEX_DATA, reinterpret_cast<void(GLAPIENTRY*)()>(&CollectVertex));
    // Four equal knots at each end make the surface a single Bezier segment that passes through
    // its corner points.
    GLfloat knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    // The first parameter (s) runs along u: control[u][v].
    GLfloat control[4][4][3];
    // Swaps the indices: net[0][1], a third of the way along side 0, becomes control[1][0]. The
    // strides passed below, 12 floats for s and 3 for t, rely on this layout.
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 4; ++v)
            for (int c = 0; c < 3; ++c)
                control[u][v][c] = static_cast<GLfloat>(net[v][u][c]);
    gluBeginSurface(nurbs);
    gluNurbsSurface(nurbs, 8, knots, 8, knots, 4 * 3, 3, &control[0][0][0], 4, 4, GL_MAP2_VERTEX_3);
    gluEndSurface(nurbs);
    gluDeleteNurbsRenderer(nurbs);
    return points;
}

// The quartic triangle of corners V, cubic sides T and interior points
// I at barycentric weights (a, b, c), its sides raised to quartic form.
glm::dvec3 QuarticTriangle(const glm::dvec3 v[3], const glm::dvec3 t[6], const glm::dvec3 interior[3], double a,
                           double b, double c)
{
    // Raises each cubic side to degree four without changing its curve; the end points stay the
    // corners. For a side with values 0, 1/3, 2/3, 1 the three new inner values are 0.25, 0.5 and
    // 0.75.
    glm::dvec3 aux[9];
    for (int side = 0; side < 3; ++side) {
        const glm::dvec3& p = v[side];
        const glm::dvec3& w = v[(side + 1) % 3];
        const glm::dvec3& s1 = t[2 * side];
        const glm::dvec3& s2 = t[2 * side + 1];
        aux[3 * side] = p + 0.75 * (s1 - p);
        aux[3 * side + 1] = s1 + 0.5 * (s2 - s1);
        aux[3 * side + 2] = s2 + 0.25 * (w - s2);
    }
    // The factors 1, 4, 6 and 12 are those of (a + b + c)^4, so the weights sum to 1 when a + b +
    // c does. At the centre, corners take 3/81, side points 42/81 and interior points 36/81. Side
    // 2 runs from corner 2 back to corner 0, so aux[6] goes with c cubed and aux[8] with a cubed.
    return std::pow(a, 4) * v[0] + std::pow(b, 4) * v[1] + std::pow(c, 4) * v[2] + 4 * a * a * a * b * aux[0] +
           6 * a * a * b * b * aux[1] + 4 * a * b * b * b * aux[2] + 4 * b * b * b * c * aux[3] +
           6 * b * b * c * c * aux[4] + 4 * b * c * c * c * aux[5] + 4 * a * c * c * c * aux[6] +
           6 * a * a * c * c * aux[7] + 4 * a * a * a * c * aux[8] + 12 * a * a * b * c * interior[0] +
           12 * a * b * b * c * interior[1] + 12 * a * b * c * c * interior[2];
}

// One test case with its expected extras. The cases are filled by position, so the order of the
// fields matters.
struct Shape {
    const char* Name = "";
    std::vector<NuVector> Vertices = {};
    std::vector<PatchShape> Patches = {};
    // UVs per patch corner in record 0; empty gives none (every edge a seam).
    std::vector<std::vector<Nu2DVector>> UVs = {};
    // Chooses the mesh's automatic tangents; otherwise the test bends the fixture's flat ones.
    bool AutoTangents = false;
    // Turns on the open-edge check. It compares vertex indices, so it suits only shapes without a
    // seam, where no vertex is duplicated.
    bool Closed = false;
    // Vertices expected beyond the patch vertices, one for each extra copy a seam makes of a
    // corner.
    int Duplicates = 0;
    // Edges expected to carry a second row of side points, one row for each patch.
    int SecondBlocks = 0;
};

// UVs that follow the vertices, equal wherever patches share a corner.
std::vector<std::vector<Nu2DVector>> SharedUVs(const std::vector<PatchShape>& patches)
{
    // u depends on the vertex index alone, so equal corners get exactly equal UVs and different
    // corners differ.
    std::vector<std::vector<Nu2DVector>> uvs;
    for (const PatchShape& patch : patches) {
        uvs.emplace_back();
        for (int vertex : patch.Corners)
            uvs.back().push_back(Nu2DVector(0.01f * static_cast<float>(vertex), 0.5f));
    }
    return uvs;
}

// Both counts must be at least 3: with 2, the wrapped side would join the same two vertices as the
// direct one and Build would merge them into one edge.
Shape Torus(int around, int along)
{
    Shape shape{"torus"};
    const double pi = 3.14159265358979;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < along; ++j) {
            const double u = 2 * pi * i / around, v = 2 * pi * j / along;
            const double radius = 2.0 + 0.7 * std::cos(v);
            shape.Vertices.push_back(NuVector(float(radius * std::cos(u)), float(radius * std::sin(u)), float(0.7 * std::sin(v))));
        }
    // Wraps both ways to close the surface. In Torus(4, 3) the last patch has corners 11, 2, 0 and
    // 9.
    auto index = [&](int i, int j) { return (i % around) * along + (j % along); };
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < along; ++j)
            shape.Patches.push_back({OX_PATCH_QUAD, {index(i, j), index(i + 1, j), index(i + 1, j + 1), index(i, j + 1)}});
    shape.UVs = SharedUVs(shape.Patches);
    shape.AutoTangents = true;
    shape.Closed = true;
    return shape;
}

// A cylinder of quads between rings, closed by a fan of triangles at each end.
Shape Capsule(int around, int rows)
{
    Shape shape{"capsule"};
    const double pi = 3.14159265358979;
    for (int k = 0; k <= rows; ++k)
        for (int j = 0; j < around; ++j) {
            const double angle = 2 * pi * j / around;
            shape.Vertices.push_back(NuVector(float(std::cos(angle)), float(std::sin(angle)), float(k) - rows * 0.5f));
        }
    // Taken after the rings and before the two tips, so it is the index of the bottom tip.
    // Capsule(4, 2) has ring vertices 0 to 11 and tips 12 and 13.
    const int bottom = static_cast<int>(shape.Vertices.size());
    shape.Vertices.push_back(NuVector(0.0f, 0.0f, -rows * 0.5f - 1.0f));
    const int top = bottom + 1;
    shape.Vertices.push_back(NuVector(0.0f, 0.0f, rows * 0.5f + 1.0f));
    auto ring = [&](int k, int j) { return k * around + (j % around); };
    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < around; ++j)
            shape.Patches.push_back({OX_PATCH_QUAD, {ring(k, j), ring(k, j + 1), ring(k + 1, j + 1), ring(k + 1, j)}});
    // The bottom fan lists its ring corners backwards and the top fan forwards, each against the
    // direction of the adjoining quad. The check that each face edge is run once each way depends
    // on this.
    for (int j = 0; j < around; ++j) {
        shape.Patches.push_back({OX_PATCH_TRIANGLE, {bottom, ring(0, j + 1), ring(0, j)}});
        shape.Patches.push_back({OX_PATCH_TRIANGLE, {top, ring(rows, j), ring(rows, j + 1)}});
    }
    shape.UVs = SharedUVs(shape.Patches);
    shape.AutoTangents = true;
    shape.Closed = true;
    return shape;
}

// Vertex row * 3 + column, with the centre at 4; the uneven heights keep the quads from being
// flat.
std::vector<NuVector> Grid3x3()
{
    std::vector<NuVector> vertices;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            vertices.push_back(NuVector(float(column), float(row), 0.1f * float((row * 3 + column) % 4)));
    return vertices;
}

} // namespace

class ROXPatchMeshReferenceTest : public ROXPatchMeshFixture
{
protected:
    // Bends the flat tangents of the fixture so the patches curve.
    static void BendTangents(ROXPatchMesh* mesh)
    {
        // Needs the vectors Build stored. The offset depends only on the index, so runs repeat
        // exactly, and patches on a common edge stay joined because they refer to the same
        // vectors.
        for (int tangent = 0; tangent < mesh->GetTangentVectorCount(); ++tangent) {
            NuVector value;
            mesh->GetTangentVector(tangent, &value);
            value.z += 0.3f * std::sin(1.7f * static_cast<float>(tangent) + 0.4f);
            mesh->SetTangentVector(tangent, &value);
        }
    }

    static glm::dvec3 Vertex(ROXPatchMesh* mesh, int index)
    {
        NuVector value;
        mesh->GetPatchVertex(index, &value);
        return ToGlm(value);
    }

    static glm::dvec3 Tangent(ROXPatchMesh* mesh, int index)
    {
        // Read back from the mesh, so the reference follows the tangents it holds now, whether
        // bent or automatic.
        NuVector value;
        mesh->GetTangentVector(index, &value);
        return ToGlm(value);
    }

    // Every point of the reference lies on a mesh vertex.
    static void ExpectAmongVertices(const std::vector<glm::dvec3>& points, const std::vector<NuVector>& vertices,
                                    const std::string& what)
    {
        // Works one way only: a stray mesh vertex would pass here, which is why the test also
        // checks the exact vertex count.
        for (const glm::dvec3& point : points) {
            double nearest = 1e9;
            for (const NuVector& vertex : vertices)
                nearest = std::min(nearest, glm::length(ToGlm(vertex) - point));
            EXPECT_LE(nearest, Tolerance) << what << " point " << point.x << ", " << point.y << ", " << point.z;
        }
    }
};

TEST_F(ROXPatchMeshReferenceTest, PatchesMatchGLUAndTheQuarticFormAtEveryLevel)
{
    // Four quads around vertex 4 of the 3 by 3 grid, all with the same winding.
    const std::vector<std::vector<int>> fan = {{0, 1, 4, 3}, {1, 2, 5, 4}, {4, 5, 8, 7}, {3, 4, 7, 6}};
    std::vector<PatchShape> fanPatches;
    for (const std::vector<int>& quad : fan)
        fanPatches.push_back({OX_PATCH_QUAD, quad});
    std::vector<std::vector<Nu2DVector>> fanUVs = SharedUVs(fanPatches);
    // One UV of patch 0 at vertex 1 moved: the edge between patches 0 and 1 is a seam.
    fanUVs[0][1].x += 0.25f;
    const std::vector<NuVector> strip = {NuVector(0, 0, 0), NuVector(1, 0, 0.2f), NuVector(2, 0, 0),
                                         NuVector(0, 1, 0.1f), NuVector(1, 1, 0), NuVector(2, 1, 0.3f)};
    const std::vector<PatchShape> smoothPair = {{OX_PATCH_QUAD, {0, 1, 4, 3}, 1}, {OX_PATCH_QUAD, {1, 2, 5, 4}, 1}};
    // Groups 1 and 2 have no bit in common, which makes the middle edge a seam although the UVs
    // agree. The fan covers the other cause, UVs that differ with equal groups.
    const std::vector<PatchShape> seamPair = {{OX_PATCH_QUAD, {0, 1, 4, 3}, 1}, {OX_PATCH_QUAD, {1, 2, 5, 4}, 2}};

    std::vector<Shape> shapes;
    shapes.push_back({"single quad", {NuVector(0, 0, 0), NuVector(1, 0, 0.3f), NuVector(1.2f, 1, 0), NuVector(0, 1.1f, -0.2f)},
                      {{OX_PATCH_QUAD, {0, 1, 2, 3}}}});
    shapes.push_back({"single triangle", {NuVector(0, 0, 0), NuVector(1, 0, 0.3f), NuVector(0.4f, 1, -0.1f)},
                      {{OX_PATCH_TRIANGLE, {0, 1, 2}}}});
    shapes.push_back({"two quads, smooth", strip, smoothPair, SharedUVs(smoothPair)});
    // Both ends of the middle edge, vertices 1 and 4, are expected twice, and its side points too.
    shapes.push_back({"two quads, seam", strip, seamPair, SharedUVs(seamPair), false, false, 2, 1});
    // Only vertex 1 is expected twice. At the centre the patches still connect the other way
    // round, 0 to 3 to 2 to 1, over smooth edges.
    shapes.push_back({"fan of four, one seam", Grid3x3(), fanPatches, fanUVs, false, false, 1, 1});
    shapes.push_back(Torus(4, 3));
    shapes.push_back(Capsule(4, 2));

    for (const Shape& shape : shapes) {
        for (int level = 0; level <= 4; ++level) {
            SCOPED_TRACE(std::string(shape.Name) + " at level " + std::to_string(level));
            // A new mesh for each level, so nothing carries over from the level before.
            ROXPatchMesh* mesh = CreatePatchMesh(shape.Name);
            Build(mesh, shape.Vertices, shape.Patches);
            if (!shape.UVs.empty())
                GiveUVs(mesh, shape.UVs);
            if (shape.AutoTangents)
                mesh->SetPatchFlags(mesh->GetPatchFlags() | OX_PATCHMESH_AUTOTANGENTS);
            else
                BendTangents(mesh);
            mesh->SetTessellationLevel(level);
            mesh->Tessellate();
            ASSERT_NE(mesh->GetPatchFlags() & OX_PATCHMESH_TESSELLATED, 0u);

            // Counts: patch vertices, duplicates, side points per block,
            // interior points; 2n^2 faces per quad and n^2 per triangle.
            const int n = level + 1;
            int quads = 0, triangles = 0;
            for (const PatchShape& patch : shape.Patches)
                (patch.Type == OX_PATCH_QUAD ? quads : triangles)++;
            // GetEdgeCount counts a shared edge once. At level 1 the smooth pair needs 6 + 7 + 2 =
            // 15 vertices, a 5 by 3 grid; the seam pair needs 6 + 2 + 8 + 2 = 18, two separate 3
            // by 3 grids.
            const int blocks = mesh->GetEdgeCount() + shape.SecondBlocks;
            EXPECT_EQ(mesh->GetVertexCount(), static_cast<int>(shape.Vertices.size()) + shape.Duplicates +
                                                  blocks * (n - 1) + quads * (n - 1) * (n - 1) +
                                                  triangles * (n - 1) * (n - 2) / 2);
            EXPECT_EQ(mesh->GetFaceCount(), 2 * n * n * quads + n * n * triangles);

            const std::vector<NuVector> positions = MeshPositions(mesh);
            for (int index = 0; index < mesh->GetPatchCount(); ++index) {
                OXPatch patch;
                mesh->GetPatch(index, &patch);
                const std::string what = "patch " + std::to_string(index);
                if (patch.type == OX_PATCH_QUAD) {
                    // Sides run around the patch: t[0], t[1] along the top row of the net, t[2],
                    // t[3] down the right, t[4], t[5] back along the last row and t[6], t[7] up
                    // the left. On a flat unit square the interior point at corner 0 is (1/3,
                    // 1/3).
                    glm::dvec3 v[4], t[8];
                    for (int k = 0; k < 4; ++k)
                        v[k] = Vertex(mesh, patch.corners[k]);
                    for (int k = 0; k < 8; ++k)
                        t[k] = Tangent(mesh, patch.tangents[k]);
                    // Each interior point completes the parallelogram at its corner.
                    const glm::dvec3 net[4][4] = {{v[0], t[0], t[1], v[1]},
                                                  {t[7], t[0] + t[7] - v[0], t[2] + t[1] - v[1], t[2]},
                                                  {t[6], t[6] + t[5] - v[3], t[4] + t[3] - v[2], t[3]},
                                                  {v[3], t[5], t[4], v[2]}};
                    const std::vector<glm::dvec3> glu = GluQuadPoints(net, level);
                    // An empty list would pass the comparison below without testing anything.
                    ASSERT_FALSE(glu.empty());
                    ExpectAmongVertices(glu, positions, what);
                } else {
                    glm::dvec3 v[3], t[6], interior[3];
                    for (int k = 0; k < 3; ++k)
                        v[k] = Vertex(mesh, patch.corners[k]);
                    for (int k = 0; k < 6; ++k)
                        t[k] = Tangent(mesh, patch.tangents[k]);
                    // The same parallelogram rule: t[0] and t[5] are the two side vectors next to
                    // corner 0.
                    interior[0] = t[0] + t[5] - v[0];
                    interior[1] = t[2] + t[1] - v[1];
                    interior[2] = t[4] + t[3] - v[2];
                    std::vector<glm::dvec3> grid;
                    // Gives (n + 1)(n + 2) / 2 points: the three corners at level 0, 21 points at
                    // level 4. The three weights add up to 1.
                    for (int r = 0; r <= n; ++r)
                        for (int k = 0; k + r <= n; ++k)
                            grid.push_back(QuarticTriangle(v, t, interior, double(n - k - r) / n, double(k) / n, double(r) / n));
                    ExpectAmongVertices(grid, positions, what);
                }
            }

            // A closed shape of smooth edges has no open edge: every edge
            // of its faces is run once each way.
            if (shape.Closed) {
                // Counts directed edges. A neighbour with reversed winding would show as a count
                // of 2, a gap as a missing reverse.
                std::map<std::pair<int, int>, int> runs;
                const std::vector<int> faces = FaceIndices(mesh);
                for (size_t face = 0; face < faces.size(); face += 3)
                    for (int corner = 0; corner < 3; ++corner)
                        ++runs[{faces[face + corner], faces[face + (corner + 1) % 3]}];
                for (const auto& [edge, count] : runs) {
                    EXPECT_EQ(count, 1) << edge.first << " -> " << edge.second;
                    // find is used because operator[] would insert the missing edge into the map
                    // being walked.
                    const auto back = runs.find({edge.second, edge.first});
                    EXPECT_TRUE(back != runs.end() && back->second == 1) << edge.first << " -> " << edge.second;
                }
            }
            // Stops after the first failing shape and level, once all its expectations have been
            // reported.
            ASSERT_FALSE(HasFailure());
        }
    }
}
