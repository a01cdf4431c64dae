/*
 * Checks how a patch mesh turns quad and triangle patches into triangles, and how its derived data
 * stays consistent. A test builds patches through the fixture, sets a level, tessellates, and then
 * reads back counts, positions, normals, UVs, face indices and flags. Expected numbers follow from
 * the grid laid over a patch: corner vertices come first, then duplicates made by seams, then side
 * points by edge, then interior points. Later tests cover the limit set by 16-bit face indices,
 * derived tangents, quartic side points, out-of-range topology and the rebuild during rendering.
 */
#include "ROXPatchMeshFixture.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// Adds two helpers to the fixture: one that forces a fresh tessellation at a given level, and one
// that builds the smallest mesh with a shared edge.
class ROXPatchMeshTessellationTest : public ROXPatchMeshFixture
{
protected:
    // SetTessellationLevel leaves the tessellated flag alone when the level does not change, so
    // the explicit ClearTessellation keeps a repeated level from depending on an earlier result.
    void Tessellate(ROXPatchMesh* mesh, int level)
    {
        mesh->SetTessellationLevel(level);
        mesh->ClearTessellation();
        mesh->Tessellate();
    }

    // Two quads side by side sharing the edge between vertices 1 and 4.
    ROXPatchMesh* BuildTwoQuads(uint32_t secondGroups)
    {
        ROXPatchMesh* mesh = CreatePatchMesh();
        const std::vector<NuVector> vertices = {NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(2, 0, 0),
                                                NuVector(0, 1, 0), NuVector(1, 1, 0), NuVector(2, 1, 0)};
        // The shared edge is side 1 of the first quad, running 1 to 4, and side 3 of the second,
        // running 4 to 1, so both quads wind the same way. The first quad has group 1: a second
        // value of 1 shares that bit, a value of 2 does not.
        Build(mesh, vertices, {{OX_PATCH_QUAD, {0, 1, 4, 3}, 1}, {OX_PATCH_QUAD, {1, 2, 5, 4}, secondGroups}});
        return mesh;
    }
};

// Compares the components one by one with EXPECT, so a failure names the axis that is off and the
// test goes on.
void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

TEST_F(ROXPatchMeshTessellationTest, GridSizesFollowTheLevel)
{
    struct Case {
        int Type;
        int Level;
        int Vertices;
        int Faces;
    };
    // With level L a quad side is cut into L + 1 parts, giving (L + 2)^2 vertices and 2(L + 1)^2
    // faces: level 2 gives 16 and 18. A triangle has (L + 2)(L + 3) / 2 vertices and (L + 1)^2
    // faces: level 3 gives 15 and 16.
    const Case cases[] = {
        {OX_PATCH_QUAD, 0, 4, 2},     {OX_PATCH_QUAD, 1, 9, 8},     {OX_PATCH_QUAD, 2, 16, 18},
        {OX_PATCH_TRIANGLE, 0, 3, 1}, {OX_PATCH_TRIANGLE, 1, 6, 4}, {OX_PATCH_TRIANGLE, 2, 10, 9},
        {OX_PATCH_TRIANGLE, 3, 15, 16},
    };
    for (const Case& test : cases) {
        ROXPatchMesh* mesh = CreatePatchMesh();
        if (test.Type == OX_PATCH_QUAD)
            Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
        else
            Build(mesh, {NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0)}, {{OX_PATCH_TRIANGLE, {0, 1, 2}}});
        Tessellate(mesh, test.Level);
        EXPECT_EQ(mesh->GetVertexCount(), test.Vertices) << "type " << test.Type << " level " << test.Level;
        EXPECT_EQ(mesh->GetFaceCount(), test.Faces) << "type " << test.Type << " level " << test.Level;
        // Masking keeps other bits, such as OX_PATCHMESH_COMPUTENORMALS, out of the comparison.
        EXPECT_EQ(mesh->GetPatchFlags() & (OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET),
                  OX_PATCHMESH_TESSELLATED | OX_PATCHMESH_MATERIALSSET);
        // Flat patches of the xy plane stay in it, inside the patch, facing +z.
        for (const NuVector& position : MeshPositions(mesh)) {
            EXPECT_NEAR(position.z, 0.0f, 1e-5f);
            EXPECT_GE(position.x, -1e-5f);
            // The slanted side of the triangle is the line x + y = 1, so y is added there; for the
            // quad the bound is x alone.
            EXPECT_LE(position.x + (test.Type == OX_PATCH_TRIANGLE ? position.y : 0.0f), 1.0f + 1e-5f);
        }
        for (int vertex = 0; vertex < mesh->GetVertexCount(); ++vertex) {
            NuVector normal;
            mesh->GetVertexNormal(vertex, &normal);
            // Normals are held to 1e-3, a looser tolerance than the 1e-5 used for positions.
            ExpectNear(normal, NuVector(0, 0, 1), 1e-3f);
        }
    }
}

