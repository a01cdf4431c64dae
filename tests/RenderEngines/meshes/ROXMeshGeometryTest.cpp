/*
 * Checks the ray, line and normal routines of a mesh against small shapes whose answers can be
 * worked out by hand. The fixture fills meshes with unit squares, textures and materials; the
 * tests then shoot segments through them or pick their lines and compare hit counts and the hit
 * record. Normals must be built before a mesh is intersected, so the helper that adds squares ends
 * with that step. The two tests of bare routines use no fixture and install the geometry functions
 * themselves.
 */
#include "ROXRenderFrameFixture.h"

#include "Nu2DVector.h"
#include "OXMaterial.h"
#include "OXMaterialGroup.h"
#include "OXRasterizerEnums.h"
#include "OXTexture.h"
#include "ROXMesh.h"
#include "ROXMeshGeometry.h"

#include <cmath>
#include <vector>

namespace {

// Compares component by component, so the tolerance bounds the error on one axis and not the
// length of the difference. A tolerance of 0 demands equal values, which shows that a vector was
// left alone.
void ExpectVector(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class ROXMeshGeometryTest : public ROXRenderFrameFixture
{
protected:
    void SetUp() override
    {
        ROXRenderFrameFixture::SetUp();
        // The geometry routines are set up after the base fixture and before a test body runs,
        // since the tests call them directly.
        InitMeshGeometryFunctions();
    }

    ROXMesh* CreateMesh() { return ROXMesh::Cast(m_Context->CreateObject(ROXMesh::m_ClassID, "Mesh")); }

    OXMaterial* CreateMaterial(const char* name)
    {
        return dynamic_cast<OXMaterial*>(m_Context->CreateObject(OXCID_MATERIAL, name));
    }

    // A 4 x 4 texture, opaque but for one transparent texel.
    OXMaterial* CreateAlphaTestedMaterial(int transparentColumn, int transparentRow)
    {
        // The pixel 0x00FFFFFF has alpha 0, below the reference of 128, while 0xFFFFFFFF has alpha
        // 255. Passing a column and row outside 0 to 3, such as -1, leaves the whole texture
        // opaque.
        OXMaterial* material = CreateMaterial("Alpha");
        auto* texture = dynamic_cast<OXTexture*>(m_Context->CreateObject(OXCID_TEXTURE, "Texture"));
        EXPECT_TRUE(texture && texture->Create(4, 4, 32));
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                texture->SetPixel(column, row,
                                  column == transparentColumn && row == transparentRow ? 0x00FFFFFF : 0xFFFFFFFF);
        material->SetTexture0(texture);
        material->SetAlphaRef(128);
        return material;
    }

    // Unit squares facing +z at the given depths, two faces each, with
    // texture coordinates running 0 to 1 over each square.
    void AddSquares(ROXMesh* mesh, const std::vector<float>& depths)
    {
        // New squares go after whatever the mesh already holds. The counts are raised before the
        // loop because the setters below write to the new vertex and face numbers.
        const int firstVertex = mesh->GetVertexCount();
        const int firstFace = mesh->GetFaceCount();
        mesh->SetVertexCount(firstVertex + 4 * static_cast<int>(depths.size()));
        mesh->SetFaceCount(firstFace + 2 * static_cast<int>(depths.size()));
        static constexpr float Corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        for (size_t square = 0; square < depths.size(); ++square) {
            const int base = firstVertex + 4 * static_cast<int>(square);
            for (int corner = 0; corner < 4; ++corner) {
                const NuVector position(Corners[corner][0], Corners[corner][1], depths[square]);
                mesh->SetVertexPosition(base + corner, &position);
                mesh->SetVertexTextureCoordinates(base + corner, Corners[corner][0], Corners[corner][1]);
            }
            const int face = firstFace + 2 * static_cast<int>(square);
            // Square s owns faces 2s and 2s + 1. The first covers the half where x is at least y,
            // the second the half where y is at least x, so the point (0.25, 0.5) falls in the
            // second. Both are wound counter-clockwise seen from +z, which gives the normal (0, 0,
            // 1).
            mesh->SetFaceVertexIndex(face, base, base + 1, base + 2);
            mesh->SetFaceVertexIndex(face + 1, base, base + 2, base + 3);
        }
        mesh->BuildNormals();
    }
};

} // namespace

TEST(ROXMeshGeometryRoutinesTest, FaceAndVertexNormals)
{
    InitMeshGeometryFunctions();
    // Two faces of the xy plane, one of the xz plane, a degenerate one, and vertex 5 used by no face.
    std::vector<OXMeshVertex> vertices(6);
    const NuVector positions[6] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, -2}, {2, 2, 0}, {9, 9, 9}};
    for (int vertex = 0; vertex < 6; ++vertex) {
        vertices[vertex].Position = positions[vertex];
        // Stale normals are put in first: a routine that added to them without clearing would miss
        // the expected values.
        vertices[vertex].Normal = NuVector(5.0f, 5.0f, 5.0f);
    }
    // Face 0 has edges (2, 0, 0) and (0, 2, 0), whose cross product is (0, 0, 4), so its unit
    // normal is +z. Face 2 has edges (2, 0, 0) and (0, 0, -2), giving (0, 4, 0) and so +y. Face 3
    // names vertex 1 twice and has no area.
    const uint16_t indices[] = {0, 1, 2, 1, 4, 2, 0, 1, 3, 1, 1, 2};
    OXMeshFace faces[4];

    BuildVertexNormals(faces, indices, 4, vertices.data(), 6);
    ExpectVector(faces[0].Normal, NuVector(0, 0, 1));
    ExpectVector(faces[1].Normal, NuVector(0, 0, 1));
    ExpectVector(faces[2].Normal, NuVector(0, 1, 0));
    ExpectVector(faces[3].Normal, NuVector(0, 0, 0));
    // Vertex 0 belongs to faces 0 and 2 and sums to (0, 1, 1), of length sqrt(2). Vertex 2 gets +z
    // twice and nothing from the degenerate face.
    const float half = std::sqrt(0.5f);
    ExpectVector(vertices[0].Normal, NuVector(0, half, half), 1e-4f);
    ExpectVector(vertices[2].Normal, NuVector(0, 0, 1), 1e-4f);
    // Vertex 1 gets (0, 0, 1) twice and (0, 1, 0) once.
    const float length = std::sqrt(5.0f);
    ExpectVector(vertices[1].Normal, NuVector(0, 1 / length, 2 / length), 1e-4f);
    // A vertex outside all faces ends with a zero sum, which must stay zero and not be divided by
    // its length.
    ExpectVector(vertices[5].Normal, NuVector(0, 0, 0));
}

