/*
 * Builds small behaviour graphs and checks how they execute: block order, link delays, the
 * iteration limit, resets, callbacks, error reports and which behaviour counts as current. A test
 * makes blocks, puts them in a graph or script, links pins, activates a start and then calls
 * Execute. The Scripts() table, keyed by block name, supplies a block's result and the outputs it
 * fires, while Runs() collects the names of blocks that ran. Plain function blocks talk to their
 * tests through namespace variables instead. The profiling fixture runs whole scenarios twice and
 * compares the recorded traces.
 */
#include <stdexcept>

#include "OXBehaviorTestFixture.h"

using namespace behaviortest;

namespace {

class BehaviorExecuteTest : public BehaviorTest
{
protected:
    // A script on an object named "Owner", holding the blocks.
    OXBehavior* MakeScript(const std::vector<OXBehavior*>& blocks)
    {
        // The owner's name shows up in the error texts that the loop and exception tests compare,
        // so renaming it breaks those expectations.
        OXBeObject* owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
        OXBehavior* script = MakeGraph("Script", blocks);
        script->SetType(1);
        // This has to be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer. A failed AddScript is therefore recorded and the test
        // goes on.
        EXPECT_EQ(owner->AddScript(script), OX_OK);
        return script;
    }

    // The graph run (1 for the first) in which the named block first ran, 0 for none.
    int RunOfFirst(OXBehavior* graph, const std::string& block, int runs)
    {
        for (int run = 1; run <= runs; ++run) {
            // Clearing before each run ties a match to that run alone. The loop stops at the first
            // match, so the graph is left in the state right after it.
            Runs().clear();
            graph->Execute(0.0f);
            for (const std::string& name : Runs())
                if (name == block)
                    return run;
        }
        return 0;
    }
};

int callbackCalls = 0;
uint32_t lastMessage = 0;

int CountingCallback(const OXBehaviorContext& context)
{
    ++callbackCalls;
    lastMessage = context.CallbackMessage;
    // 7 stands apart from the 0 and -1 that callers see when no callback was reached, so an answer
    // of 7 shows that this function's result was passed on.
    return 7;
}

// The exception's own text does not appear in the report the test expects; only the block, script
// and owner names do.
int ThrowingBlock(const OXBehaviorContext&) { throw std::runtime_error("broken block"); }

// Must point to a live behaviour before a NestingBlock runs, because the block uses it without a
// check.
OXBehavior* nestedInner = nullptr;
std::vector<std::string> seenAfterNesting;

// Reads the same context reference after a nested Execute and again after a nested callback. If
// either call left its own values in the record, "Inner" or the callback's message would turn up
// in seenAfterNesting.
int NestingBlock(const OXBehaviorContext& context)
{
    nestedInner->Execute(0.0f);
    seenAfterNesting.push_back(NameOf(context.Behavior));
    nestedInner->CallCallbackFunction(OXCB_EDITED);
    seenAfterNesting.push_back(NameOf(context.Behavior) + "/" + std::to_string(context.CallbackMessage));
    return 0;
}

} // namespace

// First runs on priority 5 and its link wakes Reached. Reached and Stacked both have priority 1,
// and although Stacked was activated beforehand, the newly woken Reached goes ahead of it.
TEST_F(BehaviorExecuteTest, HigherPriorityRunsFirstAndNewlyActivatedRunBeforeEqualOnes)
{
    OXBehavior* first = MakeBlock("First", 5);
    OXBehavior* stacked = MakeBlock("Stacked", 1);
    OXBehavior* reached = MakeBlock("Reached", 1);
    // The blocks are listed in another order than they should run, so the expected order cannot
    // come from the list itself.
    OXBehavior* graph = MakeGraph("Graph", {stacked, reached, first});
    Link(graph, first->GetOutput(0), reached->GetInput(0));
    Scripts()["First"] = {0, {0}};
    Scripts()["Stacked"].result = 0;
    Scripts()["Reached"].result = 0;
    first->Activate(1);
    stacked->Activate(1);

    EXPECT_EQ(graph->Execute(0.0f), 0);
    EXPECT_EQ(Runs(), (std::vector<std::string>{"First", "Reached", "Stacked"}));
    EXPECT_FALSE(graph->IsActive());
    EXPECT_EQ(context->GetCurrentFrameStats().BuildingBlockExecuted, 3);
}

