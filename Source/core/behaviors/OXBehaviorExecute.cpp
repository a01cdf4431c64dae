// Running behaviours: building-block calls, the graph run with its stack,
// links and delays, activation and the block callback protocol.
#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <new>

#include "NuTimeProfiler.h"
#include "OXBeObject.h"
#include "OXBehavior.h"
#include "OXBehaviorGraphPlan.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorLink.h"
#include "OXBehaviorManager.h"
#include "OXContext.h"
#include "OXScene.h"

namespace {

constexpr int InfiniteLoopMessageSize = 512;
constexpr int ErrorMessageSize = 1024;

// The record is shared by every call; a nested call must not leave its own
// values behind for the caller that is still running.
class BehaviorContextScope
{
public:
    explicit BehaviorContextScope(OXBehaviorContext& record)
        : m_Record(record), m_Behavior(record.Behavior), m_Message(record.CallbackMessage),
          m_Argument(record.CallbackArg)
    {}
    ~BehaviorContextScope()
    {
        m_Record.Behavior = m_Behavior;
        m_Record.CallbackMessage = m_Message;
        m_Record.CallbackArg = m_Argument;
    }
    BehaviorContextScope(const BehaviorContextScope&) = delete;
    BehaviorContextScope& operator=(const BehaviorContextScope&) = delete;

private:
    OXBehaviorContext& m_Record;
    OXBehavior* m_Behavior;
    uint32_t m_Message;
    void* m_Argument;
};

// Successive appends into a fixed buffer, each cut to the room that remains.
class MessageBuilder
{
public:
    void Append(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        const int room = ErrorMessageSize - m_Used;
        if (room <= 1)
            return;
        va_list arguments;
        va_start(arguments, format);
        const int written = std::vsnprintf(m_Text + m_Used, static_cast<size_t>(room), format, arguments);
        va_end(arguments);
        if (written > 0)
            m_Used += written < room ? written : room - 1;
    }
    const char* Text() const { return m_Text; }

private:
    char m_Text[ErrorMessageSize] = {};
    int m_Used = 0;
};

const char* NameOr(const OXObject* object, const char* fallback)
{
    return object && object->GetName() ? object->GetName() : fallback;
}

// Pins remembered by the start step of a graph run, shared by every graph:
// a start step ends before any sub-behaviour runs.
XArray<OXBehaviorIO*> rememberedSources;
XArray<OXBehaviorIO*> rememberedDestinations;

OXStats* FrameStats(OXContext* context) { return context ? &context->GetCurrentFrameStats() : nullptr; }

// What OXBehaviorIO::GetOwner answers, without the class table for the
// plain behaviour class every pin owner has in practice.
inline OXBehavior* PinOwner(const OXBehaviorIO* pin)
{
    OXContext* context = pin->GetOXContext();
    OXObject* object = context ? context->GetObjectA(pin->GetOwnerID()) : nullptr;
    if (!object)
        return nullptr;
    return object->GetClassID() == OXCID_BEHAVIOR ? static_cast<OXBehavior*>(object) : OXBehavior::Cast(object);
}

inline bool IsProfiling(const OXContext* context) { return context && context->IsProfilingEnable(); }

uint64_t graphEdits = 1;
bool compiledGraphs = true;

// What the compiled start step remembers, shared by every graph like the
// pins above.
XArray<const OXPlannedPin*> plannedSources;
XArray<const OXBehaviorGraphPlan::StartEdge*> plannedDestinations;

// Crossed marks set on links outside the compiled runs that track them.
uint64_t linkMarksOutsidePlans = 0;

// Without a manager, executed marks never lapse.
constexpr uint32_t MarkWithoutManager = 0xFFFFFFFF;

uint64_t runStateMoves = 0;

// Moves on with every graph edit, run state move, form released, graph
// start (a start refills its stack) and switch of profiling. While it stays, a graph run's form is
// current, its stack entries' states are where the states live and its
// stack is the one the run left: the step loop checks it once per step in
// place of each of those.
uint64_t runEpoch = 0;

// Where the compiled form reaches a pin: through the word of pin bits when
// one of the form's own records keeps it, through the pin otherwise (any
// other word may move while the form stays current).
OXPlannedPin PlannedPin(const OXBehaviorGraphPlan& plan, OXBehaviorIO* pin)
{
    OXPinActivity* word = pin ? pin->GetActivityWord() : nullptr;
    const auto* first = reinterpret_cast<const char*>(plan.Records.data());
    const auto* end = reinterpret_cast<const char*>(plan.Records.data() + plan.Records.size());
    const auto* at = reinterpret_cast<const char*>(word);
    if (!word || at < first || at >= end || static_cast<size_t>(at - first) >= OXPlannedPin::NoWord)
        return { pin, OXPlannedPin::NoWord, 0u };
    return { pin, static_cast<uint32_t>(at - first), pin->GetActivityBit() };
}

// Where something in the records lies, as a byte offset; NoRecord past
// what an offset holds (it is then reached the other way).
uint32_t RecordOffset(const void* at, const char* records)
{
    const auto offset = static_cast<size_t>(static_cast<const char*>(at) - records);
    return offset < OXBehaviorGraphPlan::NoRecord ? static_cast<uint32_t>(offset) : OXBehaviorGraphPlan::NoRecord;
}

// A pin reached through a word of pin bits with exactly one bit, which the
// form's offsets can name by the bit's index.
bool ReachedByOneBit(const OXPlannedPin& planned)
{
    return planned.InRecords() && planned.Bit != 0 && (planned.Bit & (planned.Bit - 1)) == 0;
}

// Where the next edge made goes, as an output's FirstEdge names it.
uint32_t EdgeOffset(const OXBehaviorGraphPlan& plan)
{
    return static_cast<uint32_t>(reinterpret_cast<const char*>(plan.Edges.data() + plan.Edges.size()) -
                                 plan.EdgeBase());
}

// An output's word as the form's outputs keep it: its offset in the records
// with its bit's index, when the records keep it with one bit at an offset
// that leaves room for the index.
uint32_t PlannedWord(const OXPlannedPin& planned)
{
    using Plan = OXBehaviorGraphPlan;
    if (!ReachedByOneBit(planned))
        return Plan::NoRecord;
    const size_t offset = planned.Word;
    if (offset >= (size_t{ 1 } << (32 - Plan::WordBitShift)) - 1)
        return Plan::NoRecord;
    return static_cast<uint32_t>(offset << Plan::WordBitShift) | static_cast<uint32_t>(__builtin_ctz(planned.Bit));
}

// Gives every array of a form the room its compile may fill, in one new
// block, in the order a run reads them: the records, the outputs and edges
// its crossings follow, the crossed marks, then what the end of a run and
// the rare paths read. Each room bounds what the compile makes of the
// graph's lists (null entries left out).
void PlaceArrays(OXBehaviorGraphPlan& plan, const OXBehavior* graph, const OXBehaviorGraphData& data)
{
    const size_t steps = static_cast<size_t>(data.SubBehaviors.Size());
    const size_t startEdges = static_cast<size_t>(data.SubBehaviorLinks.Size());
    size_t outputs = 1;
    size_t edges = 0;
    for (const OXObject* object : data.SubBehaviors) {
        const OXBehavior* behavior = static_cast<const OXBehavior*>(object);
        if (!behavior || behavior == graph)
            continue;
        outputs += static_cast<size_t>(behavior->GetOutputCount());
        for (int at = 0; at < behavior->GetOutputCount(); ++at)
            if (const OXBehaviorIO* pin = behavior->GetOutput(at))
                edges += static_cast<size_t>(pin->GetLinks().Size());
    }
    size_t bytes = 0;
    auto room = [&bytes](auto& array, size_t count) {
        using Entry = std::remove_reference_t<decltype(array[0])>;
        bytes = (bytes + alignof(Entry) - 1) & ~(alignof(Entry) - 1);
        const size_t at = bytes;
        bytes += count * sizeof(Entry);
        return at;
    };
    const size_t records = room(plan.Records, steps);
    const size_t outputsAt = room(plan.Outputs, outputs);
    const size_t edgesAt = room(plan.Edges, edges);
    const size_t crossed = room(plan.CrossedIn, startEdges);
    const size_t linkRecords = room(plan.LinkRecords, startEdges);
    const size_t startEdgesAt = room(plan.StartEdges, startEdges);
    const size_t stepsAt = room(plan.Steps, steps);
    const size_t otherSources = room(plan.OtherSources, startEdges);
    const size_t shared = room(plan.Shared, startEdges);
    const size_t outputWords = room(plan.OutputWords, outputs);
    const size_t outputPins = room(plan.OutputPins, outputs);
    const size_t edgeObjects = room(plan.EdgeObjects, edges);
    using Plan = OXBehaviorGraphPlan;
    char* const block = static_cast<char*>(::operator new(bytes, std::align_val_t{ Plan::BlockAlignment }));
    plan.Block = block;
    plan.Records.Place(block + records, steps);
    plan.Outputs.Place(block + outputsAt, outputs);
    plan.Edges.Place(block + edgesAt, edges);
    plan.CrossedIn.Place(block + crossed, startEdges);
    plan.LinkRecords.Place(block + linkRecords, startEdges);
    plan.StartEdges.Place(block + startEdgesAt, startEdges);
    plan.Steps.Place(block + stepsAt, steps);
    plan.OtherSources.Place(block + otherSources, startEdges);
    plan.Shared.Place(block + shared, startEdges);
    plan.OutputWords.Place(block + outputWords, outputs);
    plan.OutputPins.Place(block + outputPins, outputs);
    plan.EdgeObjects.Place(block + edgeObjects, edges);
}

} // namespace

OXCurrentStep OXBehavior::s_CurrentStep;
OXBehaviorGraphData* OXBehavior::s_FoldedGraph = nullptr;
OXBehaviorGraphPlan* OXBehavior::s_FoldedPlan = nullptr;

// The stack a folded start left in its records' in-stack flags, written
// into its entries: the flagged records, the first one on top. Every push,
// change of a flag word from outside the run and move of a state writes
// the stack out before it, so until then the flags are exactly the entries
// the stack would hold. The run's epoch moves: the step loop reads the
// entries from then on.
void OXBehavior::WriteFoldedStack()
{
    OXBehaviorGraphData* const graph = s_FoldedGraph;
    OXBehaviorGraphPlan* const plan = s_FoldedPlan;
    s_FoldedGraph = nullptr;
    s_FoldedPlan = nullptr;
    ++runEpoch;
    XArray<OXStackEntry>& stack = graph->Stack;
    OXBehaviorRunState* const records = plan->Records.data();
    for (OXBehaviorRunState* record = records + plan->Records.size(); record != records;) {
        --record;
        if (record->Flags & OXBEHAVIOR_INSTACK)
            stack.PushBack({ record->Behavior, record });
    }
    graph->StackMoves = runStateMoves;
}

uint64_t OXRunStateMoves() { return runStateMoves; }

void OXReturnRunStates(OXBehaviorGraphPlan& plan)
{
    OXBehavior::SettleFoldedStack();
    for (OXBehaviorRunState& record : plan.Records)
        if (OXBehavior* behavior = record.Behavior)
            behavior->MoveRunState(&behavior->m_OwnRun);
    for (OXBehaviorGraphPlan::LinkRecord& record : plan.LinkRecords)
        if (OXBehaviorLink* link = record.State.Link)
            link->ReturnRunState();
}

