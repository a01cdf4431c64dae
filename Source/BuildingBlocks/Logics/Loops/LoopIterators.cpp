#include "LoopIterators.h"

#include <cstdint>
#include <cstring>

#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "OX3dEntity.h"
#include "OXBeObject.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXClassRegistry.h"
#include "OXParameterOut.h"
#include "XObjectArray.h"

namespace {

// ---------------------------------------------------------------------------
// Counter

enum CounterInputs { CounterCount = 0, CounterStart = 1, CounterStep = 2 };

// Saved and fed values may be anything: the arithmetic wraps on 32 bits, as
// the values' own words do, without overflowing.
int32_t Wrapped(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// Out of line: inline, the compiler folds the step of 1 into the division
// and divides on every run.
[[gnu::noinline]] int64_t StepsIn(int64_t distance, int32_t step) { return distance / step; }

// The loop out while fewer than count steps lie between start and the value.
[[gnu::always_inline]] inline void FireCount(BlockAccess& block, int32_t current, int32_t start, int32_t step,
                                             int32_t count)
{
    // Divided on 64 bits, where the lowest quotient cannot overflow; the
    // usual step of 1 skips the division's latency.
    const int64_t distance = Wrapped(int64_t{ current } - start);
    const int64_t steps = step == 1 ? distance : StepsIn(distance, step);
    block.Fire(steps < count ? LoopOutPin : OutPin);
}

// The value after this run: start again on "In", on from the value held
// (four bytes at held) on "Loop In".
[[gnu::always_inline]] inline int32_t NextCount(BlockAccess& block, const void* held, int32_t start, int32_t step)
{
    int32_t current = 0;
    if (block.Take(InPin)) {
        current = Wrapped(int64_t{ start } - step);
    } else {
        block.Consume(LoopInPin);
        std::memcpy(&current, held, sizeof(current));
    }
    return Wrapped(int64_t{ current } + step);
}

// The value written back where the held write refuses it (a "myself" local).
[[gnu::noinline]] void WriteCount(OXParameterOut* output, int32_t current)
{
    output->WriteValue(&current, static_cast<int>(sizeof(current)));
}

// The count through the output's pointers, for a value not held in the
// output itself: a class not yet learnt or read through its virtual call,
// or a value retyped to another size.
[[gnu::noinline]] int CountThroughPointers(const OXBehaviorContext& context, OXParameterOut* output, int32_t count,
                                           int32_t start, int32_t step)
{
    BlockAccess block(context);
    int32_t current = 0;
    if (output->GetDataSize() == static_cast<int>(sizeof(int32_t))) {
        // "Value" holds the Integer it is declared as: read and written
        // whole, where the pointer route's virtual call read the class's
        // table. The write pushes the value on as DataChanged did.
        const void* data = output->ReadDataPtr(0);
        if (!data)
            return BlockAccess::Done;
        current = NextCount(block, data, start, step);
        if (!output->OverwriteHeldValue<static_cast<int>(sizeof(current))>(&current))
            output->WriteValue(&current, static_cast<int>(sizeof(current)));
    } else {
        // Retyped to another size: the first word of its buffer, in place.
        auto* value = static_cast<int32_t*>(output->GetWriteDataPtr());
        if (!value)
            return BlockAccess::Done;
        if (block.Take(InPin))
            *value = Wrapped(int64_t{ start } - step);
        else
            block.Consume(LoopInPin);
        *value = Wrapped(int64_t{ *value } + step);
        if (output->GetDestinationCount() > 0)
            output->DataChanged();
        current = *value;
    }
    FireCount(block, current, start, step, count);
    return BlockAccess::Done;
}

// The write of the count and the pins, for every value the usual route
// does not write alone or a step other than 1.
[[gnu::noinline]] int FinishCount(const OXBehaviorContext& context, OXParameterOut* output, int32_t current,
                                  int32_t start, int32_t step, int32_t count)
{
    BlockAccess block(context);
    if (!output->OverwriteHeldValue<static_cast<int>(sizeof(current))>(&current)) [[unlikely]]
        WriteCount(output, current);
    FireCount(block, current, start, step, count);
    return BlockAccess::Done;
}

// The run from the inputs on. Usual: the value is written by the route
// that runs nothing else with a step of 1, every other case finishing out
// of line, so that the usual run makes no call.
template <bool Usual>
[[gnu::always_inline]] inline int CountFrom(const OXBehaviorContext& context, int32_t count, int32_t start,
                                            int32_t step)
{
    BlockAccess block(context);
    if (step == 0)
        step = 1;
    OXParameterOut* output = block.Behavior().GetOutputParameter(0);
    if (!output)
        return BlockAccess::Done;
    // "Value" holds its Integer in itself, the usual case: read and written
    // there (ReadDataPtr(0) of it runs nothing), the write pushing the value
    // on as DataChanged did. Any other value takes the pointers' route.
    const void* data = output->HeldValueOfSize(static_cast<int>(sizeof(int32_t)));
    if (!data) [[unlikely]]
        return CountThroughPointers(context, output, count, start, step);
    const int32_t current = NextCount(block, data, start, step);
    if constexpr (Usual) {
        if (step != 1 || !WriteParameterAlone(output, current)) [[unlikely]]
            return FinishCount(context, output, current, start, step, count);
        FireCount(block, current, start, 1, count);
        return BlockAccess::Done;
    } else {
        return FinishCount(context, output, current, start, step, count);
    }
}

// The run with every input read by index.
[[gnu::noinline]] int RunCounterByIndex(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.KeepFirstInputSources(3);
    const int32_t count = block.Input<int32_t>(CounterCount, 10);
    const int32_t start = block.Input<int32_t>(CounterStart, 1);
    const int32_t step = block.Input<int32_t>(CounterStep, 1);
    return CountFrom<false>(context, count, start, step);
}

int RunCounter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    static_assert(CounterCount == 0 && CounterStart == 1 && CounterStep == 2);
    int32_t count = 10;
    int32_t start = 1;
    int32_t step = 1;
    // Values kept in their sources, the usual case, are read in one go.
    if (!block.PeekHeldInputs(count, start, step)) [[unlikely]]
        return RunCounterByIndex(context);
    return CountFrom<true>(context, count, start, step);
}

// Older behaviours stop at start + count - 1 and leave "Value" at the last
// value looped over.
int RunOlderCounter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int32_t step = block.Input<int32_t>(CounterStep, 1);
    const int32_t start = block.Input<int32_t>(CounterStart, 1);
    int32_t value = start;
    if (!block.Take(InPin)) {
        block.Consume(LoopInPin);
        value = Wrapped(int64_t{ block.Output<int32_t>(0, 0) } + step);
    }
    const int32_t count = block.Input<int32_t>(CounterCount, 10);
    const bool goOn = step > 0 ? value <= Wrapped(int64_t{ start } + count - 1)
                               : Wrapped(int64_t{ value } - start) > Wrapped(int64_t{ step } * count);
    if (goOn) {
        block.Fire(LoopOutPin);
        block.StoreOutput(0, value);
    } else {
        block.Fire(OutPin);
    }
    return BlockAccess::Done;
}

int CounterCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage == OXCB_LOAD)
        behavior.SetFunction(behavior.GetVersion() == CounterCurrentVersion ? RunCounter : RunOlderCounter);
    return 0;
}

// ---------------------------------------------------------------------------
// While

// The run from the read of the condition on, by index, which keeps its
// source on a miss.
[[gnu::noinline]] int FinishWhileFromCondition(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Fire(block.Input<int>(0, 1) ? LoopOutPin : OutPin);
    return BlockAccess::Done;
}

// A condition held in its kept source, the usual case, is read with no
// call.
int RunWhile(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (!block.Take(InPin))
        block.Consume(LoopInPin);
    int condition = 1;
    if (!block.PeekHeldInputs(condition)) [[unlikely]]
        return FinishWhileFromCondition(context);
    block.Fire(condition ? LoopOutPin : OutPin);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Collection Iterator

enum CollectionOutputs { CollectionElement = 0, CollectionIndex = 1 };

int RunCollectionIterator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    XObjectArray* collection = block.HeldByInput<XObjectArray>(0);
    if (!collection) {
        block.Fire(OutPin);
        return BlockAccess::ParameterError;
    }
    // Older behaviours keep the index in local 0 and have no "Index".
    const bool olderLayout = behavior.GetOutputParameter(CollectionIndex) == nullptr;
    int index = olderLayout ? block.Local<int>(0, 0) : block.Output<int>(CollectionIndex, 0);
    if (block.Take(InPin)) {
        index = 0;
    } else {
        block.Consume(LoopInPin);
        index = Wrapped(int64_t{ index } + 1);
    }
    if (index >= collection->Size()) {
        block.Fire(OutPin);
        return BlockAccess::Done;
    }
    block.SetOutputObject(CollectionElement, collection->GetObjectA(context.Context, index));
    if (olderLayout)
        block.StoreLocal(0, index);
    else
        block.StoreOutput(CollectionIndex, index);
    block.Fire(LoopOutPin);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Hierarchy Parser: depth first, children in their order, one entity per
// step; "Depth" counts from the root, which is 0.

enum HierarchyOutputs { HierarchyCurrent = 0, HierarchyDepth = 1 };

// The target, or a character's root body part.
OX3dEntity* HierarchyRoot(OXBehavior& behavior)
{
    OXBeObject* target = behavior.GetTarget();
    if (OXIsChildClassOf(target, OXCID_CHARACTER)) {
        OXCharacter* character = OXCharacter::Cast(target);
        return character ? character->GetRootBodyPart() : nullptr;
    }
    return OX3dEntity::Cast(target);
}

int ChildPosition(const OX3dEntity& parent, const OX3dEntity* child)
{
    for (int index = 0; index < parent.GetChildrenCount(); ++index)
        if (parent.GetChild(index) == child)
            return index;
    return -1;
}

// The entity after the one given in the walk, or null when the walk is
// over; the depth follows it.
OX3dEntity* NextInHierarchy(OX3dEntity* entity, OX3dEntity* root, int maxDepth, int& depth)
{
    if (entity->GetChildrenCount() > 0 && (maxDepth == 0 || depth < maxDepth - 1)) {
        ++depth;
        return entity->GetChild(0);
    }
    if (entity == root)
        return nullptr;
    for (;;) {
        OX3dEntity* parent = entity->GetParent();
        if (!parent)
            return nullptr;
        const int next = ChildPosition(*parent, entity) + 1;
        if (next > 0 && next < parent->GetChildrenCount())
            return parent->GetChild(next);
        // Back at the root's children: nothing follows them.
        if (depth == 1)
            return nullptr;
        --depth;
        entity = parent;
    }
}

int RunHierarchyParser(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.Take(InPin)) {
        OX3dEntity* root = HierarchyRoot(behavior);
        if (!root) {
            block.Fire(OutPin);
            return BlockAccess::Done;
        }
        block.SetOutputObject(HierarchyCurrent, root);
        block.StoreOutput(HierarchyDepth, 0);
        block.Fire(LoopOutPin);
        return BlockAccess::Done;
    }
    block.Consume(LoopInPin);
    int depth = block.Output<int>(HierarchyDepth, 0);
    // "Current" destroyed between two steps ends the walk.
    OX3dEntity* current = OX3dEntity::Cast(block.OutputObject(HierarchyCurrent));
    const int maxDepth = block.Input<int>(0, 0);
    OX3dEntity* next = current ? NextInHierarchy(current, HierarchyRoot(behavior), maxDepth, depth) : nullptr;
    if (!next) {
        block.Fire(OutPin);
        return BlockAccess::Done;
    }
    block.SetOutputObject(HierarchyCurrent, next);
    block.StoreOutput(HierarchyDepth, depth);
    block.Fire(LoopOutPin);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateCounterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Counter", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Count", OXTYPE_INT, "10");
        prototype.DeclareInParameter("Start Index", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Step", OXTYPE_INT, "1");
        prototype.DeclareOutParameter("Value", OXTYPE_INT, "0");
        prototype.SetFunction(RunCounter);
        prototype.SetBehaviorCallbackFct(CounterCallback);
    });
}

OXERROR CreateWhilePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "While", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Condition", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunWhile);
    });
}

OXERROR CreateCollectionIteratorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Collection Iterator", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Collection", OXTYPE_COLLECTION);
        prototype.DeclareOutParameter("Element", OXTYPE_OBJECT);
        prototype.DeclareOutParameter("Index", OXTYPE_INT, "0");
        prototype.SetFunction(RunCollectionIterator);
    });
}

OXERROR CreateHierarchyParserPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Hierarchy Parser", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Max Depth", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Current", LOGICS_CLASSTYPE_3DENTITY);
        prototype.DeclareOutParameter("Depth", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunHierarchyParser);
    });
}
