// The blocks that remember the activation stream: memories, Boolean
// events, stream starts and stops, kept inputs and the two queues.
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"

namespace {

using namespace logicstest;

// Fixture for the blocks whose answer depends on earlier runs. The order of the runs inside a test
// therefore matters: most expectations hold only after the steps before them.
class StreamingMemoriesTest : public LogicsTest
{
protected:
    // A queue sized as a load sizes it.
    OXBehavior* Queue(OXGUID guid, int stackSize)
    {
        OXBehavior* block = Block(guid);
        // Local 2 has to be set before the load message, because the load sizes the buffer from
        // it. Raising it afterwards doesn't make room for more entries.
        SetLocal(block, 2, stackSize);
        block->CallCallbackFunction(OXCB_LOAD);
        return block;
    }
};

TEST_F(StreamingMemoriesTest, BinaryMemoryRemembersTheLastInputAndInputZeroWins)
{
    OXBehavior* block = Block(BinaryMemoryGuid);
    EXPECT_EQ(Fired(block, { "In 0" }), (Names{ "Out 0" }));
    EXPECT_EQ(Output<int>(block, 0), 1);
    EXPECT_EQ(Fired(block, { "In 1" }), (Names{ "Out 1" }));
    EXPECT_EQ(Output<int>(block, 0), 0);
    EXPECT_EQ(Fired(block, { "In 0", "In 1" }), (Names{ "Out 0" }));
    // The run stopped at "In 0", so the losing input was not consumed and is still active for a
    // later run.
    EXPECT_TRUE(block->IsInputActive(1));
}

TEST_F(StreamingMemoriesTest, BoolEventsTellHowTheValueChanged)
{
    // The rows run in order on the same two blocks, and each is judged against the value the row
    // before left behind. The first row's reset leaves 0 although 1 is fed, so feeding 0 next is
    // no change. In the last row the value was already 1, yet a change from false is reported:
    // "Reset" is served before "In".
    struct Case
    {
        Names Inputs;
        int Value;
        // A null name means that no output may fire.
        const char* Plain;
        const char* Specific;
    } cases[] = {
        { { "Reset" }, 1, nullptr, nullptr },
        { { "In" }, 0, "No Change", "STill False" },
        { { "In" }, 1, "Change Detected", "False -> True" },
        // Compared as 32-bit integers: 3 is a change from 1, though both are true.
        { { "In" }, 3, "Change Detected", "Still True" },
        { { "In" }, 0, "Change Detected", "True -> False" },
        { { "In" }, 1, "Change Detected", "False -> True" },
        { { "In", "Reset" }, 1, "Change Detected", "False -> True" },
    };
    OXBehavior* plain = Block(BoolEventGuid);
    OXBehavior* specific = Block(SpecificBoolEventGuid);
    int run = 0;
    for (const Case& test : cases) {
        ++run;
        Feed(plain, 0, test.Value);
        Feed(specific, 0, test.Value);
        EXPECT_EQ(Fired(plain, test.Inputs), test.Plain ? Names{ test.Plain } : Names{}) << "run " << run;
        EXPECT_EQ(Fired(specific, test.Inputs), test.Specific ? Names{ test.Specific } : Names{}) << "run " << run;
    }
    // The plain block ends up remembering the last value it compared, here 1.
    EXPECT_EQ(Local<int>(plain, 0), 1);
    // The remembered value is set to 1 before each message, so that finding 0 afterwards proves
    // the message cleared it.
    for (uint32_t message : { 7u, static_cast<uint32_t>(OXCB_RESET), static_cast<uint32_t>(OXCB_LOAD) }) {
        SetLocal(specific, 0, 1);
        specific->CallCallbackFunction(message);
        EXPECT_EQ(Local<int>(specific, 0), 0) << message;
    }
}

TEST_F(StreamingMemoriesTest, StreamingEventFiresOnceWhenAStreamStarts)
{
    OXBehavior* block = Block(StreamingEventGuid);
    EXPECT_EQ(Output<int>(block, 0), -1);
    // An output fires only in the first frame of its input's stream. In the fourth frame "In 1"
    // was already active in the third, so only "Out 0" fires. The empty frame ends both streams,
    // and both then start again.
    ExpectFrames(block, {
                            { { "In 0" }, { "Out 0" } },
                            { { "In 0" }, {} },
                            { { "In 1" }, { "Out 1" } },
                            { { "In 0", "In 1" }, { "Out 0" } },
                            { {}, {} },
                            { { "In 0", "In 1" }, { "Out 0", "Out 1" } },
                        });
    // Two streams started in the last frame, and the output parameter holds the index of the later
    // one.
    EXPECT_EQ(Output<int>(block, 0), 1);
    block->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(Output<int>(block, 0), -1);
    EXPECT_EQ(Local<int>(block, 0), 0);
    // Adding an input alone is not enough; the edited message is what adds the matching output.
    block->AddInput("In 2");
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(PinNames(block, true), (Names{ "Out 0", "Out 1", "Out 2" }));
}

TEST_F(StreamingMemoriesTest, OlderStreamingEventSkipsOnlyTheLastActivatedOutput)
{
    OXBehavior* block = Block(StreamingEventGuid);
    // The version must be set before the load message, which picks the older behaviour from it.
    block->SetVersion(0x0001FFFF);
    block->CallCallbackFunction(OXCB_LOAD);
    // Here only the last fired output is held back, whatever the streams did. In the fourth frame
    // that is "Out 1", so "Out 0" fires again though "In 0" was never interrupted. That run leaves
    // "In 1" unconsumed.
    ExpectFrames(block, {
                            { { "In 0" }, { "Out 0" } },
                            { { "In 0" }, {} },
                            { { "In 0", "In 1" }, { "Out 1" } },
                            { { "In 0", "In 1" }, { "Out 0" } },
                        });
    EXPECT_TRUE(block->IsInputActive(1));
}

TEST_F(StreamingMemoriesTest, TriggerEventAndStopAndGoFollowAStreamAcrossFrames)
{
    OXBehavior* trigger = Block(TriggerEventGuid);
    OXBehavior* stopAndGo = Block(StopAndGoGuid);
    // One stream of three frames followed by a silent one. The trigger answers at both edges of
    // the stream, the other block only once it has ended. Both results stay 1 during the stream
    // and drop to 0 with the silent frame.
    const struct
    {
        Names Inputs;
        Names Trigger;
        int TriggerResult;
        Names StopAndGo;
        int StopAndGoResult;
    } frames[] = {
        { { "In" }, { "Activate" }, 1, {}, 1 },
        { { "In" }, {}, 1, {}, 1 },
        { { "In" }, {}, 1, {}, 1 },
        { {}, { "Deactivate" }, 0, { "Out" }, 0 },
    };
    int frame = 0;
    for (const auto& expected : frames) {
        ++frame;
        const BlockRun triggered = Step(trigger, expected.Inputs);
        EXPECT_EQ(triggered.Fired, expected.Trigger) << "frame " << frame;
        EXPECT_EQ(triggered.Result, expected.TriggerResult) << "frame " << frame;
        const BlockRun stopped = Step(stopAndGo, expected.Inputs);
        EXPECT_EQ(stopped.Fired, expected.StopAndGo) << "frame " << frame;
        EXPECT_EQ(stopped.Result, expected.StopAndGoResult) << "frame " << frame;
    }
    // A new stream is started first, so the reset message arrives in the middle of one.
    Step(trigger, { "In" });
    trigger->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(Local<int>(trigger, 0), 0);
}

TEST_F(StreamingMemoriesTest, KeepActiveKeepsEveryInputAliveUntilReset)
{
    OXBehavior* block = Block(KeepActiveGuid);
    block->AddInput("In 2");
    block->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(PinNames(block, true), (Names{ "Out Reset", "Out 1", "Out 2" }));
    const BlockRun first = Step(block, { "In 1" });
    EXPECT_EQ(first.Fired, (Names{ "Out 1" }));
    EXPECT_EQ(first.Result, 1);
    // No input is given here: "Out 1" fires because the block kept its own input active from the
    // run before.
    EXPECT_EQ(Fired(block), (Names{ "Out 1" }));
    EXPECT_EQ(Fired(block, { "In 2" }), (Names{ "Out 1", "Out 2" }));
    const BlockRun reset = Step(block, { "Reset" });
    // The reset wins over the kept inputs: neither "Out 1" nor "Out 2" fires in this run, and the
    // result 0 shows that nothing is kept any more.
    EXPECT_EQ(reset.Fired, (Names{ "Out Reset" }));
    EXPECT_EQ(reset.Result, 0);
    for (int input = 0; input < 3; ++input)
        EXPECT_FALSE(block->IsInputActive(input)) << input;
}

TEST_F(StreamingMemoriesTest, KeepActiveOneAtATimeKeepsTheLatestInput)
{
    OXBehavior* block = Block(KeepActiveGuid);
    block->AddInput("In 2");
    // No edited message is sent in this test, so the output for the new input is added by hand.
    block->AddOutput("Out 2");
    // Local 0 set to 1 switches the block to keeping a single input. "In 2" then replaces "In 1"
    // instead of joining it.
    SetLocal(block, 0, 1);
    ExpectFrames(block, {
                            { { "In 1" }, { "Out 1" } },
                            { { "In 2" }, { "Out 2" } },
                            { {}, { "Out 2" } },
                            { {}, { "Out 2" } },
                        });
    EXPECT_FALSE(block->IsInputActive(1));
    EXPECT_TRUE(block->IsInputActive(2));
    EXPECT_EQ(Fired(block, { "Reset" }), (Names{ "Out Reset" }));
    EXPECT_EQ(Local<int>(block, 1), 0);
}

TEST_F(StreamingMemoriesTest, QueuesServeInTheirOrderAndAnswerEachUnstack)
{
    // Both queues receive "In 2" and then "In 1". The first serves 2 before 1, the second 1 before
    // 2, and local 1 counts the entries waiting.
    OXBehavior* fifo = Queue(FifoGuid, 8);
    OXBehavior* lifo = Queue(LifoGuid, 8);
    for (OXBehavior* block : { fifo, lifo }) {
        EXPECT_TRUE(Fired(block, { "In 2" }).empty());
        EXPECT_TRUE(Fired(block, { "In 1" }).empty());
        EXPECT_EQ(Local<int>(block, 1), 2);
    }
    EXPECT_EQ(Fired(fifo, { "Unstack" }), (Names{ "Out Unstack", "Out 2" }));
    EXPECT_EQ(Fired(fifo, { "Unstack" }), (Names{ "Out Unstack", "Out 1" }));
    EXPECT_EQ(Fired(lifo, { "Unstack" }), (Names{ "Out Unstack", "Out 1" }));
    EXPECT_EQ(Fired(lifo, { "Unstack" }), (Names{ "Out Unstack", "Out 2" }));
    for (OXBehavior* block : { fifo, lifo }) {
        // An empty queue still answers "Out Unstack", so that output alone tells nothing about
        // whether an entry was served.
        EXPECT_EQ(Fired(block, { "Unstack" }), (Names{ "Out Unstack" }));
        // Queued before the unstack is served: answered at once.
        EXPECT_EQ(Fired(block, { "In 2", "Unstack" }), (Names{ "Out Unstack", "Out 2" }));
        EXPECT_EQ(Local<int>(block, 1), 0);
    }
}

TEST_F(StreamingMemoriesTest, AFullQueueDropsActivations)
{
    OXBehavior* block = Queue(FifoGuid, 1);
    // There is room for one entry. "In 1" takes it and "In 2" is lost, so a full queue keeps what
    // it has rather than making room for the newest.
    Fired(block, { "In 1" });
    Fired(block, { "In 2" });
    EXPECT_EQ(Fired(block, { "Unstack" }), (Names{ "Out Unstack", "Out 1" }));
    EXPECT_EQ(Fired(block, { "Unstack" }), (Names{ "Out Unstack" }));
}

TEST_F(StreamingMemoriesTest, QueueEntriesStayWithinTheBufferWhateverTheStackSize)
{
    struct Case
    {
        const char* Label;
        int LoadedStackSize; // 0: never loaded
        int StackSize;
        // The number of entries expected to survive. It follows the buffer, not the current
        // setting: a queue loaded with 4 keeps 4 although the setting says 100, and a negative
        // size keeps none.
        int Held;
    } cases[] = {
        { "raised without the settings message", 4, 100, 4 },
        { "never sized: the buffer's default 10 bytes", 0, 8, 2 },
        { "negative", -5, -5, 0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Label);
        OXBehavior* block = test.LoadedStackSize ? Queue(LifoGuid, test.LoadedStackSize) : Block(LifoGuid);
        SetLocal(block, 2, test.StackSize);
        // Twenty activations are more than any row can hold, so each row is driven past its limit.
        for (int activation = 0; activation < 20; ++activation)
            Fired(block, { activation % 2 ? "In 2" : "In 1" });
        EXPECT_EQ(Local<int>(block, 1), test.Held);
        // Two names per unstack mean "Out Unstack" and one served entry. The extra unstack after
        // the loop must find the queue empty.
        for (int served = 0; served < test.Held; ++served)
            EXPECT_EQ(Fired(block, { "Unstack" }).size(), 2u) << served;
        EXPECT_EQ(Fired(block, { "Unstack" }), (Names{ "Out Unstack" }));
    }
}

TEST_F(StreamingMemoriesTest, QueuesNeedAsManyOutputsAsInputs)
{
    OXBehavior* block = Queue(FifoGuid, 8);
    // The edited message is left out on purpose, so the block runs with one output fewer than
    // inputs. It then refuses the whole run: nothing fires, nothing is queued, and the console
    // gets an error.
    block->AddInput("In 3");
    const BlockRun run = Step(block, { "In 3", "Unstack" });
    EXPECT_TRUE(run.Fired.empty());
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(ConsoleHas("FIFO=>Error(Execution)"));
    EXPECT_EQ(Local<int>(block, 1), 0);

    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(PinNames(block, true), (Names{ "Out Unstack", "Out 1", "Out 2", "Out 3" }));
    // The two queues name an added output differently, "Out 3" and "out3". The comparison is
    // exact, so both spellings have to stay.
    OXBehavior* lifo = Block(LifoGuid);
    lifo->AddInput("In 3");
    lifo->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(PinNames(lifo, true), (Names{ "Out Unstack", "Out 1", "Out 2", "out3" }));
}

} // namespace