TEST(ROXMeshGeometryRoutinesTest, NormalizeLeavesTinyVectorsAlone)
{
    InitMeshGeometryFunctions();
    OXMeshVertex vertices[3];
    // The length is 5, so the result is (0.6, 0, 0.8). The next vector has a squared length of
    // about 1e-8 and must come back with the very same value, hence the zero tolerance below.
    vertices[0].Normal = NuVector(3, 0, 4);
    vertices[1].Normal = NuVector(1e-4f, 0, 0);
    vertices[2].Normal = NuVector(0, -0.5f, 0);
    NormalizeVectorArray(vertices, 3);
    ExpectVector(vertices[0].Normal, NuVector(0.6f, 0, 0.8f), 1e-5f);
    ExpectVector(vertices[1].Normal, NuVector(1e-4f, 0, 0), 0.0f);
    ExpectVector(vertices[2].Normal, NuVector(0, -1, 0), 1e-5f);
}

TEST_F(ROXMeshGeometryTest, NearestOfSeveralHitsFillsTheRecord)
{
    ROXMesh* mesh = CreateMesh();
    AddSquares(mesh, {0.7f, 0.3f});
    // The point is kept off the diagonal shared by the two faces of a square, so a square can be
    // hit through one face and the expected count is plain.
    const NuVector origin(0.25f, 0.5f, 1.0f);
    const NuVector direction(0, 0, -1);
    OXRayIntersectionDesc found;
    const NuMatrix identity = NuMatrix::Identity();
    // The squares are met at parameters 0.3 and 0.7; the nearer one is face 1.
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &direction, &found, 1, &identity), 2);
    EXPECT_EQ(found.Face, 1);
    EXPECT_NEAR(found.Distance, 0.3f, 1e-5f);
    ExpectVector(found.Point, NuVector(0.25f, 0.5f, 0.7f));
    ExpectVector(found.Normal, NuVector(0, 0, 1), 1e-4f);
    // Texture coordinates run 0 to 1 over the square, so U and V equal the x and y of the hit.
    EXPECT_NEAR(found.U, 0.25f, 1e-5f);
    EXPECT_NEAR(found.V, 0.5f, 1e-5f);
    // A segment that ends before the nearer square; the ray form reaches both.
    const NuVector shortDirection(0, 0, -0.2f);
    // With a length of 0.2 the squares lie at parameters 1.5 and 3.5. The fifth argument decides
    // whether hits past parameter 1 count; a null record asks for the count alone.
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &shortDirection, nullptr, 1, &identity), 0);
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &shortDirection, nullptr, 0, &identity), 2);
}