void OXBehavior::MoveRunState(OXBehaviorRunState* to)
{
    SettleFoldedStack();
    OXBehaviorRunState* from = m_Run;
    if (to == from)
        return;
    ++runStateMoves;
    ++runEpoch;
    *to = *from;
    to->Behavior = to == &m_OwnRun ? nullptr : this;
    if (to == &m_OwnRun)
        to->FirstOutput = OXBehaviorRunState::OutputsApart;
    if (from != &m_OwnRun) {
        from->Behavior = nullptr;
        from->Flags = OXBehaviorGraphPlan::NoStateFlags;
        from->InputActivity = from->OutputActivity = OXPinActivity();
    }
    // Only live pins keep a bound bit: a destroyed pin clears its own.
    const std::pair<OXPinActivity*, OXPinActivity*> words[] = { { &from->InputActivity, &to->InputActivity },
                                                                  { &from->OutputActivity, &to->OutputActivity } };
    const XSmallObjectPointerArray* lists[] = { &m_InputArray, &m_OutputArray };
    for (int side = 0; side < 2; ++side) {
        const XSmallObjectPointerArray& pins = *lists[side];
        for (uint32_t bound = words[side].second->Bound; bound != 0; bound &= bound - 1) {
            const int slot = __builtin_ctz(bound);
            OXBehaviorIO* pin = slot < pins.Size() ? static_cast<OXBehaviorIO*>(pins[slot]) : nullptr;
            if (pin && pin->KeepsActivityIn(words[side].first))
                pin->RelocateActivity(words[side].second);
        }
    }
    m_Run = to;
    if (s_CurrentStep.Behavior == this)
        s_CurrentStep.Run = to;
}

void OXBehavior::RefreshStackStates()
{
    SettleFoldedStack();
    for (OXStackEntry& entry : m_GraphData->Stack)
        entry.State = entry.Behavior->m_Run;
    m_GraphData->StackMoves = runStateMoves;
}

void OXNoteGraphEdit()
{
    // Edits come before the objects' lists, flags and states change.
    OXBehavior::SettleFoldedStack();
    ++graphEdits;
    ++runEpoch;
}

void OXNoteLinkMarkedOutsidePlans() { ++linkMarksOutsidePlans; }

uint64_t OXLinkMarksOutsidePlans() { return linkMarksOutsidePlans; }

uint64_t OXGraphEditCount() { return graphEdits; }

void OXBehaviorGraphPlanRelease::operator()(OXBehaviorGraphPlan* plan) const
{
    OXBehavior::SettleFoldedStack();
    if (plan)
        OXReturnRunStates(*plan);
    ++runEpoch;
    delete plan;
}

void OXBehavior::UseCompiledGraphs(bool use)
{
    SettleFoldedStack();
    compiledGraphs = use;
    ++runEpoch;
}

bool OXBehavior::UsesCompiledGraphs() { return compiledGraphs; }

// ---------------------------------------------------------------------------
// Execute

inline uint32_t OXBehavior::CurrentFrameMark() const
{
    const OXBehaviorManager* manager = m_Context ? m_Context->GetBehaviorManager() : nullptr;
    return manager ? manager->GetFrameMark() : MarkWithoutManager;
}

OX_BEHAVIOR_FLAGS OXBehavior::GetFlags() const
{
    return IsExecutedThisFrame() ? m_Run->Flags | OXBEHAVIOR_EXECUTEDTHISFRAME : m_Run->Flags;
}

bool OXBehavior::IsExecutedThisFrame() const { return m_Run->ExecutedMark != 0 && m_Run->ExecutedMark == CurrentFrameMark(); }

void OXBehavior::SetFlags(OX_BEHAVIOR_FLAGS flags)
{
    SettleFoldedStack();
    m_Run->Flags = flags & ~OXBEHAVIOR_EXECUTEDTHISFRAME;
    m_Run->ExecutedMark = (flags & OXBEHAVIOR_EXECUTEDTHISFRAME) ? CurrentFrameMark() : 0;
}

// Marking a behaviour executed this way lists it nowhere, as setting the
// bit did.
OX_BEHAVIOR_FLAGS OXBehavior::ModifyFlags(OX_BEHAVIOR_FLAGS add, OX_BEHAVIOR_FLAGS remove)
{
    SettleFoldedStack();
    m_Run->Flags = (m_Run->Flags | add) & ~(remove | OXBEHAVIOR_EXECUTEDTHISFRAME);
    if (remove & OXBEHAVIOR_EXECUTEDTHISFRAME)
        m_Run->ExecutedMark = 0;
    else if (add & OXBEHAVIOR_EXECUTEDTHISFRAME)
        m_Run->ExecutedMark = CurrentFrameMark();
    return GetFlags();
}

inline void OXBehavior::BeginRun(OXBehaviorManager* manager, OXStats* stats)
{
    if (manager)
        manager->SetCurrentBehavior(this);
    if (stats)
        ++stats->BehaviorsExecuted;
    const uint32_t mark = manager ? manager->GetFrameMark() : MarkWithoutManager;
    if (m_Run->ExecutedMark != mark) {
        m_Run->ExecutedMark = mark;
        if (manager)
            manager->AddExecutedBehavior(this);
    }
}

// Inline in Execute, which every script's run of a frame goes through. A
// graph's run begins and ends inside RunGraph, so that Execute hands a
// script over without a frame of its own (BeginRun sets no flag).
__attribute__((always_inline)) inline int OXBehavior::Run(float deltaTime)
{
    OXBehaviorManager* manager = m_Context ? m_Context->GetBehaviorManager() : nullptr;
    if (!(m_Run->Flags & OXBEHAVIOR_USEFUNCTION))
        return RunGraph(deltaTime, manager);
    // Out of line, so that neither path keeps registers for the other.
    return [](OXBehavior* block, OXBehaviorManager* current) __attribute__((noinline)) {
        block->BeginRun(current, FrameStats(block->m_Context));
        const int result = block->RunFunction();
        if (current)
            current->SetCurrentBehavior(nullptr);
        return result;
    }(this, manager);
}

int OXBehavior::Execute(float deltaTime)
{
    // The clock is read only while profiling, out of line: a run without it
    // keeps no more than Run's own registers.
    if (__builtin_expect(IsProfiling(m_Context), 0))
        return [this](float delta) __attribute__((noinline)) {
            NuTimeProfiler timer;
            const int result = Run(delta);
            if (IsProfiling(m_Context))
                m_LastExecutionTime += timer.Current();
            return result;
        }(deltaTime);
    return Run(deltaTime);
}

__attribute__((always_inline)) inline OXBehaviorGraphPlan* OXBehavior::CurrentPlan()
{
    if (!compiledGraphs || !m_GraphData)
        return nullptr;
    OXBehaviorGraphPlan* plan = m_GraphData->Plan.get();
    if (plan && plan->Edition == graphEdits)
        return plan;
    return RemadePlan();
}

// The whole run of a graph, from BeginRun to making no behaviour current.
int OXBehavior::RunGraph(float deltaTime, OXBehaviorManager* manager)
{
    OXContext* const context = m_Context;
    OXStats* stats = FrameStats(context);
    BeginRun(manager, stats);
    const int limit = manager ? manager->GetBehaviorMaxIteration() : OX_BEHAVIOR_DEFAULT_MAXITERATION;
    bool folded = false;
    OXBehaviorGraphPlan* const startPlan = CurrentPlan();
    if (startPlan) {
        // Only the step loop of the compiled form runs a folded stack.
        const bool mayFold =
            startPlan->Folds && manager && context && !context->IsProfilingEnable() && limit >= 0;
        folded = StartPlannedGraph(*startPlan, stats, mayFold);
    }
    else
        StartGraph();
    // Each block step makes its block the record's behaviour; only the graph's
    // caller needs its own back, once the run ends. Nothing between steps
    // reads the record.
    OXBehaviorContext* const record = context ? &context->GetBehaviorContext() : nullptr;
    OXBehavior* const callerBehavior = record ? record->Behavior : nullptr;
    int iterations = 0;
    int result = OXBR_OK;
    if (folded)
        RunFoldedSteps(*startPlan, limit, iterations, *manager);
    // The first steps of a compiled start: what the loop checks first holds
    // (the form is the one just started, no state moved, no step ran), so
    // they are run at once; the loop goes on from what they leave.
    else if (startPlan && manager && context && limit >= 0 && !m_GraphData->Stack.IsEmpty())
        RunPlannedSteps(*startPlan, limit, iterations, *manager, *context);
    // A sub-behaviour may change this graph: its data is read again at every step.
    while (m_GraphData && !m_GraphData->Stack.IsEmpty()) {
        if (iterations > limit) {
            result = OXBR_INFINITELOOP;
            if (record)
                record->Behavior = callerBehavior;
            if (context) {
                char text[InfiniteLoopMessageSize];
                std::snprintf(text, sizeof(text),
                              "ERROR : Infinite Loop Detected. Object %s : In Behavior %s:", NameOr(GetOwner(), "?"),
                              NameOr(this, "?"));
                context->OutputToConsole(text, 1);
            }
            break;
        }
        if (m_GraphData->StackMoves != runStateMoves)
            RefreshStackStates();
        XArray<OXStackEntry>& stack = m_GraphData->Stack;
        if (manager && context && compiledGraphs)
            if (OXBehaviorGraphPlan* plan = CurrentPlan();
                plan && RunPlannedSteps(*plan, limit, iterations, *manager, *context))
                continue;
        OXBehavior* next = stack.Back().Behavior;
        OXBehaviorRunState* state = stack.Back().State;
        stack.PopBack();
        // The entry's state is current here; it stays the record only while
        // no run state moves, inside the step (a run of this graph nested in
        // it may remake the form and free its records) or after it.
        const uint64_t movesAtPop = runStateMoves;
        // The step after this one is most often the one below it: its
        // record is fetched while this one runs.
        if (!stack.IsEmpty())
            __builtin_prefetch(stack.Back().State, 1);
        state->Flags &= ~OXBEHAVIOR_INSTACK;
        ++iterations;
        // A record's behaviour shares this graph's context: the form took
        // its state only then.
        if (!context || context->IsProfilingEnable()) {
            next->Execute(deltaTime);
            state = nullptr;
        } else if (state->Behavior && (state->Flags & OXBEHAVIOR_USEFUNCTION)) {
            RunRecordStep(next, *state, manager, *stats, *record);
        } else {
            if (next->m_Context != context)
                next->Execute(deltaTime);
            else if (state->Flags & OXBEHAVIOR_USEFUNCTION)
                next->RunBlockStep(manager, *stats, *record);
            else
                next->Run(deltaTime);
            state = nullptr;
        }
        if (manager)
            manager->SetCurrentBehavior(this);
        // The step may have edited this graph, or run it again inside
        // itself: the compiled form is taken afresh, and the record only
        // while no run state moved.
        if (OXBehaviorGraphPlan* plan = CurrentPlan())
            PropagatePlannedOutputs(*plan, next, movesAtPop == runStateMoves ? state : nullptr, stats);
        else if (m_GraphData)
            PropagateActiveOutputs(next, stats);
    }
    if (record)
        record->Behavior = callerBehavior;
    FinishGraph();
    if (manager)
        manager->SetCurrentBehavior(nullptr);
    return result;
}

// One step of a compiled graph's loops, from making its behaviour current
// to its block's call; false when the run's epoch moved under the call (the
// state may have moved and the form gone), after the step was ended as the
// general loop ends it. While the stack is folded, the records stand: it is
// written out from them first.
template <bool Folded>
__attribute__((always_inline)) inline bool OXBehavior::RunPlannedStep(OXBehaviorRunState& state, OXBehavior* behavior,
                                                                      uint64_t epoch, uint64_t moves,
                                                                      OXBehaviorManager& manager, OXStats& stats,
                                                                      OXBehaviorContext& record)
{
    manager.SetCurrentBehavior(behavior);
    ++stats.BehaviorsExecuted;
    const uint32_t mark = manager.GetFrameMark();
    if (state.ExecutedMark != mark) {
        state.ExecutedMark = mark;
        manager.AddExecutedBehavior(behavior);
    }
    const OXBehaviorFunction function = state.Function;
    if (!function)
        return true;
    ++stats.BuildingBlockExecuted;
    record.Behavior = behavior;
    s_CurrentStep.Behavior = behavior;
    // Two stores: the folded loop's vectorizer would build a pair of
    // registers to make one.
    if constexpr (Folded)
        asm("" : "+m"(s_CurrentStep.Behavior));
    s_CurrentStep.Run = &state;
    int result = OXBR_OK;
    try {
        result = function(record);
    } catch (...) {
        ReportError(behavior, "Error", "Execution", 1, 1);
    }
    if (__builtin_expect(runEpoch != epoch, 0)) {
        EndMovedStep(Folded, state, behavior, moves, result, manager, stats);
        return false;
    }
    if (!(result & OXBR_ACTIVATENEXTFRAME))
        state.Flags &= ~OXBEHAVIOR_ACTIVE;
    return true;
}

