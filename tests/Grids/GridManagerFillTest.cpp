// Filling layers from an entity's shape: the covered squares are those whose
// vertical centre segment meets the geometry, checked against the sphere's
// equation and against Bullet's ray tests of the same triangles.
#include <cmath>
#include <set>
#include <utility>

#include "BulletSegmentReference.h"
#include "GridsFixture.h"
#include "NuMatrix.h"

namespace {

using gridstest::GridsTest;
using Squares = std::set<std::pair<int, int>>;

// Fills grid layers from meshes and compares the squares marked with an answer reached another
// way. A test makes its grid and layers, fills them through FillGridWithObjectShape and collects
// the squares holding the written value with Marked. The expected sets come from arithmetic, from
// Border, or from Bullet, which gets the same triangles through WorldTriangles and
// BulletCoveredSquares. Where a test fills repeatedly, the value changes between the checks, so a
// set shows which fill wrote it.
class GridManagerFillTest : public GridsTest
{
protected:
    void SetUp() override
    {
        // Must come first, since the registrations below use the grid manager the base fixture
        // holds.
        GridsTest::SetUp();
        solid = grids->RegisterType("Solid");
        ring = grids->RegisterType("Ring");
    }

    Squares Marked(OXGrid* grid, int type, int value)
    {
        Squares marked;
        OXLayer* layer = grid->GetLayer(type);
        // Without a layer of this type the loop never starts and the set stays empty, so a missing
        // layer looks the same as one without the value.
        for (int z = 0; layer && z < grid->GetLength(); ++z)
            for (int x = 0; x < grid->GetWidth(); ++x)
                if (Value(layer, x, z) == value)
                    marked.insert({ x, z });
        return marked;
    }

    // The squares outside the set with a neighbour in it, left, right,
    // before or after.
    static Squares Border(const Squares& inside)
    {
        // For the single square (5, 5) this gives (4, 5), (6, 5), (5, 4) and (5, 6), no diagonals.
        // Squares are not clipped to a grid, so a comparison with a ring layer only holds for
        // shapes that keep clear of the grid's edge.
        Squares border;
        for (const auto& [x, z] : inside)
            for (const auto& [dx, dz] : { std::pair{ -1, 0 }, std::pair{ 1, 0 }, std::pair{ 0, -1 }, std::pair{ 0, 1 } })
                if (!inside.count({ x + dx, z + dz }))
                    border.insert({ x + dx, z + dz });
        return border;
    }

    void Fill(OX3dEntity* entity, int solidType, int ringType, int value)
    {
        grids->FillGridWithObjectShape(entity, solidType, ringType, &value);
    }