// A link of delay n makes its target run n runs after the source: 0 means the same run, 1 the
// second, 3 the fourth. In the last case the source fires again in every run and the target still
// comes in run 4, so firing a link that is already counting does not restart the count.
TEST_F(BehaviorExecuteTest, LinkDelayDecidesTheRunInWhichTheDestinationRuns)
{
    struct Case
    {
        int16_t delay;
        int sourceResult; // 1: the source fires the link again in every run
        int expectedRun;
    };
    for (const Case& c : {Case{0, 0, 1}, Case{1, 0, 2}, Case{3, 0, 4}, Case{3, 1, 4}}) {
        Runs().clear();
        OXBehavior* source = MakeBlock("Source");
        OXBehavior* target = MakeBlock("Target");
        OXBehavior* graph = MakeGraph("Graph", {source, target});
        Link(graph, source->GetOutput(0), target->GetInput(0), c.delay);
        Scripts()["Source"] = {c.sourceResult, {0}};
        Scripts()["Target"].result = 0;
        source->Activate(1);
        // With delay 1 the target is due in the very next run, so only the delay of 3 leaves an
        // idle stretch in which the counting flag can be observed.
        if (c.delay > 1 && c.sourceResult == 0) {
            // Nothing is left to run while the delay counts, yet the graph stays active.
            graph->Execute(0.0f);
            EXPECT_TRUE(graph->IsActive());
            EXPECT_NE(graph->GetSubBehaviorLink(0)->GetFlags() & OX_BEHAVIORLINK_COUNTING, 0u);
            // One run was already spent above, so the helper returns 3 for run 4 and the 1 is
            // added back. A target that never ran would give 0 + 1 = 1 and still fail.
            EXPECT_EQ(RunOfFirst(graph, "Target", 6) + 1, c.expectedRun) << "delay " << c.delay;
            continue;
        }
        EXPECT_EQ(RunOfFirst(graph, "Target", 6), c.expectedRun) << "delay " << c.delay;
    }
}

TEST_F(BehaviorExecuteTest, GraphStopsAtTheIterationLimit)
{
    // The limit is exceeded only when a further block is waiting after it: limit 8000 allows 8001
    // block runs, and limit 0 still allows one.
    for (const int limit : {8000, 0}) {
        Runs().clear();
        console.clear();
        OXBehavior* ping = MakeBlock("Ping");
        OXBehavior* pong = MakeBlock("Pong");
        OXBehavior* script = MakeScript({ping, pong});
        // The two undelayed links form a ring, so each block wakes the other within the same run
        // and only the limit can end it.
        Link(script, ping->GetOutput(0), pong->GetInput(0));
        Link(script, pong->GetOutput(0), ping->GetInput(0));
        Scripts()["Ping"] = {0, {0}};
        Scripts()["Pong"] = {0, {0}};
        context->GetBehaviorManager()->SetBehaviorMaxIteration(limit);
        ping->Activate(1);

        EXPECT_EQ(script->Execute(0.0f), OXBR_INFINITELOOP);
        EXPECT_EQ(static_cast<int>(Runs().size()), limit + 1);
        // ASSERT rather than EXPECT, since indexing an empty console on the next line would be
        // undefined behaviour.
        ASSERT_EQ(console.size(), 1u) << limit;
        EXPECT_EQ(console[0], "ERROR : Infinite Loop Detected. Object Owner : In Behavior Script:");
        // The pending behaviour keeps the graph active for its next run.
        EXPECT_TRUE(script->IsActive());
        // Both entries lose their outputs, which breaks the ring whichever block is pending. That
        // block then runs once and finishes, and the graph goes inactive.
        Scripts()["Ping"] = {0, {}};
        Scripts()["Pong"] = {0, {}};
        EXPECT_EQ(script->Execute(0.0f), 0);
        EXPECT_FALSE(script->IsActive());
    }
}

