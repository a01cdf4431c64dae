/*
 * Walks the debug context through frames of behavior processing one step at a time and checks what
 * is current after each step. ExecuteDebugStart opens the frame, then DebugStep answers 1 for a
 * step taken and 0 when nothing is left. Between steps the tests compare the current object,
 * script and behavior with the run log, which shows when a block's function was really called.
 */
#include "BehaviorRunFixture.h"

#include "OXDebugContext.h"

using namespace behaviorrun;

namespace {

class DebugContextTest : public BehaviorRunTest
{
protected:
    void SetUp() override
    {
        // The base class must go first, as it provides the context that is asked for its debug
        // context here.
        BehaviorRunTest::SetUp();
        debug = context->GetDebugContext();
        ASSERT_NE(debug, nullptr);
    }

    OXDebugContext* debug = nullptr;
};

TEST_F(DebugContextTest, SteppingNeedsAPlayingContext)
{
    EXPECT_EQ(context->ProcessDebugStart(16.0f), OXERR_NOTPLAYING);
    EXPECT_EQ(context->ProcessDebugStep(), 0);
    EXPECT_EQ(context->ProcessDebugEnd(), OXERR_NOTPLAYING);
}

TEST_F(DebugContextTest, StepOnAnEmptyFrameAnswersZero)
{
    // The manager is called directly, which works without a playing context; the context's own
    // calls in the test above refuse.
    EXPECT_EQ(manager->ExecuteDebugStart(16.0f), OX_OK);
    EXPECT_EQ(debug->IsInDebugMode(), 1);
    EXPECT_FLOAT_EQ(debug->GetDeltaTime(), 16.0f);
    EXPECT_EQ(debug->DebugStep(), 0);
    debug->Clear();
    EXPECT_EQ(debug->IsInDebugMode(), 0);
}

// One object, one script, one block: the object, the script's activation,
// the script's start, entering the block, its function, the propagation
// of its outputs, the script's end and dropping the object, one step each.
TEST_F(DebugContextTest, StepsThroughAFrameOneBehaviourAtATime)
{
    OXBeObject* object = MakeObject("Stepped");
    OXBehavior* block = MakeBlock("Block");
    OXBehavior* script = MakeScript(object, { block });
    script->Activate(0);
    // The script is switched off and then flagged for the next frame, so that its activation shows
    // up as a step of its own.
    script->ModifyFlags(OXBEHAVIOR_ACTIVATENEXTFRAME, 0);
    manager->AddObjectNextFrame(object);
    // Zeroed so that the counts at the end come from this frame alone.
    context->GetCurrentFrameStats() = OXStats();

    ASSERT_EQ(manager->ExecuteDebugStart(5.0f), OX_OK);
    EXPECT_EQ(manager->GetObjectsCount(), 1) << "the frame's requests are applied at the start";
    EXPECT_EQ(script->IsActive(), 0) << "activation waits for its step";

    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(debug->GetCurrentObject(), object);
    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(debug->GetCurrentScript(), script);
    EXPECT_EQ(script->IsActive(), 1);
    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(debug->GetCurrentBehavior(), script);
    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(debug->GetCurrentBehavior(), block);
    EXPECT_EQ(debug->GetStepState(), OX_DEBUGSTEP_CONTINUE);
    // Entering the block only makes it current. Its function runs in the next step, which then
    // hands control back to the script.
    EXPECT_TRUE(RunLog().empty());
    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(RunLog(), (std::vector<std::string>{ "Stepped:Block" }));
    EXPECT_EQ(debug->GetCurrentBehavior(), script);
    EXPECT_EQ(debug->GetPreviousBehavior(), block);
    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(debug->GetStepState(), OX_DEBUGSTEP_CONTINUE);
    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(debug->GetStepState(), OX_DEBUGSTEP_SCRIPTFINISHED);
    EXPECT_EQ(debug->GetCurrentScript(), nullptr);
    ASSERT_EQ(debug->DebugStep(), 1);
    EXPECT_EQ(debug->GetCurrentObject(), nullptr);
    EXPECT_EQ(debug->DebugStep(), 0);

    EXPECT_EQ(RunLog().size(), 1u);
    EXPECT_EQ(script->IsActive(), 1) << "the block asked to run again";
    const OXStats& stats = context->GetCurrentFrameStats();
    EXPECT_EQ(stats.ActiveObjectsExecuted, 1);
    // The script and its block count as one each.
    EXPECT_EQ(stats.BehaviorsExecuted, 2);
    EXPECT_NE(block->GetFlags() & OXBEHAVIOR_EXECUTEDTHISFRAME, 0u);
}

TEST_F(DebugContextTest, InactiveScriptsAndDestroyedObjectsAreSkipped)
{
    OXBeObject* gone = MakeObject("Gone");
    OXBeObject* kept = MakeObject("Kept", -1);
    OXBehavior* idle = MakeScript(kept, { MakeBlock("Idle") }, "Idle");
    idle->Activate(0);
    MakeScript(kept, { MakeBlock("Block") }, "Active");
    manager->AddObject(gone);
    manager->AddObject(kept);
    ASSERT_EQ(manager->ExecuteDebugStart(1.0f), OX_OK);
    // Destroyed after the frame has started, so stepping has to cope with an object that vanished
    // in the meantime.
    context->DestroyObject(gone);

    int steps = 0;
    // The limit of 50 ends the test with a failure, not a hang, if stepping never answers 0.
    while (debug->DebugStep() && steps < 50)
        ++steps;
    EXPECT_EQ(RunLog(), (std::vector<std::string>{ "Kept:Block" }));
    // Eight is also the count for one object with one active script in the test above, so the
    // destroyed object and the idle script add no steps.
    EXPECT_EQ(steps, 8);
}

} // namespace
