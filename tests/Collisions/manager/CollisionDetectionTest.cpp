// Detection of a move against the obstacles: the sweep in steps, the
// bisection back to a free placement, the moving obstacles swept alongside,
// the record written under its bits and every matrix put back; then the
// corridor, segment and pair queries, and the matrix interpolation the
// sweep rests on.
#include <random>
#include <set>

#include "CollisionManagerFixture.h"
#include "MatrixInterpolation.h"
#include "OXMesh.h"

namespace {

using collisionstest::CollisionManagerTest;

// Compares element by element with an absolute tolerance, so a failure names the row and column
// that differ. It suits interpolated matrices, which carry rounding; the sweep tests compare with
// EXPECT_EQ instead, since a matrix that is put back must come back exactly.
void ExpectMatrixNear(const NuMatrix& actual, const NuMatrix& expected, float tolerance = 1e-4f)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(actual.Data[row][column], expected.Data[row][column], tolerance) << row << ", " << column;
}

class CollisionDetectionTest : public CollisionManagerTest
{
protected:
    // A mover declared a moving obstacle, recorded at from and then moved to.
    OX3dEntity* Mover(const NuVector& from, const NuVector& to, const NuVector& half = NuVector(0.5f, 0.5f, 0.5f))
    {
        // The order matters: PostProcess has to run while the box still stands at from, so that
        // from becomes the start of the sweep. Moving it earlier would leave a sweep of no length.
        OX3dEntity* mover = Box("mover", from, half);
        collisions->AddObstacle(mover, 1, OX_GEOMETRY_BOUNDINGBOX, 0);
        collisions->PostProcess();
        mover->SetPosition(&to);
        return mover;
    }

    // A slab filling low to high along x and reaching 5 to either side in y and z, so a mover
    // travelling along x cannot pass beside it. For 0.6 and 5.0 the centre is 2.8 and the half
    // size 2.2.
    OX3dEntity* Wall(const char* name, float low, float high, int precision = OX_GEOMETRY_FACES)
    {
        OX3dEntity* wall = Box(name, NuVector((low + high) * 0.5f, 0, 0), NuVector((high - low) * 0.5f, 5, 5));
        collisions->AddObstacle(wall, 0, precision, 0);
        return wall;
    }

    // Reduces a detection to the x of the reported placement, read from the translation row. With
    // no hit it gives 1e9, far from every expected x, so a missed collision fails the comparison.
    float DetectedX(OX3dEntity* mover, int replacement, int detection, int* hit = nullptr)
    {
        CollisionImpact impact;
        const int found = collisions->DetectCollision(mover, 0, replacement, detection, IMPACT_WORLDMATRIX, &impact);
        if (hit)
            *hit = found;
        return found ? impact.ImpactWorldMatrix.Data[3][0] : 1e9f;
    }
};

TEST_F(CollisionDetectionTest, AThinWallIsFoundBetweenStepsAndTheBoxPutBackFree)
{
    // The wall is 0.1 thick and the mover reaches 0.5 either way, so they touch only while the
    // mover's x lies between -0.55 and 0.55. Both ends of the move are well outside that.
    OX3dEntity* wall = Wall("wall", -0.05f, 0.05f);
    OX3dEntity* mover = Mover(NuVector(-5, 0, 0), NuVector(5, 0, 0));
    const NuMatrix current = mover->GetWorldMatrix();
    int hit = 0;
    // One step looks at the current placement only and misses the wall.
    DetectedX(mover, 8, 0, &hit);
    EXPECT_EQ(hit, 0);
    CollisionImpact impact;
    // Ten tests cut the move at elevenths: the fourth, at about -1.36, is free and the fifth, at
    // about -0.45, collides. The halvings then work between the previous placement and that
    // colliding one, and if the last of them collides the answer falls back to -1.36, hence the
    // lower bound of -1.37 below.
    ASSERT_EQ(collisions->DetectCollision(mover, 0, 8, 10, IMPACT_WORLDMATRIX, &impact), 1);
    EXPECT_EQ(mover->GetWorldMatrix(), current);
    // Free before the wall, and no earlier than the last free step.
    EXPECT_LT(impact.ImpactWorldMatrix.Data[3][0], -0.55f);
    EXPECT_GT(impact.ImpactWorldMatrix.Data[3][0], -1.37f);
    // Moves the box to the reported placement and asks the separate pair query, so that being free
    // is checked independently of the sweep.
    mover->SetWorldMatrix(impact.ImpactWorldMatrix);
    EXPECT_EQ(collisions->IsInCollision(mover, OX_GEOMETRY_BOUNDINGBOX, wall, OX_GEOMETRY_FACES), 0);
}

