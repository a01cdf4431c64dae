// The frame, floor-reference, query, IK and level-of-detail blocks on
// characters made here.
#include <cmath>

#include "CharactersFixture.h"
#include "OXGroup.h"
#include "OXKinematicChain.h"
#include "OXLight.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

namespace {

using namespace characterstest;

// Gives each test a hero with one 20-frame animation that carries the root body part from the
// origin to x = 10, so frame f stands for x = f / 2. The IK and level-of-detail fixtures below
// extend this SetUp and add their own block.
class FrameAndQueryBlocksTest : public CharactersTest
{
protected:
    void SetUp() override
    {
        CharactersTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function. Without this check
        // the lines below would go on with a context that may not exist.
        if (HasFatalFailure())
            return;
        hero = MakeCharacter("Hero");
        walk = Keyed("walk", 20.0f);
        Motion(walk, "Root", hero->GetRootBodyPart(), 20.0f, NuVector(10, 0, 0));
        hero->AddAnimation(walk);
    }

    OXCharacter* hero = nullptr;
    OXKeyedAnimation* walk = nullptr;
};

TEST_F(FrameAndQueryBlocksTest, SetAnimationFrameAndStepPoseTheAnimation)
{
    const struct {
        OXGUID Block;
        float Value;
        float Frame;
    } cases[] = { { SetFrameGuid, 7.0f, 7.0f }, { SetStepGuid, 0.25f, 5.0f } };
    for (const auto& row : cases) {
        OXBehavior* pose = BlockOn(hero, row.Block);
        Feed(pose, 0, row.Value);
        FeedObject(pose, 1, walk);
        const blockharness::BlockRun run = Run(pose);
        EXPECT_EQ(run.Result, 0);
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        EXPECT_FLOAT_EQ(walk->GetFrame(), row.Frame);
        // A target parameter without a source names no object.
        ASSERT_EQ(pose->UseTarget(1), OX_OK);
        // The block now takes its target from the parameter instead of its owner, and nothing was
        // fed to that parameter, so the run must end in an error rather than fall back to the
        // hero.
        EXPECT_EQ(Run(pose).Result, TargetError);
    }
}

// Only its own object animation poses the body part, even while it is
// excluded from animation; a plain animation has none.
TEST_F(FrameAndQueryBlocksTest, SetBodypartAnimationFramePosesOnlyThatBodyPart)
{
    OXBodyPart* root = hero->GetRootBodyPart();
    root->ExcludeFromAnimation(1);
    OXBehavior* pose = BlockOn(root, SetBodypartFrameGuid);
    Feed(pose, 0, 5.0f);
    FeedObject(pose, 1, walk);
    EXPECT_EQ(Run(pose).Result, 0);
    // Frame 5 of 20 along a motion of 10 units gives x = 2.5.
    EXPECT_NEAR(PositionOf(root).x, 2.5f, 1e-4f);
    EXPECT_FLOAT_EQ(walk->GetFrame(), 0.0f) << "the animation itself stays";

    OXAnimation* plain = OXAnimation::Cast(context->CreateObject(OXCID_ANIMATION, "plain"));
    FeedObject(pose, 1, plain);
    // The run is kept because both its result and its outputs are checked; calling Run again would
    // be a second activation.
    const blockharness::BlockRun run = Run(pose);
    EXPECT_EQ(run.Result, ParameterError);
    EXPECT_TRUE(run.OutActive) << "Out fires first";
}

TEST_F(FrameAndQueryBlocksTest, SetFloorReferenceObjectNamesTheCharactersFeet)
{
    OXBodyPart* feet = BodyPart(hero, "Soles");
    OXBehavior* reference = BlockOn(hero, FloorReferenceGuid);
    FeedObject(reference, 0, feet);
    EXPECT_EQ(Run(reference).Result, 0);
    EXPECT_EQ(hero->GetFloorReference(), static_cast<OX3dEntity*>(feet));
    // Without an entity the reference stays.
    FeedObject(reference, 0, nullptr);
    EXPECT_TRUE(Run(reference).OutActive);
    EXPECT_EQ(hero->GetFloorReference(), static_cast<OX3dEntity*>(feet));
}

// Of a group of meshes, a sound and 3D entities, the nearest entity; of
// two at the same distance the earlier.
TEST_F(FrameAndQueryBlocksTest, GetNearestObjectCountsOnlyEntities)
{
    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Things"));
    group->AddObject(OXBeObject::Cast(context->CreateObject(OXCID_MESH, "Mesh")));
    group->AddObject(OXBeObject::Cast(context->CreateObject(OXCID_WAVESOUND, "Sound")));
    // The light is a 3D entity like any other, so at this point it is the only candidate in the
    // group, although the mesh and the sound were added before it.
    OX3dEntity* light = Entity("Light", NuVector(0, 0, 9), OXCID_LIGHT);
    group->AddObject(light);
    OXBehavior* nearest = BlockOn(hero, NearestGuid);
    FeedObject(nearest, 0, group);
    EXPECT_EQ(Run(nearest).Result, 0);
    EXPECT_EQ(nearest->GetOutputParameterObject(0), static_cast<OXObject*>(light));

    // Both lie 3 units from the origin, nearer than the light at 9, and differ only in direction.
    // The order in which they join the group therefore decides, and "First" has to win.
    OX3dEntity* first = Entity("First", NuVector(3, 0, 0));
    OX3dEntity* second = Entity("Second", NuVector(0, 3, 0));
    group->AddObject(first);
    group->AddObject(second);
    EXPECT_EQ(Run(nearest).Result, 0);
    EXPECT_EQ(nearest->GetOutputParameterObject(0), static_cast<OXObject*>(first));

    // A missing group is no error: the block succeeds and clears its output, which still held
    // "First" from the run before.
    FeedObject(nearest, 0, nullptr);
    EXPECT_EQ(Run(nearest).Result, 0);
    EXPECT_EQ(nearest->GetOutputParameterObject(0), nullptr);
}

// Adds a three-bone arm, a goal and an IK block whose first three inputs are the arm's first bone,
// its last bone and the goal. The create message and the latency in input 3 are left to the tests,
// since one of them checks a run without a chain.
class IKPositionTest : public FrameAndQueryBlocksTest
{
protected:
    void SetUp() override
    {
        FrameAndQueryBlocksTest::SetUp();
        if (HasFatalFailure())
            return;
        // An arm of unit bones up from the root: shoulder, elbow, hand.
        OX3dEntity* parent = hero->GetRootBodyPart();
        for (const char* name : { "Shoulder", "Elbow", "Hand" }) {
            OXBodyPart* bone = BodyPart(hero, name, parent);
            OXJointDesc joint;
            bone->SetRotationJoint(&joint);
            NuMatrix local;
            // The shoulder sits on the root and each further bone one unit above its parent, so
            // the hand starts two units above the shoulder. The goal is sqrt(1.44 + 1 + 0.09),
            // about 1.59, from a shoulder at the origin, which is within the arm's reach of 2.
            local.SetPosition(NuVector(0, parent == hero->GetRootBodyPart() ? 0.0f : 1.0f, 0));
            bone->SetLocalMatrix(local);
            arm.push_back(bone);
            parent = bone;
        }
        goal = Entity("Goal", NuVector(1.2f, 1.0f, 0.3f));
        ik = BlockOn(hero, IKPositionGuid);
        FeedObject(ik, 0, arm[0]);
        FeedObject(ik, 1, arm[2]);
        FeedObject(ik, 2, goal);
    }

