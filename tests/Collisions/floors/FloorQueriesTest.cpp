// The nearest floors above and below a point: the edge cases of face and box
// floors, and random points over a heightfield, a floor stacked above it and
// a turned box floor against vertical raycasts of Bullet's triangle meshes.
#include <BulletCollision/CollisionShapes/btBvhTriangleMeshShape.h>
#include <BulletCollision/CollisionShapes/btTriangleMesh.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

#include "CollisionsFixture.h"
#include "NuBbox.h"
#include "NuMatrix.h"

namespace {

using collisionstest::CollisionsTest;
using collisionstest::Triangle;

// The record keeps the normal as three plain floats; this makes it a vector for the comparisons.
NuVector NormalOf(const NearestFloor& floor) { return NuVector(floor.Normal[0], floor.Normal[1], floor.Normal[2]); }

// Compares component by component and does not normalise, so a difference in length fails as well.
void ExpectNear(const NuVector& actual, const NuVector& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The eight corners of an axis-aligned box and its twelve triangles, wound
// to look out of it.
struct BoxMesh
{
    std::vector<NuVector> Vertices;
    std::vector<Triangle> Faces;
};

// Builds the corners so that the bits of the index choose the side: bit 0 high x, bit 1 high y,
// bit 2 high z. Corner 5, binary 101, is thus high x, low y, high z. The table of sides depends on
// this numbering, and runs low x, high x, low y, high y, low z, high z.
BoxMesh MakeBoxMesh(const NuVector& low, const NuVector& high)
{
    BoxMesh box;
    for (int corner = 0; corner < 8; ++corner)
        box.Vertices.push_back(
            NuVector(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z));
    // Per side: four corners counter-clockwise seen from outside.
    const int sides[6][4] = { { 0, 4, 6, 2 }, { 1, 3, 7, 5 }, { 0, 1, 5, 4 },
                              { 2, 6, 7, 3 }, { 0, 2, 3, 1 }, { 4, 5, 7, 6 } };
    // Splits each side along the line from its first to its third corner. Both halves keep the
    // side's winding and so its outward normal.
    for (const auto& side : sides) {
        box.Faces.push_back(Triangle{ side[0], side[1], side[2] });
        box.Faces.push_back(Triangle{ side[0], side[2], side[3] });
    }
    return box;
}

class FloorQueriesTest : public CollisionsTest
{
protected:
    // Always asks through the public query, so the record of both sides and the choice between
    // them are tested together.
    int Nearest(const NuVector& point, NearestFloors& found, OX3dEntity* excluded = nullptr)
    {
        return floors->GetNearestFloors(&point, &found, excluded);
    }
};

TEST_F(FloorQueriesTest, PointOnAFaceHasTheFloorBelowAtDistanceZero)
{
    OX3dEntity* floor = Floor("ground", Quad(0, 0, 4, 4, 1.0f));
    NearestFloors found;
    // At distance 0 the floor could count for either side; it belongs to the one below. The point
    // has z above x, off the diagonal, so only one face is hit.
    ASSERT_EQ(Nearest(NuVector(1.0f, 1.0f, 3.0f), found), OX_FLOOR_BELOW);
    EXPECT_EQ(found.Below.ObjectId, floor->GetID());
    EXPECT_EQ(found.Below.Distance, 0.0f);
    // A side without a floor has the id 0, face -1 and a distance far larger than any real one.
    EXPECT_EQ(found.Above.ObjectId, 0u);
    EXPECT_EQ(found.Above.FaceIndex, -1);
    EXPECT_EQ(found.Above.Distance, 100000000.0f);
}

TEST_F(FloorQueriesTest, TheNearerOfTheFloorsBelowAndAboveWins)
{
    OX3dEntity* lower = Floor("lower", Quad(0, 0, 4, 4, 0.0f));
    OX3dEntity* upper = Floor("upper", Quad(0, 0, 4, 4, 4.0f));
    // Distances are signed, negative for the floor below. At height 5 both floors are below, so
    // the upper one is the nearer at 4 - 5 = -1 and the side above stays empty; at -1 it is the
    // other way round.
    const struct
    {
        float Height;
        int Result;
        float Below;
        float Above;
    } cases[] = {
        { 1.0f, OX_FLOOR_BELOW, -1.0f, 3.0f },
        { 3.0f, OX_FLOOR_ABOVE, -3.0f, 1.0f },
        // As near above as below: the floor above.
        { 2.0f, OX_FLOOR_ABOVE, -2.0f, 2.0f },
        { 5.0f, OX_FLOOR_BELOW, -1.0f, 100000000.0f },
        { -1.0f, OX_FLOOR_ABOVE, -100000000.0f, 1.0f },
    };
    for (const auto& height : cases) {
        SCOPED_TRACE(height.Height);
        NearestFloors found;
        EXPECT_EQ(Nearest(NuVector(2.0f, height.Height, 1.0f), found), height.Result);
        EXPECT_FLOAT_EQ(found.Below.Distance, height.Below);
        EXPECT_FLOAT_EQ(found.Above.Distance, height.Above);
        // Only between the two floors does each side have its own floor. Outside, one side is
        // empty and the other holds the nearer of the two.
        if (height.Height > 0.0f && height.Height < 4.0f) {
            EXPECT_EQ(found.Below.ObjectId, lower->GetID());
            EXPECT_EQ(found.Above.ObjectId, upper->GetID());
        }
    }
}

TEST_F(FloorQueriesTest, RecordsTheHitFaceAndItsWorldNormalUnnormalised)
{
    // Two faces, the second tilted up towards +x.
    OXMesh* mesh = Mesh({ NuVector(0, 0, 0), NuVector(0, 0, 2), NuVector(2, 0, 2), NuVector(2, 0, 0), NuVector(2, 0, 2),
                          NuVector(4, 1, 2), NuVector(4, 1, 0) },
                        { Triangle{ 0, 1, 2 }, Triangle{ 0, 2, 3 }, Triangle{ 3, 4, 5 }, Triangle{ 3, 5, 6 } });
    OX3dEntity* floor = Floor("ramp", mesh);
    const NuVector scale(1.0f, 3.0f, 1.0f);
    // Scaling the height by 3 both raises the hit and lengthens the transformed normal, which is
    // what the checks below tell apart.
    floor->SetScale(&scale, 0, 1);
    NearestFloors found;
    // With x = 3 and z = 0.5 the point is over the second half of the ramp, face 3. The ramp is at
    // 0.5 there, or 1.5 once scaled, so the distance is 1.5 - 5 = -3.5.
    ASSERT_EQ(Nearest(NuVector(3.0f, 5.0f, 0.5f), found), OX_FLOOR_BELOW);
    EXPECT_EQ(found.Below.FaceIndex, 3);
    // Half way up the ramp, three times as high.
    EXPECT_NEAR(found.Below.Distance, 1.5f - 5.0f, 1e-5f);
    NuVector expected;
    floor->TransformVector(&expected, mesh->GetFaceNormal(3), nullptr);
    ExpectNear(NormalOf(found.Below), expected);
    // The normal of length 1 is stretched to about 2.7. This rules out that both sides of the
    // comparison were normalised without notice.
    EXPECT_GT(expected.Magnitude(), 1.5f);
}

TEST_F(FloorQueriesTest, FacesBeyondTheAngleLimitAreNeverHit)
{
    // A face tilted 45 degrees, and a horizontal one beside it.
    Floor("slope", Mesh({ NuVector(0, 0, 0), NuVector(0, 2, 2), NuVector(2, 2, 2), NuVector(2, 0, 0) },
                        { Triangle{ 0, 1, 2 }, Triangle{ 0, 2, 3 } }));
    Floor("flat", Quad(4, 0, 6, 2));
    // The slope is inclined by 45 degrees, 0.785 in radians, so it drops out at 0.7 and is back at
    // 0.8. A limit of 0 still admits the horizontal face, which means that the limit itself is
    // allowed.
    const struct
    {
        float Limit;
        bool SlopeHit;
        bool FlatHit;
    } cases[] = { { 1.3962635f, true, true }, { 0.7f, false, true }, { 0.8f, true, true }, { 0.0f, false, true } };
    for (const auto& limit : cases) {
        SCOPED_TRACE(limit.Limit);
        // A new limit holds from the next query on; the floors do not have to be declared again.
        floors->SetAngleLimit(limit.Limit);
        NearestFloors found;
        EXPECT_EQ(Nearest(NuVector(1.0f, 5.0f, 1.0f), found) != OX_FLOOR_NONE, limit.SlopeHit);
        EXPECT_EQ(Nearest(NuVector(5.0f, 5.0f, 1.0f), found) != OX_FLOOR_NONE, limit.FlatHit);
    }
}

TEST_F(FloorQueriesTest, OnlyFloorsWhoseBoxHoldsThePointAreTested)
{
    OX3dEntity* floor = Floor("ground", Quad(0, 0, 4, 4));
    // A box of the floor's own that leaves out part of its faces.
    const NuBbox box(NuVector(0, -1, 0), NuVector(2, 1, 4));
    // The floor now has a box that ends at x = 2 although its faces reach to x = 4.
    floor->SetBoundingBox(&box, 0);
    NearestFloors found;
    EXPECT_EQ(Nearest(NuVector(1.0f, 1.0f, 1.0f), found), OX_FLOOR_BELOW);
    // There is a face under x = 3, but the box ends before it, so the faces are not even looked
    // at. The box counts in x and z here; other tests find floors from points far above theirs.
    EXPECT_EQ(Nearest(NuVector(3.0f, 1.0f, 1.0f), found), OX_FLOOR_NONE);
}

TEST_F(FloorQueriesTest, FirstContactTakesTheLowerFaceIndexOfOverlappingLayers)
{
    // One mesh, two layers over the same square: the upper one first.
    const std::vector<NuVector> vertices = {
        NuVector(0, 3, 0), NuVector(0, 3, 2), NuVector(2, 3, 2), NuVector(2, 3, 0),
        NuVector(0, 0, 0), NuVector(0, 0, 2), NuVector(2, 0, 2), NuVector(2, 0, 0)
    };
    const std::vector<Triangle> faces = { Triangle{ 0, 1, 2 }, Triangle{ 0, 2, 3 }, Triangle{ 4, 5, 6 },
                                          Triangle{ 4, 6, 7 } };
    // The two floors share the layout and differ only in the first contact flag, on here and off
    // for the one moved by 10.
    Floor("first contact", Mesh(vertices, faces), OX_FLOOR_FACES, 1);
    Floor("nearest", Mesh(vertices, faces), OX_FLOOR_FACES, 0, NuVector(10, 0, 0));
    NearestFloors found;
    // The point at height 1 is 2 below the upper layer and 1 above the lower one, over the second
    // triangle of each square. With first contact the search ends at face 1, found first, although
    // face 3 is nearer.
    ASSERT_EQ(Nearest(NuVector(1.5f, 1.0f, 0.5f), found), OX_FLOOR_ABOVE);
    EXPECT_EQ(found.Above.FaceIndex, 1);
    EXPECT_FLOAT_EQ(found.Above.Distance, 2.0f);
    // Without first contact all faces are compared, and face 3 at distance -1 beats face 1 at 2.
    ASSERT_EQ(Nearest(NuVector(11.5f, 1.0f, 0.5f), found), OX_FLOOR_BELOW);
    EXPECT_EQ(found.Below.FaceIndex, 3);
    EXPECT_FLOAT_EQ(found.Below.Distance, -1.0f);
}

TEST_F(FloorQueriesTest, EqualDistancesKeepTheLowerFaceAndTheFloorFoundFirst)
{
    OX3dEntity* first = Floor("first", Quad(0, 0, 2, 2));
    Floor("second", Quad(0, 0, 2, 2));
    NearestFloors found;
    // On the shared diagonal of both floors.
    ASSERT_EQ(Nearest(NuVector(1.0f, 2.0f, 1.0f), found), OX_FLOOR_BELOW);
    EXPECT_EQ(found.Below.ObjectId, first->GetID());
    EXPECT_EQ(found.Below.FaceIndex, 0);
}

TEST_F(FloorQueriesTest, SkipsTheExcludedFloorAndFloorsWithoutFaces)
{
    OX3dEntity* lower = Floor("lower", Quad(0, 0, 4, 4, 0.0f));
    OX3dEntity* middle = Floor("middle", Quad(0, 0, 4, 4, 1.0f));
    // This mesh has a single vertex and no face, at a height between the point and the middle
    // floor. Were it taken for a floor, it would win.
    Floor("no faces", Mesh({ NuVector(0, 1.5f, 0) }, {}));
    Floor("no mesh", nullptr);
    NearestFloors found;
    ASSERT_EQ(Nearest(NuVector(2.0f, 2.0f, 2.0f), found), OX_FLOOR_BELOW);
    EXPECT_EQ(found.Below.ObjectId, middle->GetID());
    // With the middle floor left out the search goes on to the next one, not to an empty answer.
    ASSERT_EQ(Nearest(NuVector(2.0f, 2.0f, 2.0f), found, middle), OX_FLOOR_BELOW);
    EXPECT_EQ(found.Below.ObjectId, lower->GetID());
}

TEST_F(FloorQueriesTest, APointThatIsNotANumberFindsNothingAndLeavesTheRecord)
{
    Floor("ground", Quad(0, 0, 4, 4));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // One bad coordinate at a time, since each of the three takes its own way through the search.
    for (const NuVector& point : { NuVector(nan, 1, 1), NuVector(1, nan, 1), NuVector(1, 1, nan) }) {
        NearestFloors found;
        // An id of 77 and a positive distance below are values no query here would write. They
        // must survive, in contrast to an ordinary query without a hit, which writes the empty
        // record.
        found.Below.ObjectId = 77;
        found.Below.Distance = 5.0f;
        EXPECT_EQ(Nearest(point, found), OX_FLOOR_NONE);
        EXPECT_EQ(found.Below.ObjectId, 77u);
        EXPECT_EQ(found.Below.Distance, 5.0f);
    }
}

TEST_F(FloorQueriesTest, FacesNamingVerticesPastTheEndAreSkipped)
{
    // The second square's vertices are dropped, its faces kept.
    OXMesh* mesh = Mesh({ NuVector(0, 0, 0), NuVector(0, 0, 2), NuVector(2, 0, 2), NuVector(2, 0, 0), NuVector(2, 1, 2),
                          NuVector(4, 1, 2), NuVector(4, 1, 0) },
                        { Triangle{ 0, 1, 2 }, Triangle{ 0, 2, 3 }, Triangle{ 3, 4, 5 }, Triangle{ 3, 5, 6 } });
    Floor("cut", mesh);
    // Done after the floor is declared. Vertices 0 to 3 stay and with them the first two faces;
    // faces 2 and 3 name vertices 4 to 6, which no longer exist.
    mesh->SetVertexCount(4);
    // Makes sure that lowering the vertex count did not remove the faces, otherwise the test would
    // prove nothing.
    ASSERT_EQ(mesh->GetFaceCount(), 4);
    NearestFloors found;
    EXPECT_EQ(Nearest(NuVector(1.0f, 2.0f, 0.5f), found), OX_FLOOR_BELOW);
    // This point was over face 3 before the cut.
    EXPECT_EQ(Nearest(NuVector(3.0f, 2.0f, 0.5f), found), OX_FLOOR_NONE);
}

// A box floor answers the crossing of the vertical with its box nearer to
// the point, with that side's normal; turned, the in point of the ordering
// by magnitude would lie off the box.
TEST_F(FloorQueriesTest, BoxFloorsAnswerTheNearerSideWithItsNormal)
{
    const BoxMesh shape = MakeBoxMesh(NuVector(-1, -0.5f, -1), NuVector(1, 0.5f, 1));
    OX3dEntity* box = Floor("box", Mesh(shape.Vertices, shape.Faces), OX_FLOOR_BOUNDINGBOX, 0, NuVector(0, 2, 0));
    const NuVector axis(0.0f, 0.0f, 1.0f);
    box->Rotate(&axis, 0.5f, nullptr, 0);
    // Seen along the vertical, a box tilted by 0.5 about z is thicker than its half height of 0.5:
    // the crossing is 0.5 / cos(0.5), about 0.57, from the centre.
    const float halfHeight = 0.5f / std::cos(0.5f);
    NuVector top;
    NuVector bottom;
    const NuVector up(0, 1, 0);
    const NuVector down(0, -1, 0);
    // The expected normals are the box's own up and down directions turned with it, not the
    // world's vertical.
    box->TransformVector(&top, &up, nullptr);
    box->TransformVector(&bottom, &down, nullptr);
    // From 2.1 the top is about 0.47 away and the bottom 0.67, so the answer is the side above;
    // from 1.95 it is 0.52 down against 0.62 up. In the centre the lower side wins the tie, the
    // opposite of the rule between two separate floors, where the one above wins.
    const struct
    {
        float Height;
        int Result;
        float Distance;
        NuVector Normal;
    } cases[] = {
        { 5.0f, OX_FLOOR_BELOW, 2.0f + halfHeight - 5.0f, top },
        { -1.0f, OX_FLOOR_ABOVE, 2.0f - halfHeight + 1.0f, bottom },
        // Inside: the nearer side, the lower one when both are as near.
        { 2.0f, OX_FLOOR_BELOW, -halfHeight, bottom },
        { 2.1f, OX_FLOOR_ABOVE, 2.0f + halfHeight - 2.1f, top },
        { 1.95f, OX_FLOOR_BELOW, 2.0f - halfHeight - 1.95f, bottom },
    };
    for (const auto& point : cases) {
        SCOPED_TRACE(point.Height);
        NearestFloors found;
        ASSERT_EQ(Nearest(NuVector(0.0f, point.Height, 0.0f), found), point.Result);
        // Each case has an answer on one side only, so the result tells which half of the record
        // to check.
        const NearestFloor& floor = point.Result == OX_FLOOR_BELOW ? found.Below : found.Above;
        EXPECT_EQ(floor.ObjectId, box->GetID());
        EXPECT_EQ(floor.FaceIndex, 0);
        EXPECT_NEAR(floor.Distance, point.Distance, 1e-5f);
        ExpectNear(NormalOf(floor), point.Normal);
    }
}

// Reference: the triangles of every floor in world coordinates in a Bullet
// triangle mesh, cast along the vertical through each point.
class BulletFloors
{
public:
    // Distance is positive for a hit above the point and negative below, as in the manager's
    // record.
    struct Hit
    {
        float Distance;
        int Face;
        NuVector Normal;
    };

    // Takes the corners through the entity's transformation as it is now. Entities must be placed,
    // turned and scaled before this call, since later moves are not followed. One triangle is
    // added per face and in the same order, so Bullet's triangle index is the face index.
    void AddFloor(OX3dEntity* entity, OXMesh* mesh, bool boxFloor)
    {
        auto floor = std::make_unique<Floor>();
        floor->Entity = entity;
        floor->BoxFloor = boxFloor;
        const uint16_t* indices = mesh->GetFaceIndices();
        for (int face = 0; face < mesh->GetFaceCount(); ++face) {
            NuVector corners[3];
            for (int corner = 0; corner < 3; ++corner) {
                NuVector local;
                mesh->GetVertexPosition(indices[3 * face + corner], &local);
                entity->Transform(&corners[corner], &local, nullptr);
            }
            // The cross product is kept at its full length; whoever needs a direction normalises
            // it.
            floor->Normals.push_back(NuVector::Cross(corners[1] - corners[0], corners[2] - corners[0]));
            floor->Triangles.addTriangle(btVector3(corners[0].x, corners[0].y, corners[0].z),
                                         btVector3(corners[1].x, corners[1].y, corners[1].z),
                                         btVector3(corners[2].x, corners[2].y, corners[2].z));
        }
        // Built last, because the tree is made from the triangles present at this moment. The
        // shape keeps a pointer to them, so the floor lives on the heap and stays at its address
        // when the vector of floors grows.
        floor->Shape = std::make_unique<btBvhTriangleMeshShape>(&floor->Triangles, true);
        m_Floors.push_back(std::move(floor));
    }

    // What GetNearestFloors should answer, and the faces as near as the
    // nearest of each floor found with their normals.
    using Candidates = std::vector<std::pair<int, NuVector>>;
    // Finds the nearest hit for each floor, lets floors compete per side, then chooses between the
    // sides. Floors must be added in the order in which the manager got them, because on equal
    // distances the earlier one stays. The candidate lists are written only for sides where a
    // floor is found, so the caller passes empty ones.
    int Nearest(const NuVector& point, float cosineLimit, NearestFloors& found, Candidates& aboveFaces,
                Candidates& belowFaces) const
    {
        found.Above = { 0, -1, { 0, 0, 0 }, 100000000.0f };
        found.Below = { 0, -1, { 0, 0, 0 }, -100000000.0f };
        for (const auto& floor : m_Floors) {
            std::vector<Hit> hits = Cast(*floor, point, cosineLimit);
            if (hits.empty())
                continue;
            // The smallest distance has to be known before faces can be compared with it, hence
            // one pass for the minimum and another for the candidates.
            float best = std::fabs(hits[0].Distance);
            for (const Hit& hit : hits)
                best = std::fmin(best, std::fabs(hit.Distance));
            Candidates faces;
            const Hit* chosen = nullptr;
            // A vertical through a shared edge or corner hits several faces with tiny differences.
            // All within 0.00001 of the best are candidates, and the one with the lowest index
            // stands for the floor.
            for (const Hit& hit : hits)
                if (std::fabs(hit.Distance) <= best + 1e-5f) {
                    faces.push_back({ hit.Face, hit.Normal });
                    if (!chosen || hit.Face < chosen->Face)
                        chosen = &hit;
                }
            // A distance of 0 goes to the side below, as in the manager.
            NearestFloor& side = chosen->Distance > 0.0f ? found.Above : found.Below;
            // Above, nearer means smaller; below, where distances are negative, it means larger:
            // -1 beats -3. Both comparisons are strict, so a tie keeps the floor added first.
            const bool nearer =
                chosen->Distance > 0.0f ? chosen->Distance < side.Distance : chosen->Distance > side.Distance;
            if (!nearer)
                continue;
            side = { floor->Entity->GetID(),
                     floor->BoxFloor ? 0 : chosen->Face,
                     { chosen->Normal.x, chosen->Normal.y, chosen->Normal.z },
                     chosen->Distance };
            (chosen->Distance > 0.0f ? aboveFaces : belowFaces) = faces;
        }
        // With floors on both sides the lower one must be truly nearer: distances -2 and 2 give
        // the floor above, -1 and 3 the one below.
        if (found.Below.ObjectId)
            return !found.Above.ObjectId || found.Above.Distance > -found.Below.Distance ? OX_FLOOR_BELOW
                                                                                         : OX_FLOOR_ABOVE;
        return found.Above.ObjectId ? OX_FLOOR_ABOVE : OX_FLOOR_NONE;
    }

private:
    struct Floor
    {
        OX3dEntity* Entity = nullptr;
        bool BoxFloor = false;
        btTriangleMesh Triangles;
        // Declared after the triangles it points to, so it is destroyed before them.
        std::unique_ptr<btBvhTriangleMeshShape> Shape;
        std::vector<NuVector> Normals;
    };

    // Gathers every triangle the ray meets, with the fraction of the way along it. Triangles seen
    // from behind are reported too, which the undersides of box floors need.
    struct Collector : btTriangleRaycastCallback
    {
        Collector(const btVector3& from, const btVector3& to)
            : btTriangleRaycastCallback(from, to, kF_KeepUnflippedNormal)
        {}
        // Returning the fraction unchanged keeps the ray at its full length. Returning the hit's
        // own fraction would shorten it, and Bullet would drop all hits farther away.
        btScalar reportHit(const btVector3&, btScalar fraction, int, int triangle) override
        {
            Hits.push_back({ fraction, triangle });
            return m_hitFraction;
        }
        std::vector<std::pair<float, int>> Hits;
    };

    // Short enough that the hit fraction keeps the distance to a few millionths.
    static constexpr float Reach = 40.0f;

    // The ray runs downwards from 40 above the point to 40 below it, so a fraction f lies at 40 -
    // 80 f relative to the point: 0.5 is the point itself and 0.475 is 2 above it.
    static std::vector<Hit> Cast(const Floor& floor, const NuVector& point, float cosineLimit)
    {
        const btVector3 from(point.x, point.y + Reach, point.z);
        const btVector3 to(point.x, point.y - Reach, point.z);
        Collector collector(from, to);
        floor.Shape->performRaycast(&collector, from, to);
        std::vector<Hit> hits;
        for (const auto& [fraction, face] : collector.Hits) {
            const NuVector normal = Normalize(floor.Normals[face]);
            // The limit applies to face floors only; it also drops faces that look down. A box
            // floor must keep its steep and lower sides, since it is asked about its box and not
            // about its faces.
            if (!floor.BoxFloor && normal.y < cosineLimit)
                continue;
            hits.push_back({ Reach - 2.0f * Reach * fraction, face, floor.BoxFloor ? normal : floor.Normals[face] });
        }
        return hits;
    }

    std::vector<std::unique_ptr<Floor>> m_Floors;
};

// Stays within 3.5 of zero and never gets steeper than about 0.35, so no face of the ground is
// ruled out by the default angle limit.
float Height(float x, float z)
{
    return 3.0f * std::sin(x / 17.0f) * std::cos(z / 23.0f) + 0.5f * std::sin(x / 5.0f + z / 7.0f);
}

// The parameter is the number of the shard, which only selects the random points.
class FloorQueriesAgainstBulletTest : public FloorQueriesTest, public ::testing::WithParamInterface<int>
{};

// Ten thousand points in all are split into 8 separate tests of 1250 points each, which can run
// side by side.
constexpr int Shards = 8;
constexpr int PointsPerShard = 10000 / Shards;
constexpr int GridSize = 256;

TEST_P(FloorQueriesAgainstBulletTest, MatchVerticalRaycastsOverHeightfieldStackedAndBoxFloors)
{
    std::vector<NuVector> vertices;
    std::vector<Triangle> faces;
    for (int z = 0; z < GridSize; ++z)
        for (int x = 0; x < GridSize; ++x)
            vertices.push_back(NuVector(float(x), Height(float(x), float(z)), float(z)));
    for (int z = 0; z + 1 < GridSize; ++z)
        for (int x = 0; x + 1 < GridSize; ++x) {
            // Vertices are stored row by row, so the neighbour in x is 1 further and the one in z
            // a whole row. Both triangles share the diagonal and are wound to look up.
            const int corner = z * GridSize + x;
            faces.push_back(Triangle{ corner, corner + GridSize, corner + GridSize + 1 });
            faces.push_back(Triangle{ corner, corner + GridSize + 1, corner + 1 });
        }
    OXMesh* ground = Mesh(vertices, faces);
    // A plate over part of the ground, its faces at varying heights.
    std::vector<NuVector> plateVertices;
    std::vector<Triangle> plateFaces;
    // 33 vertices 2 apart make a plate over x from 40 to 104 and z from 60 to 124. Its height
    // stays between 5.7 and 6.3, clear of the ground.
    constexpr int PlateSize = 33;
    for (int z = 0; z < PlateSize; ++z)
        for (int x = 0; x < PlateSize; ++x)
            plateVertices.push_back(
                NuVector(40.0f + 2.0f * x, 6.0f + 0.3f * std::sin(0.7f * x + 0.3f * z), 60.0f + 2.0f * z));
    for (int z = 0; z + 1 < PlateSize; ++z)
        for (int x = 0; x + 1 < PlateSize; ++x) {
            const int corner = z * PlateSize + x;
            plateFaces.push_back(Triangle{ corner, corner + PlateSize, corner + PlateSize + 1 });
            plateFaces.push_back(Triangle{ corner, corner + PlateSize + 1, corner + 1 });
        }
    OXMesh* plate = Mesh(plateVertices, plateFaces);
    const BoxMesh shape = MakeBoxMesh(NuVector(-20, -1, -8), NuVector(20, 1, 8));
    OXMesh* boxMesh = Mesh(shape.Vertices, shape.Faces);

    OX3dEntity* groundFloor = Floor("ground", ground);
    OX3dEntity* plateFloor = Floor("plate", plate);
    OX3dEntity* boxFloor = Floor("box", boxMesh, OX_FLOOR_BOUNDINGBOX, 0, NuVector(150, 4, 150));
    const NuVector yAxis(0, 1, 0);
    // Turned first about the vertical and then about z, so that the box is aligned with no axis.
    // All placing is done before the reference copies the triangles.
    boxFloor->Rotate(&yAxis, 0.6f, nullptr, 0);
    const NuVector zAxis(0, 0, 1);
    boxFloor->Rotate(&zAxis, 0.2f, nullptr, 0);

    BulletFloors reference;
    // The same order as the declarations above, which matters when two floors are equally near.
    reference.AddFloor(groundFloor, ground, false);
    reference.AddFloor(plateFloor, plate, false);
    reference.AddFloor(boxFloor, boxMesh, true);
    // Read from the manager, so that both sides apply the same limit.
    const float cosineLimit = std::cos(floors->GetAngleLimit());

    // The fixed seed makes every run test the same points, and adding the shard number gives each
    // shard its own.
    std::mt19937 random(1234u + static_cast<unsigned>(GetParam()));
    // The ground covers 0 to 255, so some points fall outside it and test the answer without a
    // floor. The heights reach from below the ground to above the plate and the box, which gives
    // hits on either side.
    std::uniform_real_distribution<float> across(-10.0f, 265.0f);
    std::uniform_real_distribution<float> upward(-6.0f, 12.0f);
    int found = 0;
    for (int point = 0; point < PointsPerShard; ++point) {
        const NuVector position(across(random), upward(random), across(random));
        SCOPED_TRACE(::testing::Message() << "point " << position.x << ", " << position.y << ", " << position.z);
        NearestFloors ours;
        NearestFloors expected;
        BulletFloors::Candidates aboveFaces;
        BulletFloors::Candidates belowFaces;
        const int result = floors->GetNearestFloors(&position, &ours, nullptr);
        ASSERT_EQ(result, reference.Nearest(position, cosineLimit, expected, aboveFaces, belowFaces));
        // Checks the side above and the side below in the same way. The tuples hold references, so
        // nothing is copied from the records.
        for (const auto& [mine, theirs, faces] :
             { std::tie(ours.Above, expected.Above, aboveFaces), std::tie(ours.Below, expected.Below, belowFaces) }) {
            // Must agree even when no floor was found, where both ids are 0; only then are the
            // remaining checks left out.
            ASSERT_EQ(mine.ObjectId, theirs.ObjectId);
            if (!mine.ObjectId)
                continue;
            // Counts sides, not points, so a point between two floors adds 2. The total guards
            // against a run in which nothing was hit and all comparisons were skipped.
            ++found;
            EXPECT_NEAR(mine.Distance, theirs.Distance, 1e-4f);
            if (mine.ObjectId == boxFloor->GetID()) {
                EXPECT_EQ(mine.FaceIndex, 0);
                ExpectNear(NormalOf(mine), NormalOf(theirs), 1e-4f);
            } else {
                // Near a shared edge rounding may pick either face, so the index only has to be
                // among the candidates. The normal is then compared with that very face, not with
                // the one the reference chose.
                const auto face = std::find_if(faces.begin(), faces.end(), [&](const auto& candidate) {
                    return candidate.first == mine.FaceIndex;
                });
                ASSERT_NE(face, faces.end()) << mine.FaceIndex;
                ExpectNear(Normalize(NormalOf(mine)), Normalize(face->second), 1e-4f);
            }
        }
    }
    // Most points lie over the ground.
    EXPECT_GT(found, PointsPerShard / 2);
}

// Passes 0 to 7, one test for each shard.
INSTANTIATE_TEST_SUITE_P(Shards, FloorQueriesAgainstBulletTest, ::testing::Range(0, Shards));

// The face search through the mesh's face tree against the walk over every
// face, on random floors (a heightfield with a soup of faces over it, turned
// and scaled) before and after damage: NaN and infinite corners, stale
// normals, a lowered vertex count, degenerate faces.
TEST_F(FloorQueriesTest, TheFaceTreeFindsTheFaceTheWalkFinds)
{
    // A fixed seed, so a failure comes back with the same round, stage and query numbers.
    std::mt19937 random(7300);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
    constexpr int Side = 24;
    // Even rounds leave the floor untransformed, odd ones turn and scale it.
    for (int round = 0; round < 4; ++round) {
        std::vector<NuVector> vertices;
        std::vector<Triangle> faces;
        for (int z = 0; z < Side; ++z)
            for (int x = 0; x < Side; ++x)
                vertices.emplace_back(static_cast<float>(x), signedUnit(random), static_cast<float>(z));
        for (int z = 0; z + 1 < Side; ++z)
            for (int x = 0; x + 1 < Side; ++x) {
                const int v = z * Side + x;
                faces.push_back(Triangle{ v, v + Side, v + Side + 1 });
                faces.push_back(Triangle{ v, v + Side + 1, v + 1 });
            }
        for (int soup = 0; soup < 300; ++soup) {
            const int v = static_cast<int>(vertices.size());
            // The loose faces float up to 3 above or below the middle of the heightfield, so a
            // vertical often crosses several layers and the search has to choose.
            const NuVector centre(unit(random) * Side, 3.0f * signedUnit(random), unit(random) * Side);
            for (int corner = 0; corner < 3; ++corner)
                vertices.push_back(centre + NuVector(signedUnit(random), 0.3f * signedUnit(random), signedUnit(random)));
            // Every ninth face names its second corner twice and so has no area. Both searches
            // must treat it alike.
            faces.push_back(Triangle{ v, v + 1, soup % 9 == 0 ? v + 1 : v + 2 });
        }
        OXMesh* mesh = Mesh(vertices, faces);
        OX3dEntity* floor = Floor("random", mesh);
        if (round % 2) {
            floor->Rotate(signedUnit(random), 1.0f, signedUnit(random), 0.4f * signedUnit(random));
            const NuVector scale(1.0f + unit(random), 0.5f + unit(random), 1.0f + unit(random));
            floor->SetScale(&scale);
        }
        // Stage 0 asks the intact mesh, so the tree is already in use when stage 1 changes the
        // mesh underneath it. A tree that missed the change would give other answers than the
        // walk.
        for (int stage = 0; stage < 2; ++stage) {
            if (stage == 1) {
                const NuVector notANumber(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f);
                const NuVector infinite(2.0f, std::numeric_limits<float>::infinity(), 2.0f);
                // Vertex 5 belongs to the heightfield and is shared by several faces; the infinite
                // one is a corner of the second loose face.
                mesh->SetVertexPosition(5, &notANumber);
                mesh->SetVertexPosition(Side * Side + 4, &infinite);
                // Thirty vertices move up or down by up to 1. The face normals are not built
                // again, so they no longer fit the faces around these vertices.
                for (int moved = 0; moved < 30; ++moved) {
                    const int index = static_cast<int>(unit(random) * static_cast<float>(vertices.size() - 1));
                    const NuVector position = vertices[index] + NuVector(0.0f, signedUnit(random), 0.0f);
                    mesh->SetVertexPosition(index, &position);
                }
                // The last four vertices are all three corners of the last loose face and one of
                // the face before it, so two faces now name vertices that do not exist.
                mesh->SetVertexCount(static_cast<int>(vertices.size()) - 4);
            }
            for (int query = 0; query < 400; ++query) {
                // The point is chosen in the floor's own coordinates and transformed afterwards,
                // so it stays over the floor however that is turned and scaled.
                NuVector local(unit(random) * Side, 4.0f * signedUnit(random), unit(random) * Side);
                // Every fifth query starts exactly at a vertex of the heightfield, where several
                // faces meet at the same distance and the order of the search would show.
                if (query % 5 == 0)
                    local = vertices[static_cast<int>(unit(random) * static_cast<float>(Side * Side - 1))];
                NuVector point;
                floor->Transform(&point, &local, nullptr);
                // Every third query asks for the first contact, where the order of the faces
                // decides and not the distance. A tree visits faces in another order and must
                // still name the same one.
                const int firstContact = query % 3 == 0 ? 1 : 0;
                // Every fourth query begins at a random face instead of face 0. The cycles of 3, 4
                // and 5 differ, so the options meet in all combinations.
                const int startFace = query % 4 == 0 ? static_cast<int>(unit(random) * faces.size()) : 0;
                NuVector treeHit, treeNormal, walkHit, walkNormal;
                int treeFace = -1;
                int walkFace = -1;
                const int byTree = floors->IntersectFloorFaces(floor, point, treeHit, treeNormal, firstContact, treeFace,
                                                               startFace, FloorManager::FaceSearch::Tree);
                const int byWalk = floors->IntersectFloorFaces(floor, point, walkHit, walkNormal, firstContact, walkFace,
                                                               startFace, FloorManager::FaceSearch::Walk);
                // Whether there is a hit must agree first; without one the outputs are not
                // compared.
                ASSERT_EQ(byTree, byWalk) << "round " << round << " stage " << stage << " query " << query;
                if (!byWalk)
                    continue;
                ASSERT_EQ(treeFace, walkFace) << "round " << round << " stage " << stage << " query " << query;
                // Compared exactly and not within a tolerance: the tree may only choose which
                // faces are tested, not change the arithmetic of the hit.
                ASSERT_EQ(treeHit.x, walkHit.x);
                ASSERT_EQ(treeHit.y, walkHit.y);
                ASSERT_EQ(treeHit.z, walkHit.z);
            }
        }
        // Ends the declaration of this round's floor, so that floors do not pile up in the manager
        // over the rounds.
        floors->RemoveFloorObject(floor);
    }
}

} // namespace