TEST_F(CollisionDetectionTest, TheFreePlacementFollowsTheStepsAndHalvings)
{
    // Tests at the fractions 0.5, 0.75 and 0.625 of the move: free, then
    // colliding twice.
    Wall("wall", 0.6f, 5.0f, OX_GEOMETRY_BOUNDINGBOX);
    // The mover's front is 0.5 ahead of its centre, so it collides once x passes 0.1: free at 0,
    // colliding at 1.25 and 2.5.
    OX3dEntity* mover = Mover(NuVector(-5, 0, 0), NuVector(5, 0, 0));
    const struct
    {
        // Replacement counts the halvings and Detection the intermediate tests. With 2 and 3, the
        // halvings try -1.25, which is free, then 0.625, which collides, so the result is the step
        // at 0 and not the free halving at -1.25.
        int Replacement;
        int Detection;
        float X;
    } cases[] = {
        { 0, 0, -5.0f },   // the placement at the end of the previous frame
        { -3, -1, -5.0f }, // negative counts are 0
        { 1, 0, 0.0f },    // the first halving is free
        { 3, 0, -5.0f },   // the last halving collided: the last free step
        { 0, 3, 0.0f },    // steps at -2.5, 0 and 2.5: the second is the last free one
        { 1, 3, -1.25f },  // halving from the previous placement to the colliding step at 2.5
        { 2, 3, 0.0f },    // free, then colliding: the last free step again
    };
    for (const auto& test : cases)
        EXPECT_NEAR(DetectedX(mover, test.Replacement, test.Detection), test.X, 1e-4f)
            << test.Replacement << " halvings, " << test.Detection << " tests";
}

TEST_F(CollisionDetectionTest, AnEntityAlreadyInsideStaysWhereItWas)
{
    // The wall overlaps the mover at both 0 and 0.2, so no step or halving can find a free
    // placement and the start of the move is what remains to report.
    Wall("wall", -1.0f, 1.0f, OX_GEOMETRY_BOUNDINGBOX);
    OX3dEntity* mover = Mover(NuVector(0, 0, 0), NuVector(0.2f, 0, 0));
    for (int replacement : { 0, 1, 5 })
        EXPECT_NEAR(DetectedX(mover, replacement, 4), 0.0f, 1e-5f);
    // A null record is accepted even with bits requested: the hit is still returned, and the mover
    // is left at its current 0.2.
    EXPECT_EQ(collisions->DetectCollision(mover, 0, 3, 3, 0x3FF, nullptr), 1);
    EXPECT_FLOAT_EQ(mover->GetWorldMatrix().Data[3][0], 0.2f);
}

TEST_F(CollisionDetectionTest, TheEarlierCandidateIsReported)
{
    OX3dEntity* first = Wall("first", 2.0f, 3.0f, OX_GEOMETRY_BOUNDINGBOX);
    Wall("second", -3.0f, -2.0f, OX_GEOMETRY_BOUNDINGBOX);
    // The mover spans -4 to 4 in x and overlaps both walls from the start, so neither is hit
    // sooner. The tie goes to the wall that was added first.
    OX3dEntity* mover = Mover(NuVector(0, 0, 0), NuVector(0, 0.01f, 0), NuVector(4, 0.5f, 0.5f));
    CollisionImpact impact;
    ASSERT_EQ(collisions->DetectCollision(mover, 0, 0, 0, 0, &impact), 1);
    EXPECT_EQ(impact.TouchedObstacle, first->GetID());
    EXPECT_EQ(impact.OwnerEntity, mover->GetID());
}

