#include "StreamingSwitches.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "BlockAccess.h"
#include "LogicsCallbacks.h"
#include "LogicsPrototype.h"
#include "NuRandom.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"

namespace {

// ---------------------------------------------------------------------------
// All But One

// Each active input in turn, lowest first, fires every output but its own.
[[gnu::noinline]] int RunAllButOneByPin(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    for (int input = block.FirstActive(0); input >= 0; input = block.FirstActive(input + 1)) {
        block.Consume(input);
        block.FireAllBut(input);
    }
    return BlockAccess::Done;
}

// The same in one pass where the words keep every pin: outputs only add
// up, so one active input fires all but its own and two or more fire all.
int RunAllButOne(const OXBehaviorContext& context)
{
    const OXBehavior::KeptPins pins = context.Behavior->KeptPinWords();
    if (!pins.Inputs) [[unlikely]]
        return RunAllButOneByPin(context);
    if (const uint32_t active = pins.Inputs->Active & pins.InputSlots) {
        pins.Inputs->Active &= ~active;
        const uint32_t skipped = (active & (active - 1u)) ? 0u : active;
        pins.Outputs->Active |= pins.OutputSlots & ~skipped;
    }
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Binary Switch

// The condition read by index, which keeps its source on a miss.
[[gnu::noinline]] int RunBinarySwitchByIndex(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(block.Input<int>(0, 1) ? 0 : 1);
    return BlockAccess::Done;
}

// A condition held in its kept source, the usual case, is read with no
// call; the other route is out of line.
int RunBinarySwitch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    int condition = 1;
    if (!block.PeekHeldInputs(condition)) [[unlikely]]
        return RunBinarySwitchByIndex(context);
    block.Consume(0);
    block.Fire(condition ? 0 : 1);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Nop

int RunNop(const OXBehaviorContext& context)
{
    // Every input consumed, then every output fired.
    context.Behavior->ConsumeInputsFireOutputs();
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Parameter Selector

// The run from the copy of the chosen input's value on.
[[gnu::noinline]] int FinishParameterSelectorFrom(const OXBehaviorContext& context, int input)
{
    BlockAccess block(context);
    // The first sources up to the input's kept, which the next run peeks.
    if (input < OXInputSourceCache::Slots)
        block.KeepFirstInputSources(input + 1);
    // The input's final source as the behaviour keeps it, without a read of
    // the input itself.
    OXParameter* source = block.Behavior().GetInputSource(input);
    OXParameterOut* selected = block.Behavior().GetOutputParameter(0);
    // An incompatible source copies nothing.
    if (source && selected)
        selected->CopyValue(source, 1);
    block.Fire(0);
    return BlockAccess::Done;
}

[[gnu::noinline]] int RunParameterSelectorByPin(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int input = block.FirstActive(0);
    if (input >= 0) {
        block.Consume(input);
        return FinishParameterSelectorFrom(context, input);
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// The lowest active input's value copied to "Selected", then "Out" fires.
// Pins kept in the words and an input without a source, kept resolved, take
// no call; a copy, and everything else, finish out of line.
int RunParameterSelector(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const OXBehavior::KeptPins pins = block.Behavior().KeptPinWords();
    if (!pins.Inputs) [[unlikely]]
        return RunParameterSelectorByPin(context);
    if (const uint32_t active = pins.Inputs->Active & pins.InputSlots) {
        const int input = __builtin_ctz(active);
        pins.Inputs->Active &= ~(active & (0u - active));
        OXParameter* source = nullptr;
        if (!block.PeekInputSource(input, source) || source) [[unlikely]]
            return FinishParameterSelectorFrom(context, input);
    }
    pins.Outputs->Active |= pins.OutputSlots & 1u;
    return BlockAccess::Done;
}

// One input parameter per input, all of the type of "Selected".
int ParameterSelectorCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXParameterOut* selected = behavior.GetOutputParameter(0);
    if (!selected)
        return 0;
    const int type = selected->GetType();
    KeepInputParameterCount(behavior, behavior.GetInputCount(), "pIn %d", type);
    RetypeInputParameters(behavior, type);
    return 0;
}

// ---------------------------------------------------------------------------
// Switch On Parameter

struct TestedValue
{
    const void* Data = nullptr;
    int Size = 0;
};

TestedValue ValueOf(OXParameter* source)
{
    if (!source)
        return {};
    return { source->ReadDataPtr(1), source->GetDataSize() };
}

bool SameText(const TestedValue& first, const TestedValue& second)
{
    // A text runs to its terminating zero, or to its buffer's end without one.
    const auto* a = static_cast<const char*>(first.Data);
    const auto* b = static_cast<const char*>(second.Data);
    const int aLength = a ? static_cast<int>(strnlen(a, static_cast<size_t>(first.Size))) : 0;
    const int bLength = b ? static_cast<int>(strnlen(b, static_cast<size_t>(second.Size))) : 0;
    return aLength == bLength && (aLength == 0 || std::memcmp(a, b, static_cast<size_t>(aLength)) == 0);
}

struct SwitchComparison
{
    int TestType;
    bool IsFloat;
    bool IsString;
    bool IsBoolean;
    float Epsilon;

    bool Matches(const TestedValue& test, const TestedValue& pin) const
    {
        if (IsString)
            return SameText(test, pin);
        if (!test.Data || !pin.Data)
            return false;
        if (IsFloat && Epsilon != 0.0f && test.Size >= 4 && pin.Size >= 4) {
            float tested = 0.0f;
            float value = 0.0f;
            std::memcpy(&tested, test.Data, sizeof(tested));
            std::memcpy(&value, pin.Data, sizeof(value));
            return tested - Epsilon <= value && value < tested + Epsilon;
        }
        if (IsBoolean && test.Size >= 4 && pin.Size >= 4) {
            int tested = 0;
            int value = 0;
            std::memcpy(&tested, test.Data, sizeof(tested));
            std::memcpy(&value, pin.Data, sizeof(value));
            return (tested == 0) == (value == 0);
        }
        // A pin of a variable-size type may hold fewer bytes than the test.
        return pin.Size >= test.Size && std::memcmp(test.Data, pin.Data, static_cast<size_t>(test.Size)) == 0;
    }
};

int TypeOf(const OXParameterIn& parameter)
{
    const OXParameterTypeDesc* description = parameter.GetTypeDescription();
    return description ? description->TypeIndex : -1;
}

// An input holds only a registered type's description, so a "Float" test,
// the usual one, is told without looking a type up.
SwitchComparison ComparisonOf(const OXParameterIn& test, OXParameterManager& types)
{
    SwitchComparison comparison{};
    comparison.TestType = TypeOf(test);
    const OXParameterTypeDesc* description = test.GetTypeDescription();
    if (description && description->TypeGuid == OXTYPE_FLOAT) {
        comparison.IsFloat = true;
        return comparison;
    }
    comparison.IsFloat = types.IsDerivedFrom(comparison.TestType, types.ParameterGuidToType(OXTYPE_FLOAT)) != 0;
    comparison.IsString = comparison.TestType == types.ParameterGuidToType(OXTYPE_STRING);
    comparison.IsBoolean = comparison.TestType == types.ParameterGuidToType(OXTYPE_BOOL);
    return comparison;
}

// Every tested value and every source kept resolved or not.
[[gnu::noinline]] int RunSwitchOnParameterWhole(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* test = behavior.GetInputParameter(0);
    OXParameterManager* types = context.ParameterManager;
    if (!test || !types)
        return BlockAccess::Done;
    // The first sources kept, which the next run peeks, pins of another type too.
    block.KeepFirstInputSources(std::min(behavior.GetInputParameterCount(), int{ OXInputSourceCache::Slots }));
    const TestedValue tested = ValueOf(behavior.GetInputSource(0));
    // Without a tested value no pin matches, and nothing else is read.
    if (!tested.Data) {
        block.Consume(0);
        block.Fire(0);
        return BlockAccess::Done;
    }
    SwitchComparison comparison = ComparisonOf(*test, *types);

    // The epsilon, a local, is read before the first pin's value, which may
    // run an operation; only a float test needs it.
    bool epsilonRead = !comparison.IsFloat;
    int output = 0;
    for (int index = 1; index < behavior.GetInputParameterCount() && output == 0; ++index) {
        OXParameterIn* pin = behavior.GetInputParameter(index);
        if (!pin || TypeOf(*pin) != comparison.TestType)
            continue;
        OXParameter* source = behavior.GetInputSource(index);
        if (!source)
            continue;
        if (!epsilonRead) {
            comparison.Epsilon = block.Local<float>(0, 0.0f);
            epsilonRead = true;
        }
        if (comparison.Matches(tested, ValueOf(source)))
            output = index;
    }
    block.Consume(0);
    block.Fire(output);
    return BlockAccess::Done;
}

// The pin a "Float" test of one word matches, as Matches answers, where
// the tested value, the epsilon and the value of every pin of its type up
// to the match are held in their parameters and kept sources: 0 for none.
// -1 at the first that is not, where the block compares them whole; the
// reads before it ran nothing.
[[gnu::always_inline]] inline int MatchHeldFloat(const BlockAccess& block, int testType, const OXParameter& tested)
{
    const void* testedData = tested.HeldValueFor(4);
    if (!testedData || tested.GetDataSize() != 4) [[unlikely]]
        return -1;
    float testedValue = 0.0f;
    std::memcpy(&testedValue, testedData, sizeof(testedValue));
    OXBehavior& behavior = block.Behavior();
    bool epsilonRead = false;
    float epsilon = 0.0f;
    for (int index = 1; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* pin = behavior.GetInputParameter(index);
        if (!pin || TypeOf(*pin) != testType)
            continue;
        OXParameter* source = nullptr;
        if (!block.PeekInputSource(index, source)) [[unlikely]]
            return -1;
        if (!source)
            continue;
        if (!epsilonRead) {
            if (!ReadParameterAlone(behavior.GetLocalParameter(0), epsilon)) [[unlikely]]
                return -1;
            epsilonRead = true;
        }
        // A longer pin compares its first word, as Matches does.
        const void* data = source->HeldValueFor(4);
        if (!data) [[unlikely]]
            return -1;
        float value = 0.0f;
        std::memcpy(&value, data, sizeof(value));
        const bool matches = epsilon != 0.0f ? testedValue - epsilon <= value && value < testedValue + epsilon
                                             : std::memcmp(testedData, data, 4) == 0;
        if (matches)
            return index;
    }
    return 0;
}

// A "Float" test compared with pins whose values are held (MatchHeldFloat),
// on its own, so that a test without a source needs no registers for it.
[[gnu::noinline]] int RunSwitchOnHeldFloat(const OXBehaviorContext& context, const OXParameterIn& test,
                                           const OXParameter& tested)
{
    BlockAccess block(context);
    const OXParameterTypeDesc* description = test.GetTypeDescription();
    if (!description || description->TypeGuid != OXTYPE_FLOAT) [[unlikely]]
        return RunSwitchOnParameterWhole(context);
    const int output = MatchHeldFloat(block, description->TypeIndex, tested);
    if (output < 0) [[unlikely]]
        return RunSwitchOnParameterWhole(context);
    block.Consume(0);
    block.Fire(output);
    return BlockAccess::Done;
}

// A "Test" without a source, or a "Float" one of held values, both kept
// resolved, takes no call; any other value is compared out of line.
int RunSwitchOnParameter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const OXParameterIn* test = block.Behavior().GetInputParameter(0);
    OXParameter* source = nullptr;
    if (!test || !context.ParameterManager || !block.PeekInputSource(0, source)) [[unlikely]]
        return RunSwitchOnParameterWhole(context);
    if (source)
        return RunSwitchOnHeldFloat(context, *test, *source);
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

// One input parameter per output, all of the type of "Test".
int SwitchOnParameterCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXParameterIn* test = behavior.GetInputParameter(0);
    if (!test)
        return 0;
    const int type = test->GetType();
    KeepInputParameterCount(behavior, behavior.GetOutputCount(), "Pin %d", type);
    RetypeInputParameters(behavior, type);
    return 0;
}

// ---------------------------------------------------------------------------
// Random Switch

constexpr int RandomSwitchForbidSetting = 0;
constexpr int RandomSwitchLastChosen = 1;
// Weights of this many outputs need no allocation.
constexpr int RandomSwitchFewOutputs = 16;

// The output the generator's draw falls on, the weights but the excluded one
// added in order up to it, fired; its index, or -1 where none is reached.
[[gnu::always_inline]] inline int FireDrawn(BlockAccess& block, const float* weights, int count, int excluded,
                                            float sum)
{
    const float threshold = static_cast<float>(NuRand()) * sum / 32767.0f;
    float total = 0.0f;
    for (int index = 0; index < count; ++index) {
        if (index == excluded)
            continue;
        total += weights[index];
        if (total >= threshold) {
            block.Fire(index);
            return index;
        }
    }
    return -1;
}

// The weights read and an output fired by them, into the weights given (one
// per input parameter).
[[gnu::always_inline]] inline void FireByWeights(BlockAccess& block, float* weights, int count, int excluded,
                                                 bool forbidTwice)
{
    // The sources of the first weights found at once.
    KeptInputs<> inputs(block, count);
    float sum = 0.0f;
    for (int index = 0; index < count; ++index) {
        if (index == excluded)
            continue;
        weights[index] = index < OXInputSourceCache::Slots ? inputs.Input<float>(index, 1.0f)
                                                           : block.Input<float>(index, 1.0f);
        sum += weights[index];
    }
    const int chosen = FireDrawn(block, weights, count, excluded, sum);
    if (forbidTwice && chosen >= 0)
        block.StoreLocal(RandomSwitchLastChosen, chosen);
}

// Weights of more outputs than the usual ones, in a block of their own.
[[gnu::noinline]] void FireByManyWeights(const OXBehaviorContext& context, int count, int excluded, bool forbidTwice)
{
    BlockAccess block(context);
    std::vector<float> weights(static_cast<size_t>(count));
    FireByWeights(block, weights.data(), count, excluded, forbidTwice);
}

// The run from the read of the setting on, every read and write taken
// whole.
[[gnu::noinline]] int FinishRandomSwitch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const bool forbidTwice = block.Local<int>(RandomSwitchForbidSetting, 0) != 0;
    const int excluded = forbidTwice ? block.Local<int>(RandomSwitchLastChosen, 0) : -1;

    const int count = behavior.GetInputParameterCount();
    if (count > RandomSwitchFewOutputs) [[unlikely]] {
        FireByManyWeights(context, count, excluded, forbidTwice);
        return BlockAccess::Done;
    }
    // Only the weights the first walk writes are read: none is cleared.
    float weights[RandomSwitchFewOutputs];
    FireByWeights(block, weights, count, excluded, forbidTwice);
    return BlockAccess::Done;
}

// The write of the output chosen, for a local it is not written alone to.
[[gnu::noinline]] int FinishRandomSwitchStore(const OXBehaviorContext& context, int chosen)
{
    BlockAccess(context).StoreLocal(RandomSwitchLastChosen, chosen);
    return BlockAccess::Done;
}

// The weights of the first outputs, each with no source (1) or held in its
// source kept resolved, and their sum but the excluded one's, added in
// order; false otherwise, where the block reads them whole.
[[gnu::always_inline]] inline bool PeekWeights(const BlockAccess& block, int count, int excluded,
                                               float (&weights)[OXInputSourceCache::Slots], float& sum)
{
    OXParameter* sources[OXInputSourceCache::Slots];
    if (count > OXInputSourceCache::Slots || !block.Behavior().PeekInputSources(count, sources)) [[unlikely]]
        return false;
    for (int index = 0; index < count; ++index) {
        if (index == excluded)
            continue;
        weights[index] = 1.0f;
        if (!BlockAccess::ReadHeld(sources[index], weights[index])) [[unlikely]]
            return false;
        sum += weights[index];
    }
    return true;
}

// The locals and the weights of up to four outputs held in their
// parameters are read, and the output chosen written, with no call but the
// generator's; the first that is not finishes the run out of line.
int RunRandomSwitch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    block.Consume(0);
    int forbid = 0;
    if (!ReadParameterAlone(behavior.GetLocalParameter(RandomSwitchForbidSetting), forbid)) [[unlikely]]
        return FinishRandomSwitch(context);
    const bool forbidTwice = forbid != 0;
    OXParameterLocal* const lastChosen = behavior.GetLocalParameter(RandomSwitchLastChosen);
    int excluded = -1;
    if (forbidTwice && !ReadParameterAlone(lastChosen, excluded)) [[unlikely]]
        return FinishRandomSwitch(context);
    const int count = behavior.GetInputParameterCount();
    float weights[OXInputSourceCache::Slots];
    float sum = 0.0f;
    if (!PeekWeights(block, count, excluded, weights, sum)) [[unlikely]]
        return FinishRandomSwitch(context);
    const int chosen = FireDrawn(block, weights, count, excluded, sum);
    if (forbidTwice && chosen >= 0 && !WriteParameterAlone(lastChosen, chosen)) [[unlikely]]
        return FinishRandomSwitchStore(context, chosen);
    return BlockAccess::Done;
}

// One "Float" weight per output; each new one is named by its own index.
int RandomSwitchCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage != OXCB_EDITED || !context.ParameterManager)
        return 0;
    KeepInputParameterCount(behavior, behavior.GetOutputCount(), "Coef %d",
                            context.ParameterManager->ParameterGuidToType(OXTYPE_FLOAT));
    return 0;
}

