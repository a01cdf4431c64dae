// "Object Slider": the sub-stepped motion against a thin wall, resting at
// the radius, a ball behind a face, the touched group, place optimisation,
// the pass count's limits and the position kept in the Buffer local; the
// ball-triangle closest point against exact squared distances.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/squared_distance_3.h>

#include <cmath>
#include <limits>
#include <random>

#include "BallFaceContact.h"
#include "FloorBlocksFixture.h"
#include "OXGroup.h"
#include "ObjectSliderBlock.h"

namespace {

constexpr OXGUID SliderGuid(0x13603DB0, 0x16BC321A);

// Positions of the block's inputs, outputs and local parameters, used as indices by Call, Fired
// and the local parameter functions. They must keep the order the block declares.
enum Input { On, Off };
enum Output { Contact, NoContact };
enum Local { Accuracy, PositionRecord, Touched, PlaceOptimization };

class ObjectSliderTest : public collisionstest::FloorBlocksTest
{
protected:
    void SetUp() override
    {
        FloorBlocksTest::SetUp();
        if (HasFatalFailure())
            return;
        walls = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Walls"));
        block = Block(SliderGuid);
        Feed(block, 0, 0.5f);
        // The group is still empty here. Tests add walls later, and the block sees them because it
        // is fed the group itself.
        FeedObject(block, 1, walls);
    }

    // A wall across x, its faces at x = centre ± half.
    OX3dEntity* Wall(const char* name, float x, float half = 0.25f)
    {
        // The wall reaches 2 units up, down and to both sides, so a ball moving along the x axis
        // meets only the two faces across x.
        OX3dEntity* wall = BoxEntity(name, NuVector(x, 0, 0), NuVector(half, 2, 2));
        walls->AddObject(wall);
        return wall;
    }

    void SetAccuracy(int accuracy) { SetLocal(block, Accuracy, accuracy); }

