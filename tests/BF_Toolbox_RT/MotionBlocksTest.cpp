// The follow camera's smoothing and pull-back, and the homing missile's steering.
#include "Blocks/FollowCamera.h"
#include "OXCamera.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

// The enumerators are positions in the block's input parameter list, passed as indices to Feed and
// FeedObject, so their order has to match the block's own.
enum CameraParameters { TargetEntity = 0, ViewOffset, ViewAttenuation, CameraOffset, CameraAttenuation, Fov, Back };
enum CameraLocals { TimeBased = 0, InitActPos, ViewPosOld, CamPosOld, OldDeltaTime, Init };

class FollowCameraTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        // An ASSERT in the base SetUp returns from that function alone; without this check the
        // code below would go on with a fixture that is only partly built.
        if (HasFatalFailure())
            return;
        camera = OXCamera::Cast(Entity("Camera", NuVector(0, 0, -50), OXCID_CAMERA));
        ball = Entity("Ball", NuVector(10, 0, 0));
        ASSERT_NE(camera, nullptr);
        // The block is created in the camera's script, which makes the camera the entity it moves.
        follow = Block(FollowCameraGuid, ScriptOf(camera));
        // Defaults go in first so that the feeds after them, here and in the tests, override
        // single parameters.
        FeedDefaults(follow);
        FeedObject(follow, TargetEntity, ball);
        Feed(follow, ViewOffset, NuVector(0, 1, 0));
        Feed(follow, CameraOffset, NuVector(0, 2, -5));
    }

    NuVector CameraPosition()
    {
        NuVector position;
        camera->GetPosition(&position);
        return position;
    }

    OXCamera* camera = nullptr;
    OX3dEntity* ball = nullptr;
    OXBehavior* follow = nullptr;
};

TEST_F(FollowCameraTest, FullAttenuationsReachTheGoalsInOneFrame)
{
    // With the time base off, an attenuation is the plain fraction of the way covered in a frame,
    // whatever the frame time.
    SetLocal(follow, TimeBased, 0);
    follow->ActivateInput(0, 1);
    EXPECT_EQ(Execute(follow, 16.0f), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(follow->IsOutputActive(0));
    // Ball (10, 0, 0) plus camera offset (0, 2, -5).
    ExpectNear(CameraPosition(), NuVector(10, 2, -5));
    // Looking at the view goal point (10, 1, 0).
    NuVector direction, up;
    camera->GetOrientation(&direction, &up);
    ExpectNear(direction, Normalize(NuVector(0, -1, 5)));
    // The field of view is fed by no test line, so the 50 degrees come from the defaults; the
    // camera holds it in radians, about 0.873.
    EXPECT_NEAR(camera->GetFov(), 50.0f * 3.14159265f / 180.0f, 1e-5f);

    follow->ActivateInput(1, 1);
    EXPECT_EQ(Execute(follow, 16.0f), OXBR_OK);
    EXPECT_TRUE(follow->IsOutputActive(1));
}

TEST_F(FollowCameraTest, PartialAttenuationAndPullBack)
{
    SetLocal(follow, TimeBased, 0);
    Feed(follow, CameraAttenuation, 0.5f);
    Feed(follow, Back, 0.5f);
    // Far from the look-at point: half the way.
    follow->ActivateInput(0, 1);
    Execute(follow, 16.0f);
    // Halfway from the start (0, 0, -50) to the goal (10, 2, -5).
    ExpectNear(CameraPosition(), NuVector(5, 1, -27.5f));
    // The camera offset's length is about 5.39: a camera within it of the
    // look-at point moves again by the back attenuation.
    ball->SetPosition(0.0f, 0.0f, -25.0f);
    // The block is still running from the first frame, so no input is activated; doing so would
    // start it afresh.
    Execute(follow, 16.0f);
    const NuVector goal(0, 2, -30);
    // This works out to (2.5, 1.5, -28.75), about 4.5 from (0, 1, -25), the ball plus the view
    // offset. That is within 5.39, so the pull-back covers half of the rest and ends at (1.25,
    // 1.75, -29.375).
    const NuVector half = NuVector(5, 1, -27.5f) + (goal - NuVector(5, 1, -27.5f)) * 0.5f;
    ExpectNear(CameraPosition(), half + (goal - half) * 0.5f);
}

TEST(FollowCameraSmoothing, FrameTimeJumpsAreMetAFifthOfTheWay)
{
    // The new frame time comes first, the stored one second. 30.8 is 16 + (90 - 16) / 5, with 90
    // being nine tenths of 100.
    EXPECT_NEAR(SmoothedFrameTime(100.0f, 16.0f), 30.8f, 1e-4f);
    // In the falling direction the new time is raised by a tenth: 100 + (17.6 - 100) / 5 = 83.52.
    EXPECT_NEAR(SmoothedFrameTime(16.0f, 100.0f), 83.52f, 1e-4f);
    EXPECT_NEAR(SmoothedFrameTime(16.0f, 16.0f), 16.0f, 1e-4f);
}

TEST_F(FollowCameraTest, TimeBasedSmoothingScalesTheAttenuation)
{
    Feed(follow, CameraAttenuation, 0.1f);
    Feed(follow, ViewAttenuation, 0.1f);
    follow->ActivateInput(0, 1);
    Execute(follow, 16.0f);
    // s = 16: the camera moves 16 * 0.1 * 0.07 = 0.112 of the way.
    const NuVector start(0, 0, -50);
    // In numbers (1.12, 0.224, -44.96).
    ExpectNear(CameraPosition(), start + (NuVector(10, 2, -5) - start) * 0.112f);
    Execute(follow, 100.0f);
    // The second frame blends its 100 ms with the stored 16 ms, the same case as in the smoothing
    // test above, and keeps the result for the next frame.
    EXPECT_NEAR(Local<float>(follow, OldDeltaTime), 30.8f, 1e-4f);
}

enum MissileParameters { Destination = 0, MissileSpeed, AdaptationSpeed };

class HomingMissileTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        destination = Entity("Destination", NuVector(100, 0, 0));
        // No script is named here, so the block steers the fixture's own entity, which
        // OwnerPosition reads.
        missile = Block(HomingMissileGuid);
        FeedDefaults(missile);
        FeedObject(missile, Destination, destination);
        Feed(missile, MissileSpeed, 1000.0f);
    }

    NuVector OwnerPosition()
    {
        NuVector position;
        owner->GetPosition(&position);
        return position;
    }

    // Runs one 10 ms step. Input 0 launches the missile and input 1 continues its flight; the
    // block returns OXBR_OK rather than asking for the next frame, so an input is needed for each
    // step. Both outputs are cleared beforehand so that an active one belongs to this step.
    int Step(bool first)
    {
        missile->ActivateInput(first ? 0 : 1, 1);
        missile->ActivateOutput(0, 0);
        missile->ActivateOutput(1, 0);
        return Execute(missile, 10.0f);
    }

    OX3dEntity* destination = nullptr;
    OXBehavior* missile = nullptr;
};

