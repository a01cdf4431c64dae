// The mesh's ray and segment test through its face tree against the walk
// over every face: the same count, nearest face, distance and point on
// random meshes with degenerate faces, faces naming vertices past the end,
// non-finite positions and stale face normals, and after the mesh changes.
#include "ROXMeshFixture.h"

#include "ROXMeshGeometry.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

class ROXMeshFaceTreeTest : public ROXMeshFixture
{
protected:
    void SetUp() override
    {
        ROXMeshFixture::SetUp();
        InitMeshGeometryFunctions();
    }

    // A bumpy grid of side × side vertices in the XZ plane and a soup of
    // random triangles around it.
    ROXMesh* RandomMesh(std::mt19937& random, int side, int soupFaces)
    {
        ROXMesh* mesh = NewMesh();
        std::uniform_real_distribution<float> height(-1.0f, 1.0f);
        std::uniform_real_distribution<float> place(-2.0f, static_cast<float>(side) + 2.0f);
        std::uniform_real_distribution<float> offset(-1.5f, 1.5f);
        const int gridVertices = side * side;
        mesh->SetVertexCount(gridVertices + 3 * soupFaces);
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                const NuVector position(static_cast<float>(x), height(random), static_cast<float>(z));
                mesh->SetVertexPosition(z * side + x, &position);
            }
        for (int vertex = gridVertices; vertex < mesh->GetVertexCount(); vertex += 3) {
            const NuVector centre(place(random), 3.0f * height(random), place(random));
            for (int corner = 0; corner < 3; ++corner) {
                const NuVector position(centre.x + offset(random), centre.y + offset(random), centre.z + offset(random));
                mesh->SetVertexPosition(vertex + corner, &position);
            }
        }
        const int gridFaces = 2 * (side - 1) * (side - 1);
        mesh->SetFaceCount(gridFaces + soupFaces);
        int face = 0;
        for (int z = 0; z + 1 < side; ++z)
            for (int x = 0; x + 1 < side; ++x) {
                const int v = z * side + x;
                mesh->SetFaceVertexIndex(face++, v, v + side, v + side + 1);
                mesh->SetFaceVertexIndex(face++, v, v + side + 1, v + 1);
            }
        for (int soup = 0; soup < soupFaces; ++soup, ++face) {
            const int v = gridVertices + 3 * soup;
            // Every seventh a degenerate face.
            mesh->SetFaceVertexIndex(face, v, v + 1, soup % 7 == 0 ? v : v + 2);
        }
        mesh->BuildNormals();
        return mesh;
    }

    // The faces the mesh's tests cannot take at face value: NaN and infinite
    // corners, stale normals (corners moved without a rebuild), and a lower
    // vertex count so the last faces name vertices past the end.
    static void Damage(ROXMesh* mesh, std::mt19937& random)
    {
        std::uniform_int_distribution<int> vertex(0, mesh->GetVertexCount() - 1);
        std::uniform_real_distribution<float> nudge(-0.7f, 0.7f);
        const NuVector notANumber(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
        const NuVector infinite(1.0f, std::numeric_limits<float>::infinity(), 1.0f);
        mesh->SetVertexPosition(vertex(random), &notANumber);
        mesh->SetVertexPosition(vertex(random), &infinite);
        for (int moved = 0; moved < 40; ++moved) {
            const int index = vertex(random);
            NuVector position;
            mesh->GetVertexPosition(index, &position);
            position = position + NuVector(nudge(random), nudge(random), nudge(random));
            mesh->SetVertexPosition(index, &position);
        }
        mesh->SetVertexCount(mesh->GetVertexCount() - 5);
    }

    // Rays and segments from around the mesh: random, aimed at a vertex (so
    // several faces tie on distance) and along the axes.
    void ExpectSameAsWalk(ROXMesh* mesh, std::mt19937& random, int queries)
    {
        const NuBbox& box = *mesh->GetLocalBox();
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> vertex(0, mesh->GetVertexCount() - 1);
        const NuVector low = box.Min - NuVector(3, 3, 3);
        const NuVector size = box.Max - box.Min + NuVector(6, 6, 6);
        for (int query = 0; query < queries; ++query) {
            const NuVector origin(low.x + unit(random) * size.x, low.y + unit(random) * size.y,
                                  low.z + unit(random) * size.z);
            NuVector direction(signedUnit(random), signedUnit(random), signedUnit(random));
            switch (query % 4) {
            case 1: {
                NuVector target;
                mesh->GetVertexPosition(vertex(random), &target);
                direction = target - origin;
                break;
            }
            case 2:
                direction = NuVector(0.0f, 0.0f, 0.0f);
                direction[query % 3] = query % 8 < 4 ? -1.0f : 1.0f;
                break;
            default:
                break;
            }
            const int segment = query % 3 == 0 ? 0 : 1;
            if (segment)
                direction = direction * (unit(random) * 2.0f * Magnitude(size));
            OXRayIntersectionDesc tree;
            OXRayIntersectionDesc walk;
            const int treeHits = IntersectMeshSegment(mesh, &origin, &direction, &tree, segment, nullptr);
            const int walkHits = IntersectMeshSegmentByWalk(mesh, &origin, &direction, &walk, segment, nullptr);
            ASSERT_EQ(treeHits, walkHits) << "query " << query;
            if (!walkHits)
                continue;
            ASSERT_EQ(tree.Face, walk.Face) << "query " << query;
            ASSERT_EQ(std::memcmp(&tree.Distance, &walk.Distance, sizeof(float)), 0) << "query " << query;
            ASSERT_EQ(std::memcmp(&tree.Point, &walk.Point, sizeof(NuVector)), 0) << "query " << query;
        }
    }
};

