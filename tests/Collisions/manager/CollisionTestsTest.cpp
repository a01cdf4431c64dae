// The exact tests between entities: boxes, a box against faces, faces
// against faces and lines, the choice by precision and the hierarchy walks,
// on small fixtures that show each rule.
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "CollisionManagerFixture.h"
#include "Nu2DVector.h"
#include "NuIntersect.h"
#include "OXSprite3D.h"

namespace {

using collisionstest::CollisionManagerTest;
using collisionstest::Triangle;

class CollisionTestsTest : public CollisionManagerTest
{
protected:
    OX3dEntity* Shown(const char* name, OXMesh* mesh, const NuVector& position = NuVector())
    {
        OX3dEntity* entity = Entity(name, position);
        entity->SetCurrentMesh(mesh, 1);
        return entity;
    }

    // A mesh of lines only, each from a vertex to the next.
    OXMesh* Lines(const std::vector<NuVector>& vertices)
    {
        OXMesh* mesh = Mesh(vertices, {});
        mesh->SetLineCount(static_cast<int>(vertices.size()) - 1);
        for (int line = 0; line + 1 < static_cast<int>(vertices.size()); ++line)
            mesh->SetLine(line, line, line + 1);
        return mesh;
    }
};

TEST_F(CollisionTestsTest, BoxAgainstFacesFindsInsideMeshesAndTrianglesAcrossTheBox)
{
    OX3dEntity* box = Box("box", NuVector(), NuVector(1, 1, 1));
    // Wholly inside.
    OX3dEntity* small = Shown(
        "small", Mesh({ NuVector(-0.1f, 0, 0), NuVector(0.1f, 0, 0), NuVector(0, 0.1f, 0) }, { Triangle{ 0, 1, 2 } }));
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 1, small), 1);
    // A large triangle through the box with its vertices and edges outside.
    OX3dEntity* large =
        Shown("large", Mesh({ NuVector(-50, -50, 0.2f), NuVector(50, -50, 0.2f), NuVector(0, 60, 0.2f) },
                            { Triangle{ 0, 1, 2 } }));
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 1, large), 1);
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 0, large), 1);
    large->SetPosition(0, 0, 1.5f);
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 1, large), 0);
    // Oriented: the box turned 45 degrees about y no longer reaches x = 1.2.
    OX3dEntity* wall = Shown(
        "wall", Mesh({ NuVector(1.2f, -5, -5), NuVector(1.2f, 5, -5), NuVector(1.2f, 0, 5) }, { Triangle{ 0, 1, 2 } }));
    box->Rotate(0, 1, 0, 0.7853982f);
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 1, wall), 1);
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 0, wall), 1);
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 1, Entity("no mesh")), 0);
}

TEST_F(CollisionTestsTest, SpritesAreQuadsInTheirOwnPlane)
{
    OXSprite3D* sprite = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "sprite"));
    ASSERT_NE(sprite, nullptr);
    // Two by one, moved by its offset to x 0 to 2, y -0.5 to 0.5.
    sprite->SetSize(Nu2DVector(1.0f, 0.5f));
    sprite->SetOffset(Nu2DVector(1.0f, 0.0f));
    OX3dEntity* box = Box("box", NuVector(1.5f, 0, 0), NuVector(0.2f, 0.2f, 0.2f));
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 0, sprite), 1);
    box->SetPosition(-0.5f, 0, 0);
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 0, sprite), 0);
    box->SetPosition(1.0f, 0.0f, 0.5f);
    EXPECT_EQ(collisions->BoxFaceIntersection(box, 0, 0, sprite), 0);
}

