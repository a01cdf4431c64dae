/*
 * Checks how the behavior manager lists objects, runs their scripts frame by frame and stores its
 * iteration limit. Fixture helpers build an object with a script of blocks; the object enters the
 * list directly or through a next-frame request, and Execute or ManageObjectsActivity then
 * produces the effects under test. Requests are netted per object and wait for the next
 * ManageObjectsActivity, while executed marks stay until PreProcess or RemoveAllObjects. The
 * blocks report back through the run log, a static message list or two globals.
 */
#include "BehaviorRunFixture.h"

#include <memory>

#include "OXStateChunk.h"

using namespace behaviorrun;

namespace {

// Section identifier of the limit in the manager's chunk. One test seeks it in a saved chunk,
// another writes it with no value behind it.
constexpr uint32_t MaxIterationSection = 0x58D621AE;

class BehaviorManagerTest : public BehaviorRunTest
{
};

TEST_F(BehaviorManagerTest, RegistersAsTheSixthCoreManagerWithItsEvents)
{
    EXPECT_EQ(context->GetManagerByGuid(BEHAVIOR_MANAGER_GUID), manager);
    EXPECT_STREQ(manager->GetName(), "Behavior Manager");
    // The comparison is exact: 0x317 has bits 0, 1, 2, 4, 8 and 9 set, so a manager hook gained or
    // lost fails here.
    EXPECT_EQ(manager->GetValidFunctionsMask(), 0x317u);
    EXPECT_EQ(manager->GetBehaviorMaxIteration(), 8000);
}

std::vector<uint32_t>& CallbackMessages()
{
    // Built on first use and kept for the whole run, so a test has to clear it before it compares
    // the contents.
    static std::vector<uint32_t> messages;
    return messages;
}

int RecordCallback(const OXBehaviorContext& record)
{
    CallbackMessages().push_back(record.CallbackMessage);
    return 0;
}

TEST_F(BehaviorManagerTest, PauseAndPlayReachTheOwnedBlocks)
{
    OXBeObject* object = MakeObject("Owner");
    OXBehavior* block = MakeBlock("Block");
    block->SetCallbackFunction(RecordCallback);
    // The mask has just these two bits, so other callback messages stay out of the recorded list.
    block->GetBlockData()->CallbackMask =
        OXBehaviorCallbackMaskBit(OXCB_PAUSE) | OXBehaviorCallbackMaskBit(OXCB_RESUME);
    MakeScript(object, { block });
    // Drops whatever was recorded earlier, which leaves the pause and play messages alone in the
    // comparison.
    CallbackMessages().clear();
    manager->OnOXPause();
    manager->OnOXPlay();
    // Play reaches the block as OXCB_RESUME, and the vector comparison also fixes the order.
    EXPECT_EQ(CallbackMessages(), (std::vector<uint32_t>{ OXCB_PAUSE, OXCB_RESUME }));
}

TEST_F(BehaviorManagerTest, MaxIterationIsSavedOnlyWhenItDiffersFromTheDefault)
{
    // The limit is still the default 8000 here, so there is nothing to save and no chunk is made.
    EXPECT_EQ(manager->SaveData(nullptr), nullptr);

    manager->SetBehaviorMaxIteration(9000);
    std::unique_ptr<OXStateChunk> chunk(manager->SaveData(nullptr));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), 0);
    chunk->StartRead();
    ASSERT_TRUE(chunk->SeekIdentifier(MaxIterationSection));
    EXPECT_EQ(chunk->ReadInt(), 9000);

    // 12 is neither the default nor the saved value, so the 9000 read back below must come from
    // the chunk.
    manager->SetBehaviorMaxIteration(12);
    EXPECT_EQ(manager->LoadData(chunk.get(), nullptr), OX_OK);
    EXPECT_EQ(manager->GetBehaviorMaxIteration(), 9000);

    // A null chunk is reported as an error, yet the limit still falls back from 9000 to the
    // default 8000.
    EXPECT_EQ(manager->LoadData(nullptr, nullptr), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(manager->GetBehaviorMaxIteration(), 8000);
}

