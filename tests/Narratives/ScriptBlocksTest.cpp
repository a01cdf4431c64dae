// The script blocks on scripts of test blocks: a script run inside the
// calling block to its end, refused when it is already running, a script
// started and waited for over frames, the first layout of "Activate
// Script", and copies of a script given to another object.
#include <algorithm>

#include "NarrativesFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"

namespace narrativestest {
namespace {

class ScriptBlocksTest : public NarrativesTest
{
protected:
    // A script of another entity whose only block stays active for the
    // given number of executions.
    OXBehavior* CountingScript(int executions, const char* entityName = "Helper")
    {
        OXBehavior* counted = OtherScript(entityName);
        counter = ActiveBlock(CountdownGuid, counted);
        Feed(counter, 0, executions);
        return counted;
    }

    int Count() { return Output<int>(counter, 0); }

    OXBehavior* counter = nullptr;
};

TEST_F(ScriptBlocksTest, CallScriptRunsTheScriptInsideItsOwnExecution)
{
    const struct {
        const char* Case;
        int Executions;
        int Wait;
        int Count;
        bool Message;
    } cases[] = {
        // Done in its third execution: left as it finished.
        { "ends", 3, 1, 3, false },
        // Never done: the limit of 8000 iterations plus one, then stopped.
        { "never ends", 1000000, 1, 8001, true },
        // Not waited for: one execution.
        { "not waited", 3, 0, 1, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.Case);
        console.clear();
        OXBehavior* called = CountingScript(test.Executions);
        OXBehavior* call = Block(CallScriptGuid);
        FeedObject(call, 1, called);
        Feed(call, 2, test.Wait);
        const blockharness::BlockRun run = Run(call);
        EXPECT_EQ(run.Result, 0);
        EXPECT_FALSE(run.InActive);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(Count(), test.Count);
        EXPECT_FALSE(called->IsActive());
        EXPECT_EQ(ConsoleLinesHold(console, "Execute Script : Script Script Executed too much times"), test.Message);
    }
}

TEST_F(ScriptBlocksTest, CallScriptRefusesAScriptThatIsAlreadyRunning)
{
    // Its own script, directly.
    OXBehavior* self = Block(CallScriptGuid);
    FeedObject(self, 1, script);
    Feed(self, 2, 1);
    const blockharness::BlockRun refused = Run(self);
    EXPECT_EQ(refused.Result, 0);
    EXPECT_TRUE(refused.OutActive);
    EXPECT_TRUE(ConsoleLinesHold(console, "Call Script : Script Script is already running"));

    // Through another script that calls this one back.
    console.clear();
    OXBehavior* other = CountingScript(2);
    OXBehavior* back = ActiveBlock(CallScriptGuid, other);
    FeedObject(back, 1, script);
    Feed(back, 2, 1);
    OXBehavior* call = Block(CallScriptGuid);
    FeedObject(call, 1, other);
    Feed(call, 2, 1);
    const blockharness::BlockRun run = Run(call);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(Count(), 2);
    EXPECT_EQ(std::count_if(console.begin(), console.end(),
                            [](const std::string& line) { return line.find("is already running") != std::string::npos; }),
              1);
}

// The scene switches scripts on at the behaviour manager's next frame; the
// block waits while the script runs, however many frames, and a block
// behind its "Out" runs once the script has ended.
TEST_F(ScriptBlocksTest, ExecuteScriptWaitsForTheScriptToEnd)
{
    OXBehavior* counted = OtherScript("Helper");
    counter = Started(CountdownGuid, counted);
    Feed(counter, 0, 3);
    levelScene->SetObjectFlags(counted, OX_SCENEOBJECT_START_DEACTIVATE);
    OXBehavior* director = OtherScript("Director");
    OXBehavior* execute = Started(ExecuteScriptGuid, director);
    FeedObject(execute, 1, counted);
    Feed(execute, 0, 1);
    OXBehavior* after = Block(CountdownGuid, director);
    Link(director, execute->GetOutput(0), after->GetInput(0));
    Play();
    int frames = 0;
    while (Output<int>(after, 0) == 0 && frames < 12) {
        Frame();
        ++frames;
        if (Count() > 0 && Count() < 3) {
            EXPECT_TRUE(execute->IsActive()) << "frame " << frames;
            EXPECT_EQ(Output<int>(after, 0), 0) << "frame " << frames;
        }
    }
    EXPECT_EQ(Output<int>(after, 0), 1);
    EXPECT_EQ(Count(), 3);
    EXPECT_FALSE(execute->IsActive());
    EXPECT_FALSE(counted->IsActive());
}

TEST_F(ScriptBlocksTest, ActivateScriptOfTheFirstLayoutAlwaysWakesTheOwner)
{
    OXBehavior* counted = CountingScript(1, "Sleeper");
    OXBeObject* sleeper = counted->GetOwner();
    levelScene->DeActivate(sleeper);
    ASSERT_FALSE(sleeper->IsActiveInCurrentScene());
    OXBehavior* activate = Block(ActivateScriptGuid);
    // The script first, its reset flag second; the setting says not to wake.
    activate->GetInputParameter(0)->SetGUID(OXTYPE_SCRIPT);
    activate->GetInputParameter(1)->SetGUID(OXTYPE_BOOL);
    SetLocal(activate, 0, 0);
    EXPECT_EQ(Run(activate).Result, 0xA008);
    FeedObject(activate, 0, counted);
    Feed(activate, 1, 0);
    const blockharness::BlockRun run = Run(activate);
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(run.OutActive);
    EXPECT_TRUE(sleeper->IsActiveInCurrentScene());
    EXPECT_TRUE(counted->GetFlags() & OXBEHAVIOR_ACTIVATENEXTFRAME);
}

TEST_F(ScriptBlocksTest, ScriptListsRetypeAddedInputsAsScripts)
{
    for (OXGUID guid : { ActivateScriptGuid, DeactivateScriptGuid }) {
        OXBehavior* list = Block(guid);
        OXParameterIn* added = list->CreateInputParameter("Second", OXTYPE_INT);
        list->CallCallbackFunction(OXCB_EDITED);
        EXPECT_EQ(added->GetGUID(), OXTYPE_SCRIPT);
        EXPECT_STREQ(added->GetName(), "Second");
    }
    // The present layout keeps its reset flag.
    OXBehavior* activate = Block(ActivateScriptGuid);
    activate->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(activate->GetInputParameter(0)->GetGUID(), OXTYPE_BOOL);
}

TEST_F(ScriptBlocksTest, AttachScriptGivesTheTargetACopyActiveOrNot)
{
    for (int active : { 0, 1 }) {
        SCOPED_TRACE(active);
        OXBehavior* original = CountingScript(1);
        OX3dEntity* target = Entity("Target");
        level->AddObject(target);
        OXBehavior* attach = Block(AttachScriptGuid);
        Aim(attach, target);
        FeedObject(attach, 1, original);
        Feed(attach, 2, active);
        Feed(attach, 3, 0);
        const blockharness::BlockRun run = Run(attach);
        EXPECT_EQ(run.Result, 0);
        ASSERT_EQ(target->GetScriptCount(), 1);
        OXBehavior* copy = target->GetScript(0);
        EXPECT_NE(copy, original);
        EXPECT_EQ(copy->GetOwner(), target);
        EXPECT_EQ(attach->GetOutputParameterObject(0), copy);
        EXPECT_EQ(copy->GetSubBehaviorCount(), 1);
        EXPECT_TRUE(copy->IsDynamic());
        EXPECT_EQ((copy->GetFlags() & OXBEHAVIOR_ACTIVATENEXTFRAME) != 0, active != 0);
        EXPECT_EQ(original->GetOwner()->GetScriptCount(), 1);
    }
    OXBehavior* attach = Block(AttachScriptGuid);
    Aim(attach, nullptr);
    EXPECT_EQ(Run(attach).Result, 0xA004);
}

} // namespace
} // namespace narrativestest
