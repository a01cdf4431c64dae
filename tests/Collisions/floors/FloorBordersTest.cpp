// The border edges of floors, the pushes that keep a body inside them, the
// constraint of a move, and the cache of border edges.
#include <cmath>
#include <limits>

#include "CollisionsFixture.h"
#include "OXAttributeManager.h"
#include "OXBuiltinParameterTypes.h"

namespace {

using collisionstest::CollisionsTest;
using collisionstest::Triangle;

// Counts the floor queries, which every constraint of a point starts with.
class CountingFloorManager : public FloorManager
{
public:
    using FloorManager::FloorManager;
    // Counts the call, then hands it on unchanged, so the answers stay those of the base class. It
    // can only count because the manager reaches this method through virtual dispatch while it
    // constrains a point.
    int GetNearestFloors(const NuVector* point, NearestFloors* result, OX3dEntity* excluded) override
    {
        ++Queries;
        return FloorManager::GetNearestFloors(point, result, excluded);
    }
    // Sums up over every call until a test sets it back to 0.
    int Queries = 0;
};

// Most tests declare floors and then read the push through Constrained; the ones on edge geometry
// call BuildBorderEdges directly and check the line equations with SignedDistance.
class FloorBordersTest : public CollisionsTest
{
protected:
    // The result of constraining the point, or the point itself unmoved.
    NuVector Constrained(const NuVector& point, float radius, int attribute = -1, int* moved = nullptr)
    {
        // The odd start values show up in the comparison if the manager reports a push without
        // writing a result.
        NuVector result(-99.0f, -99.0f, -99.0f);
        const int pushed = floors->ConstrainToFloor(&point, radius, &result, attribute);
        if (moved)
            *moved = pushed;
        // Without a push the result is not looked at, so the point itself stands for "not moved".
        return pushed ? result : point;
    }

    // Puts the point into the line equation of the edge in the xz plane. This is a true distance
    // only while the normal has length 1. For the edge from (10, 20) to (10, 24) with the floor
    // towards +x, the normal is (1, 0) and the offset -10, so (12, 22) gives 2.
    float SignedDistance(const BorderEdge& edge, float x, float z) const
    {
        return edge.NormalX * x + edge.NormalZ * z + edge.Offset;
    }