    // Counts the chains of the whole context, so tests compare it with a count taken beforehand
    // instead of a fixed number.
    int Chains() { return context->GetObjectsCountByClassID(OXCID_KINEMATICCHAIN); }

    std::vector<OXBodyPart*> arm;
    OX3dEntity* goal = nullptr;
    OXBehavior* ik = nullptr;
};

TEST_F(IKPositionTest, LatencyOneBringsTheHandOntoTheEntityAtOnce)
{
    EXPECT_EQ(Run(ik).Result, ParameterError) << "no chain before Create";
    // Creating the block is what puts the chain into local parameter 0; the same run that failed
    // above succeeds after it.
    ASSERT_EQ(ik->CallCallbackFunction(CreateMessage), 0);
    Feed(ik, 3, 1);
    const blockharness::BlockRun run = Run(ik);
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(run.OutActive);
    EXPECT_LE((PositionOf(arm[2]) - PositionOf(goal)).Magnitude(), 0.05f);
}

TEST_F(IKPositionTest, LatencyHalvesTheRemainingWayEachRun)
{
    ASSERT_EQ(ik->CallCallbackFunction(CreateMessage), 0);
    Feed(ik, 3, 2);
    // Read before the run, because the run moves the hand. From (0, 2, 0) towards (1.2, 1, 0.3),
    // half the way is (0.6, 1.5, 0.15).
    const NuVector start = PositionOf(arm[2]);
    EXPECT_EQ(Run(ik).Result, 0);
    const NuVector halfway = start + (PositionOf(goal) - start) * 0.5f;
    EXPECT_LE((PositionOf(arm[2]) - halfway).Magnitude(), 0.05f);
    FeedObject(ik, 2, nullptr);
    EXPECT_EQ(Run(ik).Result, ParameterError);
}

// The chain is the block's own: not saved, and one already in the local is
// kept when the behaviour is loaded again.
TEST_F(IKPositionTest, TheChainIsMadeOnceAndMarkedNotToBeSaved)
{
    const int before = Chains();
    ASSERT_EQ(ik->CallCallbackFunction(CreateMessage), 0);
    ASSERT_EQ(Chains(), before + 1);
    OXObject* chain = ik->GetLocalParameterObject(0);
    ASSERT_NE(chain, nullptr);
    EXPECT_STREQ(chain->GetName(), "IKPosChain");
    // Masking with 0x23 and comparing with the same value requires all three bits to be set and
    // ignores the other flags.
    EXPECT_EQ(chain->GetObjectFlags() & 0x23u, 0x23u);
    // Each load must find the chain in the local and keep it. A chain made per load would raise
    // the count and replace the pointer checked below.
    for (int load = 0; load < 3; ++load)
        ASSERT_EQ(ik->CallCallbackFunction(OXCB_LOAD), 0);
    EXPECT_EQ(Chains(), before + 1);
    EXPECT_EQ(ik->GetLocalParameterObject(0), chain);
    ASSERT_EQ(ik->CallCallbackFunction(DeleteMessage), 0);
    EXPECT_EQ(Chains(), before);

    // A chain an older composition saved with the block is taken over and
    // no longer saved; another block's chain is left to it.
    OXObject* saved = context->CreateObject(OXCID_KINEMATICCHAIN, "IKPosChain");
    ik->SetLocalParameterObject(0, saved);
    ASSERT_EQ(ik->CallCallbackFunction(OXCB_LOAD), 0);
    EXPECT_EQ(ik->GetLocalParameterObject(0), saved);
    EXPECT_EQ(saved->GetObjectFlags() & 0x23u, 0x23u);
    OXBehavior* other = BlockOn(hero, IKPositionGuid);
    // Two blocks now name the same chain, as happens when a local's value is copied. The second
    // must make its own on loading, or deleting one block would take the chain from the other.
    other->SetLocalParameterObject(0, saved);
    ASSERT_EQ(other->CallCallbackFunction(OXCB_LOAD), 0);
    EXPECT_NE(other->GetLocalParameterObject(0), saved);
    EXPECT_EQ(ik->GetLocalParameterObject(0), saved);
    // The first chain went with the delete message, so the two left are the saved one and the one
    // the other block made.
    EXPECT_EQ(Chains(), before + 2);
}

// Looks at the hero from a viewpoint of its own, so a test only has to choose a distance and read
// back the level the block gave the hero.
class LevelOfDetailTest : public FrameAndQueryBlocksTest
{
protected:
    void SetUp() override
    {
        FrameAndQueryBlocksTest::SetUp();
        if (HasFatalFailure())
            return;
        OXRECT rect = { 0, 0, 320, 240 };
        view = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &rect);
        ASSERT_NE(view, nullptr);
        // The eye is placed on this context's viewpoint, so it has to be the current one for the
        // distances in the tests to mean anything.
        ASSERT_EQ(context->GetBehaviorContext().CurrentRenderContext, view);
        const NuVector eye(5, 2, 5);
        view->GetViewpoint()->SetPosition(&eye);
        lod = BlockOn(hero, LODGuid);
    }

