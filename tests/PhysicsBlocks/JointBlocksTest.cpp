// The joint and spring blocks: their operations wait for both bodies (the
// spring also for an "Object2"), a hinge is made anew on every "Create",
// "Shutdown" deletes what the handle names and only clears a handle of an
// earlier world, and the parameters reach the kit: limits in degrees about
// the referential's direction, a slider along two points in metres, a
// spring's anchors, length and constant.
#include <cmath>
#include <string>

#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"
#include "PhysicsCallbackQueue.h"
#include "PhysicsFixture.h"

namespace {

using namespace physicstest;

// Each number serves for the input and for the output that answers it.
enum Pins { Create = 0, Shutdown = 1 };
// The second body is input 0 on all four blocks, which is why the enums below start at 1.
constexpr int Object2 = 0;
enum HingeInputs { JointReferential = 1, HingeLimited, HingeLower, HingeUpper };
enum SliderInputs { FirstPoint = 1, SecondPoint, SliderLimited, SliderLower, SliderUpper };
enum SpringInputs { Position1 = 1, Referential1, Position2, Referential2, Length, Constant, LinearDamping,
                    GlobalDamping };

// Fixture with an owner and a second entity, neither of them physicalized at the start, so each
// test decides when a body appears. Gravity keeps its default here, and the slider and spring
// tests rely on it.
class JointTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SettleStep(20.0f);
        manager->CreateWorld();
        other = Entity("Other", NuVector(1, 0, 0));
    }

    // A ball of radius 0.1 and mass 1, or a fixed one, out of collision detection.
    OxPlatform::PhysicsBody* Physicalized(OX3dEntity* entity, bool fixed = false)
    {
        PhysicalizeArguments arguments = Arguments(entity, "");
        arguments.BallRadius = 0.1f;
        arguments.Fixed = fixed;
        // Damping is taken out so that the joint or spring under test decides how the body moves.
        arguments.LinearDamping = 0.0f;
        EXPECT_EQ(manager->Physicalize(arguments), 0);
        return BodyOf(entity);
    }

    // The target stays the owner unless a test aims the block elsewhere. A null second entity
    // leaves "Object2" naming nothing.
    OXBehavior* Joint(OXGUID guid, OX3dEntity* second)
    {
        OXBehavior* block = Block(guid);
        FeedDefaults(block);
        FeedObject(block, Object2, second);
        return block;
    }

    // All four blocks keep their handle in local parameter 0, and zero means none.
    uint64_t Handle(OXBehavior* block)
    {
        uint64_t handle = 0;
        block->GetLocalParameterValue(0, &handle);
        return handle;
    }

    // What the four blocks made in the world.
    int Made() { return manager->GetWorld()->GetConstraintCount() + manager->GetWorld()->GetSpringCount(); }

    // Made anew in each SetUp and named "Other", the name that the console messages repeat.
    OX3dEntity* other = nullptr;
};

const OXGUID JointGuids[] = { SetPhysicsBallJointGuid, SetPhysicsHingeGuid, SetPhysicsSliderGuid,
                              SetPhysicsSpringGuid };

TEST_F(JointTest, AJointWaitsForBothBodiesAskingForEachMissingOne)
{
    for (OXGUID guid : JointGuids) {
        SCOPED_TRACE(guid.d1);
        // Drops the bodies of the previous pass. Otherwise both entities would already be
        // physicalized and the block would have nothing to wait for.
        manager->ResetPhysics();
        console.clear();
        OXBehavior* block = Joint(guid, other);
        const blockharness::BlockRun run = RunWith(block, { Create });
        EXPECT_EQ(run.Result, OXBR_OK);
        EXPECT_TRUE(run.Outputs[0]);
        EXPECT_FALSE(run.Inputs[Create]);
        // The first attempt happens during the run itself and asks for both bodies, not just for
        // the first one missing.
        EXPECT_EQ(console, (std::vector<std::string>{ "You must Physicalize Owner ...",
                                                      "You must Physicalize Other ..." }));
        Physicalized(owner, true);
        Frame();
        // The owner has a body now, so the frame's attempt asks for "Other" alone: 2 + 1 = 3
        // lines. The last frame succeeds and adds none.
        EXPECT_EQ(console.size(), 3u);
        EXPECT_EQ(Made(), 0);
        Physicalized(other);
        Frame();
        EXPECT_EQ(Made(), 1);
        EXPECT_NE(Handle(block), 0u);
        EXPECT_FALSE(manager->GetQueue()->IsPending());
        EXPECT_EQ(console.size(), 3u);
    }
}

