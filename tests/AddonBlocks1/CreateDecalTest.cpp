// "Create Decal": the polygon clip and its epsilon rules, welding of
// bit-identical points, and the block cutting a wall with a camera's view:
// whole meshes copied, faces clipped to the view rectangle with the area
// of the overlap, backface culling, whole faces, projected coordinates and
// the objects made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "CreateDecal.h"
#include "OXCamera.h"

namespace {

// Polygon clipping is checked directly on ClipPolygonByPlane, and the rest runs the whole block
// against walls placed before a fixed camera. Wall builds a grid in the plane z = 0, Decal feeds
// it to a new block and returns the mesh of the object the block puts out, and the tests then
// measure that mesh by area, counts, positions or texture coordinates. The expected numbers rest
// on the camera set up in SetUp, whose view is 10 × 10 on that plane, so moving the camera or
// changing its angle changes most of them.
constexpr float Pi = 3.14159265358979f;
// The values are the block's input indices, so their order must match the block's declaration.
// Decal sets neither the material nor the prelit input, which keep their defaults.
enum Parameters { FrustumParameter, MaterialParameter, OffsetParameter, BackfaceParameter, PrelitParameter,
                  WholeFacesParameter, UVsParameter };

// Points is the count expected after the call; for an unchanged or dropped polygon it equals the
// input's count, because the polygon is then left as it was.
struct ClipCase
{
    const char* Name;
    std::vector<NuVector> Polygon;
    PolygonClip Result;
    size_t Points;
};

class ClipTest : public ::testing::TestWithParam<ClipCase>
{
};

// The plane x <= 1.
TEST_P(ClipTest, KeepsThePartInsideThePlane)
{
    const ClipCase& clip = GetParam();
    std::vector<NuVector> polygon = clip.Polygon;
    EXPECT_EQ(ClipPolygonByPlane(polygon, NuPlane(NuVector(1, 0, 0), -1.0f)), clip.Result);
    ASSERT_EQ(polygon.size(), clip.Points);
    // Only a real cut may write to the polygon: in the other two outcomes it must match the input
    // bit for bit.
    if (clip.Result != PolygonClipped) {
        EXPECT_EQ(std::memcmp(polygon.data(), clip.Polygon.data(), polygon.size() * sizeof(NuVector)), 0);
        return;
    }
    for (const NuVector& point : polygon)
        EXPECT_LE(point.x, 1.0f + 1e-6f);
}

// With one corner outside, (2, 0) is replaced by the cuts (1, 0) and (1, 1), giving four points.
// With two outside, the cuts (1, 0) and (1, 2/3) join the origin, giving three.
INSTANTIATE_TEST_SUITE_P(
    Polygons, ClipTest,
    ::testing::Values(
        ClipCase{ "Inside", { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0) }, PolygonUnchanged, 3 },
        ClipCase{ "OneCornerOutside", { NuVector(0, 0, 0), NuVector(2, 0, 0), NuVector(0, 2, 0) }, PolygonClipped, 4 },
        ClipCase{ "TwoCornersOutside", { NuVector(0, 0, 0), NuVector(3, 0, 0), NuVector(3, 2, 0) }, PolygonClipped,
                  3 },
        ClipCase{ "AllOutside", { NuVector(2, 0, 0), NuVector(3, 0, 0), NuVector(2, 1, 0) }, PolygonDropped, 3 },
        // A corner a hair past the plane is dropped, not cut: a sliver of
        // two points is left, so the face goes.
        ClipCase{ "OnlyTouching", { NuVector(2, 0, 0), NuVector(1.00000005f, 1, 0), NuVector(2, 1, 0) },
                  PolygonDropped, 3 }),
    [](const ::testing::TestParamInfo<ClipCase>& info) { return info.param.Name; });

class CreateDecalTest : public addontest::AddonTest
{
protected:
    // A camera at (0, 0, −5) looking along +z with a 90° view, square: its
    // view covers x and y in [−5, 5] on the plane z = 0.
    void SetUp() override
    {
        AddonTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure must
        // be looked for here before the context is used.
        if (HasFatalFailure())
            return;
        camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Eye"));
        ASSERT_NE(camera, nullptr);
        // Half the angle is 45°, so at distance 5 the view reaches 5 · tan 45° = 5 to each side.
        camera->SetFov(Pi / 2);
        camera->SetAspectRatio(1, 1);
        // The walls stand at distance 5, well between the near and far planes, so only the four
        // sides of the view cut them.
        camera->SetNearClip(1.0f);
        camera->SetFarClip(100.0f);
        const NuVector eye(0, 0, -5), direction(0, 0, 1), up(0, 1, 0);
        camera->SetPosition(&eye);
        camera->SetOrientation(&direction, &up);
    }