    // Moves the hero along x only, with the eye's y and z, so the argument is the exact distance:
    // 50 puts the hero at (55, 2, 5). Distances measured from the world origin would give other
    // levels.
    float LevelAt(float distance)
    {
        const NuVector at(5 + distance, 2, 5);
        hero->SetPosition(&at);
        EXPECT_EQ(Run(lod).Result, 0);
        return hero->GetAnimationLevelOfDetail();
    }

    OXRenderContext* view = nullptr;
    OXBehavior* lod = nullptr;
};

TEST_F(LevelOfDetailTest, TheLevelFallsFromOneToTheMinimumBetweenTheDistances)
{
    // The level is 1 - (distance - Near) / (Far - Near), held between Minimum and 1. At 550 that
    // is 1 - 450 / 900 = 0.5. The minimum cuts the line off and does not flatten it: at 190 with a
    // minimum of 0.3 the level is 1 - 90 / 900 = 0.9, not 0.93. With Near equal to Far there is no
    // slope to divide by, and the level drops straight to the minimum beyond that distance.
    const struct {
        float Near;
        float Far;
        float Minimum;
        float Distance;
        float Level;
    } cases[] = {
        { 100, 1000, 0.0f, 50, 1.0f },    { 100, 1000, 0.0f, 100, 1.0f },    { 100, 1000, 0.0f, 550, 0.5f },
        { 100, 1000, 0.0f, 1000, 0.0f },  { 100, 1000, 0.0f, 5000, 0.0f },   { 100, 1000, 0.3f, 1000, 0.3f },
        { 100, 1000, 0.3f, 190, 0.9f },   { 20, 20, 0.25f, 20, 1.0f },       { 20, 20, 0.25f, 20.5f, 0.25f },
        { 20, 20, 0.0f, 10, 1.0f },
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(std::to_string(row.Near) + ".." + std::to_string(row.Far) + " at " + std::to_string(row.Distance));
        Feed(lod, 0, row.Near);
        Feed(lod, 1, row.Far);
        Feed(lod, 2, row.Minimum);
        EXPECT_NEAR(LevelAt(row.Distance), row.Level, 1e-5f);
    }
}

} // namespace
