// "Physics Impulse" and "SetPhysicsForce" on bodies without gravity: the
// momentum and spin they give against J/m and I⁻¹(r × J), their frames,
// their settings, and the force controller's handle through world resets,
// resets of the context and loads.
#include <cmath>
#include <string>

#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsFixture.h"

namespace {

using namespace physicstest;
using OxPlatform::PhysicsVector;

// Slots of the "Physics Impulse" inputs, in the block's own order. With the two-position setting
// on, slots 2 and 3 are renamed but stay where they are, so feeding Direction then gives the
// second point.
enum ImpulseInputs { Position = 0, Referential, Direction, DirectionRef, Impulse };
enum ForceInputs { ForcePosition = 0, PosReferential, ForceDirection, ForceDirectionRef, ForceValue };
// Indices of the impulse block's local parameters, for SetLocal. The force block has its own
// layout, in which local 0 holds the controller handle.
enum ImpulseSettings { TwoPositions = 0, ConstantForce };

class ImpulseForceTest : public PhysicsTest
{
protected:
    // An ASSERT that fails in the base SetUp returns from that function only, so the fatal failure
    // is checked again before manager is used. Gravity is cleared after CreateWorld because a new
    // world comes with its own default; with none left, the velocity a test reads comes from the
    // block alone.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SettleStep(20.0f);
        manager->CreateWorld();
        manager->SetGravity(NuVector());
    }

    // The owner as a ball of mass 2 and radius 0.5, or a unit cube of mass 1.
    OxPlatform::PhysicsBody* PhysicalizeOwner(bool cube = false, bool fixed = false)
    {
        // The cube gets a convex mesh with half extents of 0.5 under the surface name "cube". The
        // ball gets neither name nor mesh, which makes the manager fall back to a ball shape.
        PhysicalizeArguments arguments =
            Arguments(owner, cube ? "cube" : "", cube ? std::vector<OXMesh*>{ Box(NuVector(0.5f, 0.5f, 0.5f)) }
                                                     : std::vector<OXMesh*>{});
        arguments.Mass = cube ? 1.0f : 2.0f;
        arguments.BallRadius = 0.5f;
        arguments.Fixed = fixed;
        arguments.EnableCollision = false;
        EXPECT_EQ(manager->Physicalize(arguments), 0);
        return BodyOf(owner);
    }

    OXBehavior* ImpulseBlock(const NuVector& direction, float impulse = 10.0f)
    {
        // The defaults go in first so that the two values given here overwrite them; the other way
        // round they would be lost.
        OXBehavior* block = Block(PhysicsImpulseGuid);
        FeedDefaults(block);
        Feed(block, Direction, direction);
        Feed(block, Impulse, impulse);
        return block;
    }

    OXBehavior* ForceBlock(const NuVector& direction, float force = 10.0f)
    {
        OXBehavior* block = Block(SetPhysicsForceGuid);
        FeedDefaults(block);
        Feed(block, ForceDirection, direction);
        Feed(block, ForceValue, force);
        return block;
    }

    // One run of "SetPhysicsForce" with "Create" or "Shutdown" active.
    int RunForce(OXBehavior* block, bool create)
    {
        // Both outputs are cleared before the run, so an active output afterwards was fired by
        // this run. The inputs are left alone: the block has to clear the one it handled, or a
        // later run would see it still active.
        block->ActivateInput(create ? 0 : 1, 1);
        block->ActivateOutput(0, 0);
        block->ActivateOutput(1, 0);
        return block->ExecuteFunction();
    }

    // Reads local parameter 0 of a force block. Zero means that the block holds no controller,
    // either because none was made yet or because it was shut down or forgotten.
    uint64_t Handle(OXBehavior* block)
    {
        uint64_t handle = 0;
        block->GetLocalParameterValue(0, &handle);
        return handle;
    }

    // Gives the name of the parameter that feeds the input, not that of the input itself. A
    // renaming has to reach both.
    const char* SourceName(OXBehavior* block, int input)
    {
        return block->GetInputParameter(input)->ResolveSource()->GetName();
    }
};

