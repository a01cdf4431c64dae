#include "StreamingMemories.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "BlockAccess.h"
#include "LogicsCallbacks.h"
#include "LogicsError.h"
#include "LogicsOutputs.h"
#include "LogicsPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterLocal.h"

namespace {

constexpr int True = 1;
constexpr int False = 0;

// ---------------------------------------------------------------------------
// Binary Memory

// The write of "State", for an output it is not written alone to.
[[gnu::noinline]] int FinishBinaryMemoryStore(const OXBehaviorContext& context, int state)
{
    BlockAccess(context).StoreOutput(0, state);
    return BlockAccess::Done;
}

int RunBinaryMemory(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Input 0 wins; input 1 then stays active.
    int state = True;
    if (block.Take(0)) {
        block.Fire(0);
    } else {
        block.Consume(1);
        block.Fire(1);
        state = False;
    }
    if (!block.StoreOutputAlone(0, state)) [[unlikely]]
        return FinishBinaryMemoryStore(context, state);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Bool Event and Specific Bool Event: "In", "Reset", the value, and the
// value seen last in local 0.

struct BoolChange
{
    int Value;
    int Stored;
};

// Where a run leaves the usual route: the reset's write, the read of the
// value or of the value seen last, or the write of the value seen.
enum class BoolStage { Reset, Value, Seen, Store };

enum SpecificBoolOutput { TrueToFalse = 0, FalseToTrue = 1, StillTrue = 2, StillFalse = 3 };

template <bool Specific>
[[gnu::always_inline]] inline void FireBoolChange(BlockAccess& block, const BoolChange& change)
{
    if constexpr (!Specific)
        block.Fire(change.Value == change.Stored ? 1 : 0);
    else if (!change.Stored)
        block.Fire(change.Value ? FalseToTrue : StillFalse);
    else
        block.Fire(change.Value ? StillTrue : TrueToFalse);
}

// The run from that stage on, every read and write taken whole; change
// holds what the usual route read before it.
template <bool Specific, BoolStage From>
[[gnu::noinline]] int FinishBoolChangeFrom(const OXBehaviorContext& context, BoolChange change)
{
    BlockAccess block(context);
    HeldLocal seen(block, 0);
    if constexpr (From == BoolStage::Reset) {
        seen.Store(False);
        if (!block.Take(0))
            return BlockAccess::Done;
    }
    if constexpr (From <= BoolStage::Value)
        change.Value = block.Input<int>(0, False);
    if constexpr (From <= BoolStage::Seen) {
        change.Stored = seen.Read(False);
        FireBoolChange<Specific>(block, change);
    }
    seen.Store(change.Value);
    return BlockAccess::Done;
}

// Serves "Reset", then "In" compares the value with the one seen last.
// Values held in their parameters, the usual case, are read and written
// with no call; the first that is not finishes the run out of line.
template <bool Specific>
[[gnu::always_inline]] inline int RunBoolChange(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXParameterLocal* const seen = block.Behavior().GetLocalParameter(0);
    BoolChange change{ False, False };
    if (block.Take(1) && !WriteParameterAlone(seen, False)) [[unlikely]]
        return FinishBoolChangeFrom<Specific, BoolStage::Reset>(context, change);
    if (!block.Take(0))
        return BlockAccess::Done;
    if (!block.PeekHeldInputs(change.Value)) [[unlikely]]
        return FinishBoolChangeFrom<Specific, BoolStage::Value>(context, change);
    if (!ReadParameterAlone(seen, change.Stored)) [[unlikely]]
        return FinishBoolChangeFrom<Specific, BoolStage::Seen>(context, change);
    FireBoolChange<Specific>(block, change);
    if (!WriteParameterAlone(seen, change.Value)) [[unlikely]]
        return FinishBoolChangeFrom<Specific, BoolStage::Store>(context, change);
    return BlockAccess::Done;
}

int RunBoolEvent(const OXBehaviorContext& context) { return RunBoolChange<false>(context); }

void DeclareBoolEventParameters(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInParameter("Value", OXTYPE_BOOL, "FALSE");
    prototype.DeclareLocalParameter(nullptr, OXTYPE_BOOL, "FALSE");
}

int RunSpecificBoolEvent(const OXBehaviorContext& context) { return RunBoolChange<true>(context); }

// The callback of the blocks whose local 0 is a flag that messages 7,
// Reset and Load clear.
int ClearFlagCallback(const OXBehaviorContext& context)
{
    switch (context.CallbackMessage) {
    case LogicsHostMessage:
    case OXCB_RESET:
    case OXCB_LOAD:
        BlockAccess(context).StoreLocal(0, False);
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Streaming Event

// The first version that keeps a mask of the inputs seen active.
constexpr uint32_t StreamingEventMaskVersion = 0x00020000;

int RunStreamingEvent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    uint32_t seen = block.Local<uint32_t>(0, 0);
    for (int input = 0; input < block.InputCount(); ++input) {
        // Inputs 32 apart share a bit.
        const uint32_t bit = 1u << (input % 32);
        if (!block.Take(input)) {
            seen &= ~bit;
            continue;
        }
        if (seen & bit)
            continue;
        seen |= bit;
        block.StoreOutput(0, input);
        block.Fire(input);
    }
    block.StoreLocal(0, seen);
    return BlockAccess::Done;
}

int RunOlderStreamingEvent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int last = block.Output<int>(0, -1);
    for (int input = 0; input < block.InputCount(); ++input) {
        if (!block.Take(input) || input == last)
            continue;
        block.StoreOutput(0, input);
        block.Fire(input);
        break;
    }
    return BlockAccess::Done;
}

int StreamingEventCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case OXCB_LOAD:
        behavior.SetFunction(behavior.GetVersion() < StreamingEventMaskVersion ? RunOlderStreamingEvent
                                                                               : RunStreamingEvent);
        [[fallthrough]];
    case LogicsHostMessage:
    case OXCB_RESET:
        block.StoreOutput(0, -1);
        block.StoreLocal(0, 0);
        break;
    case OXCB_EDITED:
        KeepOutputsInStepWithInputs(behavior, "Out %d");
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Trigger Event

int RunTriggerEvent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int running = block.Local<int>(0, False);
    if (!block.IsActive(0)) {
        block.Fire(1);
        block.StoreLocal(0, False);
        return BlockAccess::Done;
    }
    if (!running) {
        block.Fire(0);
        block.StoreLocal(0, True);
    }
    block.Consume(0);
    return BlockAccess::ActivateNextFrame;
}

// ---------------------------------------------------------------------------
// Stop & Go

int RunStopAndGo(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0))
        return BlockAccess::ActivateNextFrame;
    block.Fire(0);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Keep Active