    // A wall of n × n quads of the side in the plane z = 0 about the origin,
    // facing the camera (or away from it), each quad with its own vertices
    // when split.
    OX3dEntity* Wall(int quads, float side, bool facingAway = false, const char* name = "Wall")
    {
        std::vector<NuVector> vertices;
        std::vector<int> faces;
        // Four quads of side 4 start at −8 and end at 8.
        const float start = -quads * side / 2;
        // Neighbouring quads share their grid points: two quads a side give 3 × 3 = 9 vertices,
        // not 16.
        for (int row = 0; row <= quads; ++row)
            for (int column = 0; column <= quads; ++column)
                vertices.emplace_back(start + column * side, start + row * side, 0.0f);
        for (int row = 0; row < quads; ++row)
            for (int column = 0; column < quads; ++column) {
                // Here a is the lower left corner, b the one to its right, c the one above a and d
                // the one opposite. For two quads a side, row 1 and column 0 give 3, 4, 6 and 7.
                const int a = row * (quads + 1) + column, b = a + 1, c = a + quads + 1, d = c + 1;
                // The order a, c, b gives a normal along −z, towards the camera; swapping the last
                // two turns it round.
                if (facingAway)
                    faces.insert(faces.end(), { a, b, c, b, d, c });
                else
                    faces.insert(faces.end(), { a, c, b, b, c, d });
            }
        return Object(name, NuVector(), Mesh(name, vertices, faces));
    }

    // Each call makes a new block and checks that it finished and fired its output. The result is
    // null when the block puts out no 3D entity.
    OXMesh* Decal(OX3dEntity* target, bool wholeFaces = false, bool backface = false, bool uvs = false,
                  float offset = 0.0f)
    {
        OXBehavior* block = DecalBlock();
        Aim(block, target);
        // Defaults go in first, so that the values fed below replace them and not the other way
        // round.
        FeedDefaults(block);
        FeedObject(block, FrustumParameter, camera);
        Feed(block, OffsetParameter, offset);
        Feed(block, BackfaceParameter, backface ? 1 : 0);
        Feed(block, WholeFacesParameter, wholeFaces ? 1 : 0);
        Feed(block, UVsParameter, uvs ? 1 : 0);
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, BlockAccess::Done);
        EXPECT_TRUE(run.OutActive);
        OX3dEntity* decal = OX3dEntity::Cast(block->GetOutputParameterObject(0));
        return decal ? decal->GetCurrentMesh() : nullptr;
    }

    // The block lives on 3D objects: a script of its own on one.
    OXBehavior* DecalBlock()
    {
        // The script is kept, so several decals in one test share one sprayer object. The wall to
        // be cut is a different object, handed over by Aim.
        if (!decalScript)
            decalScript = ScriptOf(Object("Sprayer", NuVector(), nullptr));
        return Block(CreateDecalBlockGuid, decalScript);
    }

    // Half the length of the cross product is a triangle's area, summed over the faces. A face put
    // out twice shows up as too much area, a lost one as too little.
    static float Area(OXMesh& mesh)
    {
        float area = 0.0f;
        for (int face = 0; face < mesh.GetFaceCount(); ++face) {
            const NuVector& a = *mesh.GetFaceVertex(face, 0);
            const NuVector& b = *mesh.GetFaceVertex(face, 1);
            const NuVector& c = *mesh.GetFaceVertex(face, 2);
            area += 0.5f * NuVector::Cross(b - a, c - a).Magnitude();
        }
        return area;
    }

    OXCamera* camera = nullptr;
    OXBehavior* decalScript = nullptr;
};

TEST_F(CreateDecalTest, AWallInsideTheViewIsCopiedWithItsSharedVertices)
{
    // This wall reaches from −2 to 2, wholly inside the view, so its 9 vertices and 8 faces must
    // come through without a cut.
    OXMesh* decal = Decal(Wall(2, 2.0f));
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(decal->GetVertexCount(), 9);
    EXPECT_EQ(decal->GetFaceCount(), 8);
    EXPECT_FLOAT_EQ(Area(*decal), 16.0f);
    EXPECT_NE(context->GetObjectByNameAndClass("Wall_Decal", OXCID_3DOBJECT), nullptr);
    EXPECT_NE(context->GetObjectByNameAndClass("Wall_DecalMesh", OXCID_MESH), nullptr);
    EXPECT_EQ(decal->GetLitMode(), 0) << "prelit by default";
}