TEST_F(ImpulseForceTest, AnImpulseChangesTheMomentumByJ)
{
    // The direction has length 2 on purpose: used as it is, it would give 10 × 2 / 2 = 10 instead
    // of the expected 5.
    OxPlatform::PhysicsBody* ball = PhysicalizeOwner();
    const blockharness::BlockRun run = Run(ImpulseBlock(NuVector(0, 0, 2)));
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    EXPECT_FALSE(run.InActive);
    // Direction normalised, 10 units of momentum on 2 kg.
    ExpectNear(ball->GetLinearVelocity(), { 0, 0, 5 }, 1e-5);
    // The push runs through the ball's centre, so there is no lever arm and no spin.
    ExpectNear(ball->GetAngularVelocity(), { 0, 0, 0 }, 1e-6);
}

TEST_F(ImpulseForceTest, AConstantForceIsScaledByTheStep)
{
    // The expected velocity is worked out from a step of 0.02 s, so the step is checked before
    // anything relies on it.
    ASSERT_NEAR(manager->GetStep(), 0.02f, 1e-7f);
    OxPlatform::PhysicsBody* ball = PhysicalizeOwner();
    OXBehavior* block = ImpulseBlock(NuVector(0, 0, 1));
    SetLocal(block, ConstantForce, 1);
    Run(block);
    // 0.02 s × 10 = 0.2 of momentum on 2 kg.
    ExpectNear(ball->GetLinearVelocity(), { 0, 0, 0.1 }, 1e-6);
}

TEST_F(ImpulseForceTest, ADirectionOfNoLengthPushesNothing)
{
    // A zero vector cannot be normalised. The block must still fire its output and leave the
    // velocity at zero, not at the NaN a division by the length would give.
    OxPlatform::PhysicsBody* ball = PhysicalizeOwner();
    EXPECT_TRUE(Run(ImpulseBlock(NuVector())).OutActive);
    ExpectNear(ball->GetLinearVelocity(), { 0, 0, 0 }, 1e-9);
}

TEST_F(ImpulseForceTest, APositionInTheTargetsOwnFrameSpinsTheBody)
{
    // The point (0, 1, 0) lies outside the cube, whose face is at y = 0.5. The lever arm is taken
    // as given and not cut off at the surface. With m/6 = 1/6, the spin is 10 / (1/6) = 60.
    OxPlatform::PhysicsBody* cube = PhysicalizeOwner(true);
    OXBehavior* block = ImpulseBlock(NuVector(0, 0, 1));
    Feed(block, Position, NuVector(0, 1, 0));
    FeedObject(block, Referential, owner);
    Run(block);
    ExpectNear(cube->GetLinearVelocity(), { 0, 0, 10 }, 1e-4);
    // (0, 1, 0) × (0, 0, 10) = (10, 0, 0) over a cube's m/6.
    ExpectNear(cube->GetAngularVelocity(), { 60, 0, 0 }, 1e-3);
}

TEST_F(ImpulseForceTest, TwoPositionsAndReferentialsGiveTheDirection)
{
    OxPlatform::PhysicsBody* ball = PhysicalizeOwner();
    OX3dEntity* turned = Entity("Turned", NuVector(0, 0, 0));
    const NuVector up(0, 1, 0);
    // The expected direction is read back from the turned entity through TransformVector, so the
    // test does not depend on which way a positive angle turns. An impulse of 2 on 2 kg then gives
    // exactly that unit vector as velocity.
    turned->Rotate(&up, static_cast<float>(M_PI / 2), nullptr, 0);
    NuVector turnedZ;
    const NuVector z(0, 0, 1);
    turned->TransformVector(&turnedZ, &z);

    OXBehavior* along = ImpulseBlock(z, 2.0f);
    FeedObject(along, DirectionRef, turned);
    Run(along);
    ExpectNear(ball->GetLinearVelocity(), { turnedZ.x, turnedZ.y, turnedZ.z }, 1e-5);

    // The vector is now the second point. From (0, 0, 0) to (3, 4, 0) the length is 5, so the
    // direction is (0.6, 0.8, 0), and 10 / 2 kg gives (3, 4, 0). It adds to the velocity left by
    // the first impulse.
    OXBehavior* between = ImpulseBlock(NuVector(3, 4, 0), 10.0f);
    SetLocal(between, TwoPositions, 1);
    Feed(between, Position, NuVector(0, 0, 0));
    Run(between);
    ExpectNear(ball->GetLinearVelocity(), { turnedZ.x + 3, turnedZ.y + 4, turnedZ.z }, 1e-4);
}