TEST_F(ROXMeshGeometryTest, BackFacesCountOnlyWithTwoSidedMaterial)
{
    ROXMesh* mesh = CreateMesh();
    AddSquares(mesh, {0.0f});
    // The segment starts behind the square and runs along its normal, crossing the plane at
    // parameter 0.5. It therefore meets the back of the face, and the miss comes from the facing
    // and not from the range.
    const NuVector origin(0.25f, 0.5f, -1.0f);
    const NuVector direction(0, 0, 2);
    const NuMatrix identity = NuMatrix::Identity();
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &direction, nullptr, 1, &identity), 0);
    OXMaterial* material = CreateMaterial("TwoSided");
    material->SetTwoSided(1);
    mesh->SetAllFacesMaterial(material);
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &direction, nullptr, 1, &identity), 1);
}

TEST_F(ROXMeshGeometryTest, WholeMeshBesideTheLineIsRejectedFromSixteenFaces)
{
    // The squares lie in x 0..1; the line passes at x = 5: both sizes miss,
    // the larger one through the vertex classification alone.
    for (int squares : {5, 50}) {
        // Five squares make 10 faces and fifty make 100, one size on either side of sixteen.
        // Depths stay within 0 to 0.49, well inside the segment from z = 1 to z = -1.
        ROXMesh* mesh = CreateMesh();
        std::vector<float> depths;
        for (int square = 0; square < squares; ++square)
            depths.push_back(0.01f * static_cast<float>(square));
        AddSquares(mesh, depths);
        const NuVector origin(5.0f, 0.5f, 1.0f);
        const NuVector direction(0, 0, -2);
        const NuMatrix identity = NuMatrix::Identity();
        EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &direction, nullptr, 1, &identity), 0) << squares;
        // The same segment moved over the squares must count one hit for each of them, which shows
        // that the rejection does not drop meshes the line does cross.
        const NuVector inside(0.25f, 0.5f, 1.0f);
        EXPECT_EQ(IntersectMeshSegment(mesh, &inside, &direction, nullptr, 1, &identity), squares) << squares;
    }
}

TEST_F(ROXMeshGeometryTest, HitOnTransparentTexelIsRefused)
{
    ROXMesh* mesh = CreateMesh();
    AddSquares(mesh, {0.0f});
    // Texel column trunc(3 x 0.25) = 0, row trunc(3 x 0.5) = 1.
    OXMaterial* material = CreateAlphaTestedMaterial(0, 1);
    material->EnablePerspectiveCorrection(1);
    mesh->SetAllFacesMaterial(material);
    const NuVector direction(0, 0, -2);
    const NuMatrix identity = NuMatrix::Identity();
    OXRayIntersectionDesc found;
    // A marker value no hit would store: finding it afterwards shows that a refused hit leaves the
    // record untouched.
    found.Face = -5;
    const NuVector transparent(0.25f, 0.5f, 1.0f);
    EXPECT_EQ(IntersectMeshSegment(mesh, &transparent, &direction, &found, 1, &identity), 0);
    EXPECT_EQ(found.Face, -5);
    // Here the column is trunc(3 x 0.75) = 2 on the same row 1, an opaque texel. As x exceeds y,
    // the hit is on face 0.
    const NuVector opaque(0.75f, 0.5f, 1.0f);
    EXPECT_EQ(IntersectMeshSegment(mesh, &opaque, &direction, &found, 1, &identity), 1);
    EXPECT_EQ(found.Face, 0);
}