TEST_F(ROXMeshFaceTreeTest, RaysAndSegmentsFindWhatTheWalkFinds)
{
    std::mt19937 random(7373);
    for (int round = 0; round < 3; ++round) {
        ROXMesh* mesh = RandomMesh(random, 30 + 10 * round, 400);
        ExpectSameAsWalk(mesh, random, 1500);
        Damage(mesh, random);
        ExpectSameAsWalk(mesh, random, 1500);
        // Faces of a two-sided and of a one-sided material among those of
        // the default group: each face culled or not as its own material says.
        ROXMaterial* twoSided = NewMaterial("Two-sided");
        twoSided->SetTwoSided(1);
        ROXMaterial* oneSided = NewMaterial("One-sided");
        for (int face = 0; face < mesh->GetFaceCount(); ++face)
            if (face % 3 != 2)
                mesh->SetFaceMaterial(face, face % 3 == 0 ? twoSided : oneSided);
        ExpectSameAsWalk(mesh, random, 1500);
    }
}

// Many faces in one line's way at once (more than the walk holds back
// while their records load), some pairs at the same distance: a stack of
// unit squares, each face twice, pierced along its axis, through the
// diagonal the two faces of a square share, through a corner and beside.
TEST_F(ROXMeshFaceTreeTest, AStackOfFacesInTheLinesWayCountsAndTiesAsTheWalk)
{
    constexpr int Squares = 40;
    ROXMesh* mesh = NewMesh();
    mesh->SetVertexCount(4 * Squares);
    mesh->SetFaceCount(4 * Squares);
    for (int square = 0; square < Squares; ++square) {
        const float z = 0.25f * static_cast<float>(square);
        const NuVector corners[4] = { NuVector(0, 0, z), NuVector(1, 0, z), NuVector(1, 1, z), NuVector(0, 1, z) };
        for (int corner = 0; corner < 4; ++corner)
            mesh->SetVertexPosition(4 * square + corner, &corners[corner]);
        const int v = 4 * square;
        // Faces in a shuffled order, so the nearest is not the first.
        const int face = (square * 7) % Squares;
        mesh->SetFaceVertexIndex(4 * face, v, v + 1, v + 2);
        mesh->SetFaceVertexIndex(4 * face + 1, v, v + 2, v + 3);
        mesh->SetFaceVertexIndex(4 * face + 2, v, v + 2, v + 3);
        mesh->SetFaceVertexIndex(4 * face + 3, v, v + 1, v + 2);
    }
    mesh->BuildNormals();
    const struct {
        NuVector Origin;
        NuVector Direction;
    } lines[] = {
        { NuVector(0.3f, 0.6f, 20.0f), NuVector(0.0f, 0.0f, -1.0f) },
        { NuVector(0.5f, 0.5f, 20.0f), NuVector(0.0f, 0.0f, -1.0f) },
        { NuVector(0.0f, 0.0f, 20.0f), NuVector(0.0f, 0.0f, -1.0f) },
        { NuVector(1.0f, 1.0f, 6.1f), NuVector(0.0f, 0.0f, -1.0f) },
        { NuVector(1.0f, 0.5f, 20.0f), NuVector(0.0f, 0.0f, -1.0f) },
        { NuVector(0.25f, 0.5f, 21.0f), NuVector(0.01f, 0.0f, -1.0f) },
        { NuVector(1.0f + 1e-6f, 0.5f, 20.0f), NuVector(0.0f, 0.0f, -1.0f) },
        // From below every face turns its back; along the squares none is crossed.
        { NuVector(0.3f, 0.6f, -1.0f), NuVector(0.0f, 0.0f, 1.0f) },
        { NuVector(-1.0f, 0.5f, 3.0f), NuVector(1.0f, 0.0f, 0.0f) },
    };
    for (int segment = 0; segment < 2; ++segment)
        for (const auto& line : lines) {
            const NuVector direction = segment ? line.Direction * 15.0f : line.Direction;
            OXRayIntersectionDesc tree;
            OXRayIntersectionDesc walk;
            const int treeHits = IntersectMeshSegment(mesh, &line.Origin, &direction, &tree, segment, nullptr);
            const int walkHits = IntersectMeshSegmentByWalk(mesh, &line.Origin, &direction, &walk, segment, nullptr);
            ASSERT_EQ(treeHits, walkHits) << line.Origin.x << ", " << line.Origin.y << ", " << line.Origin.z;
            if (!walkHits)
                continue;
            EXPECT_EQ(tree.Face, walk.Face);
            EXPECT_EQ(std::memcmp(&tree.Distance, &walk.Distance, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&tree.Point, &walk.Point, sizeof(NuVector)), 0);
        }
    // Down through one half of every square: two faces a square, the top
    // square's pair tied and the first of them kept.
    const NuVector origin(0.3f, 0.6f, 20.0f);
    const NuVector down(0.0f, 0.0f, -1.0f);
    OXRayIntersectionDesc hit;
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &down, &hit, 0, nullptr), 2 * Squares);
    EXPECT_EQ(hit.Face, 4 * ((Squares - 1) * 7 % Squares) + 1);
}