TEST_F(JointTest, WithoutObject2OnlyTheSpringWaits)
{
    Physicalized(owner);
    for (OXGUID guid : JointGuids) {
        SCOPED_TRACE(guid.d1);
        // This also removes the owner's body, so it is physicalized again before the block runs.
        manager->ResetPhysics();
        Physicalized(owner);
        RunWith(Joint(guid, nullptr), { Create });
        Frame();
        // The spring's operation stays in the queue, while the other three are finished without
        // making a joint.
        EXPECT_EQ(manager->GetQueue()->IsPending(), guid == SetPhysicsSpringGuid);
        EXPECT_EQ(Made(), 0);
    }
    // The owner has a body and there is no second object to name, so nobody is asked to
    // physicalize anything.
    EXPECT_TRUE(console.empty());
}

TEST_F(JointTest, CreateAgainMakesOnlyAHingeAnew)
{
    Physicalized(owner, true);
    Physicalized(other);
    for (OXGUID guid : JointGuids) {
        SCOPED_TRACE(guid.d1);
        manager->ResetPhysics();
        Physicalized(owner, true);
        Physicalized(other);
        OXBehavior* block = Joint(guid, other);
        RunWith(block, { Create });
        const uint64_t first = Handle(block);
        ASSERT_NE(first, 0u);
        EXPECT_TRUE(RunWith(block, { Create }).Outputs[0]);
        EXPECT_EQ(Made(), 1);
        // True on both sides for the hinge only. Since Made() is still 1, the old hinge was
        // deleted when its successor was made; the other blocks keep the joint they had.
        EXPECT_EQ(Handle(block) != first, guid == SetPhysicsHingeGuid);
        const blockharness::BlockRun shut = RunWith(block, { Shutdown });
        EXPECT_TRUE(shut.Outputs[1]);
        EXPECT_FALSE(shut.Inputs[Shutdown]);
        EXPECT_EQ(Made(), 0);
        EXPECT_EQ(Handle(block), 0u);
    }
}

TEST_F(JointTest, AHandleOfAWorldThatWasResetIsOnlyCleared)
{
    for (OXGUID guid : JointGuids) {
        SCOPED_TRACE(guid.d1);
        manager->ResetPhysics();
        Physicalized(owner, true);
        Physicalized(other);
        OXBehavior* block = Joint(guid, other);
        RunWith(block, { Create });
        ASSERT_NE(Handle(block), 0u);
        // The world goes mid-run with what the handle named.
        Run(Block(PhysicsResetGuid));
        EXPECT_EQ(Made(), 0);
        // The handle names nothing in the new world, yet "Shutdown" still clears it and fires its
        // output.
        EXPECT_TRUE(RunWith(block, { Shutdown }).Outputs[1]);
        EXPECT_EQ(Handle(block), 0u);
        // A stale handle counts as none: "Create" waits for the new bodies.
        RunWith(block, { Create });
        // The bodies come after "Create" on purpose: the joint is then made by the queued
        // operation in the next frame, not by the run.
        Physicalized(owner, true);
        Physicalized(other);
        Frame();
        EXPECT_EQ(Made(), 1);
        // The Reset message forgets the handle and deletes nothing.
        block->CallCallbackFunction(OXCB_RESET);
        EXPECT_EQ(Handle(block), 0u);
        EXPECT_EQ(Made(), 1);
    }
}

TEST_F(JointTest, TheBallJointKeepsThreeInputParameters)
{
    OXBehavior* block = Joint(SetPhysicsBallJointGuid, other);
    block->CreateInputParameter("Position 2", OXTYPE_VECTOR);
    block->CreateInputParameter("Referential 2", OXTYPE_3DENTITY);
    // With two inputs too many and local 1 switched on, the settings callback has to cut the block
    // back to its three inputs.
    SetLocal(block, 1, 1);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (std::vector<std::string>{ "Object2", "Position 1", "Referential 1" }));
}