// The end of a step under which the run's epoch moved, as the general loop
// ends it, kept out of the step loops so that their registers stay theirs.
// The state is read only while no run state moved.
__attribute__((noinline)) void OXBehavior::EndMovedStep(bool folded, OXBehaviorRunState& state, OXBehavior* behavior,
                                                        uint64_t moves, int result, OXBehaviorManager& manager,
                                                        OXStats& stats)
{
    if (folded)
        SettleFoldedStack();
    const bool stayed = moves == runStateMoves;
    if (!(result & OXBR_ACTIVATENEXTFRAME))
        (stayed ? state : *behavior->m_Run).Flags &= ~OXBEHAVIOR_ACTIVE;
    manager.SetCurrentBehavior(this);
    // A form remade here moves every state it kept and frees its old
    // records: the count is read again after it.
    if (OXBehaviorGraphPlan* current = CurrentPlan())
        PropagatePlannedOutputs(*current, behavior, moves == runStateMoves ? &state : nullptr, &stats);
    else if (m_GraphData)
        PropagateActiveOutputs(behavior, &stats);
}

// The block steps at the stack's top, run from their records while nothing
// the loop keeps moves (the form, the stack, where states live): one check
// of the epoch after each block call and each propagation stands for all of
// them. Stops at the first step it does not run itself (a graph, a block
// the form does not hold, profiling on), when the stack empties or the
// iteration count passes the limit, and when the epoch moved, after that
// step's end; it returns whether it ran a step. The caller runs or checks
// what stopped it. Between two steps nothing but crossings runs, so the
// graph is made the manager's current behaviour again only on the way out.
bool OXBehavior::RunPlannedSteps(OXBehaviorGraphPlan& plan, int limit, int& iterations, OXBehaviorManager& manager,
                                 OXContext& context)
{
    // The statistics and the record are the context's own: the loop
    // reaches both from the context's one address.
    OXStats& stats = context.GetCurrentFrameStats();
    OXBehaviorContext& record = context.GetBehaviorContext();
    // Profiling is switched only by a step (the epoch moves then): it is
    // read once.
    if (context.IsProfilingEnable()) {
        manager.SetCurrentBehavior(this);
        return false;
    }
    XArray<OXStackEntry>& stack = m_GraphData->Stack;
    OXBehaviorRunState* at = stack.Back().State;
    if (at->Behavior != stack.Back().Behavior || !(at->Flags & OXBEHAVIOR_USEFUNCTION)) {
        manager.SetCurrentBehavior(this);
        return false;
    }
    stack.PopBack();
    const uint64_t epoch = runEpoch;
    // While the epoch stays, so does the count of state moves.
    const uint64_t moves = runStateMoves;
    // The steps left before the count passes the limit, which the caller
    // checked: the count is limit - budget, handed back at every return.
    int budget = limit - iterations;
    // The flags of the record to run, as the test that took it read them.
    OX_BEHAVIOR_FLAGS flags = at->Flags;
    // The crossing of a record's outputs (some active, each bit k of its
    // word) as CrossRecordOutputs makes it. When only one output is active
    // and it has one plain link, that crossing comes down to the link's
    // writes, with the record it pushes held when the push would put it on
    // the top: that is done here, before anything is written, and anything
    // else is left to CrossRecordOutputs, from the same state. The record
    // it answers is the stack's top, and flags are its flags but for a
    // held lone link's: those are not written, as the step that takes the
    // record writes its flags first, and only a push writes them before.
    auto crossLoneLink = [this, &plan, &stats, &stack, &flags](OXBehaviorRunState& state, uint32_t waiting)
        __attribute__((always_inline)) -> OXBehaviorRunState* {
        using Plan = OXBehaviorGraphPlan;
        const uint32_t firstEdge = plan.Outputs[state.FirstOutput + __builtin_ctz(waiting)].FirstEdge;
        auto crossAll = [&]() __attribute__((always_inline)) {
            OXBehaviorRunState* const top = CrossRecordOutputs(plan, state, &stats, stack);
            if (top)
                flags = top->Flags;
            return top;
        };
        if ((waiting & (waiting - 1)) != 0 || !(firstEdge & Plan::LonePlainEdge))
            return crossAll();
        // The block starts with the records (see EdgeBase).
        const Plan::Edge* const edge = reinterpret_cast<const Plan::Edge*>(
            reinterpret_cast<const char*>(plan.Records.data()) + (firstEdge - Plan::LonePlainEdge));
        OXBehaviorRunState& pushed =
            *reinterpret_cast<OXBehaviorRunState*>(reinterpret_cast<char*>(plan.Records.data()) + edge->Pushed);
        const OX_BEHAVIOR_FLAGS pushedFlags = pushed.Flags | OXBEHAVIOR_ACTIVE;
        if (pushedFlags & OXBEHAVIOR_INSTACK) {
            state.OutputActivity.Active &= ~waiting;
            plan.CrossedIn[edge->StartIndex] = plan.Runs;
            pushed.InputActivity.Active |= edge->DestinationMask;
            pushed.Flags = pushedFlags;
            return nullptr;
        }
        if (!stack.IsEmpty() && stack.Back().State->Priority > pushed.Priority)
            return crossAll();
        // Held on the top, as the push would put it.
        state.OutputActivity.Active &= ~waiting;
        plan.CrossedIn[edge->StartIndex] = plan.Runs;
        pushed.InputActivity.Active |= edge->DestinationMask;
        flags = pushedFlags | OXBEHAVIOR_INSTACK;
        return &pushed;
    };
    for (;;) {
        // The record names the entry's behaviour, or the held record's.
        OXBehaviorRunState& state = *at;
        OXBehavior* const behavior = state.Behavior;
        // Only behaviours are pushed. The next record needs no fetch: the
        // start or a crossing has just read it.
        if (!behavior)
            __builtin_unreachable();
        state.Flags = flags & ~OXBEHAVIOR_INSTACK;
        --budget;
        if (!RunPlannedStep<false>(state, behavior, epoch, moves, manager, stats, record)) {
            iterations = limit - budget;
            return true;
        }
        // The stack's top when the crossing pushed a record there: it is
        // taken from here, not from the stack.
        OXBehaviorRunState* next = nullptr;
        const uint32_t firstOutput = state.FirstOutput;
        const uint32_t waiting = state.OutputActivity.Active & state.OutputActivity.Bound;
        if (waiting != 0 && __builtin_expect(firstOutput != OXBehaviorRunState::OutputsApart, 1)) {
            next = crossLoneLink(state, waiting);
        } else if (firstOutput == OXBehaviorRunState::OutputsApart) {
            const OXBehaviorGraphPlan::Step& step = plan.Steps[static_cast<size_t>(&state - plan.Records.data())];
            CrossOutputsApart(plan, step.FirstOutput, step.OutputEnd, &stats);
            if (runEpoch != epoch)
                break;
        }
        if (next) {
            if (__builtin_expect(budget < 0 || !(flags & OXBEHAVIOR_USEFUNCTION), 0)) {
                next->Flags = flags;
                stack.PushBack({ next->Behavior, next });
                break;
            }
            at = next;
            continue;
        }
        if (budget < 0 || stack.IsEmpty())
            break;
        const OXStackEntry& top = stack.Back();
        at = top.State;
        flags = at->Flags;
        if (at->Behavior != top.Behavior || !(flags & OXBEHAVIOR_USEFUNCTION))
            break;
        stack.PopBack();
    }
    manager.SetCurrentBehavior(this);
    iterations = limit - budget;
    return true;
}

// RunPlannedSteps over a folded stack: its top is the first record still
// flagged in-stack, and nothing a step crosses pushes. The stack is written
// out before the loop returns (the general loop goes on from its entries),
// and when the epoch moves, before anything else is done.
void OXBehavior::RunFoldedSteps(OXBehaviorGraphPlan& plan, int limit, int& iterations, OXBehaviorManager& manager)
{
    // The statistics and the record are those of this graph's context,
    // which a folded run has: the loop reaches both from its one address.
    OXContext& context = *m_Context;
    OXStats& stats = context.GetCurrentFrameStats();
    OXBehaviorContext& record = context.GetBehaviorContext();
    const uint64_t epoch = runEpoch;
    const uint64_t moves = runStateMoves;
    // The steps left before the count passes the limit: the count is
    // limit - budget, handed back at every return.
    int budget = limit - iterations;
    OXBehaviorRunState* const records = plan.Records.data();
    OXBehaviorRunState* const end = records + plan.Records.size();
    constexpr OX_BEHAVIOR_FLAGS BlockInStack = OXBEHAVIOR_INSTACK | OXBEHAVIOR_USEFUNCTION;
    for (OXBehaviorRunState* at = records;; ++at) {
        if (at == end) {
            // Nothing is left to write out.
            s_FoldedGraph = nullptr;
            s_FoldedPlan = nullptr;
            break;
        }
        // Most records are blocks on the stack: they are told apart first.
        const OX_BEHAVIOR_FLAGS flags = at->Flags;
        if (__builtin_expect((flags & BlockInStack) != BlockInStack, 0)) {
            if (!(flags & OXBEHAVIOR_INSTACK))
                continue;
            // A graph on the top is run by the general loop.
            break;
        }
        OXBehaviorRunState& state = *at;
        OXBehavior* const behavior = state.Behavior;
        // Every record of a form that folds keeps a behaviour's state.
        if (!behavior)
            __builtin_unreachable();
        state.Flags = flags & ~OXBEHAVIOR_INSTACK;
        --budget;
        if (!RunPlannedStep<true>(state, behavior, epoch, moves, manager, stats, record)) {
            iterations = limit - budget;
            return;
        }
        // No output has a link, and each is a bit of the record's word:
        // crossing the active ones only clears them.
        if (state.OutputActivity.Active != 0)
            state.OutputActivity.Active &= ~state.OutputActivity.Bound;
        if (budget < 0)
            break;
    }
    SettleFoldedStack();
    manager.SetCurrentBehavior(this);
    iterations = limit - budget;
}

// What Execute does for a building block of a graph while profiling is off,
// short of making no behaviour current: the graph is made current again at
// once. The graph's context is this block's and is not null; the graph puts
// its caller's behaviour back in the record when its run ends.
__attribute__((always_inline)) inline void OXBehavior::RunBlockStep(OXBehaviorManager* manager, OXStats& stats,
                                                                    OXBehaviorContext& record)
{
    BeginRun(manager, &stats);
    const OXBehaviorFunction function = m_BlockData ? m_BlockData->Function : nullptr;
    if (!function)
        return;
    ++stats.BuildingBlockExecuted;
    record.Behavior = this;
    const int result = CallFunctionGuarded(function);
    if (!(result & OXBR_ACTIVATENEXTFRAME))
        m_Run->Flags &= ~OXBEHAVIOR_ACTIVE;
}

// RunBlockStep over the block's record in this graph's compiled form; the
// record's block shares this graph's context, whose record the block gets.
// A block that runs this graph again inside itself may have the form
// remade, and its record with it: the state is then found afresh.
__attribute__((always_inline)) inline void OXBehavior::RunRecordStep(OXBehavior* behavior, OXBehaviorRunState& state,
                                                                     OXBehaviorManager* manager, OXStats& stats,
                                                                     OXBehaviorContext& record)
{
    if (manager)
        manager->SetCurrentBehavior(behavior);
    ++stats.BehaviorsExecuted;
    const uint32_t mark = manager ? manager->GetFrameMark() : MarkWithoutManager;
    if (state.ExecutedMark != mark) {
        state.ExecutedMark = mark;
        if (manager)
            manager->AddExecutedBehavior(behavior);
    }
    const OXBehaviorFunction function = state.Function;
    if (!function)
        return;
    ++stats.BuildingBlockExecuted;
    record.Behavior = behavior;
    const uint64_t moves = runStateMoves;
    int result = OXBR_OK;
    // A step this block runs inside itself takes the current step over;
    // the block's accessors then read its behaviour.
    if (state.Behavior == behavior)
        s_CurrentStep = { behavior, &state };
    try {
        result = function(record);
    } catch (...) {
        ReportError(behavior, "Error", "Execution", 1, 1);
    }
    if (!(result & OXBR_ACTIVATENEXTFRAME))
        (moves == runStateMoves ? state : *behavior->m_Run).Flags &= ~OXBEHAVIOR_ACTIVE;
}