TEST_F(ROXMeshGeometryTest, AlphaTestTexelPlacesCoordinatesByAddressMode)
{
    // A result of 1 means the hit is kept. Without a material or without a texture there is no
    // texel to refuse it.
    EXPECT_EQ(AlphaTestTexel(nullptr, 0.5f, 0.5f), 1);
    OXMaterial* untextured = CreateMaterial("Plain");
    untextured->SetAlphaRef(128);
    EXPECT_EQ(AlphaTestTexel(untextured, 0.5f, 0.5f), 1);

    // Column trunc(3 x 0.75) = 2 is the transparent one, on row 0.
    OXMaterial* material = CreateAlphaTestedMaterial(2, 0);
    struct Case {
        int Mode;
        float U;
        int Expected;
    };
    const Case cases[] = {
        {1, -0.25f, 0}, // wrap: 0.75
        {1, 1.75f, 0},  // wrap: 0.75
        {2, -0.25f, 0}, // mirror: trunc(-0.25) is 0, so 0.75
        {2, 1.25f, 0},  // mirror of an odd whole part: 1 - 0.25
        {2, 1.75f, 1},  // mirror: 0.25
        {3, 5.0f, 1},   // clamp: 1, column 3
        {3, 0.75f, 0},
        {4, -3.0f, 1},  // border clamps too: 0
        {0, 0.75f, 0},  // other modes keep the coordinate
        {0, 7.0f, 0},   // ... and read nothing outside the image
    };
    for (const Case& test : cases) {
        material->SetTextureAddressMode(test.Mode);
        EXPECT_EQ(AlphaTestTexel(material, test.U, 0.0f), test.Expected) << "mode " << test.Mode << " u " << test.U;
    }
    // With a reference of 0 the texel refused above, column 2 on row 0, is let through.
    material->SetAlphaRef(0);
    material->SetTextureAddressMode(1);
    EXPECT_EQ(AlphaTestTexel(material, 0.75f, 0.0f), 1);
}

TEST_F(ROXMeshGeometryTest, PickLinesReachesTenPixelsBesideTheSegment)
{
    // With identity matrices x runs 80..240 on screen at y = 120 for this line.
    for (int matrix : {OX_MATRIX_WORLD, OX_MATRIX_VIEW, OX_MATRIX_PROJECTION})
        m_Recording->SetTransformMatrix(matrix, NuMatrix::Identity());
    OXViewportData viewport = m_Recording->m_ViewportData;
    viewport.ViewX = 0;
    viewport.ViewY = 0;
    viewport.ViewWidth = 320;
    viewport.ViewHeight = 240;
    m_Recording->SetViewport(&viewport);
    ROXMesh* mesh = CreateMesh();
    mesh->SetVertexCount(2);
    // With a width of 320, x = -0.5 maps to 0.25 x 320 = 80 and x = 0.5 to 0.75 x 320 = 240.
    const NuVector a(-0.5f, 0, 0.5f), b(0.5f, 0, 0.5f);
    mesh->SetVertexPosition(0, &a);
    mesh->SetVertexPosition(1, &b);
    mesh->SetLineCount(1);
    mesh->SetLine(0, 0, 1);
    struct Case {
        Nu2DVector Point;
        int Expected;
    };
    // Exactly ten pixels above or below still picks, and 130.01 is already too far. The reach does
    // not extend past the ends: 250 and 70 are ten pixels beyond 240 and 80 and miss.
    const Case cases[] = {
        {Nu2DVector(160.0f, 130.0f), 1},
        {Nu2DVector(160.0f, 110.0f), 1},
        {Nu2DVector(160.0f, 130.01f), 0},
        {Nu2DVector(250.0f, 120.0f), 0},
        {Nu2DVector(70.0f, 120.0f), 0},
    };
    for (const Case& test : cases) {
        OXRayIntersectionDesc found;
        EXPECT_EQ(mesh->PickLines(&test.Point, &found, m_RenderContext, nullptr), test.Expected)
            << test.Point.x << ", " << test.Point.y;
        // Screen x 160 is the middle of the line, which is x = 0 in the mesh. After a miss the
        // record's distance reads -1.
        if (test.Expected)
            EXPECT_NEAR(found.Point.x, 0.0f, 1e-4f);
        else
            EXPECT_EQ(found.Distance, -1.0f);
    }
    ROXMesh* empty = CreateMesh();
    const Nu2DVector point(160.0f, 120.0f);
    EXPECT_EQ(empty->PickLines(&point, nullptr, m_RenderContext, nullptr), 0);
}