    int solid = 0;
    int ring = 0;
};

// The world positions of the entity's triangles.
std::vector<NuVector> WorldTriangles(const std::vector<NuVector>& triangles, const NuMatrix& world)
{
    std::vector<NuVector> placed;
    for (const NuVector& point : triangles) {
        // The point is a row vector multiplied from the left, so the translation is taken from row
        // 3 of the matrix.
        const NuVector row(point.x * world.Data[0][0] + point.y * world.Data[1][0] + point.z * world.Data[2][0] +
                               world.Data[3][0],
                           point.x * world.Data[0][1] + point.y * world.Data[1][1] + point.z * world.Data[2][1] +
                               world.Data[3][1],
                           point.x * world.Data[0][2] + point.y * world.Data[1][2] + point.z * world.Data[2][2] +
                               world.Data[3][2]);
        placed.push_back(row);
    }
    return placed;
}

// A ring tube about the local y axis, faces looking outwards.
std::vector<NuVector> TorusTriangles(float major, float minor, int around, int tube)
{
    constexpr float Pi = 3.14159265358979f;
    // u runs around the y axis and v around the tube; v = 0 is the outermost point, at major +
    // minor from the axis. The last step reaches a full turn, which closes the ring without
    // wrapping the index.
    auto point = [&](int step, int turn) {
        const float u = 2.0f * Pi * static_cast<float>(step) / static_cast<float>(around);
        const float v = 2.0f * Pi * static_cast<float>(turn) / static_cast<float>(tube);
        const float reach = major + minor * std::cos(v);
        return NuVector(reach * std::cos(u), minor * std::sin(v), reach * std::sin(u));
    };
    std::vector<NuVector> triangles;
    for (int step = 0; step < around; ++step)
        for (int turn = 0; turn < tube; ++turn) {
            const NuVector a = point(step, turn);
            const NuVector b = point(step + 1, turn);
            const NuVector c = point(step + 1, turn + 1);
            const NuVector d = point(step, turn + 1);
            // The order decides which way the faces look. At u = v = 0, b lies towards +z and d
            // towards +y of a, so (c - a) x (b - a) points along +x, away from the tube.
            triangles.insert(triangles.end(), { a, c, b, a, d, c });
        }
    return triangles;
}

// Bullet's answer for each square, from the grid's base to its top.
Squares BulletCoveredSquares(const std::vector<NuVector>& triangles, int width, int length, float height)
{
    BulletSegmentReference reference(triangles);
    Squares covered;
    for (int z = 0; z < length; ++z)
        for (int x = 0; x < width; ++x) {
            // Takes squares of 1 x 1 with the grid's corner at the origin; square (3, 4) is tested
            // at x = 3.5, z = 4.5. Going upwards, the segment meets front faces only where they
            // look down.
            const NuVector from(static_cast<float>(x) + 0.5f, 0.0f, static_cast<float>(z) + 0.5f);
            if (reference.MeetsFrontFace(from, NuVector(from.x, height, from.z)))
                covered.insert({ x, z });
        }
    return covered;
}

TEST_F(GridManagerFillTest, ASphereCoversTheSquaresWithinItsOutlineAndRingsThem)
{
    OXGrid* grid = MakeGrid("grid", 30, 30, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 10.0f, 1.0f));
    MakeLayer(grid, solid);
    MakeLayer(grid, ring);
    constexpr float Radius = 6.0f;
    constexpr int Segments = 96;
    const NuVector centre(15.2f, 7.0f, 14.7f);
    // The ball spans y = 1 to 13 and rises above the grid's top at 10, but its lower half, where
    // upward segments enter, lies between 1 and 7.
    OX3dEntity* ball = MakeMeshEntity("ball", gridstest::SphereTriangles(centre, Radius, 48, Segments));
    Fill(ball, solid, ring, 7);

    const Squares covered = Marked(grid, solid, 7);
    // Between the polygon's inner and outer radius the facets decide.
    const float inner = Radius * std::cos(3.14159265f / Segments) - 1e-3f;
    int checked = 0;
    for (int z = 0; z < 30; ++z)
        for (int x = 0; x < 30; ++x) {
            const float distance = std::hypot(static_cast<float>(x) + 0.5f - centre.x,
                                              static_cast<float>(z) + 0.5f - centre.z);
            // With 96 segments inner is about 5.996, so only centres in a band some 0.004 wide are
            // left unjudged.
            if (distance > inner && distance <= Radius)
                continue;
            ++checked;
            EXPECT_EQ(covered.count({ x, z }) == 1, distance <= inner) << x << ", " << z;
        }
    // Of the 900 squares at most 49 may fall in that band, so the loop cannot pass by skipping.
    EXPECT_GT(checked, 850);
    EXPECT_EQ(Marked(grid, ring, 7), Border(covered));

    // A layer type of -1 is left out.
    OXGrid* other = MakeGrid("other", 30, 30, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 10.0f, 1.0f));
    MakeLayer(other, ring);
    // Both grids lie in the same place, so this fill also reaches the first one: its ring turns
    // from 7 to 3, while its solid layer keeps 7.
    Fill(ball, -1, ring, 3);
    EXPECT_EQ(Marked(other, ring, 3), Border(covered));
    EXPECT_EQ(Marked(grid, ring, 3), Border(covered));
    EXPECT_EQ(Marked(grid, solid, 3), Squares());
}

TEST_F(GridManagerFillTest, ATiltedTorusCoversTheSquaresBulletsRayTestsMeet)
{
    OXGrid* grid = MakeGrid("grid", 24, 24, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 12.0f, 1.0f));
    MakeLayer(grid, solid);
    const std::vector<NuVector> torus = TorusTriangles(6.3f, 2.1f, 64, 24);
    OX3dEntity* tube = MakeMeshEntity("torus", torus);
    // Tilted so that some vertical segments enter the tube twice.
    const NuVector axis(1.0f, 0.0f, 0.3f);
    tube->Rotate(&axis, 0.9f, nullptr, 0);
    tube->SetPosition(12.17f, 6.2f, 11.83f);
    Fill(tube, solid, -1, 1);
    const Squares covered = Marked(grid, solid, 1);
    // The matrix is read after the turn and the move, so Bullet tests the triangles where the fill
    // saw them. The height of 12 is the grid's.
    const Squares expected = BulletCoveredSquares(WorldTriangles(torus, tube->GetWorldMatrix()), 24, 24, 12.0f);
    // Keeps two empty sets from passing as agreement.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_EQ(covered, expected);
}