    OXGroup* walls = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(ObjectSliderTest, SubStepsStopAFastBallAtAThinWall)
{
    Wall("Thin", 5.0f, 0.05f);
    struct Case
    {
        int Accuracy;
        // The near face is at 5 - 0.05 = 4.95, so a ball of radius 0.5 rests at 4.45. With
        // accuracy 0 the move is one jump to 9.5, and the wall is never noticed.
        float ExpectedX;
        int Output;
    } cases[] = { { 0, 9.5f, NoContact }, { 5, 4.45f, Contact } };
    for (const Case& c : cases) {
        SetAccuracy(c.Accuracy);
        owner->SetPosition(0.0f, 0.0f, 0.0f);
        // Switching on at the origin records the start of the move. The jump to 9.5 after it is
        // the move that the next call divides up.
        EXPECT_EQ(Call(block, { On }), OXBR_ACTIVATENEXTFRAME);
        EXPECT_TRUE(Fired(block, NoContact));
        // 9.5 / 0.4 truncates to 23, limited to the accuracy: six passes of
        // 9.5 / 6, the third of which reaches the wall.
        owner->SetPosition(9.5f, 0, 0);
        EXPECT_EQ(Call(block, {}), OXBR_ACTIVATENEXTFRAME);
        EXPECT_TRUE(Fired(block, c.Output)) << c.Accuracy;
        EXPECT_NEAR(Position(owner).x, c.ExpectedX, 1e-4f) << c.Accuracy;
    }
    // The third pass stands at 3 * 9.5 / 6 = 4.75 and is pushed back to 4.45, so the output holds
    // only that push of -0.3, not the whole difference from 9.5.
    EXPECT_NEAR(Output<NuVector>(block, 0).x, 4.45f - 9.5f / 2.0f, 1e-4f);
    EXPECT_EQ(Call(block, { Off }), OXBR_OK);
}

TEST_F(ObjectSliderTest, PushesOnlyBallsInFrontOfAFaceAndCloserThanTheRadius)
{
    Wall("Wall", 5.0f);
    struct Case
    {
        float X;
        float ExpectedX;
        int Output;
    } cases[] = {
        { 4.25f, 4.25f, NoContact }, { 4.5f, 4.25f, Contact }, { 5.0f, 5.0f, NoContact }, { 5.6f, 5.75f, Contact }
    };
    Call(block, { On });
    for (const Case& c : cases) {
        owner->SetPosition(c.X, 0, 0);
        Call(block, {});
        EXPECT_TRUE(Fired(block, c.Output)) << c.X;
        EXPECT_NEAR(Position(owner).x, c.ExpectedX, 1e-5f) << c.X;
    }
}

TEST_F(ObjectSliderTest, TouchedGroupHoldsEveryObstacleOfTheLastContact)
{
    // The inner faces are at -0.35 and 0.35, both closer to the origin than the radius of 0.4 set
    // below, so one position touches both walls.
    OX3dEntity* left = Wall("Left", -0.6f);
    OX3dEntity* right = Wall("Right", 0.6f);
    OXGroup* touched = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Touched"));
    // An object already in the group shows that a contact replaces the contents: a count of 2
    // leaves no room for the owner.
    touched->AddObject(owner);
    block->SetLocalParameterObject(Touched, touched);
    Feed(block, 0, 0.4f);
    Call(block, { On });
    EXPECT_TRUE(Fired(block, Contact));
    ASSERT_EQ(touched->GetObjectCount(), 2);
    EXPECT_EQ(touched->GetObjectA(0), left);
    EXPECT_EQ(touched->GetObjectA(1), right);
    // A call without contact leaves it.
    owner->SetPosition(0, 10, 0);
    Call(block, {});
    EXPECT_EQ(touched->GetObjectCount(), 2);
}

TEST_F(ObjectSliderTest, PlaceOptimizationTestsOnlyObjectsUnderPlaces)
{
    Wall("Free", 5.0f);
    OX3dEntity* placed = Wall("Placed", -5.0f);
    OX3dEntity* place = Entity("Place", NuVector(), OXCID_PLACE);
    // Only this wall gets a place as its parent. Both walls are tested with the ball at the same
    // distance, so the parent alone explains the different results.
    placed->SetParent(place);
    SetLocal(block, PlaceOptimization, 1);
    owner->SetPosition(4.5f, 0, 0);
    Call(block, { On });
    // Without place optimization, a ball here would be pushed to 4.25, as the wall's face is only
    // 0.25 away.
    EXPECT_NEAR(Position(owner).x, 4.5f, 1e-5f);
    owner->SetPosition(-4.5f, 0, 0);
    Call(block, {});
    EXPECT_NEAR(Position(owner).x, -4.25f, 1e-5f);
}

TEST_F(ObjectSliderTest, KeepsItsPositionInTheBufferAndSkipsFacesPastTheVertices)
{
    OX3dEntity* wall = Wall("Wall", 5.0f);
    SetAccuracy(3);
    // A record of another size holds no position: the move starts here.
    const char bytes[5] = { 1, 2, 3, 4, 5 };
    block->SetLocalParameterValue(PositionRecord, bytes, static_cast<int>(sizeof(bytes)));
    owner->SetPosition(4.0f, 0, 0);
    Call(block, {});
    EXPECT_NEAR(Position(owner).x, 4.0f, 1e-5f);
    // Twelve bytes are three floats, so the call replaced the odd record with a proper position,
    // and the load callback below leaves that record's size alone.
    EXPECT_EQ(block->GetLocalParameter(PositionRecord)->GetDataSize(), 12);
    EXPECT_EQ(block->CallCallbackFunction(OXCB_LOAD), 0);
    EXPECT_EQ(block->GetLocalParameter(PositionRecord)->GetDataSize(), 12);

    // Faces naming vertices past a lowered count are skipped.
    wall->GetCurrentMesh()->SetVertexCount(3);
    owner->SetPosition(4.5f, 0, 0);
    Call(block, { On });
    EXPECT_NEAR(Position(owner).x, 4.5f, 1e-5f);
}

TEST(SliderPassCountTest, StaysWithinTheAccuracy)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        double Length;
        double Radius;
        int Accuracy;
        // The count is cut to a whole number and held between 0 and the accuracy, so 0.5 gives 0.
        // Tiny or negative radii and lengths that are NaN or infinite give the full accuracy, and
        // a negative accuracy gives 0. The slider makes one pass more than this count, so 0 still
        // means one pass.
        int Expected;
    } cases[] = { { 9.5, 1.0, 5, 5 },      { 1.0, 1.0, 5, 1 },  { 0.5, 1.0, 5, 0 },  { 0.0, 1.0, 5, 0 },
                  { 1.0, 0.1, 5, 5 },      { 1.0, 0.05, 5, 5 }, { 1.0, -2.0, 5, 5 }, { nan, 1.0, 5, 5 },
                  { infinity, 1.0, 4, 4 }, { 9.5, 1.0, 0, 0 },  { 9.5, 1.0, -3, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(SliderPassCount(c.Length, c.Radius, c.Accuracy), c.Expected) << c.Length << " " << c.Radius;
}

using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;

TEST(BallFaceContactTest, ClosestPointMatchesExactSquaredDistances)
{
    // A fixed seed gives the same triangles and balls in each run, so a sample number in a failure
    // can be reproduced.
    std::mt19937 random(19);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    int contacts = 0;
    for (int sample = 0; sample < 4000; ++sample) {
        const NuVector v0(coordinate(random), coordinate(random), coordinate(random));
        const NuVector v1(coordinate(random), coordinate(random), coordinate(random));
        const NuVector v2(coordinate(random), coordinate(random), coordinate(random));
        const NuVector cross = CrossProduct(v1 - v0, v2 - v0);
        // Slivers are left out: with a cross product shorter than 0.01 the normal would be mostly
        // rounding error, and the comparison would say nothing about the contact.
        if (SquareMagnitude(cross) < 1e-4f)
            continue;
        const NuVector normal = Normalize(cross);
        const NuVector centre(coordinate(random), coordinate(random), coordinate(random));
        // Maps the range from -1 to 1 onto radii from 0.05 to 1.25.
        const float radius = 0.05f + 0.6f * (coordinate(random) + 1.0f);
        NuVector closest;
        const bool touches = BallFaceContact(centre, radius, normal, v0, v1, v2, closest);
        // Floats convert to the kernel's numbers without loss, so the reference distance is exact
        // until to_double rounds it at the end.
        auto point = [](const NuVector& v) { return Kernel::Point_3(v.x, v.y, v.z); };
        const double exact =
            CGAL::to_double(CGAL::squared_distance(point(centre), Kernel::Triangle_3(point(v0), point(v1), point(v2))));
        const float height = DotProduct(normal, centre - v0);
        // The ball must be strictly in front of the plane and nearer to it than its radius.
        // Otherwise there is no contact, even if the triangle itself is close, so the exact
        // distance is not consulted.
        if (!(height > 0.0f && height < radius)) {
            EXPECT_FALSE(touches) << sample;
            continue;
        }
        if (touches) {
            ++contacts;
            // Squared distances are compared rather than points, and the tolerance of 1e-4 absorbs
            // the float rounding of the contact function.
            EXPECT_NEAR(SquareMagnitude(centre - closest), exact, 1e-4) << sample;
            EXPECT_LT(exact, static_cast<double>(radius) * radius + 1e-4) << sample;
        } else {
            // A ball in reach of the plane can still miss the triangle, and then the exact
            // distance has to confirm the miss. The tolerance covers balls that just about touch.
            EXPECT_GT(exact, static_cast<double>(radius) * radius - 1e-4) << sample;
        }
    }
    // Makes sure that the contact branch was really exercised and the test did not pass on misses
    // alone.
    EXPECT_GT(contacts, 200);
}

} // namespace