TEST_F(CollisionDetectionTest, FieldsAreWrittenOnlyUnderTheirBits)
{
    OX3dEntity* wall = Wall("wall", -1.0f, 1.0f, OX_GEOMETRY_BOUNDINGBOX);
    OX3dEntity* mover = Mover(NuVector(-3, 0, 0), NuVector(0.5f, 0, 0));
    CollisionImpact untouched;
    // The value 77 and the vector of sevens mark fields the call must leave alone. With no bits
    // set, only the identity of the obstacle is expected to change among the fields checked here.
    untouched.ObjectPart = untouched.TouchedSubObstacle = 77;
    untouched.TouchedVertex = untouched.TouchingVertex = untouched.TouchedFace = untouched.TouchingFace = 77;
    untouched.ImpactPoint = untouched.ImpactNormal = NuVector(7, 7, 7);
    CollisionImpact impact = untouched;
    ASSERT_EQ(collisions->DetectCollision(mover, 0, 0, 0, 0, &impact), 1);
    EXPECT_EQ(impact.TouchedObstacle, wall->GetID());
    EXPECT_EQ(impact.ObjectPart, 77u);
    EXPECT_EQ(impact.TouchedFace, 77);
    EXPECT_EQ(impact.ImpactPoint, NuVector(7, 7, 7));
    EXPECT_EQ(impact.ImpactWorldMatrix, NuMatrix());

    // Found by boxes: no faces, and the vertices nearest the other side's centre.
    impact = untouched;
    // The mover's box spans 0 to 1 here, inside the wall's right half. The vertices belong to this
    // colliding placement, not to the free one at -3, from which the wall's nearest vertex would
    // be on its left side.
    ASSERT_EQ(collisions->DetectCollision(mover, 0, 0, 0, 0x3FF, &impact), 1);
    EXPECT_EQ(impact.ObjectPart, 0u);
    EXPECT_EQ(impact.TouchedSubObstacle, 0u);
    EXPECT_EQ(impact.TouchedFace, -1);
    EXPECT_EQ(impact.TouchingFace, -1);
    NuVector vertex;
    wall->GetCurrentMesh()->GetVertexPosition(impact.TouchedVertex, &vertex);
    EXPECT_GT(vertex.x, 0.0f) << "the wall's vertex on the mover's side";
    // Vertex positions are in the mesh's own space: the mover's left side is at -0.5 there, though
    // it stands at 0 in the world.
    mover->GetCurrentMesh()->GetVertexPosition(impact.TouchingVertex, &vertex);
    EXPECT_LT(vertex.x, 0.0f) << "the mover's vertex on the wall's side";
}

TEST_F(CollisionDetectionTest, FacesGiveThePointAndTheNormal)
{
    OX3dEntity* wall = Wall("wall", 0.0f, 1.0f, OX_GEOMETRY_FACES);
    // The mover ends spanning -0.8 to 0.2 in x, so it cuts 0.2 deep into the wall's near side at
    // 0. The normal expected there points back at the mover.
    OX3dEntity* mover = Mover(NuVector(-3, 0.2f, 0.1f), NuVector(-0.3f, 0.2f, 0.1f));
    CollisionImpact impact;
    // The precision passed here applies to the mover for this call, although Mover registered it
    // with its bounding box. Face indices are only available when both sides are tested by faces.
    ASSERT_EQ(collisions->DetectCollision(mover, OX_GEOMETRY_FACES, 0, 0, 0x3FF, &impact), 1);
    ASSERT_GE(impact.TouchedFace, 0);
    ASSERT_GE(impact.TouchingFace, 0);
    EXPECT_NEAR(impact.ImpactPoint.x, 0.0f, 1e-4f) << "on the wall's near side";
    EXPECT_NEAR(impact.ImpactNormal.x, -1.0f, 1e-4f);
    (void)wall;
}