// Pins the winding and the choice of diagonal. Neither mesh is given a level, because a new patch
// mesh starts at level 0.
TEST_F(ROXPatchMeshTessellationTest, LevelZeroFacesRunWithTheCorners)
{
    ROXPatchMesh* quad = CreatePatchMesh();
    Build(quad, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    quad->Tessellate();
    // The quad is cut along the diagonal from corner 1 to corner 3, and both halves keep the order
    // of the corners.
    EXPECT_EQ(FaceIndices(quad), (std::vector<int>{0, 1, 3, 1, 2, 3}));

    ROXPatchMesh* triangle = CreatePatchMesh();
    Build(triangle, {NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0)}, {{OX_PATCH_TRIANGLE, {0, 1, 2}}});
    triangle->Tessellate();
    EXPECT_EQ(FaceIndices(triangle), (std::vector<int>{0, 1, 2}));
}

TEST_F(ROXPatchMeshTessellationTest, QuadLevelOnePlacesSideAndInteriorPoints)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    // On the unit square these UVs equal the x and y of the corners, so the expected UV of a
    // tessellated vertex can be read from its position.
    GiveUVs(mesh, {{Nu2DVector(0, 0), Nu2DVector(1, 0), Nu2DVector(1, 1), Nu2DVector(0, 1)}});
    Tessellate(mesh, 1);
    const std::vector<NuVector> positions = MeshPositions(mesh);
    // An ASSERT, since the lines below index up to element 8.
    ASSERT_EQ(positions.size(), 9u);
    // Side points of edges 0..3 (the sides in order), then the interior point.
    ExpectNear(positions[4], NuVector(0.5f, 0, 0));
    ExpectNear(positions[5], NuVector(1, 0.5f, 0));
    ExpectNear(positions[6], NuVector(0.5f, 1, 0));
    ExpectNear(positions[7], NuVector(0, 0.5f, 0));
    ExpectNear(positions[8], NuVector(0.5f, 0.5f, 0));
    float u = 0, v = 0;
    mesh->GetVertexTextureCoordinates(8, &u, &v);
    EXPECT_NEAR(u, 0.5f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
    // Vertex 5 is the middle of side 1, between the UVs (1, 0) and (1, 1), so only v is halved.
    mesh->GetVertexTextureCoordinates(5, &u, &v);
    EXPECT_NEAR(u, 1.0f, 1e-6f);
    EXPECT_NEAR(v, 0.5f, 1e-6f);
    // The first cell: P(0,0), P(1,0), P(0,1).
    const std::vector<int> faces = FaceIndices(mesh);
    // The cell has the corners 0, 4, 8 and 7, where 8 is the interior point. Its diagonal joins 4
    // and 7, the same direction as the 1 to 3 diagonal of an undivided quad.
    EXPECT_EQ(std::vector<int>(faces.begin(), faces.begin() + 6), (std::vector<int>{0, 4, 7, 4, 8, 7}));
}