TEST_F(ImpulseForceTest, AnImpulseOnNothingToPushIsDoneFiringNothing)
{
    // The first pass has no body at all, the second a fixed one. The order matters, because the
    // owner stays physicalized once the second pass has begun.
    for (bool physicalized : { false, true }) {
        SCOPED_TRACE(physicalized);
        if (physicalized)
            PhysicalizeOwner(false, true);
        const blockharness::BlockRun run = Run(ImpulseBlock(NuVector(0, 0, 1)));
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_FALSE(run.InActive);
        EXPECT_FALSE(run.OutActive);
    }
    // A target parameter naming no object: no target at all.
    OXBehavior* block = ImpulseBlock(NuVector(0, 0, 1));
    // The block now takes its target from a parameter that is fed nothing. That is an error
    // result, whereas an existing target without a movable body above ends in OXBR_OK.
    ASSERT_EQ(block->UseTarget(1), OX_OK);
    EXPECT_EQ(Run(block).Result, OXBR_TARGETERROR);
}

TEST_F(ImpulseForceTest, TheTwoPositionSettingRenamesTheInputsAndTheirSources)
{
    OXBehavior* block = ImpulseBlock(NuVector(0, 0, 1));
    using Names = std::vector<std::string>;
    // Writing the setting renames nothing by itself; the names change when the settings callback
    // runs.
    SetLocal(block, TwoPositions, 1);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block),
              (Names{ "Position 1", "Referential 1", "Position 2", "Referential 2", "Impulse" }));
    EXPECT_STREQ(SourceName(block, 2), "Position 2");
    SetLocal(block, TwoPositions, 0);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (Names{ "Position", "Referential", "Direction", "Direction Ref", "Impulse" }));
    EXPECT_STREQ(SourceName(block, 0), "Position");
    // A name the author gave is kept while the setting agrees with it.
    block->GetInputParameter(0)->SetName("Where");
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_STREQ(block->GetInputParameter(0)->GetName(), "Where");
}

TEST_F(ImpulseForceTest, AForcePushesByFInEachInternalStep)
{
    OxPlatform::PhysicsBody* ball = PhysicalizeOwner();
    OXBehavior* block = ForceBlock(NuVector(0, 0, 1));
    EXPECT_EQ(RunForce(block, true), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_NE(Handle(block), 0u);
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 1);
    // One frame can run several internal steps, so they are counted and not assumed. Each adds the
    // full 10 of momentum, not scaled by the step length: two steps on 2 kg would give 10 × 2 / 2
    // = 10.
    const long long before = manager->GetWorld()->GetInternalStepCount();
    Frame();
    const long long steps = manager->GetWorld()->GetInternalStepCount() - before;
    // Without a step the expected velocity would be zero and the check below would prove nothing.
    ASSERT_GT(steps, 0);
    ExpectNear(ball->GetLinearVelocity(), { 0, 0, 10.0 * steps / 2.0 }, 1e-4);
}

TEST_F(ImpulseForceTest, AForceWithoutDirectionPushesAlongWorldXAtItsWorldPoint)
{
    // Unlike the impulse, which pushes nothing for a zero direction, the force falls back to world
    // X.
    OxPlatform::PhysicsBody* ball = PhysicalizeOwner();
    OXBehavior* block = ForceBlock(NuVector());
    Feed(block, ForcePosition, NuVector(0, 0, 1));
    RunForce(block, true);
    Frame();
    const PhysicsVector velocity = ball->GetLinearVelocity();
    EXPECT_GT(velocity.x, 0.0);
    EXPECT_NEAR(velocity.y, 0.0, 1e-6);
    EXPECT_NEAR(velocity.z, 0.0, 1e-6);
    // (0, 0, 1) × (10, 0, 0) = (0, 10, 0): a spin about Y.
    EXPECT_GT(ball->GetAngularVelocity().y, 0.0);
}