// Result 1 keeps a block active, while 0 and 0xA008 end it, and Execute hands the result back
// unchanged. A behaviour without a function reports OXBR_NOFUNCTION and stays active.
TEST_F(BehaviorExecuteTest, BlockResultDecidesWhetherItStaysActive)
{
    struct Case
    {
        bool withFunction;
        int result;
        int expected;
        bool staysActive;
    };
    for (const Case& c : {Case{true, 1, 1, true}, Case{true, 0, 0, false}, Case{true, 0xA008, 0xA008, false},
                          Case{false, 0, OXBR_NOFUNCTION, true}}) {
        OXBehavior* block = c.withFunction ? MakeBlock("Block") : MakeBehavior("Empty");
        Scripts()["Block"].result = c.result;
        block->Activate(1);
        EXPECT_EQ(block->Execute(0.0f), c.expected);
        EXPECT_EQ(block->IsActive() != 0, c.staysActive) << c.result;
    }
}

// The second argument of Activate asks for the reset. It must replace the active input 2 with
// input 0 and cancel the link that is still counting.
TEST_F(BehaviorExecuteTest, ResetActivityStartsAScriptFromItsFirstInput)
{
    OXBehavior* source = MakeBlock("Source");
    OXBehavior* target = MakeBlock("Target");
    OXBehavior* script = MakeScript({source, target});
    for (int input = 0; input < 3; ++input)
        script->CreateInput(nullptr);
    script->ActivateInput(2);
    // A delay of 3 ensures the link is still counting after the single run below, so the reset has
    // something to cancel.
    OXBehaviorLink* link = Link(script, source->GetOutput(0), target->GetInput(0), 3);
    Scripts()["Source"] = {0, {0}};
    source->Activate(1);
    script->Execute(0.0f);
    ASSERT_NE(link->GetFlags() & OX_BEHAVIORLINK_COUNTING, 0u);

    script->Activate(1, 1);
    EXPECT_NE(script->IsInputActive(0), 0u);
    EXPECT_EQ(script->IsInputActive(1), 0u);
    EXPECT_EQ(script->IsInputActive(2), 0u);
    EXPECT_TRUE(script->IsActive());
    EXPECT_EQ(link->GetFlags() & OX_BEHAVIORLINK_COUNTING, 0u);
    // The link must hold its full delay again, so that its next firing counts from 3 and not from
    // a remainder.
    EXPECT_EQ(link->GetActivationDelay(), 3);
    EXPECT_NE(script->GetFlags() & OXBEHAVIOR_RESETED, 0u);
    // Nothing is counting any more: the target never runs.
    EXPECT_EQ(RunOfFirst(script, "Target", 5), 0);
}

// Tests delivery to one block first, then through a graph, where a GUID can narrow down which
// blocks are called.
TEST_F(BehaviorExecuteTest, CallbacksReachOnlyTheMessagesOfTheirMask)
{
    OXBehavior* block = MakeBlock("Block");
    block->GetBlockData()->Guid = OXGUID(0x1234, 0x5678);
    block->SetCallbackFunction(CountingCallback);
    block->GetBlockData()->CallbackMask = 0x1000;
    OXBehavior* graph = MakeGraph("Graph", {block});
    struct Case
    {
        uint32_t message;
        int answer;
    };
    for (const Case& c : {Case{OXCB_RESET, 7}, Case{OXCB_READSTATE, 7}, Case{OXCB_PAUSE, 0}, Case{19, 0},
                          Case{8, 0}}) {
        // Reset for each case, so the count below can only be 0 or 1.
        callbackCalls = 0;
        EXPECT_EQ(block->CallCallbackFunction(c.message), c.answer) << c.message;
        EXPECT_EQ(callbackCalls, c.answer ? 1 : 0) << c.message;
        // When the callback is not reached, lastMessage still holds the value of an earlier case,
        // so it is compared only after a call.
        if (c.answer) {
            EXPECT_EQ(lastMessage, c.message);
        }
    }
    OXGUID other(1, 2);
    OXGUID own(0x1234, 0x5678);
    // A GUID that matches no block gives -1, which differs from the 0 of a block that does not
    // take the message. A null GUID filters nothing, so the block answers again.
    EXPECT_EQ(graph->CallSubBehaviorsCallbackFunction(OXCB_RESET, &other), -1);
    EXPECT_EQ(graph->CallSubBehaviorsCallbackFunction(OXCB_RESET, &own), 7);
    EXPECT_EQ(graph->CallSubBehaviorsCallbackFunction(OXCB_RESET, nullptr), 7);
}