TEST_F(CreateDecalTest, ClippedFacesCoverExactlyTheViewOnTheWall)
{
    struct Case
    {
        int Quads;
        float Side;
        float Shift;
        float Area;
    };
    // Walls of 16 × 16 about the origin and shifted: the decal's area is
    // that of the wall's overlap with the view's 10 × 10.
    const Case cases[] = { { 4, 4.0f, 0.0f, 100.0f }, { 3, 3.0f, 0.0f, 81.0f }, { 4, 4.0f, 9.0f, 4.0f * 10.0f },
                           { 5, 2.5f, -3.0f, 8.25f * 10.0f } };
    // Shifted by 9, the 16 wide wall spans 1 to 17 and shares 4 units of width with the view. The
    // 12.5 wide wall shifted by −3 spans −9.25 to 3.25 and shares 8.25. The 9 × 9 wall fits inside
    // and keeps all its 81.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Shift);
        OX3dEntity* wall = Wall(row.Quads, row.Side);
        const NuVector shift(row.Shift, 0, 0);
        wall->SetPosition(&shift);
        OXMesh* decal = Decal(wall);
        ASSERT_NE(decal, nullptr);
        EXPECT_NEAR(Area(*decal), row.Area, 1e-3f);
        for (int vertex = 0; vertex < decal->GetVertexCount(); ++vertex) {
            NuVector position;
            decal->GetVertexPosition(vertex, &position);
            // The bounds are those of the view in the world. In the wall's own frame the vertices
            // of the wall shifted by 9 would run from −8 to −4 and fail here.
            EXPECT_LE(std::fabs(position.x), 5.0f + 1e-4f);
            EXPECT_LE(std::fabs(position.y), 5.0f + 1e-4f);
        }
        context->DestroyObject(wall);
    }
}

TEST_F(CreateDecalTest, WholeFacesAreNeverCutAndBackfacesCanBeLeftOut)
{
    OXMesh* whole = Decal(Wall(4, 4.0f), true);
    ASSERT_NE(whole, nullptr);
    // The full 256 needs all 32 faces, even a corner one such as (8, 4), (4, 8), (8, 8): it
    // reaches down to x = 4 and y = 4, so no single side of the view rules it out.
    EXPECT_FLOAT_EQ(Area(*whole), 16.0f * 16.0f) << "every face reaches into the view";
    OXMesh* culled = Decal(Wall(2, 2.0f, true, "Back"), false, true);
    ASSERT_NE(culled, nullptr);
    // With every face culled the block still makes its object, with an empty mesh instead of none.
    EXPECT_EQ(culled->GetFaceCount(), 0);
    EXPECT_EQ(culled->GetVertexCount(), 0);
    OXMesh* kept = Decal(Wall(2, 2.0f, true, "Back"), false, false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetFaceCount(), 8);
}

TEST_F(CreateDecalTest, ProjectedCoordinatesMapTheViewOntoTheTexture)
{
    // The texture's v runs downwards: the view's top left corner (−5, 5) gets (0, 0) and its
    // bottom right one (1, 1). Both corners exist as vertices only because clipping makes them.
    OXMesh* decal = Decal(Wall(4, 4.0f), false, false, true);
    ASSERT_NE(decal, nullptr);
    const struct
    {
        NuVector Point;
        float U, V;
    } probes[] = { { NuVector(0, 0, 0), 0.5f, 0.5f }, { NuVector(-5, 5, 0), 0.0f, 0.0f },
                   { NuVector(5, -5, 0), 1.0f, 1.0f } };
    for (const auto& probe : probes) {
        bool found = false;
        for (int vertex = 0; vertex < decal->GetVertexCount(); ++vertex) {
            NuVector position;
            decal->GetVertexPosition(vertex, &position);
            if ((position - probe.Point).Magnitude() > 1e-4f)
                continue;
            // Values outside the expected range make the check fail if the call writes nothing.
            float u = -1.0f, v = -1.0f;
            decal->GetVertexTextureCoordinates(vertex, &u, &v, -1);
            EXPECT_NEAR(u, probe.U, 1e-4f);
            EXPECT_NEAR(v, probe.V, 1e-4f);
            found = true;
        }
        // Without this, a decal with no vertex at the probed point would pass unchecked.
        EXPECT_TRUE(found) << probe.Point.x << ", " << probe.Point.y;
    }
}