TEST_F(CollisionTestsTest, FacesAgainstFacesRecordTheFacesThatMet)
{
    OX3dEntity* a = Box("a", NuVector(), NuVector(1, 1, 1));
    OX3dEntity* b = Box("b", NuVector(1.5f, 0.3f, 0.2f), NuVector(1, 1, 1));
    EXPECT_EQ(collisions->FaceFaceIntersection(a, b), 1);
    EXPECT_GE(collisions->GetTouchingFace(), 0);
    EXPECT_GE(collisions->GetTouchedFace(), 0);
    // Boxes 0.0005 apart still run the detailed tests, which find nothing.
    b->SetPosition(2.0005f, 0, 0);
    EXPECT_EQ(collisions->FaceFaceIntersection(a, b), 0);
    b->SetPosition(2.01f, 0, 0);
    EXPECT_EQ(collisions->FaceFaceIntersection(a, b), 0);
    EXPECT_EQ(collisions->FaceFaceIntersection(a, nullptr), 0);
    // One inside the other with no face crossing: faces do not meet.
    OX3dEntity* inner = Box("inner", NuVector(), NuVector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(collisions->FaceFaceIntersection(a, inner), 0);
}

// A sphere of 2 × rings × segments faces around the origin, open at the
// poles so that no face is degenerate.
std::pair<std::vector<NuVector>, std::vector<Triangle>> SphereShape(int rings, int segments)
{
    std::vector<NuVector> vertices;
    std::vector<Triangle> faces;
    for (int ring = 0; ring <= rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const float polar = 3.14159265f * (static_cast<float>(ring) + 0.5f) / static_cast<float>(rings + 1);
            const float azimuth = 6.2831853f * static_cast<float>(segment) / static_cast<float>(segments);
            vertices.emplace_back(std::sin(polar) * std::cos(azimuth), std::cos(polar),
                                  std::sin(polar) * std::sin(azimuth));
        }
    for (int ring = 0; ring < rings; ++ring)
        for (int segment = 0; segment < segments; ++segment) {
            const int a = ring * segments + segment;
            const int b = ring * segments + (segment + 1) % segments;
            faces.push_back(Triangle{ a, a + segments, b });
            faces.push_back(Triangle{ b, a + segments, b + segments });
        }
    return { vertices, faces };
}

TEST_F(CollisionTestsTest, LargeMeshesReportThePairTheDoubleLoopFindsFirst)
{
    const auto [vertices, faces] = SphereShape(20, 25);
    OXMesh* mesh = Mesh(vertices, faces);
    OX3dEntity* a = Shown("a", mesh);
    OX3dEntity* b = Shown("b", mesh);
    const NuVector offsets[] = { NuVector(1.25f, 0.5f, 0.25f), NuVector(-0.5f, -1.5f, 0.75f), NuVector(0, 1.75f, 0) };
    for (const NuVector& offset : offsets) {
        b->SetPosition(&offset);
        // Translations only: b's vertices in a's space are the same floats.
        int touching = -1;
        int touched = -1;
        for (int k = 0; k < static_cast<int>(faces.size()) && touched < 0; ++k)
            for (int l = 0; l < static_cast<int>(faces.size()); ++l) {
                const Triangle& fa = faces[l];
                const Triangle& fb = faces[k];
                if (NuIntersect::FaceFace(vertices[fa[0]], vertices[fa[1]], vertices[fa[2]], *mesh->GetFaceNormal(l),
                                          vertices[fb[0]] + offset, vertices[fb[1]] + offset, vertices[fb[2]] + offset,
                                          *mesh->GetFaceNormal(k))) {
                    touching = l;
                    touched = k;
                    break;
                }
            }
        ASSERT_GE(touched, 0);
        EXPECT_EQ(collisions->FaceFaceIntersection(a, b), 1);
        EXPECT_EQ(collisions->GetTouchingFace(), touching);
        EXPECT_EQ(collisions->GetTouchedFace(), touched);
    }
}

// Through the meshes' face trees against the walk: the same answer and the
// same pair of faces, for bumpy spheres (some with degenerate faces) turned,
// scaled and moved against each other, before and after damage (a NaN
// corner, a lowered vertex count, stale normals).
TEST_F(CollisionTestsTest, FaceTreesFindThePairTheWalkFinds)
{
    std::mt19937 random(7301);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    for (int round = 0; round < 6; ++round) {
        auto [vertices, faces] = SphereShape(14 + 4 * round, 18 + 3 * round);
        for (NuVector& vertex : vertices)
            vertex = vertex * (1.0f + 0.08f * signedUnit(random));
        if (round % 3 == 2)
            for (size_t face : { size_t(5), faces.size() / 3, faces.size() / 2 })
                faces[face][2] = faces[face][1];
        OXMesh* meshA = Mesh(vertices, faces);
        OXMesh* meshB = Mesh(vertices, faces);
        OX3dEntity* a = Shown("a", meshA);
        OX3dEntity* b = Shown("b", meshB);
        for (int stage = 0; stage < 2; ++stage) {
            if (stage == 1) {
                const NuVector notANumber(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
                if (round % 2)
                    meshB->SetVertexPosition(3, &notANumber);
                meshA->SetVertexCount(meshA->GetVertexCount() - 7);
                // Moved without new normals: those faces' normals are stale.
                for (int moved = 0; moved < 6; ++moved) {
                    const int index = (moved * 97 + round * 31) % meshA->GetVertexCount();
                    NuVector position;
                    meshA->GetVertexPosition(index, &position);
                    position = position * 1.1f;
                    meshA->SetVertexPosition(index, &position);
                }
            }
            for (int pose = 0; pose < 25; ++pose) {
                const NuVector offset(1.6f * signedUnit(random), 1.6f * signedUnit(random), 1.6f * signedUnit(random));
                b->SetPosition(&offset);
                b->Rotate(signedUnit(random), signedUnit(random), 1.0f, 3.0f * signedUnit(random));
                // Uniform scales but for every fifth pose.
                const float scale = 1.0f + 0.3f * signedUnit(random);
                a->SetScale(scale, pose % 5 ? scale : 1.0f, scale);
                const int walk = collisions->FaceFaceIntersectionByWalk(a, b);
                const int touching = collisions->GetTouchingFace();
                const int touched = collisions->GetTouchedFace();
                ASSERT_EQ(collisions->FaceFaceIntersection(a, b), walk) << "round " << round << " stage " << stage << " pose " << pose;
                if (!walk)
                    continue;
                EXPECT_EQ(collisions->GetTouchingFace(), touching) << "round " << round << " stage " << stage << " pose " << pose;
                EXPECT_EQ(collisions->GetTouchedFace(), touched) << "round " << round << " stage " << stage << " pose " << pose;
            }
        }
    }
}

// A sheet of faces at the height y, over [-1, 1] in x and z.
void AddSheet(std::vector<NuVector>& vertices, std::vector<Triangle>& faces, float y, int side)
{
    const int first = static_cast<int>(vertices.size());
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x)
            vertices.emplace_back(-1.0f + 2.0f * x / side, y, -1.0f + 2.0f * z / side);
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            const int v = first + z * (side + 1) + x;
            faces.push_back(Triangle{ v, v + side + 1, v + side + 2 });
            faces.push_back(Triangle{ v, v + side + 2, v + 1 });
        }
}