TEST_F(BehaviorExecuteTest, BehaviourRecordIsRestoredAfterNestedCalls)
{
    nestedInner = MakeBlock("Inner");
    nestedInner->SetCallbackFunction(CountingCallback);
    // All bits are set so that the mask does not keep OXCB_EDITED from the callback; otherwise the
    // nested call would not exercise the restoring of the record.
    nestedInner->GetBlockData()->CallbackMask = 0xFFFFFFFF;
    seenAfterNesting.clear();
    OXBehavior* outer = MakeBehavior("Outer");
    outer->SetFunction(NestingBlock);
    // Gives the record a known message, so that the 0 in "Outer/0" shows the value from before the
    // nested callback came back.
    context->GetBehaviorContext().CallbackMessage = 0;

    outer->Execute(0.0f);
    EXPECT_EQ(seenAfterNesting, (std::vector<std::string>{"Outer", "Outer/0"}));
    EXPECT_EQ(context->GetBehaviorContext().Behavior, nullptr);
}

TEST_F(BehaviorExecuteTest, ThrowingBlockIsReportedAndTheGraphGoesOn)
{
    OXBehavior* thrower = MakeBehavior("Thrower");
    thrower->SetFunction(ThrowingBlock);
    // The throw should come before After has its turn; otherwise After's run would say nothing
    // about the graph going on.
    thrower->SetPriority(2);
    OXBehavior* after = MakeBlock("After");
    Scripts()["After"].result = 0;
    OXBehavior* script = MakeScript({thrower, after});
    thrower->Activate(1);
    after->Activate(1);

    EXPECT_EQ(script->Execute(0.0f), 0);
    // The throw also ends the block's activity, so it is not tried again in the next run.
    EXPECT_FALSE(thrower->IsActive());
    EXPECT_EQ(Runs(), std::vector<std::string>{"After"});
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Thrower=>Error(Execution)\nScript:Script\nOwner:Owner");

    console.clear();
    // A behaviour with neither name nor owner makes the report fall back to its substitute texts,
    // and the script line is dropped.
    OXBehavior::ReportError(MakeBehavior(nullptr), "Failed", nullptr, 0, 1);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Unnamed Behavior=>Failed\nNot applied to any object");
}

TEST_F(BehaviorExecuteTest, LinkIntoABehaviourOutsideTheGraphOnlyActivatesThePin)
{
    OXBehavior* source = MakeBlock("Source");
    OXBehavior* outsider = MakeBlock("Outsider");
    OXBehavior* graph = MakeGraph("Graph", {source});
    // Gives the outsider a different parent graph, so the link crosses from one graph into
    // another.
    MakeGraph("Elsewhere", {outsider});
    Link(graph, source->GetOutput(0), outsider->GetInput(0));
    Scripts()["Source"] = {0, {0}};
    source->Activate(1);

    EXPECT_EQ(graph->Execute(0.0f), 0);
    EXPECT_EQ(Runs(), std::vector<std::string>{"Source"});
    // The signal arrives at the pin, but the running graph neither activates the foreign block nor
    // puts it on its stack, so Runs() holds Source alone.
    EXPECT_NE(outsider->IsInputActive(0), 0u);
    EXPECT_FALSE(outsider->IsActive());
    EXPECT_EQ(outsider->GetFlags() & OXBEHAVIOR_INSTACK, 0u);
}