// ---------------------------------------------------------------------------
// Sequencer

// The first version that keeps its position in "Current".
constexpr uint32_t SequencerCurrentVersion = 0x00010001;

// "Current" after a step from the value read.
[[gnu::always_inline]] inline int NextInSequence(const BlockAccess& block, int current)
{
    return current + 1 >= block.OutputCount() - 1 ? 0 : current + 1;
}

// The reset once the step is done: "Current" written whole.
[[gnu::always_inline]] inline void ResetSequence(BlockAccess& block, OXParameterOut* current)
{
    if (block.Take(0)) {
        block.StoreOutput(current, 0, -1);
        block.Fire(0);
    }
}

// The run from the write of the step's value on.
[[gnu::noinline]] int FinishSequencerFrom(const OXBehaviorContext& context, int next)
{
    BlockAccess block(context);
    OXParameterOut* current = block.Behavior().GetOutputParameter(0);
    block.StoreOutput(current, 0, next);
    block.Fire(next + 1);
    ResetSequence(block, current);
    return BlockAccess::Done;
}

// The run from the read of "Current" on, for a value not held in it.
[[gnu::noinline]] int FinishSequencerFromRead(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    return FinishSequencerFrom(context, NextInSequence(block, block.Output<int>(0, 0)));
}

// The reset's write of "Current" on, for a write that pushes or calls.
[[gnu::noinline]] int FinishSequencerReset(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.StoreOutput(0, -1);
    block.Fire(0);
    return BlockAccess::Done;
}