constexpr int KeepActiveOneAtATimeSetting = 0;
constexpr int KeepActiveKeptInput = 1;

int RunKeepActive(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.IsActive(0)) {
        block.StoreLocal(KeepActiveKeptInput, 0);
        for (int input = 0; input < block.InputCount(); ++input)
            block.Consume(input);
        block.Fire(0);
        return BlockAccess::Done;
    }
    // The inputs are never consumed here: they keep the block alive.
    if (!block.Local<int>(KeepActiveOneAtATimeSetting, False)) {
        for (int input = 1; input < block.InputCount(); ++input)
            if (block.IsActive(input))
                block.Fire(input);
        return BlockAccess::ActivateNextFrame;
    }
    int kept = block.Local<int>(KeepActiveKeptInput, 0);
    for (int input = 1; input < block.InputCount(); ++input) {
        if (block.IsActive(input) && input != kept) {
            block.Consume(kept);
            kept = input;
            block.StoreLocal(KeepActiveKeptInput, kept);
            break;
        }
    }
    block.Fire(kept);
    return BlockAccess::ActivateNextFrame;
}

// ---------------------------------------------------------------------------
// FIFO and LIFO: local 0 holds the queue of input indexes (32-bit), local 1
// the number of entries, local 2 the setting "Stack Size".