// While profiling is off a graph runs its blocks inline; while it is on each
// step goes through Execute with its timers. Both must run the same blocks
// in the same order and leave the same flags, pins, links and statistics.
namespace {

struct GraphTrace
{
    std::vector<std::string> runs;
    std::vector<int> results;
    std::vector<int> counts;
    // Flags, pin states and link values are stored one after another without separators, so two
    // traces can be compared only if they come from the same builder.
    std::vector<uint32_t> states;
    std::vector<std::string> console;

    bool operator==(const GraphTrace&) const = default;
};

// The objects of one scenario: the graph run and what its runs leave behind.
struct Scenario
{
    OXBehavior* graph = nullptr;
    // Must not be empty: Run uses the last entry as the caller's behaviour. The script itself is
    // listed too, so its own flags and pins are traced.
    std::vector<OXBehavior*> behaviors;
    std::vector<OXBehaviorLink*> links;
};

// The members are public because the test body, a class derived from this one, takes their
// addresses through this class's name, which protected access would not allow.
class BehaviorExecuteProfilingTest : public BehaviorExecuteTest
{
public:
    using Builder = Scenario (BehaviorExecuteProfilingTest::*)();

    // Builds the scenario anew, runs it for six frames and records what each one leaves behind.
    // The trace carries no verdict of its own; it gets its meaning from the comparison with the
    // run in the other mode.
    GraphTrace Run(Builder build, bool profiling)
    {
        Runs().clear();
        console.clear();
        context->EnableProfiling(profiling ? 1 : 0);
        const Scenario scenario = (this->*build)();
        OXBehaviorManager* manager = context->GetBehaviorManager();
        GraphTrace trace;
        // Six frames are enough for the longest cycle to come round. In Delays, First runs in
        // frame 1, Later in frame 2 through delay 1, First again in frame 5 through delay 3 and
        // Later once more in frame 6.
        for (int frame = 0; frame < 6; ++frame) {
            manager->PreProcess();
            // Zeroed before each Execute, so the statistics copied below belong to one frame and
            // do not add up over the six.
            context->GetCurrentFrameStats() = OXStats();
            // The caller's behaviour in the record comes back whichever way the steps ran.
            OXBehaviorContext& record = context->GetBehaviorContext();
            record.Behavior = scenario.behaviors.back();
            trace.results.push_back(scenario.graph->Execute(16.0f));
            const OXStats& stats = context->GetCurrentFrameStats();
            // The last two entries are yes/no values stored as integers: whether a behaviour is
            // still current, and whether the caller's behaviour is back in the record.
            trace.counts.insert(trace.counts.end(), {stats.BehaviorsExecuted, stats.BuildingBlockExecuted,
                                                     stats.BehaviorLinksParsed, stats.BehaviorDelayedLinks,
                                                     manager->GetExecutedBehaviorCount(),
                                                     manager->GetCurrentBehavior() != nullptr,
                                                     record.Behavior == scenario.behaviors.back()});
            // The context outlives this scenario's use of the record, so the borrowed pointer is
            // taken out again.
            record.Behavior = nullptr;
            for (OXBehavior* behavior : scenario.behaviors) {
                trace.states.push_back(behavior->GetFlags());
                for (int pin = 0; pin < behavior->GetInputCount(); ++pin)
                    trace.states.push_back(behavior->IsInputActive(pin));
                for (int pin = 0; pin < behavior->GetOutputCount(); ++pin)
                    trace.states.push_back(behavior->IsOutputActive(pin));
            }
            for (OXBehaviorLink* link : scenario.links)
                trace.states.insert(trace.states.end(),
                                    {link->GetFlags(), static_cast<uint32_t>(link->GetActivationDelay())});
        }
        trace.runs = Runs();
        trace.console = console;
        context->EnableProfiling(0);
        return trace;
    }