// "Current" read where it holds its value and written where that runs
// nothing else; every other read or write finishes the run out of line, so
// that the usual route makes no call.
int RunSequencer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXParameterOut* current = block.Behavior().GetOutputParameter(0);
    if (block.Take(1)) {
        int value = 0;
        if (!ReadParameterAlone(current, value)) [[unlikely]]
            return FinishSequencerFromRead(context);
        const int next = NextInSequence(block, value);
        if (!block.StoreOutputAlone(current, next)) [[unlikely]]
            return FinishSequencerFrom(context, next);
        block.Fire(next + 1);
    }
    if (block.Take(0)) {
        if (!block.StoreOutputAlone(current, -1)) [[unlikely]]
            return FinishSequencerReset(context);
        block.Fire(0);
    }
    return BlockAccess::Done;
}

// Older behaviours step on input 0, reset on input 1 and keep the next
// output in local 0.
int RunOlderSequencer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0)) {
        int next = block.Local<int>(0, 0);
        block.Fire(next);
        if (++next >= block.OutputCount())
            next = 0;
        block.StoreLocal(0, next);
    }
    if (block.Take(1)) {
        block.StoreLocal(0, 1);
        block.Fire(0);
    }
    return BlockAccess::Done;
}

int SequencerCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    BlockAccess block(context);
    const bool older = behavior.GetVersion() < SequencerCurrentVersion;
    switch (context.CallbackMessage) {
    case OXCB_LOAD:
        behavior.SetFunction(older ? RunOlderSequencer : RunSequencer);
        break;
    case OXCB_RESET:
        if (older)
            block.StoreLocal(0, 0);
        else
            block.StoreOutput(0, -1);
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Priority

int RunPriority(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    int level = block.Local<int>(0, 0);
    if (block.Take(0)) {
        level = 0;
        block.StoreLocal(0, level);
        block.Fire(0);
    }
    // A saved level may lie outside the inputs; the walks keep to them.
    for (int input = block.InputCount() - 1; input >= std::max(level, 0); --input) {
        if (block.IsActive(input)) {
            block.Fire(input);
            level = input;
            break;
        }
    }
    // Inputs above the level stay active for a later run.
    for (int input = 0; input <= std::min(level, block.InputCount() - 1); ++input)
        block.Consume(input);
    block.StoreLocal(0, level);
    return BlockAccess::Done;
}

int PriorityCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case LogicsHostMessage:
    case OXCB_RESET:
    case OXCB_LOAD:
        block.StoreLocal(0, 0);
        break;
    case OXCB_EDITED:
        KeepOutputsInStepWithInputs(*context.Behavior, "Out %d");
        break;
    default:
        break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// One At A Time

int RunOneAtATime(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int input = block.FirstActive(1);
    if (input >= 0) {
        block.StoreLocal(0, input);
        for (int later = input; later < block.InputCount(); ++later)
            block.Consume(later);
    }
    if (block.Take(0)) {
        block.Fire(0);
        block.Fire(block.Local<int>(0, 0));
    }
    return BlockAccess::Done;
}

int OneAtATimeCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case OXCB_RESET:
        block.StoreLocal(0, 0);
        break;
    case OXCB_EDITED:
        KeepOutputsInStepWithInputs(*context.Behavior, "Out %d");
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateAllButOnePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "All But One", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In 0");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("Out 0");
        prototype.DeclareOutput("Out 1");
        prototype.SetBehaviorFlags(LogicsCreatesOutputs | LogicsVariableInputs);
        prototype.SetFunction(RunAllButOne);
        prototype.SetBehaviorCallbackFct(OutputsFollowInputsCallback);
    });
}