inline int OXBehavior::CallFunctionGuarded(OXBehaviorFunction function)
{
    // Only C++ exceptions are caught; a processor fault in a block ends the
    // process as it would anywhere else.
    try {
        return function(m_Context->GetBehaviorContext());
    } catch (...) {
        ReportError(this, "Error", "Execution", 1, 1);
        return OXBR_OK;
    }
}

int OXBehavior::ExecuteFunction() { return RunFunction(); }

inline int OXBehavior::RunFunction()
{
    const OXBehaviorFunction function = m_BlockData ? m_BlockData->Function : nullptr;
    if (!function || !m_Context)
        return OXBR_NOFUNCTION;
    OXStats& stats = m_Context->GetCurrentFrameStats();
    ++stats.BuildingBlockExecuted;
    int result = OXBR_OK;
    {
        OXBehaviorContext& record = m_Context->GetBehaviorContext();
        BehaviorContextScope scope(record);
        record.Behavior = this;
        // The clock is read only while profiling.
        if (m_Context->IsProfilingEnable()) {
            NuTimeProfiler timer;
            result = CallFunctionGuarded(function);
            stats.BehaviorCodeExecution += timer.Current();
        } else {
            result = CallFunctionGuarded(function);
        }
    }
    if (!(result & OXBR_ACTIVATENEXTFRAME))
        m_Run->Flags &= ~OXBEHAVIOR_ACTIVE;
    return result;
}

void OXBehavior::ReportError(OXBehavior* behavior, const char* text, const char* detail, int scriptLine, int ownerLine)
{
    if (!behavior || !behavior->m_Context)
        return;
    MessageBuilder message;
    message.Append("%s=>%s", NameOr(behavior, "Unnamed Behavior"), text ? text : "");
    if (detail)
        message.Append("(%s)", detail);
    OXBehavior* top = behavior;
    while (OXBehavior* parent = top->GetParent())
        top = parent;
    if (scriptLine) {
        if (top->GetName())
            message.Append("\nScript:%s", top->GetName());
        else
            message.Append("\nUnnamed Script");
    }
    if (ownerLine) {
        OXBeObject* owner = (scriptLine ? top : behavior)->GetOwner();
        if (!owner)
            message.Append("\nNot applied to any object");
        else if (owner->GetName())
            message.Append("\nOwner:%s", owner->GetName());
        else
            message.Append("\nUnnamed Owner");
    }
    behavior->m_Context->OutputToConsole(message.Text(), 1);
}

// ---------------------------------------------------------------------------
// The graph run

// A behaviour outside this graph is never stacked or activated by it: the
// stack only has room for the graph's own sub-behaviours. A registered
// graph is its id's only object, so the parent id tells without a lookup.
inline bool OXBehavior::IsOwnSubBehavior(const OXBehavior* behavior) const
{
    return behavior->m_ParentID == m_ID && m_ID != 0;
}

inline bool OXBehavior::BelongsToGraph(const OXBehavior* owner) const
{
    return owner && (owner == this || IsOwnSubBehavior(owner));
}

void OXBehavior::StartGraph()
{
    SettleFoldedStack();
    if (!m_GraphData)
        return;
    ++runEpoch;
    OXStats* stats = FrameStats(m_Context);
    XArray<OXBehaviorIO*>& sources = rememberedSources;
    XArray<OXBehaviorIO*>& destinations = rememberedDestinations;
    sources.Resize(0);
    destinations.Resize(0);

    int parsed = 0;
    for (OXObject* object : m_GraphData->SubBehaviorLinks) {
        OXBehaviorLink* link = static_cast<OXBehaviorLink*>(object);
        if (!link)
            continue;
        ++parsed;
        link->ModifyFlags(0, OX_BEHAVIORLINK_ACTIVATED);
        OXBehaviorIO* source = link->GetInBehaviorIO();
        if (!source || !source->IsActive())
            continue;
        sources.PushBack(source);
        link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
        const int16_t initialDelay = link->GetInitialActivationDelay();
        if (initialDelay == 0) {
            destinations.PushBack(link->GetOutBehaviorIO());
            continue;
        }
        StartCounting(link, stats);
    }
    if (stats)
        stats->BehaviorLinksParsed += parsed;
    for (OXBehaviorIO* source : sources)
        source->Activate(0);
    for (OXBehaviorIO* destination : destinations) {
        if (!destination)
            continue;
        destination->Activate(1);
        OXBehavior* owner = destination->GetType() == OX_BEHAVIORIO_IN ? PinOwner(destination) : nullptr;
        if (BelongsToGraph(owner))
            owner->m_Run->Flags |= OXBEHAVIOR_ACTIVE;
    }

    // Entries left by a run stopped at the iteration limit may be pushed again.
    XArray<OXStackEntry>& stack = m_GraphData->Stack;
    for (const OXStackEntry& stale : stack)
        if (stale.Behavior)
            stale.Behavior->m_Run->Flags &= ~OXBEHAVIOR_INSTACK;
    stack.Resize(0);
    // The stack has room for every sub-behaviour: it is filled in place.
    XObjectPointerArray& subBehaviors = m_GraphData->SubBehaviors;
    stack.Resize(subBehaviors.Size());
    OXStackEntry* top = stack.Begin();
    for (OXObject** entry = subBehaviors.End(); entry != subBehaviors.Begin();) {
        OXBehavior* behavior = static_cast<OXBehavior*>(*--entry);
        if (!behavior || behavior == this ||
            (behavior->m_Run->Flags & (OXBEHAVIOR_ACTIVE | OXBEHAVIOR_INSTACK)) != OXBEHAVIOR_ACTIVE)
            continue;
        behavior->m_Run->Flags |= OXBEHAVIOR_INSTACK;
        *top++ = { behavior, behavior->m_Run };
    }
    stack.Resize(static_cast<int>(top - stack.Begin()));
    m_GraphData->StackMoves = runStateMoves;
}

// A link reached while it already counts keeps counting from where it is.
inline void OXBehavior::StartCounting(OXBehaviorLink* link, OXStats* stats)
{
    if (link->GetActivationDelay() == 0)
        link->SetActivationDelay(link->GetInitialActivationDelay());
    if (link->GetFlags() & OX_BEHAVIORLINK_COUNTING)
        return;
    // Its caller noted the crossed mark.
    link->MarkCrossed();
    link->ModifyFlags(OX_BEHAVIORLINK_COUNTING, 0);
    m_GraphData->CountingLinks.PushBack(link);
    link->NoteHoldingGraph(m_ID);
    if (stats)
        ++stats->BehaviorDelayedLinks;
}

// State is where the behaviour's run state lives.
__attribute__((always_inline)) inline void OXBehavior::PushOnStack(OXBehavior* behavior, OXBehaviorRunState* state)
{
    SettleFoldedStack();
    if (m_GraphData->StackMoves != runStateMoves)
        RefreshStackStates();
    PushOnCurrentStack(behavior, state);
}

// PushOnStack once the entries' states are known to be current.
__attribute__((always_inline)) inline void OXBehavior::PushOnCurrentStack(OXBehavior* behavior,
                                                                          OXBehaviorRunState* state)
{
    XArray<OXStackEntry>& stack = m_GraphData->Stack;
    state->Flags |= OXBEHAVIOR_INSTACK;
    const int priority = state->Priority;
    if (stack.IsEmpty() || stack.Back().State->Priority <= priority)
        stack.PushBack({ behavior, state });
    else
        InsertOnStack(behavior, state);
}

// Below the top: after the last entry of no higher priority.
__attribute__((noinline)) void OXBehavior::InsertOnStack(OXBehavior* behavior, OXBehaviorRunState* state)
{
    SettleFoldedStack();
    XArray<OXStackEntry>& stack = m_GraphData->Stack;
    const int priority = state->Priority;
    int position = 0;
    for (int index = stack.Size() - 1; index >= 0; --index) {
        if (stack[index].State->Priority <= priority) {
            position = index + 1;
            break;
        }
    }
    if (position == stack.Size())
        stack.PushBack({ behavior, state });
    else
        stack.Insert(position, { behavior, state });
}

void OXBehavior::PropagateOutputs(OXBehavior* executed)
{
    SettleFoldedStack();
    if (executed && m_GraphData)
        PropagateActiveOutputs(executed, FrameStats(m_Context));
}

// Crossing links only activates pins and behaviours: no list changes here.
// The graph run calls it after every step, most often for a block whose
// outputs are all inactive.
__attribute__((always_inline)) inline void OXBehavior::PropagateActiveOutputs(OXBehavior* executed, OXStats* stats)
{
    for (OXObject* object : executed->m_OutputArray) {
        OXBehaviorIO* pin = static_cast<OXBehaviorIO*>(object);
        if (!pin || !pin->IsActive())
            continue;
        pin->Activate(0);
        for (OXBehaviorLink* link : pin->GetLinks()) {
            if (!link)
                continue;
            link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
            if (link->GetInitialActivationDelay() != 0) {
                StartCounting(link, stats);
                continue;
            }
            OXBehaviorIO* destination = link->GetOutBehaviorIO();
            if (!destination)
                continue;
            destination->Activate(1);
            if (destination->GetType() != OX_BEHAVIORIO_IN)
                continue;
            OXBehavior* owner = PinOwner(destination);
            if (!owner || owner == this || !IsOwnSubBehavior(owner))
                continue;
            owner->m_Run->Flags |= OXBEHAVIOR_ACTIVE;
            if (!(owner->m_Run->Flags & OXBEHAVIOR_INSTACK))
                PushOnStack(owner, owner->m_Run);
        }
    }
}

// ---------------------------------------------------------------------------
// The compiled form

// Makes the form, or makes it again when stale.
OXBehaviorGraphPlan* OXBehavior::RemadePlan()
{
    OXBehaviorGraphPlan* plan = m_GraphData->Plan.get();
    if (!plan) {
        plan = new (std::nothrow) OXBehaviorGraphPlan();
        if (!plan)
            return nullptr;
        m_GraphData->Plan.reset(plan);
    }
    // Without memory for the form the graph runs through its objects.
    try {
        CompilePlan(*plan);
    } catch (const std::bad_alloc&) {
        m_GraphData->Plan.reset();
        return nullptr;
    }
    return plan;
}