constexpr int QueueEntries = 0;
constexpr int QueueCount = 1;
constexpr int QueueStackSize = 2;
constexpr int QueueDefaultStackSize = 8;
constexpr int QueueEntrySize = static_cast<int>(sizeof(int32_t));
constexpr int QueueMostEntries = INT_MAX / QueueEntrySize;

enum class QueueOrder { FirstInFirstOut, LastInFirstOut };

// The queue's buffer is sized by the callbacks only, so a stack size set
// without them may differ from it: entries go no further than either allows.
struct Queue
{
    int32_t* Entries = nullptr;
    int Count = 0;
    int Limit = 0;
};

Queue OpenQueue(BlockAccess& block)
{
    Queue queue;
    OXParameterLocal* buffer = block.Behavior().GetLocalParameter(QueueEntries);
    queue.Entries = buffer ? static_cast<int32_t*>(buffer->GetWriteDataPtr()) : nullptr;
    const int capacity = queue.Entries ? buffer->GetDataSize() / QueueEntrySize : 0;
    queue.Count = std::clamp(block.Local<int>(QueueCount, 0), 0, capacity);
    queue.Limit = std::clamp(block.Local<int>(QueueStackSize, QueueDefaultStackSize), 0, capacity);
    return queue;
}

// The exit once the entries are in: an entry goes from a queue that holds any.
template <QueueOrder Order>
[[gnu::always_inline]] inline int PopQueue(BlockAccess& block, Queue queue, bool open)
{
    // A count of 0 or below holds nothing, whatever the buffer's size.
    if (!open && block.Local<int>(QueueCount, 0) > 0)
        queue = OpenQueue(block);
    if (queue.Count > 0) {
        --queue.Count;
        block.StoreLocal(QueueCount, queue.Count);
        if constexpr (Order == QueueOrder::FirstInFirstOut) {
            block.Fire(queue.Entries[0]);
            std::memmove(queue.Entries, queue.Entries + 1, static_cast<size_t>(queue.Count) * QueueEntrySize);
        } else {
            block.Fire(queue.Entries[queue.Count]);
        }
    }
    return BlockAccess::Done;
}

// The run from entry input first on, the inputs before it found inactive.
template <QueueOrder Order>
[[gnu::noinline]] int FinishQueueFrom(const OXBehaviorContext& context, int first)
{
    BlockAccess block(context);
    if (block.InputCount() != block.OutputCount())
        RaiseLogicsError("Wrong number of Input/Output");
    // Nothing but the block writes the queue's locals, so they are read
    // only once an entry comes, or goes from a queue that holds any.
    Queue queue;
    bool open = false;
    for (int input = first; input < block.InputCount(); ++input) {
        if (!block.Take(input))
            continue;
        if (!open) {
            queue = OpenQueue(block);
            open = true;
        }
        if (queue.Count >= queue.Limit)
            continue;
        queue.Entries[queue.Count++] = input;
        block.StoreLocal(QueueCount, queue.Count);
    }
    if (!block.Take(0))
        return BlockAccess::Done;
    block.Fire(0);
    return PopQueue<Order>(block, queue, open);
}

// The run from the count's read on, after "Out" fired with no entry in.
template <QueueOrder Order>
[[gnu::noinline]] int FinishQueuePop(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    return PopQueue<Order>(block, Queue(), false);
}

// No entry coming, and none to go or a count held in its local, the usual
// case, run with no call; an entry, or a count to read by its pointer,
// finishes the run out of line.
template <QueueOrder Order>
int RunQueue(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.InputCount() != block.OutputCount()) [[unlikely]]
        return FinishQueueFrom<Order>(context, 1);
    for (int input = 1; input < block.InputCount(); ++input)
        if (block.IsActive(input)) [[unlikely]]
            return FinishQueueFrom<Order>(context, input);
    if (!block.Take(0))
        return BlockAccess::Done;
    block.Fire(0);
    OXParameterLocal* count = block.Behavior().GetLocalParameter(QueueCount);
    if (!count)
        return BlockAccess::Done;
    int entries = 0;
    if (!ReadParameterAlone(count, entries) || entries > 0) [[unlikely]]
        return FinishQueuePop<Order>(context);
    return BlockAccess::Done;
}