    // Priorities, links of delay 0, 1 and 3, a block run again by a link
    // after it finished, and one that stays active on its own.
    Scenario Delays()
    {
        OXBehavior* first = MakeBlock("First", 5);
        OXBehavior* stacked = MakeBlock("Stacked", 1);
        OXBehavior* reached = MakeBlock("Reached", 1);
        OXBehavior* later = MakeBlock("Later", 0);
        OXBehavior* steady = MakeBlock("Steady", 3);
        OXBehavior* script = MakeScript({stacked, reached, first, later, steady});
        Scenario scenario{script, {script, first, stacked, reached, later, steady}, {}};
        scenario.links.push_back(Link(script, first->GetOutput(0), reached->GetInput(0)));
        scenario.links.push_back(Link(script, reached->GetOutput(0), later->GetInput(0), 1));
        scenario.links.push_back(Link(script, later->GetOutput(1), first->GetInput(0), 3));
        // In frame 1 this link reaches a block that was already activated by hand; in frame 5 it
        // wakes one that has finished.
        scenario.links.push_back(Link(script, first->GetOutput(1), stacked->GetInput(0)));
        Scripts()["First"] = {0, {0, 1}};
        Scripts()["Stacked"] = {0, {}};
        Scripts()["Reached"] = {0, {0}};
        Scripts()["Later"] = {0, {1}};
        first->Activate(1);
        stacked->Activate(1);
        steady->Activate(1);
        return scenario;
    }

    // A graph inside the script whose own pins carry activity in and out.
    Scenario Nested()
    {
        OXBehavior* inner = MakeBlock("Inner");
        OXBehavior* graph = MakeGraph("Graph", {inner});
        OXBehaviorIO* graphIn = graph->CreateInput("In");
        OXBehaviorIO* graphOut = graph->CreateOutput("Out");
        OXBehavior* start = MakeBlock("Start", 2);
        OXBehavior* end = MakeBlock("End");
        OXBehavior* script = MakeScript({start, graph, end});
        Scenario scenario{script, {script, graph, inner, start, end}, {}};
        // Links from the graph's own input pin inwards and from the inner block to the graph's
        // output pin. Activity thus passes Start, In, Inner, Out and End, and neither the graph
        // nor Inner has to be activated by hand.
        scenario.links.push_back(Link(graph, graphIn, inner->GetInput(0)));
        scenario.links.push_back(Link(graph, inner->GetOutput(0), graphOut));
        scenario.links.push_back(Link(script, start->GetOutput(0), graphIn));
        scenario.links.push_back(Link(script, graphOut, end->GetInput(0)));
        // The delay of 2 starts the chain again two runs later, so Start runs in frames 1, 3 and
        // 5.
        scenario.links.push_back(Link(script, end->GetOutput(0), start->GetInput(0), 2));
        Scripts()["Start"] = {0, {0}};
        Scripts()["Inner"] = {0, {0}};
        Scripts()["End"] = {0, {0}};
        start->Activate(1);
        return scenario;
    }

    // A block without function, a throwing one and a loop stopped at the limit.
    Scenario Faults()
    {
        OXBehavior* empty = MakeBehavior("Empty");
        empty->CreateOutput("Out");
        OXBehavior* thrower = MakeBehavior("Thrower");
        thrower->SetFunction(ThrowingBlock);
        thrower->SetPriority(4);
        OXBehavior* ping = MakeBlock("Ping");
        OXBehavior* pong = MakeBlock("Pong");
        OXBehavior* script = MakeScript({empty, thrower, ping, pong});
        Scenario scenario{script, {script, empty, thrower, ping, pong}, {}};
        empty->SetFunction(nullptr);
        scenario.links.push_back(Link(script, ping->GetOutput(0), pong->GetInput(0)));
        scenario.links.push_back(Link(script, pong->GetOutput(0), ping->GetInput(0)));
        Scripts()["Ping"] = {0, {0}};
        Scripts()["Pong"] = {0, {0}};
        // A small limit ends the ring after a few blocks in each frame. The value stays set on the
        // manager, and since this scenario is the last in the test's list, it is not in force
        // while the other two run.
        context->GetBehaviorManager()->SetBehaviorMaxIteration(7);
        empty->Activate(1);
        thrower->Activate(1);
        ping->Activate(1);
        return scenario;
    }
};

} // namespace