OXERROR CreateBinarySwitchPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Binary Switch", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("True");
        prototype.DeclareOutput("False");
        prototype.DeclareInParameter("Condition", OXTYPE_BOOL, "TRUE");
        prototype.SetFunction(RunBinarySwitch);
    });
}

OXERROR CreateNopPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Nop", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In 0");
        prototype.DeclareOutput("Out 0");
        prototype.SetBehaviorFlags(LogicsVariableOutputs | LogicsVariableInputs);
        prototype.SetFunction(RunNop);
    });
}

OXERROR CreateParameterSelectorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Parameter Selector", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In 0");
        prototype.DeclareInput("In 1");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("pIn 0", OXTYPE_FLOAT);
        prototype.DeclareInParameter("pIn 1", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Selected", OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsVariableOutputParameters |
                                   LogicsVariableInputs);
        prototype.SetFunction(RunParameterSelector);
        prototype.SetBehaviorCallbackFct(ParameterSelectorCallback);
    });
}

OXERROR CreateSwitchOnParameterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Switch On Parameter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("None");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareInParameter("Test", OXTYPE_FLOAT);
        prototype.DeclareInParameter("Pin 1", OXTYPE_FLOAT);
        prototype.DeclareSetting("Float epsilon", OXTYPE_FLOAT, "0.001f");
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsVariableOutputs |
                                   LogicsVariableInputParameters);
        prototype.SetFunction(RunSwitchOnParameter);
        prototype.SetBehaviorCallbackFct(SwitchOnParameterCallback);
    });
}