TEST_F(GridManagerFillTest, ARangeOfMoreSquaresThanTheOldFlagMapHeldFillsWhole)
{
    OXGrid* grid = MakeGrid("grid", 400, 400, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 10.0f, 1.0f));
    MakeLayer(grid, solid);
    MakeLayer(grid, ring);
    // A roof facing down, at mid-height, over 350 x 350 square centres.
    const NuVector a(20.3f, 5.0f, 20.3f), b(370.3f, 5.0f, 20.3f), c(370.3f, 5.0f, 370.3f), d(20.3f, 5.0f, 370.3f);
    OX3dEntity* roof = MakeMeshEntity("roof", { a, b, c, a, c, d });
    Fill(roof, solid, ring, 9);
    const Squares covered = Marked(grid, solid, 9);
    // Centres from 20.5 to 369.5 lie under the roof, 350 along each axis. Those with x = z fall
    // exactly on the edge the two triangles share and must not be lost.
    ASSERT_EQ(covered.size(), 350u * 350u);
    EXPECT_EQ(*covered.begin(), std::make_pair(20, 20));
    EXPECT_EQ(*covered.rbegin(), std::make_pair(369, 369));
    EXPECT_EQ(Marked(grid, ring, 9), Border(covered));
}

TEST_F(GridManagerFillTest, ThePreferredGridFillTakesHitsBeyondTheGridsHeight)
{
    OXGrid* low = MakeGrid("low", 10, 10, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 10.0f, 1.0f));
    OXGrid* high = MakeGrid("high", 10, 10, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 10.0f, 1.0f));
    // The two grids coincide, so the priority alone decides which one the fill without a ring type
    // prefers.
    high->SetGridPriority(2);
    for (OXGrid* grid : { low, high })
        MakeLayer(grid, solid);
    // A plate whose pivot lies in the grids but which floats 5 units above
    // their top, and a sliver inside them that covers no square's centre.
    const NuVector a(2.2f, 10.0f, 2.2f), b(5.7f, 10.0f, 2.2f), c(5.7f, 10.0f, 5.7f), d(2.2f, 10.0f, 5.7f);
    const NuVector e(-3.4f, 0.0f, -3.4f), f(-3.1f, 0.0f, -3.4f), g(-3.1f, 0.0f, -3.1f);
    OX3dEntity* plate = MakeMeshEntity("plate", { a, b, c, a, c, d, e, f, g });
    plate->SetPosition(4.0f, 5.0f, 4.0f);
    // The ring fill tests the hits against the grid's height.
    Fill(plate, solid, -1, 4);
    EXPECT_EQ(Marked(low, solid, 4), Squares());
    int value = 5;
    grids->FillGridWithObjectShape(plate, solid, &value);
    EXPECT_EQ(Marked(low, solid, 5), Squares());
    // The plate's corners move to 6.2 and 9.7, which encloses the centres 6.5 to 9.5 on both axes:
    // 16 squares.
    Squares expected;
    for (int z = 6; z <= 9; ++z)
        for (int x = 6; x <= 9; ++x)
            expected.insert({ x, z });
    EXPECT_EQ(Marked(high, solid, 5), expected);

    // Nothing without geometry or without a preferred grid.
    OX3dEntity* empty = MakeEntity("empty", NuVector(4.0f, 5.0f, 4.0f));
    grids->FillGridWithObjectShape(empty, solid, &value);
    Fill(empty, solid, ring, 6);
    EXPECT_EQ(Marked(high, solid, 6), Squares());
    // Moves the pivot to x = 40, outside both 10-wide grids, so there is no grid to prefer.
    plate->SetPosition(40.0f, 5.0f, 4.0f);
    value = 8;
    grids->FillGridWithObjectShape(plate, solid, &value);
    EXPECT_EQ(Marked(high, solid, 8), Squares());
}

} // namespace