TEST_F(JointTest, AHingesLimitsAreDegreesAboutItsReferentialsDirection)
{
    // Without gravity the door moves only through the push below.
    manager->SetGravity(NuVector());
    Physicalized(owner, true);
    // A door of 1 × 2 × 0.1 m whose hinge runs up its left edge.
    OX3dEntity* door = Object("Door", Box(NuVector(0.5f, 1.0f, 0.05f)), NuVector(0.5f, 0, 0));
    ASSERT_EQ(manager->Physicalize(Arguments(door, "door", { door->GetCurrentMesh() })), 0);
    OX3dEntity* hingeLine = Entity("Hinge Line");
    const NuVector right(1, 0, 0);
    // The entity's direction axis is its Z. A quarter turn about X brings it to world +Y, which is
    // checked below because the hinge turns about this direction.
    hingeLine->Rotate(&right, static_cast<float>(-M_PI / 2), nullptr, 0);
    NuVector direction;
    NuVector up;
    hingeLine->GetOrientation(&direction, &up);
    ASSERT_NEAR(direction.y, 1.0f, 1e-5f);
    OXBehavior* block = Joint(SetPhysicsHingeGuid, door);
    FeedObject(block, JointReferential, hingeLine);
    // Only the switch is set; the two limits keep the block's defaults, and the bounds at the end
    // of the test expect a stop at 45 degrees.
    Feed(block, HingeLimited, 1);
    RunWith(block, { Create });
    ASSERT_EQ(Made(), 1);
    // Pushes the free edge, one metre from the hinge, so that the door swings about Y.
    BodyOf(door)->PushAtWorldPoint({ 1, 0, 0 }, { 0, 0, -3 });
    double widest = 0.0;
    for (int frame = 0; frame < 100; ++frame) {
        Frame();
        // Column 0 of the rotation is the door's X axis in the world. Turned by an angle t about Y
        // it is (cos t, 0, -sin t), so atan2 of the negated third entry and the first gives t:
        // (0.707, 0, -0.707) gives 0.785.
        const OxPlatform::PhysicsFrame frameNow = BodyOf(door)->GetWorldFrame();
        // The door's X axis turns about Y; its hinge edge stays put.
        widest = std::max(widest, std::fabs(std::atan2(-frameNow.Rotation[2][0], frameNow.Rotation[0][0])));
        EXPECT_NEAR(frameNow.Position.y, 0.0, 0.01) << frame;
    }
    // The lower bound proves that the door got to its limit, the upper one that it stopped there:
    // 45 degrees are 0.785398 rad, and 0.15 rad is left for give. A limit read as 45 radians would
    // let the door swing past.
    EXPECT_GT(widest, 0.7);
    EXPECT_LT(widest, 0.785398 + 0.15);
}

TEST_F(JointTest, ASliderRunsFromItsFirstPointToItsSecondWithLimitsInMetres)
{
    Physicalized(owner, true);
    OX3dEntity* box = Entity("Box");
    Physicalized(box);
    OXBehavior* block = Joint(SetPhysicsSliderGuid, box);
    // From A to B the axis points down, so gravity drives the box towards the upper limit. The
    // points are 3 m apart, but the stop is at 0.5 m: their distance gives a direction and does
    // not scale the limits.
    FeedObject(block, FirstPoint, Entity("A", NuVector(0, 0, 0)));
    FeedObject(block, SecondPoint, Entity("B", NuVector(0, -3, 0)));
    Feed(block, SliderLimited, 1);
    Feed(block, SliderUpper, 0.5f);
    RunWith(block, { Create });
    ASSERT_EQ(Made(), 1);
    // At 20 ms a frame this is 2 s, ample for a drop of 0.5 m, which takes about 0.32 s.
    for (int frame = 0; frame < 100; ++frame)
        Frame();
    ExpectNear(BodyOf(box)->GetWorldFrame().Position, { 0, -0.5, 0 }, 0.02);
}

TEST_F(JointTest, ASpringJoinsItsAnchorsAndRestsAtItsLengthPlusTheWeight)
{
    OX3dEntity* ceiling = Entity("Ceiling", NuVector(0, 2, 0));
    OX3dEntity* weight = Entity("Weight", NuVector(0, 0, 0));
    Physicalized(weight);
    OXBehavior* block = Block(SetPhysicsSpringGuid);
    FeedDefaults(block);
    // Makes the ceiling the block's target in place of the owner.
    Aim(block, ceiling);
    Physicalized(ceiling, true);
    FeedObject(block, Object2, weight);
    // Anchors in their bodies' own frames: the ceiling's origin and the weight's.
    FeedObject(block, Referential1, ceiling);
    FeedObject(block, Referential2, weight);
    Feed(block, Length, 1.5f);
    Feed(block, Constant, 20.0f);
    // The damping lets the swinging die down within the 400 frames, so that the position read at
    // the end is the rest position.
    Feed(block, LinearDamping, 4.0f);
    Feed(block, GlobalDamping, 0.0f);
    RunWith(block, { Create });
    ASSERT_EQ(Made(), 1);
    for (int frame = 0; frame < 400; ++frame)
        Frame();
    // At rest the pull equals the weight: 20 × stretch = 1 kg × 9.81, a stretch of 0.4905. The
    // spring is then 1.9905 long and the weight hangs at about y = 0.0095.
    const double rest = 1.5 + 9.81 / 20.0;
    EXPECT_NEAR(BodyOf(weight)->GetWorldFrame().Position.y, 2.0 - rest, 0.01 * rest);
}

} // namespace