void OXBehavior::CompilePlan(OXBehaviorGraphPlan& plan)
{
    using Plan = OXBehaviorGraphPlan;
    SettleFoldedStack();
    ++runEpoch;
    OXReturnRunStates(plan);
    plan.FreeBlock();
    plan.Marked.clear();
    plan.MarksSeen = ~uint64_t{ 0 };
    plan.CountedSlot = Plan::Untracked;
    plan.KeepsTrackedLinks = true;
    plan.HasMarks = false;
    plan.StartsOnOwnMarks = false;
    plan.Edition = graphEdits;
    // The steps and their records first: the pins' words move into them
    // before any planned pin is taken. A behaviour whose state another form
    // keeps, or of another context, keeps it where it is.
    const XObjectPointerArray& subBehaviors = m_GraphData->SubBehaviors;
    PlaceArrays(plan, this, *m_GraphData);
    plan.Records.resize(static_cast<size_t>(subBehaviors.Size()));
    for (OXObject* object : subBehaviors) {
        OXBehavior* behavior = static_cast<OXBehavior*>(object);
        if (!behavior)
            continue;
        const size_t slot = plan.Steps.size();
        plan.Steps.push_back({ behavior, 0, 0 });
        // The graph itself is never stacked, so its outputs are never followed here.
        if (behavior == this)
            continue;
        behavior->m_GraphSlot = static_cast<uint32_t>(slot);
        if (behavior->KeepsOwnRunState() && IsOwnSubBehavior(behavior) && behavior->m_Context == m_Context)
            behavior->MoveRunState(&plan.Records[slot]);
    }
    plan.Records.resize(plan.Steps.size());
    for (OXBehaviorRunState& record : plan.Records)
        if (!record.Behavior)
            record.Flags = Plan::NoStateFlags;
    for (OXObject* object : m_GraphData->SubBehaviorLinks) {
        OXBehaviorLink* link = static_cast<OXBehaviorLink*>(object);
        if (!link)
            continue;
        OXBehaviorIO* destination = link->GetOutBehaviorIO();
        OXBehavior* activated = nullptr;
        if (destination && destination->GetType() == OX_BEHAVIORIO_IN) {
            OXBehavior* owner = PinOwner(destination);
            if (BelongsToGraph(owner))
                activated = owner;
        }
        const auto& holders = link->m_HoldingGraphs;
        const bool tracked = holders.Size() == 1 && holders[0] == m_ID && m_ID != 0;
        const uint32_t slot = static_cast<uint32_t>(plan.StartEdges.size());
        if (tracked) {
            link->m_PlanGraph = m_ID;
            link->m_PlanSlot = slot;
        } else {
            plan.Shared.push_back(slot);
        }
        OXBehaviorRunState* activatedState = nullptr;
        if (activated && activated != this) {
            const uint32_t at = activated->m_GraphSlot;
            if (at < plan.Records.size() && plan.Records[at].Behavior == activated)
                activatedState = &plan.Records[at];
        }
        plan.StartEdges.push_back({ link, PlannedPin(plan, link->GetInBehaviorIO()), PlannedPin(plan, destination),
                                    activated, activatedState, link->GetInitialActivationDelay(), tracked });
    }
    // A link only this graph lists keeps its state in the record of its
    // start edge, unless another form keeps it already.
    plan.LinkRecords.resize(plan.StartEdges.size());
    plan.CrossedIn.assign(plan.StartEdges.size(), 0);
    const char* const records = reinterpret_cast<const char*>(plan.Records.data());
    for (size_t slot = 0; slot < plan.StartEdges.size(); ++slot) {
        const Plan::StartEdge& edge = plan.StartEdges[slot];
        Plan::LinkRecord& linkRecord = plan.LinkRecords[slot];
        linkRecord.Destination = edge.Destination;
        linkRecord.Activated = edge.Activated;
        linkRecord.ActivatedState = edge.ActivatedState;
        if (edge.Tracked && edge.Link->KeepsOwnRunState()) {
            edge.Link->MoveRunState(&plan.LinkRecords[slot].State);
            plan.LinkRecords[slot].State.Runs = &plan.Runs;
            plan.LinkRecords[slot].State.Crossed = &plan.CrossedIn[slot];
        }
        if (edge.Tracked && plan.LinkRecords[slot].State.Link != edge.Link)
            plan.KeepsTrackedLinks = false;
        // A source whose word is not a record's outputs is read at every start.
        const bool recordOutput = edge.Source.InRecords() && edge.Source.Word % sizeof(OXBehaviorRunState) ==
                                                                 offsetof(OXBehaviorRunState, OutputActivity);
        if (!recordOutput)
            plan.OtherSources.push_back(static_cast<uint32_t>(slot));
    }
    for (size_t slot = 0; slot < plan.Steps.size(); ++slot) {
        Plan::Step& step = plan.Steps[slot];
        OXBehavior* behavior = step.Behavior;
        step.FirstOutput = static_cast<uint32_t>(plan.Outputs.size());
        if (behavior != this) {
            for (OXObject* pinObject : behavior->m_OutputArray) {
                OXBehaviorIO* pin = static_cast<OXBehaviorIO*>(pinObject);
                if (!pin)
                    continue;
                const OXPlannedPin planned = PlannedPin(plan, pin);
                plan.Outputs.push_back({ EdgeOffset(plan) });
                plan.OutputWords.push_back(PlannedWord(planned));
                plan.OutputPins.push_back(pin);
                for (OXBehaviorLink* link : pin->GetLinks()) {
                    if (!link)
                        continue;
                    OXBehaviorIO* destination = link->GetOutBehaviorIO();
                    OXBehavior* pushed = nullptr;
                    uint32_t pushedRecord = Plan::NoRecord;
                    if (destination && destination->GetType() == OX_BEHAVIORIO_IN) {
                        OXBehavior* owner = PinOwner(destination);
                        if (owner && owner != this && IsOwnSubBehavior(owner)) {
                            pushed = owner;
                            const uint32_t at = owner->m_GraphSlot;
                            if (at < plan.Records.size() && plan.Records[at].Behavior == owner)
                                pushedRecord = RecordOffset(&plan.Records[at], records);
                        }
                    }
                    // A word of the records with one bit is reached from the
                    // records; any other pin through itself.
                    const OXPlannedPin reached = PlannedPin(plan, destination);
                    uint32_t word = Plan::NoRecord;
                    uint8_t bit = 0;
                    if (ReachedByOneBit(reached)) {
                        word = reached.Word;
                        bit = static_cast<uint8_t>(__builtin_ctz(reached.Bit));
                    }
                    const uint32_t linkSlot = TrackedSlot(plan, link);
                    const int16_t delay = link->GetInitialActivationDelay();
                    // The step loop's edge holds a plain or counting edge's
                    // offset and start index in 16 bits each.
                    const bool shortSlot = linkSlot < Plan::NotPlain;
                    const bool plain = shortSlot && plan.LinkRecords[linkSlot].State.Link == link && delay == 0 &&
                                       word != Plan::NoRecord && pushedRecord < Plan::NotPlain &&
                                       word == pushedRecord + offsetof(OXBehaviorRunState, InputActivity);
                    const bool counts = shortSlot && plan.LinkRecords[linkSlot].State.Link == link && delay != 0;
                    const uint8_t kind =
                        plain    ? Plan::EdgePlain
                        : counts ? Plan::EdgeCounts
                                 : static_cast<uint8_t>((destination ? Plan::EdgeHasDestination : 0u) |
                                                        (pushed ? Plan::EdgePushes : 0u));
                    if (plain)
                        plan.Edges.push_back({ { 1u << bit }, static_cast<uint16_t>(pushedRecord),
                                               static_cast<uint16_t>(linkSlot) });
                    else
                        plan.Edges.push_back({ { kind }, Plan::NotPlain,
                                               static_cast<uint16_t>(counts ? linkSlot : 0u) });
                    plan.EdgeObjects.push_back(
                        { link, destination, pushed, word, pushedRecord, linkSlot, delay, bit, kind });
                }
                if (EdgeOffset(plan) - plan.Outputs.back().FirstEdge == sizeof(Plan::Edge) &&
                    plan.Edges.back().Pushed != Plan::NotPlain)
                    plan.Outputs.back().FirstEdge |= Plan::LonePlainEdge;
            }
        }
        step.OutputEnd = static_cast<uint32_t>(plan.Outputs.size());
        OXBehaviorRunState& record = plan.Records[slot];
        if (record.Behavior != behavior)
            continue;
        // Outputs whose activity lives elsewhere are read through their
        // pins; when none does, and none is missing, output k of the step is
        // bit k of the word.
        bool inWord = behavior->m_OutputArray.Size() <= 32;
        for (int at = 0; inWord && at < behavior->m_OutputArray.Size(); ++at) {
            const OXBehaviorIO* pin = static_cast<const OXBehaviorIO*>(behavior->m_OutputArray[at]);
            inWord = pin && pin->KeepsActivityIn(&record.OutputActivity) && pin->GetActivityBit() == 1u << at;
        }
        record.FirstOutput = inWord ? step.FirstOutput : OXBehaviorRunState::OutputsApart;
    }
    plan.Outputs.push_back({ EdgeOffset(plan) });
    plan.OutputWords.push_back(Plan::NoRecord);
    plan.OutputPins.push_back(nullptr);
    plan.Folds = plan.Edges.empty() && plan.StartEdges.empty() && !plan.Records.empty() &&
                 std::all_of(plan.Records.begin(), plan.Records.end(), [](const OXBehaviorRunState& record) {
                     return record.Behavior && record.FirstOutput != OXBehaviorRunState::OutputsApart;
                 });
    plan.StartsOnOwnMarks = plan.KeepsTrackedLinks && plan.Shared.empty();
    plan.HasOtherSources = !plan.OtherSources.empty();
}

inline uint32_t OXBehavior::TrackedSlot(const OXBehaviorGraphPlan& plan, const OXBehaviorLink* link) const
{
    const uint32_t slot = link->m_PlanSlot;
    if (link->m_PlanGraph != m_ID || slot >= plan.StartEdges.size())
        return OXBehaviorGraphPlan::Untracked;
    const OXBehaviorGraphPlan::StartEdge& edge = plan.StartEdges[slot];
    return edge.Link == link && edge.Tracked ? slot : OXBehaviorGraphPlan::Untracked;
}

// A crossed mark set by this graph's compiled run on a link of one of its
// edges: noted for the next start when only this graph lists the link.
__attribute__((always_inline)) inline void OXBehavior::MarkPlannedLink(OXBehaviorGraphPlan& plan, OXBehaviorLink* link,
                                                                    uint32_t slot)
{
    if (slot != OXBehaviorGraphPlan::Untracked) {
        // The record when it keeps the link's state: no link object is read.
        OXLinkRunState& record = plan.LinkRecords[slot].State;
        if (record.Link) {
            plan.CrossedIn[slot] = plan.Runs;
            return;
        }
        OXLinkRunState& state = *link->m_State;
        if (!(state.Read() & OX_BEHAVIORLINK_ACTIVATED)) {
            plan.Marked.push_back(slot);
            plan.HasMarks = true;
            state.Flags |= OX_BEHAVIORLINK_ACTIVATED;
        }
    } else {
        link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
    }
}

namespace {

// Write(Read() with add set and remove cleared) on a link record of a
// current form whose crossed mark this run has just set, neither bit the
// crossed one: while the record keeps its link, its Runs and Crossed are
// the form's, so the mark reads as set and Write keeps it apart unless the
// flags hold it already.
__attribute__((always_inline)) inline void ChangeCrossedLinkFlags(OXLinkRunState& state, uint32_t add, uint32_t remove)
{
    state.Flags = (state.Flags | add) & ~remove;
    if (state.Flags & OX_BEHAVIORLINK_ACTIVATED)
        *state.Crossed = 0;
}

// After 2^32 runs of one form: no mark of the records may read as one of
// the numbers to come.
__attribute__((noinline)) void RenumberRuns(OXBehaviorGraphPlan& plan)
{
    std::fill(plan.CrossedIn.begin(), plan.CrossedIn.end(), 0u);
    plan.Runs = 1;
}

} // namespace

// StartGraph over the compiled form. The stack is filled before the links
// are looked at, reading the records' outputs on the way: only a link that
// activates a destination can change what it holds, and then it is filled
// again. Outputs of the steps the records keep are read from the records:
// when none is active, only the edges from other pins are looked at.
// Records that keep no state keep no activity either. True when the stack
// was folded. The graph's own stack is filled: its first line is fetched
// with the graph's other lines before the run (see the manager's hints),
// and a run whose crossings hold the records they push touches no other.
__attribute__((always_inline)) inline bool OXBehavior::StartPlannedGraph(OXBehaviorGraphPlan& plan, OXStats* stats,
                                                                        bool mayFold)
{
    SettleFoldedStack();
    ++runEpoch;
    // The links' crossed marks are cleared: those this graph set since its
    // last start in its records lapse with the run's new number; any other
    // case goes the general way.
    if (__builtin_expect(++plan.Runs == 0, 0))
        RenumberRuns(plan);
    if (__builtin_expect(plan.MarksSeen != linkMarksOutsidePlans || !plan.StartsOnOwnMarks || plan.HasMarks, 0))
        ClearPlannedMarks(plan);
    // A folded stack lives in the records: the graph's own stack, with the
    // room the fill would make, is only written when the stack is. A form
    // without links reads no record's outputs at the start.
    if (mayFold && FoldPlannedStack(plan)) {
        if (stats)
            stats->BehaviorLinksParsed += static_cast<int>(plan.StartEdges.size());
        return true;
    }
    const uint32_t recordOutputs = FillPlannedStack(plan);
    if (stats)
        stats->BehaviorLinksParsed += static_cast<int>(plan.StartEdges.size());
    // No source to look at: nothing is remembered, and the stack stands.
    if (recordOutputs != 0 || plan.HasOtherSources)
        StartPlannedLinks(plan, recordOutputs, stats);
    return false;
}