// A negative stack size holds nothing.
void ResizeQueue(BlockAccess& block)
{
    block.StoreLocal(QueueCount, 0);
    const int entries = std::clamp(block.Local<int>(QueueStackSize, QueueDefaultStackSize), 0, QueueMostEntries);
    block.Behavior().SetLocalParameterValue(QueueEntries, nullptr, entries * QueueEntrySize);
}

template <QueueOrder Order>
int QueueCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case LogicsHostMessage:
    case OXCB_LOAD:
    case OXCB_SETTINGSEDITED:
        ResizeQueue(block);
        break;
    case OXCB_EDITED:
        KeepOutputsInStepWithInputs(*context.Behavior, Order == QueueOrder::FirstInFirstOut ? "Out %d" : "out%d");
        break;
    default:
        break;
    }
    return 0;
}

template <QueueOrder Order>
OXERROR CreateQueuePrototype(OXBehaviorPrototype** result)
{
    const char* name = Order == QueueOrder::FirstInFirstOut ? "FIFO" : "LIFO";
    return MakeBlockPrototype(result, name, [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Unstack");
        prototype.DeclareInput("In 1");
        prototype.DeclareInput("In 2");
        prototype.DeclareOutput("Out Unstack");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareOutput("Out 2");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT);
        prototype.DeclareSetting("Stack Size", OXTYPE_INT, "8");
        prototype.SetBehaviorFlags(LogicsCreatesOutputs | LogicsVariableInputs);
        prototype.SetFunction(RunQueue<Order>);
        prototype.SetBehaviorCallbackFct(QueueCallback<Order>);
    });
}

} // namespace

OXERROR CreateBinaryMemoryPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Binary Memory", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In 0");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("Out 0");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareOutParameter("State", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunBinaryMemory);
    });
}

OXERROR CreateBoolEventPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Bool Event", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Reset");
        prototype.DeclareOutput("Change Detected");
        prototype.DeclareOutput("No Change");
        DeclareBoolEventParameters(prototype);
        prototype.SetFunction(RunBoolEvent);
    });
}

OXERROR CreateSpecificBoolEventPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Specific Bool Event", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Reset");
        prototype.DeclareOutput("True -> False");
        prototype.DeclareOutput("False -> True");
        prototype.DeclareOutput("Still True");
        prototype.DeclareOutput("STill False");
        DeclareBoolEventParameters(prototype);
        prototype.SetFunction(RunSpecificBoolEvent);
        prototype.SetBehaviorCallbackFct(ClearFlagCallback);
    });
}

OXERROR CreateStreamingEventPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Streaming Event", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In 0");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("Out 0");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareOutParameter("Last Activated Output", OXTYPE_INT, "-1");
        prototype.DeclareLocalParameter("", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsCreatesOutputs | LogicsVariableInputs);
        prototype.SetFunction(RunStreamingEvent);
        prototype.SetBehaviorCallbackFct(StreamingEventCallback);
    });
}

OXERROR CreateTriggerEventPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Trigger Event", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Activate");
        prototype.DeclareOutput("Deactivate");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(RunTriggerEvent);
        prototype.SetBehaviorCallbackFct(ClearFlagCallback);
    });
}

OXERROR CreateStopAndGoPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Stop & Go", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.SetFunction(RunStopAndGo);
    });
}

OXERROR CreateKeepActivePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Keep Active", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Reset");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("Out Reset");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareSetting("One at a time ?", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsCreatesOutputs | LogicsVariableInputs);
        prototype.SetFunction(RunKeepActive);
        prototype.SetBehaviorCallbackFct(OutputsFollowInputsCallback);
    });
}

OXERROR CreateFifoPrototype(OXBehaviorPrototype** result)
{
    return CreateQueuePrototype<QueueOrder::FirstInFirstOut>(result);
}

OXERROR CreateLifoPrototype(OXBehaviorPrototype** result)
{
    return CreateQueuePrototype<QueueOrder::LastInFirstOut>(result);
}
