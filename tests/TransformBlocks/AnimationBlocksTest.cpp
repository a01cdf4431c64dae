// The animation blocks through the block harness: the play table on 250 ms
// frames, looping and not, "Off" with "On", integer durations of older
// blocks; the characters a global animation prepares; the set blocks.
#include <vector>

#include "OXAnimation.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXKeyedAnimation.h"
#include "OXObjectAnimation.h"
#include "TransformBlocksFixture.h"

namespace {

using namespace transformtest;

// Input parameter positions shared by both play blocks. The blocks that set a step number their
// inputs differently, animation 0 and step 1, so those tests pass plain numbers.
enum PlayInput { AnimationInput = 0, Duration = 1, Progression = 2, Loop = 3 };
enum PlayPin { OnPin = 0, OffPin = 1 };
// Both the last key's frame and the x reached there, which keeps step and position in a fixed
// ratio.
constexpr float Length = 100.0f;

class AnimationBlocksTest : public TransformBlocksTest
{
protected:
    // Keys that carry the entity from x = 0 at frame 0 to x = 100 at the
    // end: its x is 100 × the step.
    OXObjectAnimation* Slide(OX3dEntity* entity)
    {
        // The length has to equal the last key's frame, because a step is a share of the length:
        // step 0.3 of 100 is frame 30, which lies at x = 30 between the two keys. With another
        // length the same step would give another x.
        auto* animation = OXObjectAnimation::Cast(context->CreateObject(OXCID_OBJECTANIMATION, "Slide"));
        NuVector start(0, 0, 0), end(Length, 0, 0);
        animation->AddPositionKey(0.0f, &start);
        animation->AddPositionKey(Length, &end);
        animation->SetLength(Length);
        animation->SetEntity(entity);
        return animation;
    }

    // Builds a play block ready to run. The defaults go in first so that the values fed after them
    // stand. The animation may be null, which the test for missing inputs uses.
    OXBehavior* Play(OXGUID guid, OXObject* animation, float duration, bool loop)
    {
        OXBehavior* block = Block(guid);
        FeedDefaults(block);
        FeedObject(block, AnimationInput, animation);
        Feed(block, Duration, duration);
        Feed(block, Loop, loop ? 1 : 0);
        // Expected poses are computed from this curve, so the tests hold whatever its shape. Each
        // call replaces the pointer: after building a second block, the first block's curve can no
        // longer be reached through it.
        curve = ProgressionCurve(block, Progression);
        return block;
    }

    float X(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position);
        return position.x;
    }

    // Curve of the block built last by Play(), or set by a test that builds its block by hand;
    // null until then.
    OX2dCurve* curve = nullptr;
};

// Duration 1000 ms on 250 ms frames: steps 0 (on "On"), 0.25, 0.5, 0.75 and
// 1; the next call (1.25) ends a loop and, looping, poses 0.25; without
// "Loop" it poses 1, returns 0 and is done.
TEST_F(AnimationBlocksTest, PlayAnimation3dEntityAdvancesByTheFrameTime)
{
    // Each round makes its own entity and block, so the looping round leaves no progression behind
    // for the other.
    for (const bool loop : { true, false }) {
        SCOPED_TRACE(loop ? "looping" : "once");
        OX3dEntity* mover = Entity("Mover");
        OXBehavior* block = Play(PlayAnimation3dEntityGuid, Slide(mover), 1000.0f, loop);
        SetDeltaTime(250.0f);
        // Reaching 1 exactly does not end the loop: the fifth call stands at 4 × 250 = 1000 ms,
        // still asks for the next frame and leaves output 0 off. Only the sixth call goes past the
        // end.
        const std::vector<float> steps = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
        for (size_t call = 0; call < steps.size(); ++call) {
            SCOPED_TRACE(call);
            // "On" is given once; the later calls come with no pin, as when the engine calls an
            // active block again.
            const blockharness::BlockRun run = call == 0 ? RunWith(block, { OnPin }) : RunWith(block, {});
            EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
            EXPECT_FALSE(run.Outputs[0]);
            // The pose goes through the curve, while the output parameter checked next holds the
            // plain progression before the curve.
            EXPECT_NEAR(X(mover), Length * curve->GetY(steps[call]), 1e-3f);
            EXPECT_NEAR(Output<float>(block, 0), steps[call], 1e-6f);
        }
        const blockharness::BlockRun last = RunWith(block, {});
        // The pin fires in both modes, so it marks a finished pass and not the end of the block;
        // the result tells whether the block goes on.
        EXPECT_TRUE(last.Outputs[0]) << "one loop played";
        EXPECT_EQ(last.Result, loop ? OXBR_ACTIVATENEXTFRAME : OXBR_OK);
        EXPECT_NEAR(X(mover), Length * curve->GetY(loop ? 0.25f : 1.0f), 1e-3f);
        EXPECT_NEAR(Output<float>(block, 0), loop ? 0.25f : 1.0f, 1e-6f);
    }
}