// Clears the marks those this graph set since its last start and those
// other graphs may set, or all of them when marks were set elsewhere
// meanwhile.
__attribute__((noinline)) void OXBehavior::ClearPlannedMarks(OXBehaviorGraphPlan& plan)
{
    const OXBehaviorGraphPlan::StartEdge* const edges = plan.StartEdges.data();
    OXBehaviorGraphPlan::LinkRecord* const linkRecords = plan.LinkRecords.data();
    // A link's flags, in the record of its start edge while it keeps them.
    auto clear = [edges, linkRecords](size_t slot) {
        OXLinkRunState& record = linkRecords[slot].State;
        (record.Link ? record : *edges[slot].Link->m_State).ClearCrossed();
    };
    if (plan.MarksSeen != linkMarksOutsidePlans) {
        for (size_t at = 0; at < plan.StartEdges.size(); ++at)
            clear(at);
    } else {
        for (const uint32_t slot : plan.Marked)
            clear(slot);
        for (const uint32_t slot : plan.Shared)
            clear(slot);
    }
    plan.Marked.clear();
    plan.HasMarks = false;
    plan.MarksSeen = linkMarksOutsidePlans;
}

// The start step's links: those whose source is active are crossed, after
// the stack was filled.
__attribute__((noinline)) void OXBehavior::StartPlannedLinks(OXBehaviorGraphPlan& plan, uint32_t recordOutputs,
                                                             OXStats* stats)
{
    XArray<const OXPlannedPin*>& sources = plannedSources;
    XArray<const OXBehaviorGraphPlan::StartEdge*>& destinations = plannedDestinations;
    const OXBehaviorGraphPlan::StartEdge* const edges = plan.StartEdges.data();
    const size_t edgeCount = plan.StartEdges.size();
    char* const records = reinterpret_cast<char*>(plan.Records.data());
    constexpr size_t Ahead = 4;
    sources.Resize(0);
    destinations.Resize(0);
    auto visit = [&](size_t at) {
        const OXBehaviorGraphPlan::StartEdge& edge = edges[at];
        if (!edge.Source.Pin || !edge.Source.IsActive(records))
            return;
        OXBehaviorLink* link = edge.Link;
        sources.PushBack(&edge.Source);
        MarkPlannedLink(plan, link, edge.Tracked ? static_cast<uint32_t>(at) : OXBehaviorGraphPlan::Untracked);
        if (edge.Delay == 0)
            destinations.PushBack(&edge);
        else
            StartCounting(link, stats);
    };
    if (recordOutputs != 0) {
        for (size_t at = 0; at < edgeCount; ++at) {
            if (at + Ahead < edgeCount && edges[at + Ahead].Source.InRecords())
                __builtin_prefetch(records + edges[at + Ahead].Source.Word);
            visit(at);
        }
    } else {
        for (const uint32_t at : plan.OtherSources)
            visit(at);
    }
    for (const OXPlannedPin* source : sources)
        source->Activate(0, records);
    for (const OXBehaviorGraphPlan::StartEdge* edge : destinations) {
        if (!edge->Destination.Pin)
            continue;
        edge->Destination.Activate(1, records);
        if (edge->ActivatedState)
            edge->ActivatedState->Flags |= OXBEHAVIOR_ACTIVE;
        else if (edge->Activated)
            edge->Activated->m_Run->Flags |= OXBEHAVIOR_ACTIVE;
    }
    if (!destinations.IsEmpty())
        FillPlannedStack(plan);
}

// The stack of the start step: every active sub-behaviour not on it yet,
// lowest priority first, after the entries a run stopped at the iteration
// limit left (they may be pushed again). Answers the records' outputs, ORed.
__attribute__((always_inline)) inline uint32_t OXBehavior::FillPlannedStack(OXBehaviorGraphPlan& plan)
{
    XArray<OXStackEntry>& stack = m_GraphData->Stack;
    if (!stack.IsEmpty()) {
        for (const OXStackEntry& stale : stack)
            if (stale.Behavior)
                stale.Behavior->m_Run->Flags &= ~OXBEHAVIOR_INSTACK;
        stack.Resize(0);
    }
    // The form is current: a record a sub-behaviour, each stacked at most
    // once.
    stack.Reserve(static_cast<int>(plan.Records.size()));
    OXStackEntry* top = stack.Begin();
    OXBehaviorRunState* const records = plan.Records.data();
    uint32_t outputs = 0;
    constexpr OX_BEHAVIOR_FLAGS Taken = OXBEHAVIOR_ACTIVE | OXBEHAVIOR_INSTACK;
    // A record that keeps a state is its step's: the step is read only
    // for the others, whose flags always send them to the test of the
    // behaviour (see NoStateFlags), so a record left off reads its flags alone.
    auto visit = [&](OXBehaviorRunState* record) __attribute__((always_inline)) {
        OX_BEHAVIOR_FLAGS flags = record->Flags;
        outputs |= record->OutputActivity.Active;
        if ((flags & Taken) != OXBEHAVIOR_ACTIVE)
            return;
        OXBehavior* behavior = record->Behavior;
        OXBehaviorRunState* state = record;
        if (__builtin_expect(!behavior, 0)) {
            behavior = plan.Steps[static_cast<size_t>(record - records)].Behavior;
            if (behavior == this)
                return;
            state = behavior->m_Run;
            flags = state->Flags;
            if ((flags & Taken) != OXBEHAVIOR_ACTIVE)
                return;
        }
        state->Flags = flags | OXBEHAVIOR_INSTACK;
        top->Behavior = behavior;
        top->State = state;
        ++top;
    };
    // Last record first, four a turn at offsets from one address.
    OXBehaviorRunState* record = records + plan.Records.size();
    for (; record - records >= 4; record -= 4) {
        visit(record - 1);
        visit(record - 2);
        visit(record - 3);
        visit(record - 4);
    }
    while (record != records)
        visit(--record);
    stack.Resize(static_cast<int>(top - stack.Begin()));
    m_GraphData->StackMoves = runStateMoves;
    return outputs;
}

// FillPlannedStack for a form that folds, into an empty stack: each record
// the fill would push is flagged in-stack, and no entry is written (see
// WriteFoldedStack). A record flagged already, which the fill leaves off
// the stack, would read as stacked: the flags just set are then taken
// back, and the fill goes the general way.
__attribute__((always_inline)) inline bool OXBehavior::FoldPlannedStack(OXBehaviorGraphPlan& plan)
{
    XArray<OXStackEntry>& stack = m_GraphData->Stack;
    if (!stack.IsEmpty())
        return false;
    // The room the fill would make.
    stack.Reserve(static_cast<int>(plan.Records.size()));
    OXBehaviorRunState* const records = plan.Records.data();
    OXBehaviorRunState* const end = records + plan.Records.size();
    constexpr OX_BEHAVIOR_FLAGS Taken = OXBEHAVIOR_ACTIVE | OXBEHAVIOR_INSTACK;
    // Four records a turn, last first, while none of them is flagged
    // in-stack: each active one is flagged without a branch (the active bit
    // times the in-stack bit). A turn that finds a flag goes one at a time.
    static_assert(OXBEHAVIOR_ACTIVE == 1);
    auto flagged = [](OX_BEHAVIOR_FLAGS flags) { return flags | (flags & OXBEHAVIOR_ACTIVE) * OXBEHAVIOR_INSTACK; };
    OXBehaviorRunState* record = end;
    for (; record - records >= 4; record -= 4) {
        const OX_BEHAVIOR_FLAGS first = record[-1].Flags;
        const OX_BEHAVIOR_FLAGS second = record[-2].Flags;
        const OX_BEHAVIOR_FLAGS third = record[-3].Flags;
        const OX_BEHAVIOR_FLAGS fourth = record[-4].Flags;
        if ((first | second | third | fourth) & OXBEHAVIOR_INSTACK)
            break;
        record[-1].Flags = flagged(first);
        record[-2].Flags = flagged(second);
        record[-3].Flags = flagged(third);
        record[-4].Flags = flagged(fourth);
    }
    while (record != records) {
        --record;
        const OX_BEHAVIOR_FLAGS flags = record->Flags;
        if ((flags & Taken) == OXBEHAVIOR_ACTIVE) {
            record->Flags = flags | OXBEHAVIOR_INSTACK;
        } else if (__builtin_expect(flags & OXBEHAVIOR_INSTACK, 0)) {
            while (++record != end)
                record->Flags &= ~OXBEHAVIOR_INSTACK;
            return false;
        }
    }
    m_GraphData->StackMoves = runStateMoves;
    s_FoldedGraph = m_GraphData;
    s_FoldedPlan = &plan;
    return true;
}

// PropagateActiveOutputs over the compiled form. A behaviour the form does
// not hold (one taken out of the graph while it was stacked) is followed
// through its objects.
// Record is the executed behaviour's record in this form when the step ran
// from it and no run state moved since; null otherwise.
__attribute__((always_inline)) inline void OXBehavior::PropagatePlannedOutputs(OXBehaviorGraphPlan& plan,
                                                                               OXBehavior* executed,
                                                                               OXBehaviorRunState* record,
                                                                               OXStats* stats)
{
    uint32_t first;
    uint32_t end;
    // Only this form's records keep the states of this graph's behaviours.
    if (record && record->Behavior == executed) {
        if (record->OutputActivity.Active == 0 && record->FirstOutput != OXBehaviorRunState::OutputsApart)
            return;
        const OXBehaviorGraphPlan::Step& step = plan.Steps[static_cast<size_t>(record - plan.Records.data())];
        first = step.FirstOutput;
        end = step.OutputEnd;
    } else {
        const uint32_t slot = executed->m_GraphSlot;
        if (slot >= plan.Steps.size() || plan.Steps[slot].Behavior != executed) {
            PropagateActiveOutputs(executed, stats);
            return;
        }
        first = plan.Steps[slot].FirstOutput;
        end = plan.Steps[slot].OutputEnd;
    }
    // No state moves while links are crossed: the stack is brought up to
    // date once for every push.
    if (m_GraphData->StackMoves != runStateMoves)
        RefreshStackStates();
    CrossPlannedOutputs(plan, first, end, stats);
}

// CrossPlannedOutputs kept out of the step loop, for the rare step whose
// outputs are not all in its record's word.
__attribute__((noinline)) void OXBehavior::CrossOutputsApart(OXBehaviorGraphPlan& plan, uint32_t first, uint32_t end,
                                                             OXStats* stats)
{
    CrossPlannedOutputs(plan, first, end, stats);
}

// The links leaving the active outputs first to end of the form.
__attribute__((always_inline)) inline void OXBehavior::CrossPlannedOutputs(OXBehaviorGraphPlan& plan, uint32_t first,
                                                                           uint32_t end, OXStats* stats)
{
    using Plan = OXBehaviorGraphPlan;
    const Plan::Output* const outputs = plan.Outputs.data();
    const char* edges = plan.EdgeBase();
    // A value of its own, not the records' address: sharing that register
    // costs the graph's run loop a spilled register (see RunGraph).
    asm("" : "+r"(edges));
    char* const recordBytes = reinterpret_cast<char*>(plan.Records.data());
    const uint32_t* const words = plan.OutputWords.data();
    for (uint32_t index = first; index != end; ++index) {
        const Plan::Output* const output = outputs + index;
        const uint32_t at = words[index];
        if (at != Plan::NoRecord) {
            OXPinActivity* const word = reinterpret_cast<OXPinActivity*>(recordBytes + (at >> Plan::WordBitShift));
            const uint32_t bit = 1u << (at & ((1u << Plan::WordBitShift) - 1));
            if (!(word->Active & bit))
                continue;
            word->Active &= ~bit;
        } else {
            OXBehaviorIO* pin = plan.OutputPins[index];
            if (!pin->IsActive())
                continue;
            pin->Activate(0);
        }
        CrossPlannedEdges(plan, Plan::EdgeAt(edges, output->FirstEdge), Plan::EdgeAt(edges, output[1].FirstEdge),
                          stats);
    }
}