TEST_F(ROXPatchMeshTessellationTest, SharedEdgeIsSmoothOnlyWithCommonGroupAndEqualUVs)
{
    // The letters follow the vertex numbers 0 to 5. So b and e are the UVs at the ends of the
    // shared edge, vertices 1 and 4.
    const Nu2DVector a(0, 0), b(0.5f, 0), c(1, 0), d(0, 1), e(0.5f, 1), f(1, 1);
    struct Case {
        const char* Name;
        uint32_t SecondGroups;
        bool GiveUVs;
        Nu2DVector SecondAtVertex4;
        int Vertices;
    };
    // Level 1: 6 patch vertices, 7 edges of one side point, 2 interior points;
    // a seam adds a second block and duplicates vertices 1 and 4.
    const Case cases[] = {
        {"smooth", 1, true, e, 15},
        {"no common group", 2, true, e, 18},
        {"different UV at one end", 1, true, Nu2DVector(0.6f, 1), 18},
        {"no UV patches", 1, false, e, 18},
    };
    for (const Case& test : cases) {
        ROXPatchMesh* mesh = BuildTwoQuads(test.SecondGroups);
        // Without UV patches the edge counts as a seam even though the smoothing groups match,
        // which is what the last case expects.
        if (test.GiveUVs)
            GiveUVs(mesh, {{a, b, e, d}, {b, c, f, test.SecondAtVertex4}});
        // The smooth total is 6 + 7 + 2 = 15. A seam adds one more side point and two duplicates,
        // which makes 18.
        Tessellate(mesh, 1);
        EXPECT_EQ(mesh->GetVertexCount(), test.Vertices) << test.Name;
        // A seam changes vertices but not faces: two quads at level 1 give 2 * 8 = 16 in every
        // case.
        EXPECT_EQ(mesh->GetFaceCount(), 16) << test.Name;
        // The shared side point appears in the faces of both patches only when smooth.
        const bool smooth = test.Vertices == 15;
        const std::vector<int> faces = FaceIndices(mesh);
        int sharedUsers = 0;
        // The first block of edge 1 (the common side) follows the duplicates and edge 0's block.
        const int sharedSidePoint = 6 + (smooth ? 0 : 2) + 1;
        // Counts the triangles that use the point, which has index 7 when the edge is smooth and 9
        // when two duplicates come before the side points.
        for (size_t face = 0; face < faces.size(); face += 3)
            if (std::find(faces.begin() + face, faces.begin() + face + 3, sharedSidePoint) != faces.begin() + face + 3)
                ++sharedUsers;
        // In a 2 x 2 grid of cut cells, the middle of a side touches three triangles. Both quads
        // use the same point on a smooth edge, giving 6; across a seam this block serves one quad,
        // giving 3.
        EXPECT_EQ(sharedUsers, smooth ? 6 : 3) << test.Name;
        for (int index : faces)
            EXPECT_LT(index, mesh->GetVertexCount());
    }
}