TEST_F(HomingMissileTest, AdaptationOneFliesAtTheDestinationZeroKeepsItsCourse)
{
    // Speed 1000 units a second over 10 ms: 10 units a step.
    for (float adaptation : { 1.0f, 0.0f }) {
        // Both passes share one block and its entities, so positions are put back and the launch
        // input restarts the course.
        owner->SetPosition(0.0f, 0.0f, 0.0f);
        destination->SetPosition(100.0f, 0.0f, 0.0f);
        Feed(missile, AdaptationSpeed, adaptation);
        EXPECT_EQ(Step(true), OXBR_OK);
        ExpectNear(OwnerPosition(), NuVector(10, 0, 0));
        EXPECT_TRUE(missile->IsOutputActive(1));
        destination->SetPosition(10.0f, 0.0f, 100.0f);
        Step(false);
        // The destination now lies at a right angle to the flight. Full adaptation turns at once
        // and goes 10 along z; zero adaptation goes another 10 along x.
        const NuVector expected = adaptation == 1.0f ? NuVector(10, 0, 10) : NuVector(20, 0, 0);
        ExpectNear(OwnerPosition(), expected);
        // Output 0 is the movement of this step, not the new position, and the owner is turned to
        // face along it.
        ExpectNear(Output<NuVector>(missile, 0), expected - NuVector(10, 0, 0));
        NuVector direction, up;
        owner->GetOrientation(&direction, &up);
        ExpectNear(direction, Normalize(expected - NuVector(10, 0, 0)));
        ExpectNear(up, NuVector(0, 1, 0));
    }
}

TEST_F(HomingMissileTest, RadiusReachedAndZeroLengthsHoldTheMissile)
{
    // No mesh: the radius is 0, so only standing on the destination reaches it.
    owner->SetPosition(100.0f, 0.0f, 0.0f);
    EXPECT_EQ(Step(true), OXBR_OK);
    ExpectNear(OwnerPosition(), NuVector(100, 0, 0));
    EXPECT_TRUE(missile->IsOutputActive(0));

    owner->SetPosition(0.0f, 0.0f, 0.0f);
    // A speed of zero gives a step of no length: the missile stays put, yet still reports that it
    // is flying.
    Feed(missile, MissileSpeed, 0.0f);
    Step(true);
    ExpectNear(OwnerPosition(), NuVector(0, 0, 0));
    EXPECT_TRUE(missile->IsOutputActive(1));

    missile->GetInputParameter(Destination)->GetDirectSource()->SetValue(nullptr, 0);
    FeedObject(missile, Destination, nullptr);
    // A null destination changes the return value from OXBR_OK to OXBR_TARGETERROR.
    EXPECT_EQ(Step(true), OXBR_TARGETERROR);
}

} // namespace
} // namespace toolboxtest