// "Off" is tested first: the block stops where it is and "On" stays active.
TEST_F(AnimationBlocksTest, OffWinsOverOnAndTheBlockGoesOnFromWhereItStopped)
{
    OX3dEntity* mover = Entity("Mover");
    OXBehavior* block = Play(PlayAnimation3dEntityGuid, Slide(mover), 1000.0f, true);
    SetDeltaTime(250.0f);
    RunWith(block, { OnPin });
    RunWith(block, {});
    // The third call would have reached 0.5; with "Off" it adds no time, so the entity stays at
    // the pose for 0.25.
    const blockharness::BlockRun stop = RunWith(block, { OnPin, OffPin });
    EXPECT_EQ(stop.Result, OXBR_OK);
    EXPECT_TRUE(stop.Inputs[OnPin]);
    EXPECT_FALSE(stop.Inputs[OffPin]);
    EXPECT_NEAR(X(mover), Length * curve->GetY(0.25f), 1e-3f);
    // Started again by another link than "On", it goes on.
    RunWith(block, {});
    // The 0.25 kept through the stop plus one frame of 250 / 1000. A start through "On" would have
    // set it back to 0.
    EXPECT_NEAR(Output<float>(block, 0), 0.5f, 1e-6f);
}

TEST_F(AnimationBlocksTest, PlayBlocksNeedTheirCurveAndADuration)
{
    OX3dEntity* mover = Entity("Mover");
    OXBehavior* noAnimation = Play(PlayAnimation3dEntityGuid, nullptr, 1000.0f, true);
    EXPECT_EQ(RunWith(noAnimation, { OnPin }).Result, OXBR_PARAMETERERROR);
    // Built without Play(), which gives every block a curve. The duration is fed so that the
    // short-duration exit tested below cannot be what ends the call.
    OXBehavior* noCurve = Block(PlayGlobalAnimationGuid);
    Feed(noCurve, Duration, 1000.0f);
    EXPECT_EQ(RunWith(noCurve, { OnPin }).Result, OXBR_PARAMETERERROR);
    // Below 0.001 ms the block waits with its pins as they are.
    OXBehavior* instant = Play(PlayAnimation3dEntityGuid, Slide(mover), 0.0f, true);
    // Not an error, unlike the two cases above: the result is OXBR_OK, and the block does not ask
    // to be called again.
    const blockharness::BlockRun run = RunWith(instant, { OnPin });
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.Inputs[OnPin]);
}