TEST_F(ROXPatchMeshTessellationTest, SeamsSplitAVertexOnlyWhenTheyCutItsFan)
{
    // Four quads around vertex 4 of a 3 x 3 grid; UVs follow the positions
    // unless a patch's UV at one outer vertex is moved, which makes the one
    // edge holding that vertex a seam.
    std::vector<NuVector> vertices;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            vertices.push_back(NuVector(static_cast<float>(column), static_cast<float>(row), 0));
    // The quads go round vertex 4 in order, so patch 0 meets 1, 1 meets 2, 2 meets 3 and 3 meets
    // 0. A single seam leaves the fan connected the long way round; it takes two to cut it into
    // separate parts.
    const std::vector<std::vector<int>> quads = {{0, 1, 4, 3}, {1, 2, 5, 4}, {4, 5, 8, 7}, {3, 4, 7, 6}};
    struct Case {
        std::vector<std::pair<int, int>> MovedUVs; // (patch, vertex)
        int Duplicates;
    };
    // In the last case the three duplicates are for vertex 1, vertex 7 and the centre vertex 4.
    const Case cases[] = {
        {{}, 0},
        {{{0, 1}}, 1},          // seam between patches 0 and 1: vertex 1 splits, vertex 4 does not
        {{{0, 1}, {2, 7}}, 3},  // a second seam between 2 and 3 cuts the fan of vertex 4 too
    };
    for (const Case& test : cases) {
        ROXPatchMesh* mesh = CreatePatchMesh();
        std::vector<PatchShape> patches;
        std::vector<std::vector<Nu2DVector>> uvs;
        for (size_t patch = 0; patch < quads.size(); ++patch) {
            // No smoothing groups are given here. The fixture's default must have a common bit for
            // neighbouring patches, or the first case would already show duplicates.
            patches.push_back({OX_PATCH_QUAD, quads[patch]});
            std::vector<Nu2DVector> corners;
            for (int vertex : quads[patch]) {
                Nu2DVector uv(vertices[vertex].x, vertices[vertex].y);
                // Vertices 1 and 7 each belong to two patches, so moving the UV in one of them
                // makes the two patches disagree along exactly one edge.
                for (const auto& moved : test.MovedUVs)
                    if (moved.first == static_cast<int>(patch) && moved.second == vertex)
                        uv.x += 0.25f;
                corners.push_back(uv);
            }
            uvs.push_back(corners);
        }
        Build(mesh, vertices, patches);
        GiveUVs(mesh, uvs);
        mesh->Tessellate();
        // The level is still 0, so there are no side or interior points and anything beyond the 9
        // grid vertices is a duplicate.
        EXPECT_EQ(mesh->GetVertexCount(), 9 + test.Duplicates) << test.Duplicates;
        // A duplicate sits where the vertex it copies is.
        const std::vector<NuVector> positions = MeshPositions(mesh);
        for (int index : FaceIndices(mesh))
            ASSERT_LT(index, static_cast<int>(positions.size()));
    }
}

TEST_F(ROXPatchMeshTessellationTest, LevelIsLoweredToFitTheVertexLimit)
{
    // One quad: 4 + 4L + L^2 vertices, so 252 is the highest level that fits;
    // the largest level finds it without stepping down through every level.
    for (int level : {0x7FFFFFFE}) {
        ROXPatchMesh* mesh = CreatePatchMesh();
        Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
        // This is one below the largest 32-bit int, so L + 2 no longer fits in an int and L^2 is
        // far out of range.
        mesh->SetTessellationLevel(level);
        mesh->Tessellate();
        // The getter returns the lowered level, not the one that was asked for.
        EXPECT_EQ(mesh->GetTessellationLevel(), 252) << level;
        // Same sum as above in closed form: 4 + 1008 + 63504 = 64516 = 254^2. The sides have 253
        // parts, hence the face count on the next line.
        EXPECT_EQ(mesh->GetVertexCount(), 254 * 254);
        EXPECT_EQ(mesh->GetFaceCount(), 2 * 253 * 253);
    }
}

TEST_F(ROXPatchMeshTessellationTest, AutoTangentsKeepAFlatQuadFlat)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, {NuVector(0, 0, 1), NuVector(3, 0, 1), NuVector(3, 2, 1), NuVector(0, 2, 1)},
          {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    // Points well off the plane z = 1. They overwrite the side tangents and the interior points
    // alike, so any that were used as they stand would bend the surface and fail the z check.
    const NuVector wrong(5, -7, 9);
    for (int tangent = 0; tangent < mesh->GetTangentVectorCount(); ++tangent)
        mesh->SetTangentVector(tangent, &wrong);
    // The flag is added to the current ones so that the others stay as they were.
    mesh->SetPatchFlags(mesh->GetPatchFlags() | OX_PATCHMESH_AUTOTANGENTS);
    Tessellate(mesh, 3);
    // The derived tangents are written back into the mesh, so they can be read after tessellation.
    // On a straight side they sit at one and two thirds: x = 1 and 2 on a side of length 3.
    OXPatchEdge edge;
    mesh->GetEdge(0, &edge);
    NuVector startTangent, endTangent;
    mesh->GetTangentVector(edge.startTangent, &startTangent);
    mesh->GetTangentVector(edge.endTangent, &endTangent);
    ExpectNear(startTangent, NuVector(1, 0, 1));
    ExpectNear(endTangent, NuVector(2, 0, 1));
    for (const NuVector& position : MeshPositions(mesh))
        EXPECT_NEAR(position.z, 1.0f, 1e-5f);
    // The interior points are derived from the sides too.
    OXPatch patch;
    mesh->GetPatch(0, &patch);
    NuVector interior;
    mesh->GetTangentVector(patch.interiors[0], &interior);
    // One third of the way along both directions of the 3 x 2 quad: 3 / 3 = 1 and 2 / 3.
    ExpectNear(interior, NuVector(1, 2.0f / 3.0f, 1));
}