TEST_F(CollisionDetectionTest, AMovingObstacleIsSweptOverTheSameInterval)
{
    // This box is not an obstacle and does not move; all the motion comes from the other one,
    // which jumps from one side of it to the other.
    OX3dEntity* still = Box("still", NuVector(), NuVector(0.5f, 0.5f, 0.5f));
    OX3dEntity* passing = Mover(NuVector(-5, 0, 0), NuVector(5, 0, 0));
    const NuMatrix passingNow = passing->GetWorldMatrix();
    EXPECT_EQ(collisions->DetectCollision(still, 1, 0, 0, 0, nullptr), 0);
    CollisionImpact impact;
    // With ten tests the passing box is placed at about -0.45 on the fifth, within the 1.0 at
    // which two boxes of half size 0.5 touch. It must then be returned to 5.
    ASSERT_EQ(collisions->DetectCollision(still, 1, 0, 10, 0, &impact), 1);
    EXPECT_EQ(impact.TouchedObstacle, passing->GetID());
    EXPECT_EQ(passing->GetWorldMatrix(), passingNow);
}

TEST_F(CollisionDetectionTest, CorridorsSeeOnlyObstaclesWithinHalfTheirWidth)
{
    OX3dEntity* near = Box("near", NuVector(5, 0, 0.5f), NuVector(0.1f, 0.1f, 0.1f));
    collisions->AddObstacle(near, 0, 1, 0);
    // The width of 2 allows 1 to each side of the line. The box at z 0.5 is inside; moved to 1.5,
    // its nearest side is at 1.4 and out of reach.
    EXPECT_EQ(collisions->ObstacleBetween(NuVector(0, 0, 0), NuVector(10, 0, 0), 2.0f, 1.0f), 1);
    near->SetPosition(5, 0, 1.5f);
    collisions->OnOXPlay();
    EXPECT_EQ(collisions->ObstacleBetween(NuVector(0, 0, 0), NuVector(10, 0, 0), 2.0f, 1.0f), 0);
    // Points on one vertical.
    near->SetPosition(0.5f, 3, 0);
    collisions->OnOXPlay();
    // The two points share x and z, so the corridor has no horizontal direction to take its width
    // from. The box, 0.5 aside and between the two heights, must still be found.
    EXPECT_EQ(collisions->ObstacleBetween(NuVector(0, 0, 0), NuVector(0, 5, 0), 2.0f, 1.0f), 1);
    EXPECT_EQ(collisions->ObstacleBetween(NuVector(0, 0, 0), NuVector(0, 0, 0), 2.0f, 1.0f), 0);
}

TEST_F(CollisionDetectionTest, SegmentsFindTheFirstIndexedOrTheNearestObstacle)
{
    OX3dEntity* far = Box("far", NuVector(8, 0, 0), NuVector(0.5f, 0.5f, 0.5f));
    OX3dEntity* near = Box("near", NuVector(3, 0, 0), NuVector(0.5f, 0.5f, 0.5f));
    // The farther box is added first on purpose, so that the first indexed and the nearest
    // obstacle are different and the fourth argument decides which is returned.
    collisions->AddObstacle(far, 0, 1, 0);
    collisions->AddObstacle(near, 0, 1, 0);
    const NuVector from(0, 0.1f, 0.1f);
    const NuVector to(10, 0.1f, 0.1f);
    OXRayIntersectionDesc desc;
    EXPECT_EQ(collisions->SegmentObstacleIntersection(from, to, 0, 1, 0, nullptr), far);
    EXPECT_EQ(collisions->SegmentObstacleIntersection(from, to, 0, 0, 0, nullptr), near);
    EXPECT_EQ(collisions->SegmentObstacleIntersection(from, to, 1, 1, 0, &desc), far);
    EXPECT_EQ(collisions->SegmentObstacleIntersection(from, to, 1, 0, 0, &desc), near);
    // The near box is centred at 3 with half size 0.5, so the segment starting at x 0 enters it at
    // 2.5.
    EXPECT_NEAR(desc.Distance, 2.5f, 1e-3f);
    EXPECT_EQ(collisions->SegmentObstacleIntersection(NuVector(0, 5, 0), NuVector(10, 5, 0), 1, 0, 0, &desc), nullptr);
}

