// "Avoid Obstacles" and "Home on Entity": pushes of the obstacles in
// reach, inertia, the strict reach, obstacles at the measuring point, the
// turn without a change of direction, the two reach outputs, and both
// blocks without their managers.
#include <cmath>

#include "FloorBlocksFixture.h"
#include "OXCollisionManager.h"

namespace {

constexpr OXGUID AvoidGuid(0x39460907, 0x30F329AF);
constexpr OXGUID HomeGuid(0x71234F96, 0x34321E45);

enum LoopInput { In, LoopIn };
enum HomeOutput { TargetReach, ObstacleReach, HomeLoopOut };
enum AvoidInput { Direction, Referential, Inertia, Factor, KeepOnFloor };

class SteeringBlocksTest : public collisionstest::FloorBlocksTest
{
protected:
    void SetUp() override
    {
        FloorBlocksTest::SetUp();
        if (HasFatalFailure())
            return;
        obstacles = static_cast<OXCollisionManager*>(context->GetManagerByGuid(COLLISION_MANAGER_GUID));
        ASSERT_NE(obstacles, nullptr);
        owner->SetCurrentMesh(testmeshes::Box(context, NuVector(0.1f, 0.1f, 0.1f)), 1);
    }

    // A fixed obstacle whose sphere of influence has the radius given
    // before the factor.
    OX3dEntity* Obstacle(const char* name, const NuVector& position, float radius)
    {
        const float half = radius / std::sqrt(3.0f);
        OX3dEntity* obstacle = BoxEntity(name, position, NuVector(half, half, half));
        obstacles->AddObstacle(obstacle, 0, 1, 0);
        return obstacle;
    }

    NuVector Avoid(OXBehavior* block)
    {
        EXPECT_EQ(Call(block, { In }), OXBR_OK);
        EXPECT_TRUE(Fired(block, 0));
        return Output<NuVector>(block, 0);
    }

    OXCollisionManager* obstacles = nullptr;
};

void ExpectVector(const NuVector& actual, const NuVector& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

TEST_F(SteeringBlocksTest, AvoidObstaclesBlendsTheDirectionWithThePushes)
{
    OXBehavior* block = Block(AvoidGuid);
    FeedDefaults(block);
    Feed(block, Direction, NuVector(0, 0, 2));
    Feed(block, KeepOnFloor, 0);
    Obstacle("Right", NuVector(1, 0.5f, 0), 1.0f);
    // Inertia 1 keeps the direction; 0 gives the push away, vertical too.
    Feed(block, Inertia, 1.0f);
    ExpectVector(Avoid(block), NuVector(0, 0, 1));
    Feed(block, Inertia, 0.0f);
    ExpectVector(Avoid(block), Normalize(NuVector(-1, -0.5f, 0)));
    // With the floor kept the push is horizontal.
    Feed(block, KeepOnFloor, 1);
    ExpectVector(Avoid(block), NuVector(-1, 0, 0));
    // Opposite pushes cancel: the direction comes back.
    Obstacle("Left", NuVector(-1, 0.5f, 0), 1.0f);
    Feed(block, Inertia, 0.5f);
    ExpectVector(Avoid(block), NuVector(0, 0, 1));
}

TEST_F(SteeringBlocksTest, AvoidObstaclesIgnoresObstaclesAtTheReachAndAtItsCentre)
{
    OXBehavior* block = Block(AvoidGuid);
    FeedDefaults(block);
    Feed(block, Direction, NuVector(1, 0, 0));
    Feed(block, Inertia, 0.0f);
    Feed(block, KeepOnFloor, 0);
    // Reach 2 × 1 at distance 2: no influence.
    Obstacle("At Reach", NuVector(0, 0, 2), 1.0f);
    ExpectVector(Avoid(block), NuVector(0, 0, 0));
    // The target itself as an obstacle gives no direction and no NaN.
    obstacles->AddObstacle(owner, 0, 1, 0);
    const NuVector result = Avoid(block);
    EXPECT_FALSE(std::isnan(result.x) || std::isnan(result.y) || std::isnan(result.z));
    ExpectVector(result, NuVector(0, 0, 0));
}

TEST_F(SteeringBlocksTest, HomeOnEntityStepsAlongItsFormerDirectionAndReachesTheTarget)
{
    OX3dEntity* goal = BoxEntity("Goal", NuVector(0, 0, 3.5f), NuVector(0.5f, 0.5f, 0.5f));
    OXBehavior* block = Block(HomeGuid);
    FeedDefaults(block);
    FeedObject(block, 0, goal);
    Feed(block, 2, 1.0f);
    // Flying straight at the target: no turn, the up axis stays.
    EXPECT_EQ(Call(block, { In }), OXBR_OK);
    EXPECT_TRUE(Fired(block, HomeLoopOut));
    ExpectVector(Position(owner), NuVector(0, 0, 1));
    NuVector forward;
    NuVector up;
    owner->GetOrientation(&forward, &up);
    ExpectVector(up, NuVector(0, 1, 0));
    ExpectVector(forward, NuVector(0, 0, 1));
    Call(block, { LoopIn });
    Call(block, { LoopIn });
    EXPECT_TRUE(Fired(block, TargetReach));
    EXPECT_EQ(Output<OX_ID>(block, 0), goal->GetID());
}

TEST_F(SteeringBlocksTest, HomeOnEntityTurnsOneCallBehindAndStopsAtObstacles)
{
    OX3dEntity* goal = Entity("Goal", NuVector(10, 0, 0));
    OXBehavior* block = Block(HomeGuid);
    FeedDefaults(block);
    FeedObject(block, 0, goal);
    Feed(block, 2, 0.0f);
    Call(block, { In });
    // It moved along z, the direction before the turn, and turned towards x.
    ExpectVector(Position(owner), NuVector(0, 0, 1));
    NuVector forward;
    NuVector up;
    owner->GetOrientation(&forward, &up);
    EXPECT_GT(forward.x, 0.0f);
    EXPECT_NEAR(Magnitude(forward), 1.0f, 1e-5f);

    // An obstacle's own target stops at once.
    obstacles->AddObstacle(owner, 0, 1, 0);
    Call(block, { LoopIn });
    EXPECT_TRUE(Fired(block, ObstacleReach));
    EXPECT_EQ(Output<OX_ID>(block, 0), owner->GetID());
}

TEST_F(SteeringBlocksTest, WithoutTheManagersTheyEndTheirLoop)
{
    OX3dEntity* goal = Entity("Goal", NuVector(10, 0, 0));
    OXBehavior* avoid = Block(AvoidGuid);
    FeedDefaults(avoid);
    OXBehavior* home = Block(HomeGuid);
    FeedDefaults(home);
    FeedObject(home, 0, goal);
    delete obstacles;
    EXPECT_EQ(Call(avoid, { In }), OXBR_CONTEXTERROR);
    EXPECT_TRUE(Fired(avoid, 0));
    EXPECT_EQ(Call(home, { In }), OXBR_CONTEXTERROR);
    EXPECT_FALSE(Fired(home, HomeLoopOut));
    ExpectVector(Position(owner), NuVector());
}

} // namespace