TEST_F(BehaviorExecuteProfilingTest, GraphsRunTheSameWithAndWithoutProfiling)
{
    for (const Builder build : {&BehaviorExecuteProfilingTest::Delays, &BehaviorExecuteProfilingTest::Nested,
                                &BehaviorExecuteProfilingTest::Faults}) {
        const GraphTrace inline_ = Run(build, false);
        const GraphTrace timed = Run(build, true);
        // Two empty traces would compare equal, so this makes sure the scenario ran at all. The
        // fields are compared one by one so that a failure names the part that differs.
        EXPECT_FALSE(inline_.runs.empty());
        EXPECT_EQ(inline_.runs, timed.runs);
        EXPECT_EQ(inline_.results, timed.results);
        EXPECT_EQ(inline_.counts, timed.counts);
        EXPECT_EQ(inline_.states, timed.states);
        EXPECT_EQ(inline_.console, timed.console);
    }
}

namespace {

// Each run of a noting block, with the behaviour its manager named current then.
std::vector<std::string> currentSeen;

// Replaces the scripted function, so it handles its pins itself: it clears input 0 and fires
// output 0, which is how First wakes Last. The 0 it returns ends the block after one run.
int CurrentNotingBlock(const OXBehaviorContext& context)
{
    OXBehaviorManager* manager = context.Context->GetBehaviorManager();
    currentSeen.push_back(NameOf(context.Behavior) + ":" + NameOf(manager->GetCurrentBehavior()));
    context.Behavior->ActivateInput(0, 0);
    context.Behavior->ActivateOutput(0);
    return 0;
}

} // namespace

// A script's run leaves no behaviour current, whichever way it ran (a graph
// through its compiled steps or walked, a block run as a script, with or
// without profiling); while a block runs, it is the current one, and a
// sub-graph's end hands the current behaviour back to its graph.
TEST_F(BehaviorExecuteTest, AScriptsRunLeavesNoBehaviourCurrent)
{
    OXBehaviorManager* manager = context->GetBehaviorManager();
    for (const bool compiled : {true, false}) {
        for (const bool profiling : {false, true}) {
            SCOPED_TRACE(std::string(compiled ? "compiled" : "walked") + (profiling ? ", profiling" : ""));
            // A setting of the class and not of one behaviour, so it would carry over into later
            // tests; the last lines put it and the profiling back.
            OXBehavior::UseCompiledGraphs(compiled);
            context->EnableProfiling(profiling ? 1 : 0);
            OXBehavior* first = MakeBlock("First", 3);
            OXBehavior* inner = MakeBlock("Inner", 0);
            OXBehavior* last = MakeBlock("Last", 1);
            for (OXBehavior* block : {first, inner, last})
                block->SetFunction(CurrentNotingBlock);
            OXBehavior* nested = MakeGraph("Nested", {inner});
            // Priority 2 puts the sub-graph between First at 3 and Last at 1. Last therefore runs
            // after the sub-graph has ended and must see itself as current, not Nested or Inner.
            nested->SetPriority(2);
            OXBehavior* script = MakeScript({first, nested, last});
            Link(script, first->GetOutput(0), last->GetInput(0));
            first->Activate(1);
            nested->Activate(1);
            // Nested has no input pin that could wake its block, so both the graph and the block
            // inside it are activated by hand.
            inner->Activate(1);
            OXBehavior* lone = MakeBlock("Lone");
            lone->SetFunction(CurrentNotingBlock);

            currentSeen.clear();
            // Starts from an unrelated behaviour, so the null expected afterwards shows that the
            // run cleared the value and not that it was never set. The lone block's run below is
            // prepared the same way with the script.
            manager->SetCurrentBehavior(lone);
            script->Execute(0.0f);
            EXPECT_EQ(manager->GetCurrentBehavior(), nullptr);
            manager->SetCurrentBehavior(script);
            // Execute runs the block directly, without an earlier Activate.
            lone->Execute(0.0f);
            EXPECT_EQ(manager->GetCurrentBehavior(), nullptr);
            EXPECT_EQ(currentSeen,
                      (std::vector<std::string>{"First:First", "Inner:Inner", "Last:Last", "Lone:Lone"}));
        }
    }
    context->EnableProfiling(0);
    OXBehavior::UseCompiledGraphs(true);
}