TEST_F(CollisionTestsTest, ADegenerateFaceMeetsWhatTheWalksGridPairsItWith)
{
    // a: a sheet high up, a degenerate face (a segment across the plane
    // x = 0 at y = 1.5) and a face far off that stretches a's box down; b:
    // a wall in x = 0 below the segment, then a sheet. The face test takes
    // the segment as meeting the wall (their boxes are apart) and the
    // walk's grid puts them in one cell.
    std::vector<NuVector> verticesA;
    std::vector<Triangle> facesA;
    AddSheet(verticesA, facesA, 10.0f, 6);
    const int segment = static_cast<int>(facesA.size());
    verticesA.insert(verticesA.end(), { NuVector(-0.5f, 1.5f, 0.5f), NuVector(0.5f, 1.5f, 0.5f), NuVector(5, 0, 0),
                                        NuVector(5, 0, 1), NuVector(6, 0, 0) });
    const int base = static_cast<int>(verticesA.size()) - 5;
    facesA.push_back(Triangle{ base, base + 1, base + 1 });
    facesA.push_back(Triangle{ base + 2, base + 3, base + 4 });
    std::vector<NuVector> verticesB = { NuVector(0, 0, 0), NuVector(0, 1, 0), NuVector(0, 1, 1) };
    std::vector<Triangle> facesB = { Triangle{ 0, 1, 2 } };
    AddSheet(verticesB, facesB, 10.0f, 6);
    OX3dEntity* a = Shown("a", Mesh(verticesA, facesA));
    OX3dEntity* b = Shown("b", Mesh(verticesB, facesB));
    ASSERT_EQ(collisions->FaceFaceIntersectionByWalk(a, b), 1);
    ASSERT_EQ(collisions->GetTouchedFace(), 0);
    ASSERT_EQ(collisions->GetTouchingFace(), segment);
    ASSERT_EQ(collisions->FaceFaceIntersection(a, b), 1);
    EXPECT_EQ(collisions->GetTouchedFace(), 0);
    EXPECT_EQ(collisions->GetTouchingFace(), segment);
}