TEST_F(CreateDecalTest, TheOffsetLiftsTheDecalAlongItsNormals)
{
    OXMesh* decal = Decal(Wall(2, 2.0f), false, false, false, 0.25f);
    ASSERT_NE(decal, nullptr);
    for (int vertex = 0; vertex < decal->GetVertexCount(); ++vertex) {
        NuVector position;
        decal->GetVertexPosition(vertex, &position);
        EXPECT_NEAR(position.z, -0.25f, 1e-3f) << "towards the camera";
    }
}

TEST_F(CreateDecalTest, WeldingMergesBitIdenticalPositionsOnly)
{
    // The smallest float above 1 would be merged by any weld with a tolerance, but its bits differ
    // from those of 1.
    const float nextToOne = std::nextafter(1.0f, 2.0f);
    OXMesh* mesh = Mesh("Seam",
                        { NuVector(0, 0, 0), NuVector(1, 0, 0), NuVector(0, 1, 0), NuVector(1, 0, 0),
                          NuVector(nextToOne, 0, 0), NuVector(0, 1, 0) },
                        { 0, 1, 2, 3, 4, 5 });
    WeldMeshVertices(*mesh);
    ASSERT_EQ(mesh->GetVertexCount(), 4);
    const uint16_t* faces = mesh->GetFaceIndices();
    // Vertex 3 repeats 1 and vertex 5 repeats 2, so vertices 0, 1, 2 and 4 survive in that order.
    // Old vertex 4 becomes 3, which turns the second face from 3, 4, 5 into 1, 3, 2.
    EXPECT_EQ(std::vector<uint16_t>(faces, faces + 6), (std::vector<uint16_t>{ 0, 1, 2, 1, 3, 2 }));
    NuVector moved;
    mesh->GetVertexPosition(3, &moved);
    EXPECT_EQ(moved.x, nextToOne);
}

TEST_F(CreateDecalTest, RunningTwiceMakesASecondPairOfTheSameNames)
{
    OX3dEntity* wall = Wall(1, 2.0f);
    OXMesh* first = Decal(wall);
    OXMesh* second = Decal(wall);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The second run must not reuse or replace the first decal, though both carry the same name.
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->GetName(), second->GetName());
}

TEST_F(CreateDecalTest, ADecalStopsAddingFacesAtTheLargestIndexableSize)
{
    // A ladder of 40,000 thin triangles across the view's left side: every
    // one is cut, together far more points than 16-bit faces can index.
    constexpr int Rows = 20000;
    std::vector<NuVector> vertices;
    std::vector<int> faces;
    for (int row = 0; row <= Rows; ++row) {
        // The rungs stay between y = −4 and 4, so only the view's left side at x = −5 cuts them.
        const float y = -4.0f + 8.0f * row / Rows;
        vertices.emplace_back(-6.0f, y, 0.0f);
        vertices.emplace_back(-4.0f, y, 0.0f);
    }
    for (int row = 0; row < Rows; ++row) {
        const int left = row * 2, right = left + 1, nextLeft = left + 2, nextRight = left + 3;
        // Of each pair, the first triangle has one corner outside and is cut to four points, the
        // second has two outside and is cut to three. That is 7 points a row, 140,000 for the
        // ladder if none are shared.
        faces.insert(faces.end(), { left, nextRight, right, left, nextLeft, nextRight });
    }
    OX3dEntity* ladder = Object("Ladder", NuVector(), Mesh("Ladder", vertices, faces));
    OXMesh* decal = Decal(ladder);
    ASSERT_NE(decal, nullptr);
    EXPECT_LE(decal->GetVertexCount(), 65535);
    // At 7 unshared points a row, 65,535 points hold about 9,360 rows of three faces each, some
    // 28,000 faces, so this bound leaves ample room.
    EXPECT_GT(decal->GetFaceCount(), 10000) << "the decal built so far stays";
    bool told = false;
    // Stopping early must not be silent: a console line has to name the block.
    for (const std::string& line : console)
        told = told || line.find("Create Decal") != std::string::npos;
    EXPECT_TRUE(told);
}

TEST_F(CreateDecalTest, WithoutACameraNothingIsMade)
{
    OXBehavior* block = DecalBlock();
    Aim(block, Wall(1, 2.0f));
    // No camera was fed, yet the block must still finish and fire its output, so that a script
    // waiting on it goes on.
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(context->GetObjectByNameAndClass("Wall_Decal", OXCID_3DOBJECT), nullptr);
}

} // namespace