// The section is present but holds no integer. Loading succeeds and keeps 77, instead of taking a
// garbage value or the default.
TEST_F(BehaviorManagerTest, TruncatedLimitSectionLeavesTheLimit)
{
    OXStateChunk chunk(0);
    chunk.StartWrite();
    chunk.WriteIdentifier(MaxIterationSection);
    chunk.CloseChunk();
    manager->SetBehaviorMaxIteration(77);
    EXPECT_EQ(manager->LoadData(&chunk, nullptr), OX_OK);
    EXPECT_EQ(manager->GetBehaviorMaxIteration(), 77);
}

// Additions and removals of one object are summed, and the sign of the result decides. Two
// additions and one removal give +1, so the object is listed; one addition and two removals give
// -1, so it leaves; a sum of 0 keeps the state it had before.
TEST_F(BehaviorManagerTest, NextFrameRequestsAddUp)
{
    struct Case
    {
        bool listedBefore;
        int additions;
        int removals;
        bool listedAfter;
    };
    const Case cases[] = {
        { false, 2, 1, true }, { false, 1, 1, false }, { true, 1, 1, true },
        { true, 0, 1, false }, { true, 1, 2, false },  { false, 0, 0, false },
    };
    for (const Case& test : cases) {
        OXBeObject* object = MakeObject("Requested");
        // The object of the previous case may still be listed, and the counts below assume that
        // the list starts empty.
        manager->RemoveAllObjects();
        if (test.listedBefore) {
            ASSERT_EQ(manager->AddObject(object), OX_OK);
        }
        for (int index = 0; index < test.additions; ++index)
            EXPECT_EQ(manager->AddObjectNextFrame(object), OX_OK);
        for (int index = 0; index < test.removals; ++index)
            EXPECT_EQ(manager->RemoveObjectNextFrame(object), OX_OK);
        EXPECT_EQ(manager->GetObjectsCount(), test.listedBefore ? 1 : 0) << "requests wait for the next frame";
        manager->ManageObjectsActivity();
        EXPECT_EQ(manager->GetObjectsCount(), test.listedAfter ? 1 : 0)
            << test.listedBefore << " +" << test.additions << " -" << test.removals;
        // Applied requests are used up, also when they cancelled out.
        EXPECT_EQ(manager->GetNextFrameRequestCount(), 0);
    }
    // The next-frame calls and the direct call refuse null with different error codes.
    EXPECT_EQ(manager->AddObjectNextFrame(nullptr), OXERR_NOPROTOTYPE);
    EXPECT_EQ(manager->RemoveObjectNextFrame(nullptr), OXERR_NOPROTOTYPE);
    EXPECT_EQ(manager->AddObject(nullptr), OXERR_INVALIDPARAMETER);
}

// The table starts with 8 slots and takes five objects without growing; the sixth distinct object
// doubles it to 16.
TEST_F(BehaviorManagerTest, NextFrameTableDoublesWhenTheSixthObjectIsRequested)
{
    EXPECT_EQ(manager->GetNextFrameSlotCount(), 8);
    OXBeObject* objects[6];
    for (OXBeObject*& object : objects)
        object = MakeObject("Pending");
    for (int index = 0; index < 5; ++index) {
        manager->AddObjectNextFrame(objects[index]);
        // A repeated request is added to the object's existing entry: ten calls for five objects
        // leave the table at 8 slots.
        manager->AddObjectNextFrame(objects[index]);
    }
    EXPECT_EQ(manager->GetNextFrameSlotCount(), 8);
    // A removal takes an entry just as an addition does, so this sixth object triggers the growth.
    manager->RemoveObjectNextFrame(objects[5]);
    EXPECT_EQ(manager->GetNextFrameSlotCount(), 16);
    EXPECT_EQ(manager->GetNextFrameRequestCount(), 6);
    manager->ManageObjectsActivity();
    // All five additions survive the move to the larger table, and removing the sixth object,
    // which was not listed, changes nothing.
    EXPECT_EQ(manager->GetObjectsCount(), 5);
}