// The outputs of a record whose every output k is bit k of its word, in
// order: an output that a crossing activates is followed when its turn
// comes, as when the outputs are walked one by one. A record pushed on the
// stack's top is held and answered instead, while the caller takes it
// next. When one output is active, its plain links whose crossing pushes
// nothing, or the record to hold, are crossed here from what the form
// keeps; at the first other link the rest goes out of line, so this loop
// calls nothing but the crossing of a last link that holds nothing. A plain
// link sets an input and flags only, never an output, so only such a last
// link can switch a later output on. Several active outputs go out of line
// from the first. The stack is the graph's, which the step loop keeps in a
// register: it stays while the run's epoch does.
__attribute__((always_inline)) inline OXBehaviorRunState* OXBehavior::CrossRecordOutputs(OXBehaviorGraphPlan& plan,
                                                                                         OXBehaviorRunState& state,
                                                                                         OXStats* stats,
                                                                                         const XArray<OXStackEntry>& stack)
{
    using Plan = OXBehaviorGraphPlan;
    OXPinActivity& word = state.OutputActivity;
    const uint32_t waiting = word.Active & word.Bound;
    if (waiting == 0)
        return nullptr;
    const int slot = __builtin_ctz(waiting);
    const Plan::Output* const output = plan.Outputs.data() + state.FirstOutput + slot;
    const char* edges = plan.EdgeBase();
    // As in CrossPlannedOutputs.
    asm("" : "+r"(edges));
    const Plan::Edge* edge = Plan::EdgeAt(edges, output[0].FirstEdge);
    const Plan::Edge* const end = Plan::EdgeAt(edges, output[1].FirstEdge);
    // Several outputs go out of line, one at a time: the loop below keeps
    // one output's links only, in as few registers as it takes.
    if (__builtin_expect((waiting & (waiting - 1)) != 0, 0)) {
        word.Active &= ~(1u << slot);
        return CrossRecordOutputsFrom(plan, state, stats, nullptr, edge, end, slot, 0);
    }
    word.Active &= ~waiting;
    char* const recordBytes = reinterpret_cast<char*>(plan.Records.data());
    OXBehaviorRunState* held = nullptr;
    for (; edge != end; ++edge) {
        if (__builtin_expect(edge->Pushed == Plan::NotPlain, 0)) {
            if (edge->Kind == Plan::EdgeCounts) {
                CountPlannedEdge(plan, *edge, stats);
                continue;
            }
            if (held || edge + 1 != end)
                return CrossRecordOutputsFrom(plan, state, stats, held, edge, end, slot, 0);
            // The output's last link, with nothing held: crossed as
            // CrossHeldEdge would, and only an output it switched on after
            // this one (through a link to an output) sends the rest out of line.
            CrossPlannedEdge(plan, *edge, stats);
            if (__builtin_expect((word.Active & word.Bound & ~((2u << slot) - 1u)) != 0, 0))
                return CrossRecordOutputsFrom(plan, state, stats, nullptr, end, end, slot, 0);
            return nullptr;
        }
        OXBehaviorRunState& pushed = *reinterpret_cast<OXBehaviorRunState*>(recordBytes + edge->Pushed);
        OX_BEHAVIOR_FLAGS flags = pushed.Flags | OXBEHAVIOR_ACTIVE;
        if (!(flags & OXBEHAVIOR_INSTACK)) {
            if (held || (!stack.IsEmpty() && stack.Back().State->Priority > pushed.Priority))
                return CrossRecordOutputsFrom(plan, state, stats, held, edge, end, slot, 0);
            // On the top, as the push would put it.
            flags |= OXBEHAVIOR_INSTACK;
            held = &pushed;
        }
        plan.CrossedIn[edge->StartIndex] = plan.Runs;
        pushed.InputActivity.Active |= edge->DestinationMask;
        pushed.Flags = flags;
    }
    return held;
}

// CrossRecordOutputs from a link of the output in slot on: the rest of that
// output's links, then the record's later outputs, any kind of link. The
// later outputs CrossRecordOutputs cleared without crossing them (waiting)
// are active again first, as they would be had each been cleared in turn.
__attribute__((noinline)) OXBehaviorRunState*
OXBehavior::CrossRecordOutputsFrom(OXBehaviorGraphPlan& plan, OXBehaviorRunState& state, OXStats* stats,
                                   OXBehaviorRunState* held, const OXBehaviorGraphPlanEdge* edge,
                                   const OXBehaviorGraphPlanEdge* end, int slot, uint32_t waiting)
{
    using Plan = OXBehaviorGraphPlan;
    OXPinActivity& word = state.OutputActivity;
    word.Active |= waiting;
    for (; edge != end; ++edge)
        CrossHeldEdge(plan, *edge, stats, held);
    const Plan::Output* const outputs = plan.Outputs.data() + state.FirstOutput;
    const char* const edges = plan.EdgeBase();
    // Every slot up to this one is behind: 2 << 31 is 0.
    uint32_t later = ~((2u << slot) - 1u);
    for (uint32_t active; (active = word.Active & word.Bound & later) != 0;) {
        const int next = __builtin_ctz(active);
        word.Active &= ~(1u << next);
        later = ~((2u << next) - 1u);
        const Plan::Edge* const last = Plan::EdgeAt(edges, outputs[next + 1].FirstEdge);
        for (const Plan::Edge* at = Plan::EdgeAt(edges, outputs[next].FirstEdge); at != last; ++at)
            CrossHeldEdge(plan, *at, stats, held);
    }
    return held;
}

// One link leaving a record's output, while the record pushed on the
// stack's top may be held (see CrossRecordOutputs).
__attribute__((always_inline)) inline void OXBehavior::CrossHeldEdge(OXBehaviorGraphPlan& plan,
                                                                     const OXBehaviorGraphPlanEdge& edge,
                                                                     OXStats* stats, OXBehaviorRunState*& held)
{
    using Plan = OXBehaviorGraphPlan;
    XArray<OXStackEntry>& stack = m_GraphData->Stack;
    if (edge.Pushed == Plan::NotPlain) {
        if (edge.Kind == Plan::EdgeCounts) {
            CountPlannedEdge(plan, edge, stats);
            return;
        }
        if (held)
            stack.PushBack({ held->Behavior, held });
        held = nullptr;
        CrossPlannedEdge(plan, edge, stats);
        return;
    }
    char* const recordBytes = reinterpret_cast<char*>(plan.Records.data());
    plan.CrossedIn[edge.StartIndex] = plan.Runs;
    OXBehaviorRunState& pushed = *reinterpret_cast<OXBehaviorRunState*>(recordBytes + edge.Pushed);
    pushed.InputActivity.Active |= edge.DestinationMask;
    const OX_BEHAVIOR_FLAGS flags = pushed.Flags | OXBEHAVIOR_ACTIVE;
    if (flags & OXBEHAVIOR_INSTACK) {
        pushed.Flags = flags;
        return;
    }
    if (held)
        stack.PushBack({ held->Behavior, held });
    held = nullptr;
    if (!stack.IsEmpty() && stack.Back().State->Priority > pushed.Priority) {
        pushed.Flags = flags;
        PushOnCurrentStack(pushed.Behavior, &pushed);
        return;
    }
    pushed.Flags = flags | OXBEHAVIOR_INSTACK;
    held = &pushed;
}

// The links leaving one active output.
__attribute__((always_inline)) inline void OXBehavior::CrossPlannedEdges(OXBehaviorGraphPlan& plan,
                                                                         const OXBehaviorGraphPlan::Edge* edge,
                                                                         const OXBehaviorGraphPlan::Edge* end,
                                                                         OXStats* stats)
{
    using Plan = OXBehaviorGraphPlan;
    char* const recordBytes = reinterpret_cast<char*>(plan.Records.data());
    for (; edge != end; ++edge) {
        if (__builtin_expect(edge->Pushed == Plan::NotPlain, 0)) {
            CrossPlannedEdge(plan, *edge, stats);
            continue;
        }
        plan.CrossedIn[edge->StartIndex] = plan.Runs;
        OXBehaviorRunState& pushed = *reinterpret_cast<OXBehaviorRunState*>(recordBytes + edge->Pushed);
        pushed.InputActivity.Active |= edge->DestinationMask;
        pushed.Flags |= OXBEHAVIOR_ACTIVE;
        if (!(pushed.Flags & OXBEHAVIOR_INSTACK))
            PushOnCurrentStack(pushed.Behavior, &pushed);
    }
}

// CrossPlannedEdge over a link that counts, from its record: the mark, then
// StartCounting's steps on the record (the mark just set is the run's, so
// marking it crossed again changes nothing). It reads and changes no stack,
// so a record held while it is crossed stays held. A record the link has
// left goes the general way.
__attribute__((always_inline)) inline void OXBehavior::CountPlannedEdge(OXBehaviorGraphPlan& plan,
                                                                        const OXBehaviorGraphPlanEdge& edge,
                                                                        OXStats* stats)
{
    const uint32_t slot = edge.StartIndex;
    OXLinkRunState& state = plan.LinkRecords[slot].State;
    OXBehaviorLink* const link = state.Link;
    if (__builtin_expect(!link, 0)) {
        CrossPlannedEdge(plan, edge, stats);
        return;
    }
    plan.CrossedIn[slot] = plan.Runs;
    if (state.ActivationDelay == 0)
        state.ActivationDelay = state.InitialActivationDelay;
    if (state.Flags & OX_BEHAVIORLINK_COUNTING)
        return;
    // ModifyFlags(OX_BEHAVIORLINK_COUNTING, 0) notes no mark.
    ChangeCrossedLinkFlags(state, OX_BEHAVIORLINK_COUNTING, 0);
    m_GraphData->CountingLinks.PushBack(link);
    // The link listed this graph among its holders when the form took its
    // state, and a link never leaves that list: noting it again would
    // change nothing.
    plan.CountedSlot = slot;
    if (stats)
        ++stats->BehaviorDelayedLinks;
}

// A link that is not plain: its link, destination pin or behaviour is read
// where the form does not tell.
__attribute__((noinline)) void OXBehavior::CrossPlannedEdge(OXBehaviorGraphPlan& plan,
                                                            const OXBehaviorGraphPlan::Edge& edge, OXStats* stats)
{
    using Plan = OXBehaviorGraphPlan;
    char* const recordBytes = reinterpret_cast<char*>(plan.Records.data());
    const Plan::EdgeObject& objects = plan.EdgeObjects[static_cast<size_t>(&edge - plan.Edges.data())];
    // The record of a tracked link's start edge, when it keeps the link's
    // state: no link object is read.
    const uint32_t slot = objects.StartIndex;
    OXLinkRunState* linkRecord = slot != Plan::Untracked ? &plan.LinkRecords[slot].State : nullptr;
    if (linkRecord && linkRecord->Link) {
        plan.CrossedIn[slot] = plan.Runs;
    } else {
        MarkPlannedLink(plan, objects.Link, slot);
    }
    if (objects.Delay != 0) {
        StartCounting(objects.Link, stats);
        return;
    }
    if (!(objects.Kind & Plan::EdgeHasDestination))
        return;
    if (objects.DestinationWord != Plan::NoRecord)
        reinterpret_cast<OXPinActivity*>(recordBytes + objects.DestinationWord)->Active |= 1u << objects.DestinationBit;
    else
        objects.Destination->Activate(1);
    if (!(objects.Kind & Plan::EdgePushes))
        return;
    // A record the form keeps names its behaviour, the one pushed.
    OXBehaviorRunState* state = objects.PushedRecord != Plan::NoRecord
                                    ? reinterpret_cast<OXBehaviorRunState*>(recordBytes + objects.PushedRecord)
                                    : nullptr;
    OXBehavior* pushed = state ? state->Behavior : nullptr;
    if (!pushed) {
        pushed = objects.Pushed;
        state = state ? state : pushed->m_Run;
    }
    state->Flags |= OXBEHAVIOR_ACTIVE;
    if (!(state->Flags & OXBEHAVIOR_INSTACK))
        PushOnCurrentStack(pushed, state);
}