TEST_F(ROXPatchMeshTessellationTest, TriangleAuxPointsAreTheQuarticSides)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, {NuVector(0, 0, 0), NuVector(3, 0, 0), NuVector(0, 3, 0)}, {{OX_PATCH_TRIANGLE, {0, 1, 2}}});
    mesh->ComputeTrianglePatchAux(0);
    // The mesh has one patch, so index 5 is out of range and the call must do nothing.
    mesh->ComputeTrianglePatchAux(5);
    const NuVector* aux = mesh->GetPatches()[0].auxPoints;
    ASSERT_NE(aux, nullptr);
    // Side 0 runs (0,0,0) -> (3,0,0) with control points at x = 1 and 2.
    ExpectNear(aux[0], NuVector(0.75f, 0, 0));
    // Raising a cubic P0..P3 to degree four gives the inner points (P0 + 3 P1) / 4, (P1 + P2) / 2
    // and (3 P2 + P3) / 4. For x = 0, 1, 2, 3 these are 0.75, 1.5 and 2.25.
    ExpectNear(aux[1], NuVector(1.5f, 0, 0));
    ExpectNear(aux[2], NuVector(2.25f, 0, 0));
    // The same on a quad: its first three corners and six tangents.
    ROXPatchMesh* quad = CreatePatchMesh();
    Build(quad, {NuVector(0, 0, 0), NuVector(3, 0, 0), NuVector(3, 3, 0), NuVector(0, 3, 0)},
          {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    quad->ComputeTrianglePatchAux(0);
    const NuVector* quadAux = quad->GetPatches()[0].auxPoints;
    ASSERT_NE(quadAux, nullptr);
    // Three points are stored per side, so index 5 is the last one of side 1. That side climbs
    // from (3, 0, 0) to (3, 3, 0), and the value is y = 2 + 0.25 = 2.25.
    ExpectNear(quadAux[5], NuVector(3, 2, 0) + (NuVector(3, 3, 0) - NuVector(3, 2, 0)) * 0.25f);
    // GetPatch clears the pointer in the copy, so the array stays with the mesh and a caller
    // cannot hold or free it by way of the copy.
    OXPatch copy;
    quad->GetPatch(0, &copy);
    EXPECT_EQ(copy.auxPoints, nullptr);
}

TEST_F(ROXPatchMeshTessellationTest, DamagedTopologyOnlyNamesExistingVertices)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    OXPatch patch;
    mesh->GetPatch(0, &patch);
    // The mesh has 4 edges, 4 vertices and 12 tangents, so every one of these four indices is out
    // of range, one of them negative.
    patch.edges[1] = 40;
    patch.corners[2] = 77;
    patch.tangents[3] = -9;
    patch.interiors[0] = 300;
    mesh->SetPatch(0, &patch);
    Tessellate(mesh, 2);
    // The damaged patch is still tessellated in full: 2 * 3^2 = 18 faces at level 2.
    EXPECT_EQ(mesh->GetFaceCount(), 18);
    for (int index : FaceIndices(mesh))
        EXPECT_LT(index, mesh->GetVertexCount());
}