    // Replaces the fixture's floor manager with a counting one. The old manager goes first, so
    // that two never stand in one context, and every pointer to it is void afterwards. Call it at
    // the start of a test, before any floor is declared.
    CountingFloorManager* Counting()
    {
        delete floors;
        auto* counting = new CountingFloorManager(context);
        floors = counting;
        return counting;
    }
};

// Compares each coordinate on its own, so a failure names the axis that is off.
void ExpectPoint(const NuVector& actual, float x, float y, float z, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

TEST_F(FloorBordersTest, AQuadHasItsFourOuterEdgesFaceByFace)
{
    // The offsets 10, 1 and 20 differ, so the ends expected below hold only if the edges are in
    // world coordinates and x and z are not swapped.
    OX3dEntity* floor = Floor("quad", Quad(0, 0, 4, 4), OX_FLOOR_FACES, 0, NuVector(10, 1, 20));
    XArray<BorderEdge> edges;
    floors->BuildBorderEdges(floor, edges);
    ASSERT_EQ(edges.Size(), 4);
    // Face 0 gives (0, 1) and (1, 2), face 1 (2, 3) and (3, 0); the diagonal is inner.
    const float ends[4][4] = { { 10, 20, 10, 24 }, { 10, 24, 14, 24 }, { 14, 24, 14, 20 }, { 14, 20, 10, 20 } };
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(index);
        const BorderEdge& edge = edges[index];
        EXPECT_FLOAT_EQ(edge.X0, ends[index][0]);
        EXPECT_FLOAT_EQ(edge.Z0, ends[index][1]);
        EXPECT_FLOAT_EQ(edge.X1, ends[index][2]);
        EXPECT_FLOAT_EQ(edge.Z1, ends[index][3]);
        EXPECT_FLOAT_EQ(edge.Length, 4.0f);
        EXPECT_FLOAT_EQ(edge.InverseLength, 0.25f);
        // SignedDistance relies on this unit length. The centre (12, 22) must then lie 2 from all
        // four edges and an edge's own end at 0.
        EXPECT_FLOAT_EQ(edge.NormalX * edge.NormalX + edge.NormalZ * edge.NormalZ, 1.0f);
        // The floor's side is the positive one, at the distance from the line.
        EXPECT_FLOAT_EQ(SignedDistance(edge, 12.0f, 22.0f), 2.0f);
        EXPECT_FLOAT_EQ(SignedDistance(edge, edge.X0, edge.Z0), 0.0f);
    }
}

TEST_F(FloorBordersTest, MirroredFloorsKeepTheFloorOnThePositiveSide)
{
    // Scaled by -1 in x at x = 10, the square covers x from 6 to 10, and its centre (8, 2) is 2
    // away from each edge. Mirroring reverses the winding, so a normal taken from the edge
    // direction alone would give -2 here.
    OX3dEntity* floor = Floor("mirrored", Quad(0, 0, 4, 4), OX_FLOOR_FACES, 0, NuVector(10, 0, 0));
    const NuVector mirror(-1.0f, 1.0f, 1.0f);
    floor->SetScale(&mirror, 0, 1);
    XArray<BorderEdge> edges;
    floors->BuildBorderEdges(floor, edges);
    ASSERT_EQ(edges.Size(), 4);
    for (const BorderEdge& edge : edges)
        EXPECT_FLOAT_EQ(SignedDistance(edge, 8.0f, 2.0f), 2.0f);
}

TEST_F(FloorBordersTest, FacesThatDoNotLookUpAndCutFacesHaveNoBorder)
{
    XArray<BorderEdge> edges;
    // The corners are those of an upright square, but both triangles run the other way round, so
    // their normals point down.
    OXMesh* down = Mesh({ NuVector(0, 0, 0), NuVector(0, 0, 4), NuVector(4, 0, 4), NuVector(4, 0, 0) },
                        { Triangle{ 0, 2, 1 }, Triangle{ 0, 3, 2 } });
    floors->BuildBorderEdges(Floor("down", down), edges);
    EXPECT_EQ(edges.Size(), 0);
    // The wall stands in the plane z = 0. Its normal is horizontal, so it counts as little as a
    // face that looks down.
    OXMesh* wall = Mesh({ NuVector(0, 0, 0), NuVector(0, 4, 0), NuVector(4, 4, 0) }, { Triangle{ 0, 1, 2 } });
    floors->BuildBorderEdges(Floor("wall", wall), edges);
    EXPECT_EQ(edges.Size(), 0);
    // A quad whose second face names a vertex that is gone: one triangle is left.
    OXMesh* cut = Quad(0, 0, 4, 4);
    // Face 0 keeps its three vertices. Its diagonal was an inner edge shared with face 1; with
    // that face out of play it becomes a border too, which makes three edges.
    cut->SetVertexCount(3);
    floors->BuildBorderEdges(Floor("cut", cut), edges);
    EXPECT_EQ(edges.Size(), 3);
    // The array still holds the three edges of the cut quad, so a size of 0 shows that a null
    // floor empties it.
    floors->BuildBorderEdges(nullptr, edges);
    EXPECT_EQ(edges.Size(), 0);
}

TEST_F(FloorBordersTest, PushesKeepABodyInsideTheBorder)
{
    Floor("quad", Quad(0, 0, 4, 4));
    // All cases use radius 1 on the square from (0, 0) to (4, 4). In the corner, 0.25 from x = 0
    // and 0.5 from z = 4, both pushes add up: x grows by 0.75 and z shrinks by 0.5, giving (1, 3).
    // A distance of exactly 0 or exactly the radius gives no push, and the height is kept.
    const struct
    {
        const char* Case;
        NuVector Point;
        int Moved;
        NuVector Result;
    } cases[] = {
        { "half inside an edge", NuVector(2, 0.5f, 0.5f), 1, NuVector(2, 0.5f, 1) },
        { "well inside", NuVector(2, 0.5f, 2), 0, NuVector(2, 0.5f, 2) },
        { "in a corner", NuVector(0.25f, 0.5f, 3.5f), 1, NuVector(1, 0.5f, 3) },
        { "on the edge's line", NuVector(4, 0.5f, 2), 0, NuVector(4, 0.5f, 2) },
        { "beyond the radius", NuVector(2, 0.5f, 1), 0, NuVector(2, 0.5f, 1) },
    };
    for (const auto& push : cases) {
        SCOPED_TRACE(push.Case);
        int moved = -1;
        const NuVector result = Constrained(push.Point, 1.0f, -1, &moved);
        EXPECT_EQ(moved, push.Moved);
        ExpectPoint(result, push.Result.x, push.Result.y, push.Result.z);
    }
}

TEST_F(FloorBordersTest, AFloorUnderTheProbeStopsThePushUnlessItCarriesTheAttribute)
{
    Floor("quad", Quad(0, 0, 4, 4));
    // This floor touches the first one along z = 0 and lies a quarter lower, so a body crossing
    // that border would still find ground.
    OX3dEntity* beyond = Floor("beyond", Quad(0, -4, 4, 0, -0.25f));
    const NuVector point(2, 0.5f, 0.5f);
    // The point is 0.5 from the border and would be pushed to z = 1, but the neighbouring floor
    // cancels the push.
    ExpectPoint(Constrained(point, 1.0f), 2, 0.5f, 0.5f);
    const int ledge = context->GetAttributeManager()->RegisterNewAttributeType("Ledge", OXGUID(), OXCID_3DENTITY, 0);
    // Naming an attribute changes nothing as long as the neighbour does not carry it.
    ExpectPoint(Constrained(point, 1.0f, ledge), 2, 0.5f, 0.5f);
    ASSERT_EQ(beyond->SetAttribute(ledge, 0), 1);
    // Now the neighbour is ignored for calls that name the attribute, so the border counts again
    // and the push to z = 1 happens. The call after it names no attribute and still sees the
    // neighbour.
    ExpectPoint(Constrained(point, 1.0f, ledge), 2, 0.5f, 1);
    ExpectPoint(Constrained(point, 1.0f), 2, 0.5f, 0.5f);
}

TEST_F(FloorBordersTest, AFloorCarryingTheAttributeIsLookedThrough)
{
    OX3dEntity* top = Floor("top", Quad(0, 0, 4, 4, 0.0f));
    const int ledge = context->GetAttributeManager()->RegisterNewAttributeType("Ledge", OXGUID(), OXCID_3DENTITY, 0);
    ASSERT_EQ(top->SetAttribute(ledge, 0), 1);
    const NuVector point(3.9f, 0.5f, 2.0f);
    int moved = -1;
    // The only floor carries the attribute, so it is passed over and none is left to constrain the
    // point, although it is 0.1 from the edge x = 4.
    Constrained(point, 1.0f, ledge, &moved);
    EXPECT_EQ(moved, 0);
    // The floor below, a little wider, takes the top floor's place.
    Floor("below", Quad(-10, -10, 4.3f, 10, -1.0f));
    // With the attribute the edge x = 4.3 of the lower floor holds the body, 4.3 - 1 = 3.3.
    // Without it the top floor's edge x = 4 does, 4 - 1 = 3.
    ExpectPoint(Constrained(point, 1.0f, ledge), 3.3f, 0.5f, 2.0f);
    ExpectPoint(Constrained(point, 1.0f), 3.0f, 0.5f, 2.0f);
}

TEST_F(FloorBordersTest, EndCapsKeepABodyAwayFromAnInnerCorner)
{
    // An L of three squares; the inner corner at (1, 1).
    Floor("L", Mesh({ NuVector(0, 0, 0), NuVector(0, 0, 1), NuVector(1, 0, 1), NuVector(1, 0, 0), NuVector(2, 0, 1),
                      NuVector(2, 0, 0), NuVector(0, 0, 2), NuVector(1, 0, 2) },
                    { Triangle{ 0, 1, 2 }, Triangle{ 0, 2, 3 }, Triangle{ 3, 2, 4 }, Triangle{ 3, 4, 5 },
                      Triangle{ 1, 6, 7 }, Triangle{ 1, 7, 2 } }));
    // The point is 0.1 inside the lines of both edges that meet at (1, 1), but beside the ends of
    // the edges, not beside their length. Only the round cap about the corner can push it: from
    // 0.14 to 0.5 away along the diagonal, to about (0.65, 0.65).
    const NuVector result = Constrained(NuVector(0.9f, 0.0f, 0.9f), 0.5f);
    const float fromCorner = std::hypot(result.x - 1.0f, result.z - 1.0f);
    EXPECT_NEAR(fromCorner, 0.5f, 1e-5f);
    EXPECT_NEAR(result.x, result.z, 1e-5f);
    EXPECT_LT(result.x, 0.9f);
}

TEST_F(FloorBordersTest, AMoveTestsPointsAStepBelowTheRadiusApart)
{
    // No floor is declared in this test, so no point is ever constrained, the whole move is walked
    // and the count equals the number of points tested.
    CountingFloorManager* counting = Counting();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Points lie 0.99 of the radius apart, starting with the start of the move: 10 / 0.99 gives
    // ten whole steps and so 11 points. The long move is capped at a thousand steps, hence 1001. A
    // radius or an end that gives no usable step leaves the start alone.
    const struct
    {
        const char* Case;
        NuVector To;
        float Radius;
        int Queries;
    } cases[] = {
        { "ten over a radius of one", NuVector(10, 0, 0), 1.0f, 11 },
        { "shorter than the radius", NuVector(0.5f, 0, 0), 1.0f, 1 },
        // Without a cap, a hundred million points.
        { "long with a small radius", NuVector(1000000, 0, 0), 0.01f, 1001 },
        { "no radius", NuVector(10, 0, 0), 0.0f, 1 },
        { "a negative radius", NuVector(10, 0, 0), -1.0f, 1 },
        { "an end that is not a number", NuVector(nan, 0, 0), 1.0f, 1 },
        { "a radius that is not a number", NuVector(10, 0, 0), nan, 1 },
    };
    const NuVector from(0, 0, 0);
    for (const auto& move : cases) {
        SCOPED_TRACE(move.Case);
        // The manager is shared by all cases, so the count must start afresh for each.
        counting->Queries = 0;
        NuVector result;
        EXPECT_EQ(floors->ConstrainMoveToFloor(&from, &move.To, move.Radius, &result, -1), 0);
        EXPECT_EQ(counting->Queries, move.Queries);
    }
}

TEST_F(FloorBordersTest, AMoveStopsAtTheFirstConstrainedPointOnTheLine)
{
    Floor("quad", Quad(0, 0, 10, 4));
    const NuVector from(1, 0.5f, 2);
    const NuVector to(1, 0.5f, 12);
    NuVector result;
    ASSERT_EQ(floors->ConstrainMoveToFloor(&from, &to, 1.0f, &result, -1), 1);
    // Steps of 0.99 from z = 2: the first within 1 of the edge z = 4 is 3.98.
    ExpectPoint(result, 1, 0.5f, 3.0f);
    // A long move with a small radius steps by a thousandth of the move.
    const NuVector start(1, 0.5f, 2.7f);
    // Steps of 0.495 would need over two thousand points, so the step becomes 1. The start 2.7 is
    // 1.3 from the edge and free; 3.7 is 0.3 from it and is pushed back to 4 - 0.5 = 3.5. The
    // tolerance is wider because floats near 1000 are about 0.00006 apart.
    const NuVector far(1, 0.5f, 1002.7f);
    ASSERT_EQ(floors->ConstrainMoveToFloor(&start, &far, 0.5f, &result, -1), 1);
    ExpectPoint(result, 1, 0.5f, 3.5f, 1e-4f);
}

TEST_F(FloorBordersTest, EachFloorSharingAMeshHasItsOwnBorder)
{
    // Both floors use one mesh, so edges stored by mesh alone would serve the wrong place for one
    // of them.
    OXMesh* mesh = Quad(0, 0, 4, 4);
    Floor("here", mesh);
    OX3dEntity* there = Floor("there", mesh, OX_FLOOR_FACES, 0, NuVector(20, 0, 0));
    ExpectPoint(Constrained(NuVector(2, 0.5f, 0.5f), 1.0f), 2, 0.5f, 1);
    // Built in the world of the first floor, its edges would lie 20 away.
    ExpectPoint(Constrained(NuVector(22, 0.5f, 0.5f), 1.0f), 22, 0.5f, 1);
    EXPECT_EQ(floors->GetBorderCacheSize(), 2);
    // Moved, the floor's border moves with it.
    const NuVector moved(30, 0, 0);
    // The border of this floor is already in the cache, at its old place. The next query has to
    // notice the move and replace the entry: the size stays 2 and the edge z = 4 still pushes from
    // 3.5 to 3.
    there->SetPosition(&moved);
    ExpectPoint(Constrained(NuVector(32, 0.5f, 3.5f), 1.0f), 32, 0.5f, 3);
    EXPECT_EQ(floors->GetBorderCacheSize(), 2);
}

TEST_F(FloorBordersTest, TheCacheForgetsDeletedMeshesAndIsEmptiedByClearAndLoad)
{
    OXMesh* first = Quad(0, 0, 4, 4);
    Floor("first", first);
    OX3dEntity* second = Floor("second", Quad(0, 0, 4, 4), OX_FLOOR_FACES, 0, NuVector(10, 0, 0));
    Constrained(NuVector(2, 0.5f, 0.5f), 1.0f);
    Constrained(NuVector(12, 0.5f, 0.5f), 1.0f);
    ASSERT_EQ(floors->GetBorderCacheSize(), 2);
    // Deleting the mesh must drop its entry at once, without a further query.
    context->DestroyObject(first);
    EXPECT_EQ(floors->GetBorderCacheSize(), 1);
    // A fresh mesh on the floor builds fresh edges.
    second->SetCurrentMesh(Quad(0, 0, 2, 2), 1);
    ExpectPoint(Constrained(NuVector(11, 0.5f, 1.5f), 1.0f), 11, 0.5f, 1);
    EXPECT_EQ(floors->GetBorderCacheSize(), 2);
    // Emptying loses nothing but time: the next query builds the entry it needs again, which is
    // why the size goes from 0 to 1 before ClearAll is tried.
    floors->PostLoad();
    EXPECT_EQ(floors->GetBorderCacheSize(), 0);
    Constrained(NuVector(11, 0.5f, 1.5f), 1.0f);
    EXPECT_EQ(floors->GetBorderCacheSize(), 1);
    context->ClearAll();
    EXPECT_EQ(floors->GetBorderCacheSize(), 0);
}

} // namespace