// A sub-behaviour still active or waiting for a message; a current form
// reads its records in place of the behaviours it keeps.
__attribute__((always_inline)) inline bool OXBehavior::StaysActiveAfterRun() const
{
    constexpr OX_BEHAVIOR_FLAGS Pending = OXBEHAVIOR_ACTIVE | OXBEHAVIOR_WAITSFORMESSAGE;
    const OXBehaviorGraphPlan* plan = compiledGraphs ? m_GraphData->Plan.get() : nullptr;
    if (plan && plan->Edition == graphEdits) {
        const OXBehaviorRunState* records = plan->Records.data();
        // A record a step.
        const size_t count = plan->Records.size();
        for (size_t at = 0; at < count; ++at) {
            const OXBehaviorRunState& state = records[at].Behavior ? records[at] : *plan->Steps[at].Behavior->m_Run;
            if (state.Flags & Pending)
                return true;
        }
        return false;
    }
    for (const OXObject* object : m_GraphData->SubBehaviors) {
        const OXBehavior* behavior = static_cast<const OXBehavior*>(object);
        if (behavior && (behavior->m_Run->Flags & Pending))
            return true;
    }
    return false;
}

// One counting link of EndGraph's loop whose state the current form keeps
// in the record of its start edge, slot: the same steps read from the
// record and what it keeps of the edge, without the link. The edge's ends
// are the link's while the form is current. True while the link keeps
// counting.
__attribute__((always_inline)) inline bool OXBehavior::CountPlannedLink(OXBehaviorGraphPlan& plan, uint32_t slot)
{
    OXBehaviorGraphPlan::LinkRecord& record = plan.LinkRecords[slot];
    OXLinkRunState& state = record.State;
    plan.CrossedIn[slot] = plan.Runs;
    const int remaining = state.ActivationDelay - 1;
    if (remaining > 0) {
        state.ActivationDelay = static_cast<int16_t>(remaining);
        return true;
    }
    state.ActivationDelay = 0;
    // ModifyFlags(0, OX_BEHAVIORLINK_COUNTING) sets no mark to note.
    ChangeCrossedLinkFlags(state, 0, OX_BEHAVIORLINK_COUNTING);
    OXBehaviorIO* const destination = record.Destination.Pin;
    if (!destination)
        return false;
    if (record.Activated) {
        record.Destination.Activate(1, reinterpret_cast<char*>(plan.Records.data()));
        (record.ActivatedState ? record.ActivatedState : record.Activated->m_Run)->Flags |= OXBEHAVIOR_ACTIVE;
        return false;
    }
    destination->Activate(1);
    OXBehavior* owner = PinOwner(destination);
    if (BelongsToGraph(owner))
        owner->m_Run->Flags |= OXBEHAVIOR_ACTIVE;
    return false;
}

void OXBehavior::EndGraph() { FinishGraph(); }

__attribute__((always_inline)) inline void OXBehavior::FinishGraph()
{
    // What stays active, once the counting links were counted.
    auto settle = [this]() __attribute__((always_inline)) {
        m_Run->Flags &= ~OXBEHAVIOR_ACTIVE;
        bool staysActive = m_GraphData && !m_GraphData->CountingLinks.IsEmpty();
        if (!staysActive && m_GraphData)
            staysActive = StaysActiveAfterRun();
        if (staysActive) {
            m_Run->Flags |= OXBEHAVIOR_ACTIVE;
            return;
        }
        if (GetType() == OX_BEHAVIORTYPE_SCRIPT && m_Context)
            if (OXScene* scene = m_Context->GetCurrentScene())
                scene->ModifyObjectFlags(this, 0, OX_SCENEOBJECT_ACTIVE);
    };
    // Most graphs count one link at a time, the one the form's crossing
    // counted last: the loop's steps for it alone (counting a link from its
    // record changes no list). The loop over the list stays out of line, so
    // that this path keeps no registers for it.
    OXBehaviorGraphData* const graph = m_GraphData;
    if (!graph || graph->CountingLinks.IsEmpty()) {
        settle();
        return;
    }
    if (compiledGraphs && graph->CountingLinks.Size() == 1) {
        OXBehaviorGraphPlan* const plan = graph->Plan.get();
        OXBehaviorLink* const link = static_cast<OXBehaviorLink*>(graph->CountingLinks[0]);
        if (plan && plan->Edition == graphEdits && link) {
            const uint32_t hint = plan->CountedSlot;
            if (hint < plan->LinkRecords.size() && plan->LinkRecords[hint].State.Link == link) {
                // The list's one link goes.
                if (!CountPlannedLink(*plan, hint))
                    graph->CountingLinks.PopBack();
                settle();
                return;
            }
        }
    }
    // m_GraphData still holds counting links here.
    [this]() __attribute__((noinline)) {
        // The links still counting keep their order; the list is compacted
        // in place, so a steady frame allocates nothing.
        XObjectPointerArray& counting = m_GraphData->CountingLinks;
        OXBehaviorGraphPlan* plan = compiledGraphs ? m_GraphData->Plan.get() : nullptr;
        if (plan && plan->Edition != graphEdits)
            plan = nullptr;
        int kept = 0;
        for (int index = 0; index < counting.Size(); ++index) {
            OXBehaviorLink* link = static_cast<OXBehaviorLink*>(counting[index]);
            if (!link)
                continue;
            uint32_t slot = OXBehaviorGraphPlan::Untracked;
            if (plan) {
                // The slot a crossing of this form counted last was its
                // link's tracked slot when the form was made, and both stay
                // while it is current: when that slot's record keeps this
                // link, it is the slot TrackedSlot would read from the link.
                const uint32_t hint = plan->CountedSlot;
                slot = hint < plan->LinkRecords.size() && plan->LinkRecords[hint].State.Link == link
                           ? hint
                           : TrackedSlot(*plan, link);
                if (slot != OXBehaviorGraphPlan::Untracked && plan->LinkRecords[slot].State.Link == link) {
                    if (CountPlannedLink(*plan, slot))
                        counting[kept++] = link;
                    continue;
                }
                MarkPlannedLink(*plan, link, slot);
            } else {
                link->ModifyFlags(OX_BEHAVIORLINK_ACTIVATED, 0);
            }
            const int remaining = link->GetActivationDelay() - 1;
            if (remaining > 0) {
                link->SetActivationDelay(static_cast<int16_t>(remaining));
                counting[kept++] = link;
                continue;
            }
            link->SetActivationDelay(0);
            link->ModifyFlags(0, OX_BEHAVIORLINK_COUNTING);
            OXBehaviorIO* destination = link->GetOutBehaviorIO();
            if (!destination)
                continue;
            // The form's start edge of a link it tracks knows where the
            // destination's activity lives and which behaviour it wakes.
            if (slot != OXBehaviorGraphPlan::Untracked && plan->StartEdges[slot].Activated) {
                const OXBehaviorGraphPlan::StartEdge& edge = plan->StartEdges[slot];
                edge.Destination.Activate(1, reinterpret_cast<char*>(plan->Records.data()));
                (edge.ActivatedState ? edge.ActivatedState : edge.Activated->m_Run)->Flags |= OXBEHAVIOR_ACTIVE;
                continue;
            }
            destination->Activate(1);
            OXBehavior* owner = PinOwner(destination);
            if (BelongsToGraph(owner))
                owner->m_Run->Flags |= OXBEHAVIOR_ACTIVE;
        }
        counting.Resize(kept);
    }();
    settle();
}

// ---------------------------------------------------------------------------
// Activation

void OXBehavior::Activate(int active, int reset)
{
    if (reset || GetFlags() == 0)
        ResetActivity();
    if (active)
        m_Run->Flags |= OXBEHAVIOR_ACTIVE;
    else
        m_Run->Flags &= ~OXBEHAVIOR_ACTIVE;
}

void OXBehavior::ResetActivityRecursive()
{
    if (m_GraphData) {
        for (int index = 0; index < m_GraphData->SubBehaviorLinks.Size(); ++index)
            if (OXBehaviorLink* link = GetSubBehaviorLink(index))
                link->ResetActivationDelay();
        for (OXObject* object : m_GraphData->CountingLinks)
            if (OXBehaviorLink* link = static_cast<OXBehaviorLink*>(object))
                link->ModifyFlags(0, OX_BEHAVIORLINK_COUNTING);
        m_GraphData->CountingLinks.Resize(0);
        for (int index = 0; index < GetSubBehaviorCount(); ++index) {
            OXBehavior* behavior = GetSubBehavior(index);
            if (!behavior || behavior == this)
                continue;
            behavior->m_Run->Flags &= ~OXBEHAVIOR_ACTIVE;
            behavior->ResetActivityRecursive();
        }
    }
    for (int index = 0; index < m_InputArray.Size(); ++index)
        ActivateInput(index, 0);
    for (int index = 0; index < m_OutputArray.Size(); ++index)
        ActivateOutput(index, 0);
    m_Run->Flags &= ~(OXBEHAVIOR_WAITSFORMESSAGE | OXBEHAVIOR_DEACTIVATENEXTFRAME | OXBEHAVIOR_RESETNEXTFRAME |
                 OXBEHAVIOR_ACTIVATENEXTFRAME);
    m_Run->Flags |= OXBEHAVIOR_RESETED;
    if (GetType() == OX_BEHAVIORTYPE_SCRIPT && m_InputArray.Size() > 0)
        ActivateInput(0, 1);
}

void OXBehavior::ResetActivity() { ResetActivityRecursive(); }

// ---------------------------------------------------------------------------
// Callbacks

int OXBehavior::CallCallbackFunction(uint32_t message)
{
    if (message >= OXCB_MESSAGECOUNT || !m_BlockData || !m_BlockData->Callback || !m_Context)
        return 0;
    if (!(m_BlockData->CallbackMask & OXBehaviorCallbackMaskBit(message)))
        return 0;
    OXBehaviorContext& record = m_Context->GetBehaviorContext();
    BehaviorContextScope scope(record);
    record.CallbackMessage = message;
    record.CallbackArg = m_BlockData->CallbackArg;
    record.Behavior = this;
    return m_BlockData->Callback(record);
}

int OXBehavior::CallSubBehaviorsCallbackFunction(uint32_t message, OXGUID* behaviorGuid)
{
    if (!m_GraphData) {
        if (!m_BlockData)
            return -1;
        if (!behaviorGuid || *behaviorGuid == m_BlockData->Guid)
            return CallCallbackFunction(message);
        return -1;
    }
    int result = -1;
    for (int index = 0; index < GetSubBehaviorCount(); ++index) {
        OXBehavior* behavior = GetSubBehavior(index);
        if (!behavior || behavior == this)
            continue;
        const int answer = behavior->CallSubBehaviorsCallbackFunction(message, behaviorGuid);
        if (answer >= 0)
            result = answer;
    }
    return result;
}

void OXBehavior::NotifyEdition() { CallCallbackFunction(OXCB_EDITED); }

void OXBehavior::NotifySettingsEdition() { CallCallbackFunction(OXCB_SETTINGSEDITED); }

// ---------------------------------------------------------------------------
// The context's message to all its behaviours

void OXContext::EnableProfiling(int enable)
{
    if (enable != m_ProfilingEnabled)
        ++runEpoch;
    m_ProfilingEnabled = enable;
}

int OXContext::WarnAllBehaviors(uint32_t message)
{
    // A callback may create or destroy behaviours: the ids are taken first.
    const int count = GetObjectsCountByClassID(OXCID_BEHAVIOR);
    const OX_ID* listed = GetObjectsListByClassID(OXCID_BEHAVIOR);
    XArray<OX_ID> ids;
    for (int index = 0; listed && index < count; ++index)
        ids.PushBack(listed[index]);
    // The behaviours are read one after another, most of them out of the
    // cache (a save warns them all): the whole of the one some places ahead
    // is asked for early.
    constexpr int Ahead = 8;
    constexpr size_t LineBytes = 64;
    int result = 0;
    for (int index = 0; index < ids.Size(); ++index) {
        if (index + Ahead < ids.Size())
            if (const char* ahead = reinterpret_cast<const char*>(GetObjectA(ids[index + Ahead])))
                for (size_t at = 0; at < sizeof(OXBehavior); at += LineBytes)
                    __builtin_prefetch(ahead + at);
        OXBehavior* behavior = OXBehavior::Cast(GetObjectA(ids[index]));
        if (behavior && behavior->GetOwner())
            result = behavior->CallCallbackFunction(message);
    }
    return result;
}