TEST_F(BehaviorManagerTest, RequestForADestroyedObjectIsSkipped)
{
    OXBeObject* kept = MakeObject("Kept");
    OXBeObject* destroyed = MakeObject("Destroyed");
    manager->AddObjectNextFrame(destroyed);
    manager->AddObjectNextFrame(kept);
    context->DestroyObject(destroyed);
    // Destroying the object takes its entry out at once, before the requests are applied.
    EXPECT_EQ(manager->GetNextFrameRequestCount(), 1);
    // A new object may take the freed id: it must not inherit the request.
    MakeObject("Newcomer");
    manager->ManageObjectsActivity();
    ASSERT_EQ(manager->GetObjectsCount(), 1);
    EXPECT_EQ(Listed(0), kept);
}

TEST_F(BehaviorManagerTest, ObjectsRunByPriorityHighestFirst)
{
    // Added in the order 0, -5, 10, so neither insertion order nor its reverse gives the expected
    // 10, 0, -5.
    const std::pair<const char*, int> objects[] = { { "Zero", 0 }, { "Minus", -5 }, { "Ten", 10 } };
    for (const auto& [name, priority] : objects) {
        OXBeObject* object = MakeObject(name, priority);
        MakeScript(object, { MakeBlock("Block") });
        manager->AddObject(object);
    }
    manager->Execute(16.0f);
    EXPECT_EQ(RunLog(), (std::vector<std::string>{ "Ten:Block", "Zero:Block", "Minus:Block" }));
    EXPECT_FLOAT_EQ(context->GetBehaviorContext().DeltaTime, 16.0f);
    // Execute must leave the deferred destroy phase again, or later destructions would go on being
    // postponed.
    EXPECT_EQ(context->IsInDeferredDestroyPhase(), 0);
}

TEST_F(BehaviorManagerTest, ObjectWhoseScriptsEndedLeavesTheFrameAfterItRanIdle)
{
    OXBeObject* object = MakeObject("Idle");
    BlockResults()["Once"] = 0;
    OXBehavior* script = MakeScript(object, { MakeBlock("Once") });
    manager->AddObject(object);

    manager->Execute(1.0f); // frame n: the block ends and the script with it
    EXPECT_EQ(RunLog().size(), 1u);
    EXPECT_EQ(script->IsActive(), 0);
    manager->Execute(1.0f); // frame n + 1: nothing runs, the object asks to leave
    EXPECT_EQ(RunLog().size(), 1u);
    // Still listed, because the request to leave made in this frame is applied at the start of the
    // next one.
    EXPECT_EQ(manager->GetObjectsCount(), 1);
    manager->Execute(1.0f); // frame n + 2
    EXPECT_EQ(manager->GetObjectsCount(), 0);
}

TEST_F(BehaviorManagerTest, ActivationRequestResetsTheScriptAndRunsItInTheSameFrame)
{
    OXBeObject* object = MakeObject("Requested");
    OXBehavior* block = MakeBlock("Block", 0);
    OXBehavior* script = MakeScript(object, { block });
    OXBehaviorIO* start = script->CreateInput("Start");
    Link(script, start, block->GetInput(0));
    // The script is switched off first, so the run in the log can come only from the request
    // flags.
    script->Activate(0);
    script->ModifyFlags(OXBEHAVIOR_ACTIVATENEXTFRAME | OXBEHAVIOR_RESETNEXTFRAME, 0);
    manager->AddObject(object);

    manager->Execute(1.0f);
    EXPECT_EQ(RunLog(), (std::vector<std::string>{ "Requested:Block" }));
    // Both requests are consumed by the frame that serves them; left set, they would restart the
    // script in each frame.
    EXPECT_EQ(script->GetFlags() & (OXBEHAVIOR_ACTIVATENEXTFRAME | OXBEHAVIOR_RESETNEXTFRAME), 0u);

    // A deactivation request alone stops the script without reset.
    script->ModifyFlags(OXBEHAVIOR_DEACTIVATENEXTFRAME, 0);
    manager->Execute(1.0f);
    EXPECT_EQ(RunLog().size(), 1u);
    EXPECT_EQ(script->IsActive(), 0);
    EXPECT_EQ(script->GetFlags() & OXBEHAVIOR_DEACTIVATENEXTFRAME, 0u);
}