TEST_F(ImpulseForceTest, CreateTwiceShutdownAndShutdownAgain)
{
    PhysicalizeOwner();
    OXBehavior* block = ForceBlock(NuVector(0, 0, 1));
    RunForce(block, true);
    const uint64_t handle = Handle(block);
    // A second "Create" with a live handle reports success but keeps the controller it has, so
    // forces do not pile up.
    EXPECT_EQ(RunForce(block, true), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_EQ(Handle(block), handle);
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 1);
    EXPECT_EQ(RunForce(block, false), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
    EXPECT_FALSE(block->IsInputActive(1));
    EXPECT_EQ(Handle(block), 0u);
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 0);
    // With the handle already zero there is nothing to delete, yet "Shutdown" still fires its
    // output.
    EXPECT_EQ(RunForce(block, false), OXBR_OK);
    EXPECT_TRUE(block->IsOutputActive(1));
}

TEST_F(ImpulseForceTest, AHandleOfAnEarlierWorldIsOnlyCleared)
{
    PhysicalizeOwner();
    OXBehavior* block = ForceBlock(NuVector(0, 0, 1));
    RunForce(block, true);
    ASSERT_NE(Handle(block), 0u);
    // The controller goes with its world, but the block's local parameter still holds the old
    // value.
    manager->ResetPhysics();
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 0);
    // The new world has no bodies. Without this line "Create" would only queue its operation and
    // the count below would stay 0.
    PhysicalizeOwner();
    // The stale handle counts as none: "Create" makes a controller in the new world.
    RunForce(block, true);
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 1);
    const uint64_t current = Handle(block);
    manager->ResetPhysics();
    RunForce(block, false);
    EXPECT_EQ(Handle(block), 0u);
    EXPECT_NE(current, 0u);
}

TEST_F(ImpulseForceTest, AHandleFromAResetALoadOrAnotherBlockNamesNothing)
{
    PhysicalizeOwner();
    OXBehavior* first = ForceBlock(NuVector(0, 0, 1));
    RunForce(first, true);
    const uint64_t handle = Handle(first);
    // Another block holding the same value cannot shut the first one's force down.
    OXBehavior* second = ForceBlock(NuVector(0, 0, 1));
    // Only the number is copied. The controller belongs to the first block, so the second one's
    // "Shutdown" must leave the count at 1.
    SetLocal(second, 0, handle);
    RunForce(second, false);
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 1);
    for (uint32_t message : { uint32_t(OXCB_RESET), uint32_t(OXCB_LOAD) }) {
        // The handle is put back in each pass, since the message before has already zeroed it. The
        // count after the loop shows that both messages forget the handle without deleting the
        // controller.
        SetLocal(first, 0, handle);
        first->CallCallbackFunction(message);
        EXPECT_EQ(Handle(first), 0u) << message;
    }
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 1);
}

TEST_F(ImpulseForceTest, AForceWaitsForItsTargetsBody)
{
    // The owner has no body yet. "Create" fires its output at once all the same, so that output
    // does not mean a controller exists; the handle stays zero until the queued operation
    // succeeds.
    OXBehavior* block = ForceBlock(NuVector(0, 0, 1));
    RunForce(block, true);
    EXPECT_TRUE(block->IsOutputActive(0));
    EXPECT_EQ(Handle(block), 0u);
    EXPECT_TRUE(manager->GetQueue()->IsPending());
    Frame();
    EXPECT_EQ(Handle(block), 0u);
    PhysicalizeOwner();
    Frame();
    EXPECT_NE(Handle(block), 0u);
    EXPECT_EQ(manager->GetWorld()->GetControllerCount(), 1);
    EXPECT_FALSE(manager->GetQueue()->IsPending());
}

} // namespace