TEST_F(ROXPatchMeshTessellationTest, PreRenderCallbackRetessellatesAfterAChange)
{
    ROXPatchMesh* mesh = CreatePatchMesh();
    Build(mesh, UnitSquare(), {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
    mesh->Tessellate();
    const NuVector moved(0, 0, 2);
    // Changing a vertex clears the tessellated flag but does not rebuild the triangles; that is
    // left to the next Tessellate or Render.
    mesh->SetPatchVertex(0, &moved);
    EXPECT_EQ(mesh->GetPatchFlags() & OX_PATCHMESH_TESSELLATED, 0u);
    mesh->Render(m_RenderContext, nullptr);
    EXPECT_NE(mesh->GetPatchFlags() & OX_PATCHMESH_TESSELLATED, 0u);
    NuVector position;
    mesh->GetVertexPosition(0, &position);
    // Patch vertices come first in the tessellated mesh, so mesh vertex 0 is patch vertex 0, and
    // its new position shows that the rebuild took place.
    ExpectNear(position, moved);
}

namespace {

// Interface callback that collects console text. The user pointer is the vector given to
// SetInterfaceMode, and Param2 carries the text pointer; the line is copied into a string, so it
// does not depend on the caller's buffer afterwards.
int RecordConsoleLine(OXUICallbackStruct& parameters, void* lines)
{
    if (parameters.Reason == OXUIM_OUTTOCONSOLE && parameters.Param2)
        static_cast<std::vector<std::string>*>(lines)->push_back(reinterpret_cast<const char*>(parameters.Param2));
    return 0;
}

} // namespace

TEST_F(ROXPatchMeshTessellationTest, MoreVerticesThanSixteenBitsNameAtLevelZeroWriteNothing)
{
    // Faces name vertices with 16 bits: above 65536 vertices even at level
    // 0, nothing is written and the console hears of it once.
    std::vector<std::string> console;
    // The callback holds a pointer to the local vector, so it has to be removed again before this
    // test returns.
    m_Context->SetInterfaceMode(1, RecordConsoleLine, &console);
    // The border lies between 65536 and 65537: 65536 vertices use the indices 0 to 65535, which is
    // all that 16 bits can name.
    struct Case {
        int PatchVertices;
        bool Tessellated;
    } const cases[] = {{65536, true}, {65537, false}, {70000, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.PatchVertices);
        console.clear();
        ROXPatchMesh* mesh = CreatePatchMesh("Large");
        std::vector<NuVector> vertices = UnitSquare();
        // The added vertices belong to no patch, yet they count towards the limit because patch
        // vertices are copied into the mesh as a block.
        vertices.resize(static_cast<size_t>(test.PatchVertices), NuVector(0.0f, 0.0f, 0.0f));
        Build(mesh, vertices, {{OX_PATCH_QUAD, {0, 1, 2, 3}}});
        // Level 3 would add 12 side points and 9 interior points, so even the case with 65536
        // vertices has to drop to level 0.
        mesh->SetTessellationLevel(3);
        // Five is a marker: finding it again afterwards shows that a refused tessellation left the
        // triangle mesh as it was.
        mesh->SetVertexCount(5);
        // Repeated calls show that a refusal is reported once and not on each attempt.
        for (int call = 0; call < 3; ++call)
            mesh->Tessellate();
        EXPECT_EQ(mesh->GetTessellationLevel(), 0);
        EXPECT_EQ((mesh->GetPatchFlags() & OX_PATCHMESH_TESSELLATED) != 0, test.Tessellated);
        EXPECT_EQ(mesh->GetVertexCount(), test.Tessellated ? test.PatchVertices : 5);
        EXPECT_EQ(mesh->GetFaceCount(), test.Tessellated ? 2 : 0);
        // An ASSERT, because console[0] is read next.
        ASSERT_EQ(console.size(), test.Tessellated ? 0u : 1u);
        if (!test.Tessellated) {
            EXPECT_NE(console[0].find("Large"), std::string::npos);
            EXPECT_NE(console[0].find("65536"), std::string::npos);
        }
    }
    // Removes the callback while the vector it points to still exists.
    m_Context->SetInterfaceMode(0, nullptr, nullptr);
}
