// "BF LookAt": the entity's chosen axis along the direction to the point
// with the dropped components removed, the time-based speed capped at a
// full turn, and no turn towards the entity's own position.
#include <cmath>

#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID AxisLookAtGuid(0x3D4861F8, 0x2861703D);
// Each enumerator is an index passed to Feed or SetLocal, so the order must match the block's own:
// PositionInput is input 0 and DropX input 4.
enum Inputs { PositionInput = 0, ReferentialInput, SpeedInput, HierarchyInput, DropX, DropY, DropZ };
enum Settings { TimeBased = 0, Direction, Roll };
constexpr int AxisX = 1;
constexpr int AxisZ = 5;

// Takes the expected vector by value to normalise it, so cases can give plain offsets: (3, 4, 5)
// becomes about (0.424, 0.566, 0.707). The axis is not normalised, so a scaled one fails too. The
// expected vector must not be zero.
void ExpectAlong(const NuVector& axis, NuVector expected)
{
    expected.Normalize();
    EXPECT_NEAR(axis.x, expected.x, 1e-4f);
    EXPECT_NEAR(axis.y, expected.y, 1e-4f);
    EXPECT_NEAR(axis.z, expected.z, 1e-4f);
}

class AxisLookAtTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked before the block is made.
        if (HasFatalFailure())
            return;
        block = Block(AxisLookAtGuid);
        FeedDefaults(block);
    }

    struct Axes
    {
        NuVector Direction;
        NuVector Up;
        NuVector Right;
    };
    Axes AxesOf(OX3dEntity& entity)
    {
        Axes axes;
        entity.GetOrientation(&axes.Direction, &axes.Up, &axes.Right);
        return axes;
    }

    OXBehavior* block = nullptr;
};

TEST_F(AxisLookAtTest, ChosenAxisPointsAlongTheDirectionWithoutTheDroppedComponents)
{
    struct Case
    {
        bool X, Y, Z;
        int Axis;
        NuVector Expected;
        bool Upright;
    };
    // The point lies at (3, 4, 5) from the entity.
    const Case cases[] = {
        { false, false, false, AxisZ, NuVector(3, 4, 5), false },
        { false, true, false, AxisZ, NuVector(3, 0, 5), true },
        { false, true, false, AxisX, NuVector(3, 0, 5), true },
        { true, false, false, AxisZ, NuVector(0, 4, 5), false },
    };
    // Each round puts the owner back at its start, since the round before left it turned.
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.X << test.Y << test.Z << " axis " << test.Axis);
        const NuVector start(1, 1, 1);
        owner->SetPosition(&start);
        const NuVector forward(0, 0, 1), up(0, 1, 0);
        owner->SetOrientation(&forward, &up);
        Feed(block, PositionInput, NuVector(4, 5, 6));
        Feed(block, DropX, test.X ? 1 : 0);
        Feed(block, DropY, test.Y ? 1 : 0);
        Feed(block, DropZ, test.Z ? 1 : 0);
        // Without the time-based speed the whole turn is expected from a single run.
        SetLocal(block, TimeBased, 0);
        SetLocal(block, Direction, test.Axis);
        const auto run = RunNamed(block, { "In" });
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_EQ(run.Fired, blockharness::Names{ "Out" });
        const Axes axes = AxesOf(*owner);
        // AxisX is read from the entity's right vector, AxisZ from its direction.
        ExpectAlong(test.Axis == AxisX ? axes.Right : axes.Direction, test.Expected);
        // Checked only where y is dropped: the aim then lies in the XZ plane, and the up axis can
        // stay vertical.
        if (test.Upright)
            ExpectAlong(axes.Up, NuVector(0, 1, 0));
    }
}

// Time-based turning is left as the block starts with it. The first run must end strictly between
// the starting +z and the target +x; the second goes on from that partial turn and must arrive.
TEST_F(AxisLookAtTest, TimeBasedSpeedTurnsAtOnceFrom20MillisecondsOn)
{
    Feed(block, PositionInput, NuVector(10, 0, 0));
    Feed(block, DropY, 1);
    SetDeltaTime(5.0f);
    RunNamed(block, { "In" });
    const NuVector partial = AxesOf(*owner).Direction;
    EXPECT_GT(partial.x, 0.1f);
    EXPECT_GT(partial.z, 0.1f) << "five milliseconds turn a third of the way";

    SetDeltaTime(20.0f);
    RunNamed(block, { "In" });
    ExpectAlong(AxesOf(*owner).Direction, NuVector(1, 0, 0));
}

// The base is moved but not turned, so (0, 0, -5) in its frame is (10, 0, -5) in the world. Read
// as a world point it would give a direction of (0, 0, -1) instead.
TEST_F(AxisLookAtTest, PointInTheReferentialsFrame)
{
    OX3dEntity* base = Entity("Base", NuVector(10, 0, 0));
    FeedObject(block, ReferentialInput, base);
    Feed(block, PositionInput, NuVector(0, 0, -5));
    SetLocal(block, TimeBased, 0);
    RunNamed(block, { "In" });
    ExpectAlong(AxesOf(*owner).Direction, NuVector(10, 0, -5));
}

// The offset to the point is zero here and has no direction, so the orientation set beforehand
// must survive.
TEST_F(AxisLookAtTest, OwnPositionTurnsNothingAndStillFiresOut)
{
    const NuVector at(2, 3, 4);
    owner->SetPosition(&at);
    const NuVector forward(1, 0, 0), up(0, 1, 0);
    owner->SetOrientation(&forward, &up);
    Feed(block, PositionInput, at);
    SetLocal(block, TimeBased, 0);
    EXPECT_EQ(RunNamed(block, { "In" }).Fired, blockharness::Names{ "Out" });
    ExpectAlong(AxesOf(*owner).Direction, NuVector(1, 0, 0));
}

// With its target cleared, the block must report the error as its result.
TEST_F(AxisLookAtTest, NoTargetIsATargetError)
{
    Aim(block, nullptr);
    EXPECT_EQ(RunNamed(block, { "In" }).Result, OXBR_TARGETERROR);
}

} // namespace
} // namespace toolboxtest