TEST_F(BehaviorManagerTest, ExecutedMarksLastUntilTheNextPreProcess)
{
    OXBeObject* object = MakeObject("Marked");
    OXBehavior* block = MakeBlock("Block");
    OXBehavior* script = MakeScript(object, { block });
    manager->AddObject(object);
    manager->Execute(1.0f);
    EXPECT_NE(script->GetFlags() & OXBEHAVIOR_EXECUTEDTHISFRAME, 0u);
    EXPECT_NE(block->GetFlags() & OXBEHAVIOR_EXECUTEDTHISFRAME, 0u);
    // The script and its block are counted separately, hence 2.
    EXPECT_EQ(manager->GetExecutedBehaviorCount(), 2);

    manager->PreProcess();
    EXPECT_EQ(script->GetFlags() & OXBEHAVIOR_EXECUTEDTHISFRAME, 0u);
    EXPECT_EQ(block->GetFlags() & OXBEHAVIOR_EXECUTEDTHISFRAME, 0u);
    EXPECT_EQ(manager->GetExecutedBehaviorCount(), 0);

    manager->Execute(1.0f);
    manager->AddObjectNextFrame(MakeObject("Pending"));
    // Emptying the list must also clear the executed marks and drop the pending request, without
    // waiting for PreProcess.
    manager->RemoveAllObjects();
    EXPECT_EQ(block->GetFlags() & OXBEHAVIOR_EXECUTEDTHISFRAME, 0u);
    EXPECT_EQ(manager->GetObjectsCount(), 0);
    EXPECT_EQ(manager->GetNextFrameRequestCount(), 0);
}

// The block destroys its own object: the object stays alive for the rest
// of the processing and leaves the list when it goes.
OXContext* g_DestroyingContext = nullptr;
// Starts at -1 so that a block that did not run differs from one that found its owner gone (0).
int g_ObjectAliveAfterDestroy = -1;

int DestroyOwner(const OXBehaviorContext& record)
{
    OXBeObject* owner = record.Behavior->GetOwner();
    // The id is read before the destroy call, and the lookup goes through it, so the check does
    // not depend on the owner pointer staying valid.
    const OX_ID id = owner->GetID();
    g_DestroyingContext->DestroyObject(owner);
    g_ObjectAliveAfterDestroy = g_DestroyingContext->GetObjectA(id) != nullptr;
    return 0;
}

TEST_F(BehaviorManagerTest, DestructionDuringExecutionIsDeferred)
{
    OXBeObject* object = MakeObject("Doomed");
    OXBehavior* block = MakeBlock("Block");
    block->SetFunction(DestroyOwner);
    MakeScript(object, { block });
    manager->AddObject(object);
    const OX_ID id = object->GetID();
    g_DestroyingContext = context;

    manager->Execute(1.0f);
    EXPECT_EQ(g_ObjectAliveAfterDestroy, 1);
    // The postponed destruction is carried out here. The object then leaves the manager's list,
    // and its behaviours leave the executed list, so no dangling pointers stay behind.
    context->ExecuteManagersPostProcess();
    EXPECT_EQ(context->GetObjectA(id), nullptr);
    EXPECT_EQ(manager->GetObjectsCount(), 0);
    EXPECT_EQ(manager->GetExecutedBehaviorCount(), 0);
}

} // namespace