TEST_F(CollisionDetectionTest, PairsAreEveryCollidingPairOfObstacles)
{
    // The fixed seed makes each run start from the same generator state, so a failure can be
    // repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> place(-6.0f, 6.0f);
    std::uniform_real_distribution<float> size(0.3f, 1.5f);
    std::vector<OX3dEntity*> obstacles;
    for (int index = 0; index < 30; ++index) {
        obstacles.push_back(Box("random", NuVector(place(random), place(random), place(random)),
                                NuVector(size(random), size(random), size(random))));
        collisions->AddObstacle(obstacles.back(), index % 3 == 0, OX_GEOMETRY_BOUNDINGBOX, 0);
    }
    // The reference answer tests each pair directly, fixed against fixed included. Putting the
    // smaller identifier first makes the comparison independent of which side is reported as
    // owner.
    std::set<std::pair<OX_ID, OX_ID>> expected;
    for (size_t a = 0; a < obstacles.size(); ++a)
        for (size_t b = a + 1; b < obstacles.size(); ++b)
            if (collisions->IsInCollision(obstacles[a], 1, obstacles[b], 1))
                expected.insert(std::minmax(obstacles[a]->GetID(), obstacles[b]->GetID()));
    // Without a colliding pair the comparison below would pass with nothing found.
    ASSERT_FALSE(expected.empty());
    std::set<std::pair<OX_ID, OX_ID>> found;
    for (const CollisionImpact& impact : collisions->DetectObstaclePairs(0, 0x3FF)) {
        found.insert(std::minmax(OX_ID(impact.OwnerEntity), OX_ID(impact.TouchedObstacle)));
        EXPECT_EQ(impact.TouchedFace, -1);
        EXPECT_EQ(impact.TouchingFace, -1);
    }
    EXPECT_EQ(found, expected);
    // The set hides repeats, so the list's length is compared as well: a pair reported twice would
    // make it longer than the expected set.
    EXPECT_EQ(collisions->GetImpactList().Size(), static_cast<int>(expected.size()));
}

TEST(MatrixInterpolation, EndsGiveBackTheirMatricesForTurnedStretchesAndMirrors)
{
    NuMatrix turn;
    MatrixFromAxisAngle(turn, NuVector(0.3f, 1, 0.2f), 0.9f);
    NuMatrix stretch;
    stretch.Data[0][0] = 3.0f;
    stretch.Data[1][1] = 0.5f;
    stretch.Data[2][2] = 1.5f;
    NuMatrix turnedStretch;
    NuMatrix inverse;
    // The transpose serves as the inverse because turn is a pure rotation.
    NuTransposeMatrix(inverse, turn);
    Nu3DMultiplyMatrix(turnedStretch, stretch, turn);
    // Turning, stretching and turning back gives a stretch along tilted axes, which cannot be read
    // off as the lengths of the rows. The result is also an input here, so the multiplication has
    // to cope with that.
    Nu3DMultiplyMatrix(turnedStretch, inverse, turnedStretch);
    turnedStretch.Data[3][0] = 4.0f;
    NuMatrix mirrored = turn;
    // Negating one row of a rotation makes the determinant negative, which no rotation with
    // positive scales can reproduce. The loop also negates the zero in the last column, which is
    // then set back to plain 0.
    for (float& element : mirrored.Data[0])
        element = -element;
    mirrored.Data[0][3] = 0.0f;
    NuMatrix mirroredToo = mirrored;
    mirroredToo.Data[3][1] = 2.0f;
    // The first pair goes from the identity to a stretch, the second between two mirrored matrices
    // that differ only in translation, so both of its ends have the same handedness.
    const std::pair<NuMatrix, NuMatrix> pairs[] = { { NuMatrix(), turnedStretch }, { mirrored, mirroredToo } };
    for (const auto& [a, b] : pairs) {
        NuMatrix result;
        BuildingBlocksShared::InterpolateMatrix(0.0f, result, a, b);
        ExpectMatrixNear(result, a);
        BuildingBlocksShared::InterpolateMatrix(1.0f, result, a, b);
        ExpectMatrixNear(result, b);
    }
}

} // namespace