OXERROR CreateRandomSwitchPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Random Switch", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareOutput("Out 2");
        prototype.DeclareInParameter("Coef 1", OXTYPE_FLOAT, "1");
        prototype.DeclareInParameter("Coef 2", OXTYPE_FLOAT, "1");
        prototype.DeclareSetting("Forbid twice the same", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsVariableOutputs);
        prototype.SetFunction(RunRandomSwitch);
        prototype.SetBehaviorCallbackFct(RandomSwitchCallback);
    });
}

OXERROR CreateSequencerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Sequencer", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Reset");
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Exit Reset");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareOutParameter("Current", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsVariableOutputs);
        prototype.SetFunction(RunSequencer);
        prototype.SetBehaviorCallbackFct(SequencerCallback);
    });
}

OXERROR CreatePriorityPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Priority", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Reset");
        prototype.DeclareInput("In 1");
        prototype.DeclareInput("In 2");
        prototype.DeclareOutput("OutReset");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareOutput("Out 2");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsCreatesOutputs | LogicsVariableInputs);
        prototype.SetFunction(RunPriority);
        prototype.SetBehaviorCallbackFct(PriorityCallback);
    });
}

OXERROR CreateOneAtATimePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "One At A Time", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Reset");
        prototype.DeclareInput("In 1");
        prototype.DeclareInput("In 2");
        prototype.DeclareOutput("Out Reset");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareOutput("Out 2");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsCreatesOutputs | LogicsVariableInputs);
        prototype.SetFunction(RunOneAtATime);
        prototype.SetBehaviorCallbackFct(OneAtATimeCallback);
    });
}