// Blocks saved with whole milliseconds: 2000 plays over 2 seconds.
TEST_F(AnimationBlocksTest, AnIntegerDurationIsMilliseconds)
{
    OX3dEntity* mover = Entity("Mover");
    OXBehavior* block = Block(PlayAnimation3dEntityGuid);
    // The type is changed before anything is fed, so the value is stored as an integer. The block
    // has to look at the parameter's type: the bits of integer 2000 read as a float are about
    // 2.8e-42, which falls under the 0.001 ms limit, and the animation would not move.
    block->GetInputParameter(Duration)->SetGUID(OXTYPE_INT, 0, nullptr);
    FeedDefaults(block);
    FeedObject(block, AnimationInput, Slide(mover));
    Feed(block, Duration, 2000);
    curve = ProgressionCurve(block, Progression);
    SetDeltaTime(500.0f);
    RunWith(block, { OnPin });
    RunWith(block, {});
    // The first call sets 0 and the second adds 500 / 2000.
    EXPECT_NEAR(Output<float>(block, 0), 0.25f, 1e-6f);
}

// Adds a character whose two body parts are moved by one keyed animation. The blocks are given
// only the animation, so they have to reach the character through the entities of its object
// animations.
class GlobalAnimationTest : public AnimationBlocksTest
{
protected:
    void SetUp() override
    {
        AnimationBlocksTest::SetUp();
        hero = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, "Hero"));
        ASSERT_NE(hero, nullptr);
        keyed = OXKeyedAnimation::Cast(context->CreateObject(OXCID_KEYEDANIMATION, "Walk"));
        ASSERT_NE(keyed, nullptr);
        for (const char* name : { "Pelvis", "Leg" }) {
            OXBodyPart* part = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, name));
            ASSERT_EQ(hero->AddBodyPart(part), OX_OK);
            keyed->AddObjectAnimation(Slide(part));
        }
        // Away from the origin and with automatic processing on, so that both a move to the origin
        // and a switched-off process show as a change.
        const NuVector away(5, 0, 5);
        hero->SetPosition(&away);
        hero->SetAutomaticProcess(true);
    }

    OXCharacter* hero = nullptr;
    OXKeyedAnimation* keyed = nullptr;
};

TEST_F(GlobalAnimationTest, OnPutsTheCharactersAtTheOriginAndStopsTheirProcessing)
{
    OXBehavior* block = Play(PlayGlobalAnimationGuid, keyed, 1000.0f, true);
    SetDeltaTime(250.0f);
    EXPECT_EQ(RunWith(block, { OnPin }).Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_FALSE(hero->IsAutomaticProcess());
    // Compares the whole world matrix, so a leftover rotation or scale would fail as well as a
    // position.
    ExpectNear(hero->GetWorldMatrix(), NuMatrix());
    RunWith(block, {});
    // The keyed animation receives the step after the curve, as the entity's pose does in the
    // other play block.
    EXPECT_NEAR(keyed->GetStep(), curve->GetY(0.25f), 1e-5f);
}

TEST_F(GlobalAnimationTest, SetGlobalAnimationStepPlacesTheCharactersOnly)
{
    OXBehavior* block = Block(SetGlobalAnimationStepGuid);
    FeedDefaults(block);
    FeedObject(block, 0, keyed);
    Feed(block, 1, 0.6f);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    // Unlike "On" of the play block, setting a step leaves the character's automatic processing as
    // it was.
    EXPECT_TRUE(hero->IsAutomaticProcess());
    ExpectNear(hero->GetWorldMatrix(), NuMatrix());
    EXPECT_NEAR(keyed->GetStep(), 0.6f, 1e-6f);
    // Without an animation the pins switch and nothing else happens.
    FeedObject(block, 0, nullptr);
    // A missing animation is accepted here, where the play block answers with OXBR_PARAMETERERROR.
    EXPECT_EQ(Run(block).Result, OXBR_OK);
}

TEST_F(AnimationBlocksTest, SetAnimationStepEntityPosesTheEntity)
{
    OX3dEntity* mover = Entity("Mover");
    OXBehavior* block = Block(SetAnimationStepEntityGuid);
    FeedDefaults(block);
    FeedObject(block, 0, Slide(mover));
    Feed(block, 1, 0.3f);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.OutActive);
    // No curve stands between input and pose in this block, so the expected value is a plain
    // number: 0.3 × 100.
    EXPECT_NEAR(X(mover), 30.0f, 1e-3f);
}

} // namespace