TEST_F(ROXMeshFaceTreeTest, ATreeBuiltBeforeTheMeshChangesIsNotUsedAfter)
{
    ROXMesh* mesh = NewMesh();
    MakeGrid(mesh, 20, 20);
    const NuVector origin(5.5f, 5.25f, 5.0f);
    const NuVector down(0.0f, 0.0f, -10.0f);
    OXRayIntersectionDesc hit;
    ASSERT_EQ(IntersectMeshSegment(mesh, &origin, &down, &hit, 1, nullptr), 1);
    EXPECT_FLOAT_EQ(hit.Distance, 0.5f);

    // Lifting the grid moves the hit; shrinking it past the point loses it.
    const NuVector lift(0.0f, 0.0f, 2.0f);
    mesh->TranslateVertices(&lift);
    ASSERT_EQ(IntersectMeshSegment(mesh, &origin, &down, &hit, 1, nullptr), 1);
    EXPECT_FLOAT_EQ(hit.Distance, 0.3f);
    const NuVector pivot(0.0f, 0.0f, 0.0f);
    mesh->ScaleVertices3f(0.25f, 0.25f, 1.0f, &pivot);
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &down, &hit, 1, nullptr), 0);
    // New faces over the point.
    MakeGrid(mesh, 30, 30);
    EXPECT_EQ(IntersectMeshSegment(mesh, &origin, &down, &hit, 1, nullptr), 1);
}

} // namespace