TEST_F(ROXMeshGeometryTest, FacesAndLinesPastTheVerticesStayOut)
{
    // Two squares at depths 0.7 and 0.3; a script points the nearer square's
    // faces at vertices that do not exist.
    ROXMesh* mesh = CreateMesh();
    AddSquares(mesh, {0.7f, 0.3f});
    ROXMesh* reference = CreateMesh();
    AddSquares(reference, {0.7f});
    uint16_t* corners = mesh->GetFaceIndices();
    // Three indices make a face, so entry 6 is the first corner of face 2 and entry 11 the last of
    // face 3. Both belong to the square at z = 0.3. With eight vertices, 8 is the first number
    // past the end.
    corners[6] = 200;
    corners[9 + 2] = 8;
    mesh->BuildNormals();
    // The reference mesh holds just the square at 0.7, so equal normals show that the damaged
    // faces added nothing to these vertices.
    for (int vertex = 0; vertex < 4; ++vertex) {
        NuVector normal, expected;
        mesh->GetVertexNormal(vertex, &normal);
        reference->GetVertexNormal(vertex, &expected);
        ExpectVector(normal, expected);
    }
    EXPECT_EQ(*mesh->GetFaceNormal(2), NuVector(0.0f, 0.0f, 0.0f));

    const NuVector origin(0.25f, 0.5f, 1.0f);
    const NuVector direction(0, 0, -1);
    const NuMatrix identity = NuMatrix::Identity();
    OXRayIntersectionDesc found;
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &direction, &found, 1, &identity), 1);
    EXPECT_EQ(found.Face, 1);
    EXPECT_NEAR(found.Distance, 0.3f, 1e-5f);

    // A line naming a missing vertex is never picked.
    for (int matrix : {OX_MATRIX_WORLD, OX_MATRIX_VIEW, OX_MATRIX_PROJECTION})
        m_Recording->SetTransformMatrix(matrix, NuMatrix::Identity());
    mesh->SetLineCount(2);
    // One line has its second end missing and the other its first, so both ends have to be
    // checked.
    mesh->SetLine(0, 0, 300);
    mesh->SetLine(1, 301, 1);
    const Nu2DVector point(160.0f, 120.0f);
    EXPECT_EQ(mesh->PickLines(&point, nullptr, m_RenderContext, nullptr), 0);

    // A face naming a group that does not exist is drawn with the default group.
    auto* faces = static_cast<OXMeshFace*>(mesh->GetFaceNormalsPtr(nullptr));
    faces[1].MaterialIndex = 7;
    mesh->FacesChanged();
    ASSERT_EQ(mesh->BuildMaterialGroups(), 1);
    EXPECT_EQ(mesh->GetMaterialGroupCount(), 1);
    EXPECT_EQ(mesh->GetMaterialGroup(0)->Faces.Size(), 4);
    EXPECT_EQ(mesh->GetFaceMaterial(1), nullptr);
}

TEST_F(ROXMeshGeometryTest, NotANumberReadsNoTexelInAnyAddressMode)
{
    // Column and row -1 match no texel, so the texture is wholly opaque. A result of 0 can then
    // come only from the NaN coordinate, and the last check in the loop confirms that an ordinary
    // coordinate passes.
    OXMaterial* material = CreateAlphaTestedMaterial(-1, -1);
    for (int mode = 0; mode <= 5; ++mode) {
        material->SetTextureAddressMode(mode);
        EXPECT_EQ(AlphaTestTexel(material, std::nanf(""), 0.5f), 0) << "mode " << mode;
        EXPECT_EQ(AlphaTestTexel(material, 0.5f, std::nanf("")), 0) << "mode " << mode;
        EXPECT_EQ(AlphaTestTexel(material, 0.5f, 0.5f), 1) << "mode " << mode;
    }
}