TEST_F(CollisionTestsTest, LineMeshesMeetWithinTheirDistanceThreshold)
{
    // a's world box diagonal is sqrt(200) long: the threshold distance is 0.141.
    OX3dEntity* a = Shown("a", Lines({ NuVector(0, 0, 0), NuVector(10, 10, 0) }));
    OX3dEntity* b = Shown("b", Lines({ NuVector(0, 0, -1), NuVector(0, 0, 1) }), NuVector(5, 4.9f, 0));
    EXPECT_EQ(collisions->FaceFaceIntersection(a, b), 1);
    b->SetPosition(5, 4.7f, 0);
    EXPECT_EQ(collisions->FaceFaceIntersection(a, b), 0);
    // A line through a face.
    OX3dEntity* face =
        Shown("face", Mesh({ NuVector(5, 4, -1), NuVector(5, 6, -1), NuVector(5, 5, 1) }, { Triangle{ 0, 1, 2 } }));
    EXPECT_EQ(collisions->FaceFaceIntersection(face, a), 1);
    EXPECT_EQ(collisions->FaceFaceIntersection(a, face), 1);
}

TEST_F(CollisionTestsTest, FacesNamingVerticesPastTheMeshAreSkipped)
{
    OXMesh* mesh = BoxMesh(NuVector(1, 1, 1));
    OX3dEntity* a = Shown("a", mesh);
    OX3dEntity* b = Box("b", NuVector(0.5f, 0.5f, 0.5f), NuVector(1, 1, 1));
    ASSERT_EQ(collisions->FaceFaceIntersection(a, b), 1);
    // Lowering the count leaves faces naming vertices 4 to 7; the two of the
    // bottom (z = -1), made of vertices 0 to 3, are the faces left. b reaches
    // none of them, c reaches through the bottom.
    mesh->SetVertexCount(4);
    OX3dEntity* c = Box("c", NuVector(0, 0, -1), NuVector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(collisions->FaceFaceIntersection(a, b), 0);
    EXPECT_EQ(collisions->FaceFaceIntersection(b, a), 0);
    EXPECT_EQ(collisions->BoxFaceIntersection(b, 0, 1, a), 0);
    EXPECT_EQ(collisions->FaceFaceIntersection(a, c), 1);
    EXPECT_EQ(collisions->FaceFaceIntersection(c, a), 1);
    EXPECT_EQ(collisions->BoxFaceIntersection(c, 0, 1, a), 1);
}

TEST_F(CollisionTestsTest, PrecisionsChooseTheTest)
{
    OX3dEntity* box = Box("box", NuVector(), NuVector(1, 1, 1));
    OX3dEntity* inner = Box("inner", NuVector(), NuVector(0.5f, 0.5f, 0.5f));
    const struct
    {
        int First;
        int Second;
        int Expected;
    } cases[] = {
        // The box of the one tested by its box goes against the other's
        // faces: the inner box lies within the outer one's faces.
        { 0, 0, 0 }, { 1, 0, 1 }, { 1, 1, 1 }, { 0, 2, 0 }, { 2, 2, 0 }, { 1, 2, 1 }, { 2, 1, 0 }, { 4, 4, 0 },
    };
    for (const auto& test : cases)
        EXPECT_EQ(collisions->IsInCollision(box, test.First, inner, test.Second), test.Expected)
            << test.First << " " << test.Second;
}

TEST_F(CollisionTestsTest, HierarchyWalksNameThePartsThatMet)
{
    OX3dEntity* root = Box("root", NuVector(), NuVector(1, 1, 1));
    OX3dEntity* arm = Box("arm", NuVector(5, 0, 0), NuVector(1, 1, 1));
    root->AddChild(arm);
    OX3dEntity* other = Box("other", NuVector(5.5f, 0, 0), NuVector(1, 1, 1));
    EXPECT_EQ(collisions->IsInCollisionWithHierarchy(other, 1, root, 1), arm);
    EXPECT_EQ(collisions->IsInCollisionWithHierarchy(other, 1, arm, 1), arm);
    OX3dEntity* partA = nullptr;
    OX3dEntity* partB = nullptr;
    EXPECT_EQ(collisions->IsHierarchyInCollisionWithHierarchy(root, 1, other, 1, &partA, &partB), 1);
    EXPECT_EQ(partA, arm);
    EXPECT_EQ(partB, other);
    other->SetPosition(20, 0, 0);
    EXPECT_EQ(collisions->IsInCollisionWithHierarchy(other, 1, root, 1), nullptr);
    // The root's hierarchical box holds its arm.
    EXPECT_EQ(collisions->BoxBoxIntersection(root, 1, 1, arm, 0, 1), 1);
}

} // namespace
