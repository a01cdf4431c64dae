// The blocks that read inputs kept in their sources in one go, against the
// same blocks reading every input through its source's read pointer: the
// interpolations, "Threshold" and "Test", on twins fed from sources of every
// kind (none, locals, outputs, results of operations, shared inputs, values
// of other sizes), the same bytes in every output and destination and the
// same pins after each run.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "BlockAccess.h"
#include "LogicsArithmetic.h"
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRandom.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOperation.h"
#include "OXParameterTypeDesc.h"
#include "ParameterRoutesOracle.h"
#include "PerlinNoise.h"

namespace {

using namespace logicstest;

// The reference way to read an input: its source is looked up and read at each call, and nothing
// is remembered between calls. The fallback doubles as the place the value is read into, so it
// comes back as given when ReadThroughPointer stores nothing.
template <class T>
T OldInput(BlockAccess& block, int index, T fallback)
{
    ReadThroughPointer(block.Behavior().GetInputSource(index), fallback);
    return fallback;
}

// The reference way to write an output. StoreOutput is reached only if the whole write answers
// false, so one call does not write the same value by both routes.
template <class T>
void OldStoreOutput(BlockAccess& block, int index, const T& value)
{
    // Where the whole write refuses, the block's byte route, unchanged.
    if (!WriteWholeThroughValue(block.Behavior().GetOutputParameter(index), value))
        block.StoreOutput(index, value);
}

// ---------------------------------------------------------------------------
// The blocks as they were.

float OldBlend(float a, float b, float t) { return (b - a) * t + a; }
// The difference wraps around where it would overflow, the blend is done in floats and the result
// is cut to an integer: from 0 to 10 at 0.25 gives 2.5 and so 2. Ends beyond 2^24 may already be
// rounded when they become floats.
int32_t OldBlend(int32_t a, int32_t b, float t)
{
    return TruncateToInteger(static_cast<float>(WrappingSubtract(b, a)) * t + static_cast<float>(a));
}
// Each component goes through the float blend above. Results are compared byte for byte, so the
// form (b - a) * t + a matters: an equivalent formula could round differently in the last bit.
NuVector OldBlend(const NuVector& a, const NuVector& b, float t)
{
    return NuVector(OldBlend(a.x, b.x, t), OldBlend(a.y, b.y, t), OldBlend(a.z, b.z, t));
}
Nu2DVector OldBlend(const Nu2DVector& a, const Nu2DVector& b, float t)
{
    return Nu2DVector(OldBlend(a.x, b.x, t), OldBlend(a.y, b.y, t));
}
NuColor OldBlend(const NuColor& a, const NuColor& b, float t)
{
    return NuColor(OldBlend(a.r, b.r, t), OldBlend(a.g, b.g, t), OldBlend(a.b, b.b, t), OldBlend(a.a, b.a, t));
}
NuRect OldBlend(const NuRect& a, const NuRect& b, float t)
{
    return NuRect(OldBlend(a.left, b.left, t), OldBlend(a.top, b.top, t), OldBlend(a.right, b.right, t),
                  OldBlend(a.bottom, b.bottom, t));
}

// Ends without a readable source count as T{} and the factor as 0, which gives the first end. The
// factor is not clamped: from 0 to 10 at 1.5 gives 15.
template <class T>
int OldInterpolation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const T a = OldInput<T>(block, 0, T{});
    const T b = OldInput<T>(block, 1, T{});
    // All three inputs are read before the result is stored, and the pins change only after that.
    OldStoreOutput(block, 0, OldBlend(a, b, OldInput<float>(block, 2, 0.0f)));
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

// The lower bound is tested first, and the upper one is read only when the value is not below it.
// If the bounds are crossed the lower one wins: value 3, minimum 5 and maximum 1 store 5 and fire
// output 0.
int OldThreshold(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    float x = OldInput<float>(block, 0, 0.0f);
    const float minimum = OldInput<float>(block, 1, 0.0f);
    // Output 2 passes the value on unchanged. It stands unless a comparison holds, so a value that
    // is not a number, which random bytes can produce, leaves by it as well.
    int output = 2;
    if (minimum > x) {
        x = minimum;
        output = 0;
    } else if (const float maximum = OldInput<float>(block, 2, 0.0f); x > maximum) {
        x = maximum;
        output = 1;
    }
    OldStoreOutput(block, 0, x);
    block.Fire(output);
    return BlockAccess::Done;
}

// One side of the comparison, either text or a number. Text stays null for a number and Value
// stays 0 for text; the pointer refers to text held elsewhere and is not owned.
struct OldOperand
{
    bool IsText = false;
    const char* Text = nullptr;
    float Value = 0.0f;
};

// The type declared by the input picks the way to read, not the type of its source: float and what
// derives from it, then string, and any other type as one 32-bit word.
OldOperand OldReadOperand(BlockAccess& block, OXParameterManager& types, int index)
{
    OldOperand operand;
    // The input may have been taken out of the list, as one of the tests does. Its type index is
    // then -1, and the operand still goes through the same choice of routes.
    OXParameterIn* input = block.Behavior().GetInputParameter(index);
    const OXParameterTypeDesc* description = input ? input->GetTypeDescription() : nullptr;
    const int type = description ? description->TypeIndex : -1;
    if ((description && description->TypeGuid == OXTYPE_FLOAT) ||
        types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_FLOAT))) {
        operand.Value = OldInput<float>(block, index, 0.0f);
    } else if (types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_STRING))) {
        operand.IsText = true;
        operand.Text = block.InputText(index);
    } else {
        const int32_t word = OldInput<int32_t>(block, index, 0);
        const bool boolean = types.IsDerivedFrom(type, types.ParameterGuidToType(OXTYPE_BOOL));
        // For a boolean every non-zero word becomes 1, so 2 and 7 are equal as booleans but not as
        // ints. Other words are compared as floats, where large ones can fall together: 16777217
        // becomes 16777216.
        operand.Value = boolean ? (word != 0 ? 1.0f : 0.0f) : static_cast<float>(word);
    }
    return operand;
}

// If either side is not a number, operator 2 is the only one that holds.
bool OldHolds(int operation, float a, float b)
{
    switch (operation) {
    case 1:
        return a == b;
    case 2:
        return !(a == b);
    case 3:
        return a < b;
    case 4:
        return a <= b;
    case 5:
        return a > b;
    case 6:
        return a >= b;
    default:
        return false;
    }
}

int OldTest(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    // Without a readable operator the test is for equality.
    const int operation = OldInput<int>(block, 0, 1);
    const OldOperand a = OldReadOperand(block, *context.ParameterManager, 1);
    const OldOperand b = OldReadOperand(block, *context.ParameterManager, 2);
    // An operator outside 1 to 6 ends the run with "In" consumed and neither output fired, which
    // differs from an answer of false.
    if (operation < 1 || operation > 6)
        return BlockAccess::Done;
    bool holds = false;
    if (a.IsText || b.IsText) {
        // A missing text sorts before a present one, and two missing ones are equal. A number has
        // no text either, so text against a number gives 1 - 0 = 1 and counts as greater, whatever
        // the number is.
        const int order = !a.Text || !b.Text ? (a.Text ? 1 : 0) - (b.Text ? 1 : 0) : std::strcmp(a.Text, b.Text);
        // The order is compared with 0 so that the same six operators serve: "a" against "b" gives
        // a negative order, and "less than" holds.
        holds = OldHolds(operation, static_cast<float>(order), 0.0f);
    } else {
        holds = OldHolds(operation, a.Value, b.Value);
    }
    block.Fire(holds ? 0 : 1);
    return BlockAccess::Done;
}

// The bool events as they were, the value seen read and written by index.
template <bool Specific>
int OldBoolEvent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The reset comes before the event, so a run with both inputs active compares the new value
    // with 0.
    if (block.Take(1))
        block.StoreLocal(0, 0);
    if (!block.Take(0))
        return BlockAccess::Done;
    const int value = OldInput<int>(block, 0, 0);
    const int stored = block.Local<int>(0, 0);
    // The plain event tells only equal (output 1) from changed (output 0), and 1 against 2 is a
    // change. The specific one looks at zero or not: off to on fires 1, on to off 0, staying on 2
    // and staying off 3.
    if (!Specific)
        block.Fire(value == stored ? 1 : 0);
    else if (!stored)
        block.Fire(value ? 1 : 3);
    else
        block.Fire(value ? 2 : 0);
    // Reached only when input 0 was active; a run with the reset alone has returned above and
    // leaves the stored 0 in place.
    block.StoreLocal(0, value);
    return BlockAccess::Done;
}

// The condition counts as true without a readable source, so output 0 fires then.
int OldBinarySwitch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(OldInput<int>(block, 0, 1) ? 0 : 1);
    return BlockAccess::Done;
}

// The sequencer as it was, "Current" read and written by index.
int OldSequencer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(1)) {
        // Output 0 belongs to the reset, so the steps go round over the others. With four outputs
        // "Current" runs 0, 1, 2, 0 and fires outputs 1, 2, 3, 1.
        int current = block.Output<int>(0, 0) + 1;
        if (current >= block.OutputCount() - 1)
            current = 0;
        block.StoreOutput(0, current);
        block.Fire(current + 1);
    }
    // Looked at after the step. With both inputs active the step's output fires as well, but
    // "Current" ends at -1, so that the next step gives 0.
    if (block.Take(0)) {
        block.StoreOutput(0, -1);
        block.Fire(0);
    }
    return BlockAccess::Done;
}

// The counter's reads as they were; the rest as the loop test's oracle.
int OldCounter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const int32_t count = OldInput<int32_t>(block, 0, 10);
    const int32_t start = OldInput<int32_t>(block, 1, 1);
    int32_t step = OldInput<int32_t>(block, 2, 1);
    // A step of 0 would never advance, and the count of steps below divides by it.
    if (step == 0)
        step = 1;
    // Keeps the low 32 bits of a sum made in 64 bits, so the counter wraps where a 32-bit sum
    // would overflow: 2147483647 + 1 becomes -2147483648.
    const auto wrapped = [](int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); };
    OXParameterOut* output = behavior.GetOutputParameter(0);
    // The counter lives in the output's own storage between runs. Without that storage the run
    // ends here, with its inputs still active and nothing fired.
    auto* value = output ? static_cast<int32_t*>(output->GetWriteDataPtr()) : nullptr;
    if (!value)
        return BlockAccess::Done;
    // Starting stores one step before the start, so that the addition shared with the looping case
    // lands on the start itself: start 1 and step 1 store 0, then 1.
    if (block.Take(0))
        *value = wrapped(int64_t{ start } - step);
    else
        block.Consume(1);
    *value = wrapped(int64_t{ *value } + step);
    // The value was written straight into the storage, so destinations learn of it only here,
    // once, and get the final value and not the one from before the addition.
    if (output->GetDestinationCount() > 0)
        output->DataChanged();
    const int64_t distance = wrapped(int64_t{ *value } - start);
    // Counts steps, not values: start 1, step 2 and count 3 loop at 1, 3 and 5 (0, 1 and 2 steps)
    // and leave at 7. The division is done in 64 bits, so the lowest int divided by -1 does not
    // overflow.
    block.Fire(distance / step < count ? 1 : 0);
    return BlockAccess::Done;
}

// "Nop" as it was: each pin in turn.
int OldNop(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    for (int input = 0; input < block.InputCount(); ++input)
        block.Consume(input);
    // Outputs fire whichever inputs were active, even if none was, and their number need not match
    // that of the inputs.
    for (int output = 0; output < block.OutputCount(); ++output)
        block.Fire(output);
    return BlockAccess::Done;
}

// Counterpart of OldInput for the block's own outputs, in which the progressions, the Delayer and
// the Timer keep their state from one run to the next.
template <class T>
T OldOutput(BlockAccess& block, int index, T fallback)
{
    ReadThroughPointer(block.Behavior().GetOutputParameter(index), fallback);
    return fallback;
}

// The linear and noise progressions as they were: every input and output
// looked up by its index at each read and write.
enum class OldClock { Time, Steps };

// Noise picks the curve and C the clock: with Time a float counter grows by the frame's time, with
// Steps an int counter grows by 1. The rest of the run is shared by the four combinations.
template <bool Noise, OldClock C>
int OldProgression(const OXBehaviorContext& context)
{
    using Counter = std::conditional_t<C == OldClock::Time, float, int32_t>;
    BlockAccess block(context);
    // Both ends are read before anything is written. An input wired to one of the block's own
    // outputs therefore gives the value left by the previous run.
    const float a = OldInput<float>(block, 1, 0.0f);
    const float b = OldInput<float>(block, 2, 1.0f);
    Counter counter = 0;
    // Starting leaves the counter at 0 and puts the first end in output 1, so that the first
    // difference reported is measured from there.
    if (block.Take(0)) {
        OldStoreOutput(block, 1, a);
    } else {
        block.Consume(1);
        counter = OldOutput<Counter>(block, 0, 0);
    }
    if constexpr (C == OldClock::Time)
        counter += context.DeltaTime;
    else
        counter += 1;
    // Stored before the length is read. The test wires inputs to the block's own outputs, and a
    // length that reads output 0 must see the new counter; swapping the two lines would change
    // that answer.
    OldStoreOutput(block, 0, counter);
    const Counter length = OldInput<Counter>(block, 0, 0);
    // Taken before output 1 is overwritten below, because output 2 reports the change between the
    // two values.
    const float previous = OldOutput<float>(block, 1, 0.0f);
    const float ratio = static_cast<float>(counter) / static_cast<float>(length);
    // The end itself still counts as within: with a length of 4 the counter 4 loops once more at
    // ratio 1, and 5 leaves with ratio 1.25, which is stored unclamped.
    const bool within = counter <= length;
    float value = 0.0f;
    if constexpr (!Noise) {
        value = within ? a + (b - a) * ratio : b;
    } else if (within) {
        // The three noise inputs are read only while the progression is within its length.
        const float noise = PerlinNoise::Shared().Noise(ratio, OldInput<float>(block, 3, 2.0f),
                                                        OldInput<float>(block, 4, 2.0f), OldInput<int>(block, 5, 4));
        // Maps noise onto the span between the ends: -1 gives a, 0 the middle and 1 gives b.
        value = a + (b - a) * (noise * 0.5f + 0.5f);
    } else {
        // Past its end the noise keeps the last value, so the change reported is 0; the linear
        // curve settles on its second end instead.
        value = previous;
    }
    block.Fire(within ? 1 : 0);
    OldStoreOutput(block, 1, value);
    OldStoreOutput(block, 2, value - previous);
    OldStoreOutput(block, 3, ratio);
    return BlockAccess::Done;
}

// The time waited is kept in output 0, and input 0 sets it back to 0. That input is consumed at
// the start, so the runs that follow in later frames only add to it.
int OldDelayer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0))
        OldStoreOutput(block, 0, 0.0f);
    const float wait = OldInput<float>(block, 0, 0.0f);
    const float elapsed = OldOutput<float>(block, 0, 0.0f) + context.DeltaTime;
    OldStoreOutput(block, 0, elapsed);
    // Asks to be run again in the next frame until the wait is reached: a wait of 10 with frames
    // of 4 gives 4, 8 and then 12, which fires. A wait of 0 fires in the first run.
    if (elapsed < wait)
        return BlockAccess::ActivateNextFrame;
    block.Fire(0);
    return BlockAccess::Done;
}

// The elapsed time is kept in output 0 and starts from 0 with input 0; otherwise it is read back
// from there. Unlike the Delayer it fires an output in each run and does not ask for another
// frame.
int OldTimer(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    float elapsed = 0.0f;
    if (block.Take(0)) {
        OldStoreOutput(block, 0, 0.0f);
    } else {
        block.Consume(1);
        elapsed = OldOutput<float>(block, 0, 0.0f);
    }
    // Read after a start has stored 0 in output 0 but before the new time is stored, which shows
    // when the duration is wired to one of the block's own outputs.
    const float duration = OldInput<float>(block, 0, 0.0f);
    const float delta = context.DeltaTime;
    elapsed += delta;
    OldStoreOutput(block, 0, elapsed);
    OldStoreOutput(block, 1, delta);
    // Reaching the duration exactly ends the timer: with a duration of 8 and frames of 4, time 4
    // fires the loop output 1 and time 8 fires output 0.
    block.Fire(elapsed < duration ? 1 : 0);
    return BlockAccess::Done;
}

// Picks an output at random in proportion to its weight. A weight without a readable source counts
// as 1, so unconnected outputs are equally likely.
int OldRandomSwitch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    const bool forbidTwice = block.Local<int>(0, 0) != 0;
    // Local 1 holds the output chosen last. It is left out only when the setting in local 0
    // forbids a repeat; -1 equals no index and so excludes none.
    const int excluded = forbidTwice ? block.Local<int>(1, 0) : -1;
    const int count = block.Behavior().GetInputParameterCount();
    std::vector<float> weights(static_cast<size_t>(std::max(count, 0)));
    float sum = 0.0f;
    for (int index = 0; index < count; ++index) {
        if (index == excluded)
            continue;
        weights[static_cast<size_t>(index)] = OldInput<float>(block, index, 1.0f);
        sum += weights[static_cast<size_t>(index)];
    }
    // One random number is drawn in each run, even with nothing to choose from, so two twins
    // seeded alike stay in step. It is scaled to a share of the sum, from which the excluded
    // weight is missing.
    const float threshold = static_cast<float>(NuRand()) * sum / 32767.0f;
    float total = 0.0f;
    for (int index = 0; index < count; ++index) {
        if (index == excluded)
            continue;
        total += weights[static_cast<size_t>(index)];
        // The first running total that reaches the threshold wins: with weights 1, 2, 1 and a
        // threshold of 2.5 the totals are 1 and 3, so output 1 fires.
        if (total >= threshold) {
            block.Fire(index);
            if (forbidTwice)
                block.StoreLocal(1, index);
            break;
        }
    }
    // Also reached without firing when there is no weight at all, or only the excluded one.
    return BlockAccess::Done;
}

// "Parameter Selector" as it was: the lowest active input found and its
// source looked up by index.
int OldParameterSelector(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    for (int input = 0; input < behavior.GetInputCount(); ++input) {
        // Only the lowest active input is consumed, as the loop stops after it; the others stay
        // active after the run.
        if (!block.IsActive(input))
            continue;
        block.Consume(input);
        OXParameter* source = behavior.GetInputSource(input);
        OXParameterOut* selected = behavior.GetOutputParameter(0);
        // Without a source or a result the copy is skipped, yet the input stays consumed and the
        // output below still fires, as it does when no input was active.
        if (source && selected)
            selected->CopyValue(source, 1);
        break;
    }
    block.Fire(0);
    return BlockAccess::Done;
}

// Input 0 wins over input 1, which then stays active. A run without input 0 counts as a reset,
// whether input 1 was active or not.
int OldBinaryMemory(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(0)) {
        block.Fire(0);
        OldStoreOutput(block, 0, 1);
    } else {
        block.Consume(1);
        block.Fire(1);
        OldStoreOutput(block, 0, 0);
    }
    return BlockAccess::Done;
}

// As in the memory above, input 1 is consumed only if input 0 was not taken. The condition counts
// as true without a readable source, so the loop output 1 fires then.
int OldWhile(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (!block.Take(0))
        block.Consume(1);
    block.Fire(OldInput<int>(block, 0, 1) ? 1 : 0);
    return BlockAccess::Done;
}

// "Switch On Parameter" as it was: every pin's source looked up, whether
// there is a tested value or not.
struct OldTested
{
    // Points into the source's own storage, so it is good only as long as the source is neither
    // written nor retyped; null, with size 0, stands for no source.
    const void* Data = nullptr;
    int Size = 0;
};

OldTested OldValueOf(OXParameter* source)
{
    return source ? OldTested{ source->ReadDataPtr(1), source->GetDataSize() } : OldTested{};
}

// Types are compared by index. -1 stands for no description, so two parameters without one count
// as alike.
int OldTypeOf(const OXParameterIn& parameter)
{
    const OXParameterTypeDesc* description = parameter.GetTypeDescription();
    return description ? description->TypeIndex : -1;
}

// The comparisons are tried in turn: text for strings, a range for floats with an epsilon, zero or
// not for booleans, and the bytes for all the rest.
bool OldMatches(const OldTested& test, const OldTested& pin, bool isFloat, bool isString, bool isBoolean,
                float epsilon)
{
    if (isString) {
        const auto* a = static_cast<const char*>(test.Data);
        const auto* b = static_cast<const char*>(pin.Data);
        // Bounded by the size of the data, so text that fills its storage without a terminator
        // ends with it. No data and empty text both have length 0 and match.
        const size_t aLength = a ? strnlen(a, static_cast<size_t>(test.Size)) : 0;
        const size_t bLength = b ? strnlen(b, static_cast<size_t>(pin.Size)) : 0;
        return aLength == bLength && (aLength == 0 || std::memcmp(a, b, aLength) == 0);
    }
    if (!test.Data || !pin.Data)
        return false;
    // An epsilon of 0 would make the range below empty, so such floats go on to the comparison of
    // bytes.
    if (isFloat && epsilon != 0.0f && test.Size >= 4 && pin.Size >= 4) {
        float tested = 0.0f;
        float value = 0.0f;
        std::memcpy(&tested, test.Data, sizeof(tested));
        std::memcpy(&value, pin.Data, sizeof(value));
        // The lower end belongs to the range and the upper one does not: a tested 1 with an
        // epsilon of 0.25 accepts 0.75 but not 1.25.
        return tested - epsilon <= value && value < tested + epsilon;
    }
    if (isBoolean && test.Size >= 4 && pin.Size >= 4) {
        int tested = 0;
        int value = 0;
        std::memcpy(&tested, test.Data, sizeof(tested));
        std::memcpy(&value, pin.Data, sizeof(value));
        return (tested == 0) == (value == 0);
    }
    // Only as many bytes as the tested value has are looked at, so a longer pin can match on its
    // beginning while a shorter one cannot. Being bytes, 0.0 and -0.0 differ here.
    return pin.Size >= test.Size && std::memcmp(test.Data, pin.Data, static_cast<size_t>(test.Size)) == 0;
}

// Looks for the first pin of the tested type whose value matches and fires the output of the same
// index. Without a test parameter or a parameter manager it ends with the input still active.
int OldSwitchOnParameter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* test = behavior.GetInputParameter(0);
    OXParameterManager* types = context.ParameterManager;
    if (!test || !types)
        return BlockAccess::Done;
    const OldTested tested = OldValueOf(behavior.GetInputSource(0));
    const int testType = OldTypeOf(*test);
    const OXParameterTypeDesc* description = test->GetTypeDescription();
    bool isFloat = description && description->TypeGuid == OXTYPE_FLOAT;
    bool isString = false;
    bool isBoolean = false;
    if (!isFloat) {
        isFloat = types->IsDerivedFrom(testType, types->ParameterGuidToType(OXTYPE_FLOAT)) != 0;
        // String and boolean ask for the very type, whereas a type derived from float is compared
        // as a float too.
        isString = testType == types->ParameterGuidToType(OXTYPE_STRING);
        isBoolean = testType == types->ParameterGuidToType(OXTYPE_BOOL);
    }
    // The epsilon is read once, at the first pin that is really compared, and for float tests
    // only; the others start as if it had been read.
    bool epsilonRead = !isFloat;
    float epsilon = 0.0f;
    int output = 0;
    // The loop ends once an output is set, so of several matching pins the lowest index wins. Pin
    // 0 is the tested value, which leaves 0 free to mean no match.
    for (int index = 1; index < behavior.GetInputParameterCount() && output == 0; ++index) {
        OXParameterIn* pin = behavior.GetInputParameter(index);
        if (!pin || OldTypeOf(*pin) != testType)
            continue;
        OXParameter* source = behavior.GetInputSource(index);
        if (!source || !tested.Data)
            continue;
        if (!epsilonRead) {
            epsilon = block.Local<float>(0, 0.0f);
            epsilonRead = true;
        }
        if (OldMatches(tested, OldValueOf(source), isFloat, isString, isBoolean, epsilon))
            output = index;
    }
    block.Consume(0);
    // Output 0 fires when no pin matched, including when there was no tested value.
    block.Fire(output);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------

// Where an input reads from.
enum class Feeder { None, Local, Output, PushingOutput, OperationResult, SharedInput, OtherSize, Count };

// FIFO and LIFO as they were: the queue's locals (entries, count, stack
// size) read once an entry comes, or goes from a queue that holds any.
template <bool FirstInFirstOut>
int OldQueue(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    struct Opened
    {
        // Points straight into the block's first local, so entries written or moved here are the
        // block's own; the count has to be stored back separately.
        int32_t* Entries = nullptr;
        int Count = 0;
        int Limit = 0;
    };
    const auto open = [&block] {
        Opened queue;
        OXParameterLocal* buffer = block.Behavior().GetLocalParameter(0);
        queue.Entries = buffer ? static_cast<int32_t*>(buffer->GetWriteDataPtr()) : nullptr;
        const int capacity = queue.Entries ? buffer->GetDataSize() / 4 : 0;
        // The tests put counts such as -2 into the local and retype it. Clamping to the room in
        // the buffer keeps every index below inside it.
        queue.Count = std::clamp(block.Local<int>(1, 0), 0, capacity);
        queue.Limit = std::clamp(block.Local<int>(2, 8), 0, capacity);
        return queue;
    };
    Opened queue;
    bool opened = false;
    // Pin 0 asks for an entry and the others bring one. Those that come are queued first, so with
    // an empty queue and pins 0 and 2 active the run fires output 0 and then output 2.
    for (int input = 1; input < block.InputCount(); ++input) {
        if (!block.Take(input))
            continue;
        if (!opened) {
            queue = open();
            opened = true;
        }
        // The pin has been consumed by now, so an entry that finds the queue full is dropped and
        // not kept for a later run.
        if (queue.Count >= queue.Limit)
            continue;
        queue.Entries[queue.Count++] = input;
        block.StoreLocal(1, queue.Count);
    }
    if (!block.Take(0))
        return BlockAccess::Done;
    block.Fire(0);
    // The queue may be open already from an entry that came in this run; otherwise it is opened
    // only if the stored count promises an entry.
    if (!opened && block.Local<int>(1, 0) > 0)
        queue = open();
    if (queue.Count > 0) {
        --queue.Count;
        block.StoreLocal(1, queue.Count);
        if constexpr (FirstInFirstOut) {
            block.Fire(queue.Entries[0]);
            // The count is already one lower, so it is the number of entries to move: 1, 3, 2
            // fires 1 and leaves 3, 2. The ranges overlap, hence memmove. The stack below would
            // fire 2 and leave 1, 3.
            std::memmove(queue.Entries, queue.Entries + 1, static_cast<size_t>(queue.Count) * 4);
        } else {
            block.Fire(queue.Entries[queue.Count]);
        }
    }
    return BlockAccess::Done;
}

// Fixture that runs a block beside a twin of the same prototype whose function is replaced by a
// reference above. Compare drives both through the same random rounds, FeedFrom and Fill give them
// sources and values, and Ran records what a run left behind.
class HeldInputRoutesTest : public LogicsTest
{
protected:
    static void Fill(OXParameter* parameter, const std::vector<uint8_t>& bytes)
    {
        // Copies no more than the parameter holds, so one draw of 64 bytes serves a float and
        // larger types alike. A parameter without storage is left alone.
        if (void* data = parameter->GetWriteDataPtr())
            std::memcpy(data, bytes.data(),
                        std::min<size_t>(bytes.size(), static_cast<size_t>(parameter->GetDataSize())));
    }

    // A source of the feeder's kind, given to the input: the parameter that
    // holds the value, filled with the bytes; null for none.
    OXParameter* FeedFrom(OXBehavior* block, int index, Feeder feeder, OXGUID otherType)
    {
        OXParameterIn* input = block->GetInputParameter(index);
        // Taken from the input at this moment, as the tests retype inputs between rounds; the
        // sources made below match the current type.
        const int type = input->GetType();
        switch (feeder) {
        case Feeder::None:
            input->SetDirectSource(nullptr);
            return nullptr;
        case Feeder::Local: {
            OXParameterLocal* local = context->CreateOXParameterLocal("local", type, 0);
            EXPECT_EQ(input->SetDirectSource(local), OX_OK);
            return local;
        }
        case Feeder::Output:
        case Feeder::PushingOutput: {
            OXParameterOut* output = context->CreateOXParameterOut("output", type, 0);
            if (feeder == Feeder::PushingOutput)
                output->AddDestination(context->CreateOXParameterLocal("pushed", type, 0), 0);
            EXPECT_EQ(input->SetDirectSource(output), OX_OK);
            return output;
        }
        // The input reads the operation's result, but a value is given to the operation through
        // its operand, so the operand is what the caller has to fill.
        case Feeder::OperationResult: {
            const OXGUID guid = input->GetGUID();
            OXParameterOperation* operation =
                context->CreateOXParameterOperation("pass", OXGUID(0x7272, 0x7373), guid, guid, OXTYPE_NONE);
            OXParameterLocal* operand = context->CreateOXParameterLocal("operand", type, 0);
            EXPECT_EQ(operation->GetFirstOperand()->SetDirectSource(operand), OX_OK);
            EXPECT_EQ(input->SetDirectSource(operation->GetResult()), OX_OK);
            return operand;
        }
        // The value lies two links away: the input shares the source of another input, which reads
        // the local returned here.
        case Feeder::SharedInput: {
            OXParameterIn* shared = context->CreateOXParameterIn("shared", type, 0);
            OXParameterLocal* local = context->CreateOXParameterLocal("local", type, 0);
            EXPECT_EQ(shared->SetDirectSource(local), OX_OK);
            EXPECT_EQ(input->ShareSourceWith(shared), OX_OK);
            return local;
        }
        default: {
            // The link is made while the types still agree and the local is retyped afterwards, so
            // the input ends up with a source whose size may not be the one it expects.
            OXParameterLocal* local = context->CreateOXParameterLocal("local", type, 0);
            EXPECT_EQ(input->SetDirectSource(local), OX_OK);
            local->SetGUID(otherType);
            return local;
        }
        }
    }

    static std::vector<uint8_t> Bytes(OXParameter* parameter)
    {
        // A missing parameter and one without data both give an empty list. The size is part of
        // the comparison, since lists of different lengths differ.
        const auto* data = parameter ? static_cast<const uint8_t*>(parameter->GetReadDataPtr(0)) : nullptr;
        return data ? std::vector<uint8_t>(data, data + parameter->GetDataSize()) : std::vector<uint8_t>();
    }

    // Everything a run leaves: pins, then the bytes of each output and of
    // each output's destinations; the fired outputs are cleared for the next.
    static std::vector<std::vector<uint8_t>> Ran(OXBehavior* block, bool locals = false)
    {
        std::vector<uint8_t> pins;
        for (int index = 0; index < block->GetInputCount(); ++index)
            pins.push_back(block->IsInputActive(index) ? 1 : 0);
        for (int index = 0; index < block->GetOutputCount(); ++index) {
            pins.push_back(block->IsOutputActive(index) ? 1 : 0);
            // Cleared once noted, or the next round would find this round's outputs still active.
            // Inputs need no clearing, as Compare sets every one of them before a run.
            block->ActivateOutput(index, 0);
        }
        std::vector<std::vector<uint8_t>> state{ pins };
        for (int index = 0; index < block->GetOutputParameterCount(); ++index) {
            OXParameterOut* output = block->GetOutputParameter(index);
            state.push_back(Bytes(output));
            for (int destination = 0; destination < output->GetDestinationCount(); ++destination)
                state.push_back(Bytes(output->GetDestination(destination)));
        }
        for (int index = 0; locals && index < block->GetLocalParameterCount(); ++index)
            state.push_back(Bytes(block->GetLocalParameter(index)));
        return state;
    }

    // Stands in where a test has nothing to wire. It draws no random number.
    struct Unwired
    {
        void operator()(std::mt19937&, OXBehavior*) const {}
    };

    // Runs of the block and of its twin on the old function, which answer
    // alike, from random sources, new ones in a third of the rounds and new
    // values in the others: value bytes are floats of a small range, words,
    // or any bytes.
    // prepare(random, twin) may set up more of either twin the same way, and
    // wire(random, twin) after the sources are fed; locals are compared too
    // on request. Each input is active in activeQuarters of four runs.
    template <class Prepare, class Wire = Unwired>
    void Compare(OXBehavior* block, OXBehaviorFunction oracleFunction, uint32_t seed, int rounds, Prepare&& prepare,
                 Wire&& wire = Wire(), bool locals = false, uint32_t activeQuarters = 3)
    {
        // An assertion that fails here or below leaves Compare only; the test that called it goes
        // on with its next line.
        ASSERT_NE(block, nullptr);
        OXBehavior* oracle = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        ASSERT_EQ(oracle->InitFromGuid(block->GetPrototypeGuid()), OX_OK);
        ASSERT_EQ(script->AddSubBehavior(oracle), OX_OK);
        OXBehavior* twins[2] = { block, oracle };
        const OXGUID otherTypes[] = { OXTYPE_INT,    OXTYPE_VECTOR, OXTYPE_MATRIX,
                                      OXTYPE_STRING, OXTYPE_BOOL,   OXTYPE_2DVECTOR };
        // For each twin, the parameter that holds each input's value. Kept between rounds so that
        // new values can be filled in without making new links.
        std::vector<OXParameter*> holders[2];
        std::mt19937 random(seed);
        for (int round = 0; round < rounds; ++round) {
            // One draw seeds a generator for each twin, so both see the same sequence. Whatever
            // prepare and wire draw may depend only on that generator and on state the twins have
            // in common; otherwise the sequences drift apart and the comparison means nothing.
            const uint32_t setup = random();
            int answers[2] = {};
            for (int side = 0; side < 2; ++side) {
                OXBehavior* twin = twins[side];
                std::mt19937 same(setup);
                prepare(same, twin);
                // Set again in every round and after prepare, so that a callback run there cannot
                // leave the twin with another function.
                if (twin == oracle)
                    twin->SetFunction(oracleFunction);
                // Round 0 always links, and draws nothing for it; both twins skip that draw alike.
                const bool relink = round == 0 || same() % 3 == 0;
                // Inputs may have come or gone in prepare. A new one has no holder, and so no
                // value to fill, until a round that links again.
                holders[side].resize(static_cast<size_t>(twin->GetInputParameterCount()));
                for (int index = 0; index < twin->GetInputParameterCount(); ++index) {
                    std::vector<uint8_t> bytes(64);
                    const uint32_t kind = same() % 3;
                    for (size_t at = 0; at < bytes.size(); at += 4) {
                        uint32_t word = same();
                        if (kind == 0) {
                            // Multiples of 1/16 from -125 to 125: a word of 2001 gives 0.0625.
                            // Such values make ordinary blends and comparisons likely.
                            const float value = static_cast<float>(static_cast<int>(word % 4001) - 2000) / 16.0f;
                            std::memcpy(&word, &value, sizeof(word));
                        } else if (kind == 1) {
                            // Words from 0 to 8 suit booleans, counts and operators, and make
                            // equal values common.
                            word %= 9;
                        }
                        std::memcpy(&bytes[at], &word, sizeof(word));
                    }
                    const auto feeder = static_cast<Feeder>(same() % static_cast<uint32_t>(Feeder::Count));
                    const OXGUID otherType = otherTypes[same() % std::size(otherTypes)];
                    OXParameter*& holder = holders[side][static_cast<size_t>(index)];
                    // Outside such a round the old link stays and only its value changes, which is
                    // when a source remembered by the block is used again.
                    if (relink)
                        holder = FeedFrom(twin, index, feeder, otherType);
                    if (holder)
                        Fill(holder, bytes);
                }
                // Comes after the filling, so it can override both links and values. The holders
                // are not told: a source replaced here is filled in later rounds without being
                // read by this input, until the next linking.
                wire(same, twin);
                for (int index = 0; index < twin->GetInputCount(); ++index)
                    twin->ActivateInput(index, same() % 4 < activeQuarters ? 1 : 0);
                // The first twin runs before the second one is set up. State outside the blocks,
                // such as the frame time or the random generator's seed, therefore has to be set
                // by prepare for each twin.
                answers[side] = twin->ExecuteFunction();
            }
            EXPECT_EQ(answers[0], answers[1]) << "round " << round;
            // Taken after both have run. The call also clears the outputs, so it is needed once
            // for each twin in each round.
            EXPECT_EQ(Ran(block, locals), Ran(oracle, locals)) << "round " << round;
        }
    }

    // "C" alone, with a destination, or of another size.
    static void ShapeResult(std::mt19937& random, OXBehavior* block, OXContext* context)
    {
        OXParameterOut* result = block->GetOutputParameter(0);
        // A destination stays once it has been added, so later rounds all push.
        if (result->GetDestinationCount() == 0 && random() % 3 == 0)
            result->AddDestination(context->CreateOXParameterLocal("pushed", result->GetType(), 0), 0);
        // Not undone here: the result keeps its new type in later rounds unless the caller
        // restores it. ReshapeResult is the one that goes back and forth.
        if (random() % 8 == 0)
            result->SetGUID(random() % 2 ? OXTYPE_VECTOR : OXTYPE_INT);
    }

    // "C" with or without a destination and of its own type or another,
    // chosen afresh at each round, so that a run meets a result it writes
    // alone after one it pushed or retyped.
    static void ReshapeResult(std::mt19937& random, OXBehavior* block, OXContext* context, OXGUID own)
    {
        OXParameterOut* result = block->GetOutputParameter(0);
        const bool pushing = random() % 3 == 0;
        // Destinations go before the type changes and a new one is made after it, so that the
        // destination always has the result's current type.
        result->RemoveAllDestinations();
        const uint32_t type = random() % 8;
        // Six draws in eight keep the type given as own, one takes a vector and one an int.
        result->SetGUID(type == 0 ? OXTYPE_VECTOR : type == 1 ? OXTYPE_INT : own);
        if (pushing)
            result->AddDestination(context->CreateOXParameterLocal("pushed", result->GetType(), 0), 0);
    }
};

TEST_F(HeldInputRoutesTest, InterpolationsReadAndWriteAsThroughTheirSourcesPointers)
{
    const auto shape = [this](std::mt19937& random, OXBehavior* block) { ShapeResult(random, block, context); };
    Compare(Block(InterpolatorFloatGuid), OldInterpolation<float>, 1, 600, shape);
    Compare(Block(InterpolatorIntGuid), OldInterpolation<int32_t>, 2, 400, shape);
    Compare(Block(InterpolatorVectorGuid), OldInterpolation<NuVector>, 3, 400, shape);
    Compare(Block(InterpolatorColorGuid), OldInterpolation<NuColor>, 4, 400, shape);
    // The general interpolator follows the type of its output, taken up by the edit callback, so
    // it covers the two types that have no block of their own here.
    for (const OXGUID type : { OXTYPE_2DVECTOR, OXTYPE_RECT }) {
        OXBehavior* generic = Block(InterpolatorGuid);
        generic->GetOutputParameter(0)->SetGUID(type);
        generic->CallCallbackFunction(OXCB_EDITED);
        const auto retyped = [&, type](std::mt19937& random, OXBehavior* block) {
            // Compare makes the second twin from the prototype, and ShapeResult may have changed
            // the type in the round before. The type is therefore put back, and the callback run,
            // ahead of each round.
            if (block->GetOutputParameter(0)->GetGUID() != type) {
                block->GetOutputParameter(0)->SetGUID(type);
                block->CallCallbackFunction(OXCB_EDITED);
            }
            ShapeResult(random, block, context);
        };
        Compare(generic, type == OXTYPE_RECT ? OldInterpolation<NuRect> : OldInterpolation<Nu2DVector>, 5, 300,
                retyped);
    }
}

TEST_F(HeldInputRoutesTest, ThresholdClampsAsThroughItsSourcesPointers)
{
    Compare(Block(ThresholdGuid), OldThreshold, 6, 1500,
            [this](std::mt19937& random, OXBehavior* block) { ShapeResult(random, block, context); });
}

TEST_F(HeldInputRoutesTest, TestComparesAsThroughItsSourcesPointers)
{
    // Operands of every type the test reads; operators within and beyond
    // the enumeration.
    const OXGUID operandTypes[] = { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_PERCENTAGE,
                                    OXTYPE_INT,   OXTYPE_BOOL,  OXTYPE_STRING };
    // Input 0 is the operator and keeps its type. Its values come from Compare, whose small words
    // of 0 to 8 reach 1 to 6 and numbers on either side of them.
    const auto retype = [&](std::mt19937& random, OXBehavior* block) {
        for (int index = 1; index < block->GetInputParameterCount(); ++index)
            block->GetInputParameter(index)->SetGUID(operandTypes[random() % std::size(operandTypes)]);
    };
    Compare(Block(TestGuid), OldTest, 7, 2000, retype);
    // Without a second operand, which reads as no source.
    Compare(Block(TestGuid), OldTest, 17, 300, [&](std::mt19937& random, OXBehavior* block) {
        // Three inputs are there only in the first round of each twin, so the operand is taken out
        // once and stays out.
        if (block->GetInputParameterCount() == 3)
            context->DestroyObject(block->RemoveInputParameter(2));
        retype(random, block);
    });
}

TEST_F(HeldInputRoutesTest, CounterCountsAsThroughItsSourcesPointers)
{
    // The random words reach the edges that the reference spells out: a step of 0, and starts and
    // steps whose sums wrap around 32 bits.
    Compare(Block(CounterGuid), OldCounter, 8, 1500,
            [this](std::mt19937& random, OXBehavior* block) { ShapeResult(random, block, context); });
}

// Blocks whose usual route writes their result only where that runs
// nothing else, and leaves every other write to a route out of line.
TEST_F(HeldInputRoutesTest, ResultsWrittenAloneOrPushedAnswerAsTheirOracles)
{
    const struct
    {
        OXGUID Guid;
        OXBehaviorFunction Oracle;
    } cases[] = {
        { InterpolatorFloatGuid, OldInterpolation<float> },     { InterpolatorIntGuid, OldInterpolation<int32_t> },
        { InterpolatorVectorGuid, OldInterpolation<NuVector> }, { InterpolatorColorGuid, OldInterpolation<NuColor> },
        { ThresholdGuid, OldThreshold },                        { CounterGuid, OldCounter },
    };
    // Each case gets a seed of its own; the seeds are fixed, so a failing round comes back in the
    // next run.
    uint32_t seed = 20;
    for (const auto& entry : cases) {
        OXBehavior* block = Block(entry.Guid);
        ASSERT_NE(block, nullptr);
        // Noted before the first round, because ReshapeResult changes the type and needs to know
        // the one to return to.
        const OXGUID own = block->GetOutputParameter(0)->GetGUID();
        Compare(block, entry.Oracle, seed++, 600,
                [&](std::mt19937& random, OXBehavior* twin) { ReshapeResult(random, twin, context, own); });
    }
}

// The value seen kept at times in a local of another size, or set.
TEST_F(HeldInputRoutesTest, BoolEventsCompareAsWithTheValueSeenByIndex)
{
    const OXGUID seenTypes[] = { OXTYPE_BOOL,   OXTYPE_BOOL,     OXTYPE_INT,    OXTYPE_FLOAT,
                                 OXTYPE_VECTOR, OXTYPE_2DVECTOR, OXTYPE_MATRIX, OXTYPE_STRING };
    const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
        OXParameterLocal* seen = block->GetLocalParameter(0);
        if (random() % 6 == 0)
            seen->SetGUID(seenTypes[random() % std::size(seenTypes)]);
        const int value = static_cast<int>(random() % 3);
        // The local may just have been retyped, so its size is checked before four bytes are
        // copied into it. The values 0 to 2 include one that is true without being 1.
        if (random() % 4 == 0 && seen->GetDataSize() >= static_cast<int>(sizeof(value)))
            std::memcpy(seen->GetWriteDataPtr(), &value, sizeof(value));
    };
    // The value seen lives in a local and shows in no output, so the locals are compared as well.
    Compare(Block(BoolEventGuid), OldBoolEvent<false>, 28, 1000, prepare, Unwired(), true);
    Compare(Block(SpecificBoolEventGuid), OldBoolEvent<true>, 29, 1000, prepare, Unwired(), true);
}

TEST_F(HeldInputRoutesTest, BinarySwitchChoosesAsThroughItsSourcesPointer)
{
    Compare(Block(BinarySwitchGuid), OldBinarySwitch, 27, 1000, [](std::mt19937&, OXBehavior*) {});
}

TEST_F(HeldInputRoutesTest, WhileLoopsAsThroughItsSourcesPointer)
{
    Compare(Block(WhileGuid), OldWhile, 34, 1000, [](std::mt19937&, OXBehavior*) {});
}

// "Current" of every shape ReshapeResult makes, at times set to a value
// past the outputs or below -1, with the outputs after "Exit Reset" growing
// from 1 to 4.
TEST_F(HeldInputRoutesTest, SequencerStepsAsWithCurrentByIndex)
{
    Compare(Block(SequencerGuid), OldSequencer, 26, 1500, [&](std::mt19937& random, OXBehavior* twin) {
        ReshapeResult(random, twin, context, OXTYPE_INT);
        const int outputs = 2 + static_cast<int>(random() % 4);
        // Outputs are only added, so their number never falls from one round to the next; both
        // twins draw the same target.
        while (twin->GetOutputCount() < outputs)
            twin->AddOutput("Out");
        OXParameterOut* current = twin->GetOutputParameter(0);
        // From -3 to 5. With three outputs a 5 becomes 6 in the next step, is past the end and
        // goes back to 0, which fires output 1.
        const int value = static_cast<int>(random() % 9) - 3;
        if (random() % 3 == 0 && current->GetDataSize() >= static_cast<int>(sizeof(value)))
            std::memcpy(current->GetWriteDataPtr(), &value, sizeof(value));
    });
}

// Adds or deletes pins at the end until the block has as many as asked.
void ResizePins(OXBehavior* block, int inputs, int outputs)
{
    while (block->GetInputCount() < inputs)
        block->AddInput("In");
    // Pins go from the end. The assertion leaves the function when a deletion is refused; without
    // it the loop would not end.
    while (block->GetInputCount() > inputs)
        ASSERT_EQ(block->DeleteInput(block->GetInputCount() - 1), OX_OK);
    while (block->GetOutputCount() < outputs)
        block->AddOutput("Out");
    while (block->GetOutputCount() > outputs)
        ASSERT_EQ(block->DeleteOutput(block->GetOutputCount() - 1), OX_OK);
}

// Pin lists of 0 to 40 pins, grown and cut between rounds, so that some
// slots lie beyond those whose activity the behaviour keeps, and at times a
// first pin whose activity another behaviour (made by keeper()) keeps.
template <class Keeper>
void ReshapePins(std::mt19937& random, OXBehavior* block, Keeper&& keeper)
{
    if (random() % 8 == 0) {
        // A fresh block each time, whose own first pin takes the place of this block's.
        OXBehavior* other = keeper();
        if (block->GetInputCount() > 0 && random() % 2)
            block->ReplaceInput(0, other->GetInput(0));
        else if (block->GetOutputCount() > 0)
            block->ReplaceOutput(0, other->GetOutput(0));
    }
    if (random() % 4 != 0)
        return;
    const int inputs = static_cast<int>(random() % 41);
    // Half of the reshapes have as many outputs as inputs; the others draw the two numbers apart.
    ResizePins(block, inputs, random() % 2 ? inputs : static_cast<int>(random() % 41));
}

TEST_F(HeldInputRoutesTest, NopPassesItsActivationOnAsPinByPin)
{
    const auto resize = [this](std::mt19937& random, OXBehavior* block) {
        ReshapePins(random, block, [this] { return Block(NopGuid); });
    };
    Compare(Block(NopGuid), OldNop, 9, 600, resize);
}

// Pins reshaped as above at times, or made afresh (1 to 8 inputs, all kept
// by the block), a "pIn" for each input at times (so that inputs past the
// first kept sources, or without a parameter, are chosen), the inputs
// mostly idle, and "Selected" pushing or retyped.
TEST_F(HeldInputRoutesTest, ParameterSelectorCopiesAsWithTheChosenSourceByIndex)
{
    const auto prepare = [this](std::mt19937& random, OXBehavior* block) {
        const uint32_t draw = random() % 16;
        if (draw == 0) {
            ReshapePins(random, block, [this] { return Block(NopGuid); });
        } else if (draw < 4) {
            // Cut to nothing before growing again, so that a first pin borrowed from another block
            // goes too and all the new pins are the block's own.
            ResizePins(block, 0, 0);
            ResizePins(block, 1 + static_cast<int>(random() % 8), 1 + static_cast<int>(random() % 2));
        }
        if (random() % 3 == 0)
            block->CallCallbackFunction(OXCB_EDITED);
        if (random() % 4 == 0)
            ReshapeResult(random, block, context, OXTYPE_FLOAT);
    };
    // Each input is active in one run of four. With the usual three, input 0 would nearly always
    // be the lowest active one, and the later inputs would hardly be chosen.
    Compare(Block(ParameterSelectorGuid), OldParameterSelector, 33, 1500, prepare, Unwired(), false, 1);
}

// Lists damaged between rounds: at times the last input or output
// parameter taken out, and put back (of the type given) once too few are
// left, so that a block finds fewer than it declares.
void DamageLists(std::mt19937& random, OXBehavior* block, OXContext* context, int inputs, int outputs, int type)
{
    // Each kind of damage comes once in 24 rounds or so and repair more often, so the lists are
    // short for a few rounds and then complete again. Both twins have equal lists and take the
    // same branch.
    const int draw = static_cast<int>(random() % 24);
    if (draw == 0 && block->GetInputParameterCount() > 0)
        context->DestroyObject(block->RemoveInputParameter(block->GetInputParameterCount() - 1));
    else if (draw == 1 && block->GetOutputParameterCount() > 0)
        context->DestroyObject(block->RemoveOutputParameter(block->GetOutputParameterCount() - 1));
    else if (draw < 6 && block->GetInputParameterCount() < inputs)
        block->CreateInputParameter("again", type);
    else if (draw < 10 && block->GetOutputParameterCount() < outputs)
        block->CreateOutputParameter("again", type);
}

// Outputs given destinations or another type at times, or back to their
// own, and inputs that read the block's own outputs: writes that push, or
// that the short route refuses, and reads of values the run itself wrote.
void ShapeOwnOutputs(std::mt19937& random, OXBehavior* block, OXContext* context, const OXGUID* types, int typeCount)
{
    for (int index = 0; index < block->GetOutputParameterCount(); ++index) {
        OXParameterOut* output = block->GetOutputParameter(index);
        const uint32_t draw = random() % 12;
        // The type is read at this moment; a later draw may retype the output while the
        // destination keeps its own type.
        if (draw == 0 && output->GetDestinationCount() == 0)
            output->AddDestination(context->CreateOXParameterLocal("pushed", output->GetType(), 0), 0);
        else if (draw == 1)
            output->SetGUID(types[random() % static_cast<uint32_t>(typeCount)]);
        else if (draw == 2)
            output->RemoveAllDestinations();
    }
    if (random() % 3 == 0 && block->GetOutputParameterCount() > 0) {
        // The one added lets the index fall just past the list, where no input is found and
        // nothing is wired. It also keeps the modulus from being 0 when every input has been taken
        // out.
        const int input = static_cast<int>(random() % static_cast<uint32_t>(block->GetInputParameterCount() + 1));
        const int output = static_cast<int>(random() % static_cast<uint32_t>(block->GetOutputParameterCount()));
        if (OXParameterIn* wired = block->GetInputParameter(input))
            wired->SetDirectSource(block->GetOutputParameter(output));
    }
}

TEST_F(HeldInputRoutesTest, ProgressionsRunAsWithEveryParameterByIndex)
{
    const OXGUID outputTypes[] = { OXTYPE_FLOAT,  OXTYPE_TIME, OXTYPE_PERCENTAGE, OXTYPE_INT,
                                   OXTYPE_VECTOR, OXTYPE_BOOL, OXTYPE_2DVECTOR };
    struct Case
    {
        OXGUID Guid;
        bool TimeBased;
        OXBehaviorFunction Oracle;
        // How many inputs the list is repaired up to.
        int Inputs;
    };
    const Case cases[] = {
        { LinearProgressionGuid, true, OldProgression<false, OldClock::Time>, 3 },
        { LinearProgressionGuid, false, OldProgression<false, OldClock::Steps>, 3 },
        { NoiseProgressionGuid, true, OldProgression<true, OldClock::Time>, 6 },
        { NoiseProgressionGuid, false, OldProgression<true, OldClock::Steps>, 6 },
    };
    uint32_t seed = 20;
    for (const Case& each : cases) {
        const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
            // The setting picks the clock; its callback runs once it changes.
            int timeBased = 0;
            block->GetLocalParameterValue(0, &timeBased);
            // The setting is compared as zero or not, so a twin that already has the clock wanted
            // is left alone.
            if ((timeBased != 0) != each.TimeBased) {
                timeBased = each.TimeBased ? 1 : 0;
                block->SetLocalParameterValue(0, &timeBased, 4);
                block->CallCallbackFunction(OXCB_SETTINGSEDITED);
            }
            DamageLists(random, block, context, each.Inputs, 4, Type(OXTYPE_FLOAT));
            // From 0 to 15.75 in quarters, which floats hold exactly. The behaviour context is
            // shared, so both twins set it to the same value just before they run.
            context->GetBehaviorContext().DeltaTime = static_cast<float>(random() % 64) / 4.0f;
        };
        const auto wire = [&](std::mt19937& random, OXBehavior* block) {
            ShapeOwnOutputs(random, block, context, outputTypes, static_cast<int>(std::size(outputTypes)));
            // The noise's harmonics, a loop count, stay few.
            if (OXParameterIn* harmonics = block->GetInputParameter(5)) {
                // From 0 to 4, in place of the random word that Compare has filled in.
                const int few = static_cast<int>(random() % 5);
                OXParameterLocal* local = context->CreateOXParameterLocal("harmonics", harmonics->GetType(), 0);
                local->SetValue(&few, 4);
                // In one round of four, or if the local is refused, the input has no source and
                // the block falls back to its own default.
                if (random() % 4 == 0 || harmonics->SetDirectSource(local) != OX_OK)
                    harmonics->SetDirectSource(nullptr);
            }
        };
        Compare(Block(each.Guid), each.Oracle, seed++, 1500, prepare, wire);
    }
}

// FIFO and LIFO with one to four entry pins, or many, so that runs meet
// entries coming or none; the count set, or retyped to sizes held and not
// held in the local, and the stack size changed through its callback.
TEST_F(HeldInputRoutesTest, QueuesServeAsWithTheirLocalsByIndex)
{
    const struct
    {
        OXGUID Guid;
        OXBehaviorFunction Oracle;
    } cases[] = { { FifoGuid, OldQueue<true> }, { LifoGuid, OldQueue<false> } };
    const OXGUID countTypes[] = { OXTYPE_INT, OXTYPE_INT, OXTYPE_BOOL, OXTYPE_2DVECTOR, OXTYPE_MATRIX };
    uint32_t seed = 40;
    for (const auto& each : cases) {
        const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
            const uint32_t draw = random() % 8;
            if (draw == 0) {
                // 34 pins make many entries arrive at once, more than the stack sizes drawn below
                // can hold.
                const int sizes[] = { 1, 2, 4, 34 };
                const int pins = sizes[random() % std::size(sizes)];
                ResizePins(block, pins, pins);
            } else if (draw == 1) {
                // From -1 to 5, so sizes that leave no room at all occur. The callback after it
                // lets the block take up the new size.
                const int stackSize = static_cast<int>(random() % 7) - 1;
                block->SetLocalParameterValue(2, &stackSize, 4);
                block->CallCallbackFunction(OXCB_SETTINGSEDITED);
            } else if (draw == 2) {
                block->GetLocalParameter(1)->SetGUID(countTypes[random() % std::size(countTypes)]);
            }
            // The count is overwritten in about half of the rounds, among them those that have
            // just retyped it.
            if (draw < 4) {
                OXParameterLocal* count = block->GetLocalParameter(1);
                const int value = static_cast<int>(random() % 9) - 2;
                // The pointer is fetched after any retyping, and the size shows whether an int
                // still fits.
                if (void* data = count->GetWriteDataPtr(); data && count->GetDataSize() >= 4)
                    std::memcpy(data, &value, sizeof(value));
            }
        };
        // The locals are compared in full, so the entries left behind the count have to agree too,
        // and not just the ones still queued.
        Compare(Block(each.Guid), each.Oracle, seed++, 1500, prepare, Unwired(), true);
    }
}

// "State" pushing, retyped, or taken out and put back.
TEST_F(HeldInputRoutesTest, BinaryMemoryStoresAsWithStateByIndex)
{
    Compare(Block(BinaryMemoryGuid), OldBinaryMemory, 35, 1500, [this](std::mt19937& random, OXBehavior* block) {
        DamageLists(random, block, context, 0, 1, Type(OXTYPE_BOOL));
        // The output may be missing in this round, and ReshapeResult needs it.
        if (block->GetOutputParameterCount() > 0)
            ReshapeResult(random, block, context, OXTYPE_BOOL);
    });
}

// The Timer and the Delayer, each with its "Duration" or "Wait" input damaged
// and its outputs retyped.
TEST_F(HeldInputRoutesTest, TimerAndDelayerRunAsWithEveryParameterByIndex)
{
    const struct
    {
        OXGUID Guid;
        OXBehaviorFunction Oracle;
        // How many outputs the list is repaired up to: the Timer has its elapsed time and the
        // frame's time, the Delayer only the former.
        int DamagedOutputs;
        OXGUID OutputTypes[4];
        uint32_t Seed;
    } cases[] = {
        { TimerGuid, OldTimer, 2, { OXTYPE_TIME, OXTYPE_FLOAT, OXTYPE_INT, OXTYPE_2DVECTOR }, 30 },
        { DelayerGuid, OldDelayer, 1, { OXTYPE_FLOAT, OXTYPE_TIME, OXTYPE_INT, OXTYPE_2DVECTOR }, 31 },
    };
    for (const auto& each : cases) {
        const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
            // The one input, "Duration" or "Wait", is put back as a time. It counts as 0 for as
            // long as it is missing.
            DamageLists(random, block, context, 1, each.DamagedOutputs, Type(OXTYPE_TIME));
            context->GetBehaviorContext().DeltaTime = static_cast<float>(random() % 64) / 4.0f;
        };
        const auto wire = [&](std::mt19937& random, OXBehavior* block) {
            ShapeOwnOutputs(random, block, context, each.OutputTypes, static_cast<int>(std::size(each.OutputTypes)));
        };
        Compare(Block(each.Guid), each.Oracle, each.Seed, 1500, prepare, wire);
    }
}

// Weights of 1 to 18 outputs (the first four read from their kept sources,
// more than 16 in a block of their own), the output chosen last excluded
// or not; the generator seeded alike for both twins.
TEST_F(HeldInputRoutesTest, RandomSwitchWeighsAsWithEveryInputByIndex)
{
    const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
        if (random() % 4 == 0) {
            const int outputs = 1 + static_cast<int>(random() % 18);
            while (block->GetOutputCount() < outputs)
                block->AddOutput("Out");
            while (block->GetOutputCount() > outputs)
                ASSERT_EQ(block->DeleteOutput(block->GetOutputCount() - 1), OX_OK);
            // Pins were added or deleted by hand; the callback lets the block bring its weights
            // into line with them.
            block->CallCallbackFunction(OXCB_EDITED);
        }
        const int forbid = static_cast<int>(random() % 2);
        // From -1 to 6, so at times an index beyond the current outputs, which excludes nothing.
        const int last = static_cast<int>(random() % 8) - 1;
        block->SetLocalParameterValue(0, &forbid, 4);
        block->SetLocalParameterValue(1, &last, 4);
        // The random generator is shared by everything that calls NuRand. Seeding it for each twin
        // just before its run gives both the same number.
        NuSrand(random());
    };
    // The locals are compared because the choice is also stored in local 1 when repeats are
    // forbidden.
    Compare(Block(RandomSwitchGuid), OldRandomSwitch, 31, 2000, prepare, Unwired(), true);
}

// The setting and the output chosen last retyped to sizes held and not held
// in their locals, or set; outputs from 1 to 6.
TEST_F(HeldInputRoutesTest, RandomSwitchReadsAndWritesItsLocalsAsByIndex)
{
    const OXGUID localTypes[] = { OXTYPE_INT, OXTYPE_INT, OXTYPE_BOOL, OXTYPE_FLOAT, OXTYPE_2DVECTOR, OXTYPE_MATRIX };
    const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
        if (random() % 4 == 0) {
            const int outputs = 1 + static_cast<int>(random() % 6);
            while (block->GetOutputCount() < outputs)
                block->AddOutput("Out");
            while (block->GetOutputCount() > outputs)
                ASSERT_EQ(block->DeleteOutput(block->GetOutputCount() - 1), OX_OK);
            block->CallCallbackFunction(OXCB_EDITED);
        }
        // Both locals go through the same draws: the setting in 0 and the last choice in 1.
        // Retyping comes first and the value after it, if it still fits.
        for (int index = 0; index < 2; ++index) {
            OXParameterLocal* local = block->GetLocalParameter(index);
            if (random() % 5 == 0)
                local->SetGUID(localTypes[random() % std::size(localTypes)]);
            const int value = static_cast<int>(random() % 8) - 1;
            if (void* data = local->GetWriteDataPtr(); data && local->GetDataSize() >= 4 && random() % 2)
                std::memcpy(data, &value, sizeof(value));
        }
        NuSrand(random());
    };
    Compare(Block(RandomSwitchGuid), OldRandomSwitch, 36, 2000, prepare, Unwired(), true);
}

// Tests of every type the block compares, pins that read the tested source
// itself (so that some match), no tested value at all.
TEST_F(HeldInputRoutesTest, SwitchOnParameterMatchesAsWithEveryPinLookedUp)
{
    const OXGUID testTypes[] = { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_INT, OXTYPE_BOOL, OXTYPE_STRING };
    const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
        if (random() % 4 == 0) {
            const int outputs = 1 + static_cast<int>(random() % 7);
            while (block->GetOutputCount() < outputs)
                block->AddOutput("Out");
            while (block->GetOutputCount() > outputs)
                ASSERT_EQ(block->DeleteOutput(block->GetOutputCount() - 1), OX_OK);
            // The type changes together with the outputs, and the edit callback follows both, so
            // that the block can match its pins to the new test.
            block->GetInputParameter(0)->SetGUID(testTypes[random() % std::size(testTypes)]);
            block->CallCallbackFunction(OXCB_EDITED);
        }
        // One of 0, 0.125, 0.25 and 0.375; 0 sends floats to the comparison of bytes.
        const float epsilon = static_cast<float>(random() % 4) / 8.0f;
        block->SetLocalParameterValue(0, &epsilon, 4);
    };
    // Independent random values seldom agree. Linking a third of the pins to the tested source
    // makes matches common, and gives several in one run, of which the lowest must win.
    const auto wire = [](std::mt19937& random, OXBehavior* block) {
        OXParameterIn* test = block->GetInputParameter(0);
        for (int index = 1; test && index < block->GetInputParameterCount(); ++index)
            if (random() % 3 == 0)
                block->GetInputParameter(index)->SetDirectSource(test->GetDirectSource());
    };
    Compare(Block(SwitchOnParameterGuid), OldSwitchOnParameter, 32, 2000, prepare, wire);
}

// A "Float" test against pins of its type and of another, the values of
// the test and the pins drawn from a few words (so that many match, exactly
// or within the epsilon, on their first word or on every word), the
// epsilon set, or retyped to sizes held and not held in its local.
TEST_F(HeldInputRoutesTest, SwitchOnParameterMatchesHeldFloatsAsWithEveryPinLookedUp)
{
    const OXGUID epsilonTypes[] = { OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_INT, OXTYPE_MATRIX };
    const auto prepare = [&](std::mt19937& random, OXBehavior* block) {
        if (random() % 4 == 0) {
            const int outputs = 1 + static_cast<int>(random() % 6);
            ResizePins(block, 1, outputs);
            block->GetInputParameter(0)->SetGUID(OXTYPE_FLOAT);
            block->CallCallbackFunction(OXCB_EDITED);
        }
        // A pin turned into an int no longer has the tested type and has to be passed over, even
        // when its bytes are the same.
        for (int index = 1; index < block->GetInputParameterCount(); ++index)
            if (random() % 6 == 0)
                block->GetInputParameter(index)->SetGUID(random() % 2 ? OXTYPE_INT : OXTYPE_FLOAT);
        OXParameterLocal* epsilon = block->GetLocalParameter(0);
        if (random() % 6 == 0)
            epsilon->SetGUID(epsilonTypes[random() % std::size(epsilonTypes)]);
        // One of 0, 0.25 and 0.5. Against the first words below, a tested 1.5 with 0.5 accepts 1,
        // 1.125 and 1.5 but not 2, which lies on the open end.
        const float value = static_cast<float>(random() % 3) / 4.0f;
        if (void* data = epsilon->GetWriteDataPtr(); data && epsilon->GetDataSize() >= 4)
            std::memcpy(data, &value, sizeof(value));
    };
    const auto wire = [](std::mt19937& random, OXBehavior* block) {
        const float firstWords[] = { 1.0f, 1.125f, 1.5f, 2.0f };
        for (int index = 0; index < block->GetInputParameterCount(); ++index) {
            // Works on whatever source Compare linked, so its size may differ from a float's; the
            // loop below stays within that size.
            OXParameter* source = block->GetInputParameter(index)->GetDirectSource();
            auto* data = source ? static_cast<uint8_t*>(source->GetWriteDataPtr()) : nullptr;
            for (int at = 0; data && at + 4 <= std::min(source->GetDataSize(), 16); at += 4) {
                // The first word decides a match within the epsilon. The later ones, 0 or 1, count
                // only where a source of several words is compared by its bytes.
                const float word =
                    at == 0 ? firstWords[random() % std::size(firstWords)] : static_cast<float>(random() % 2);
                std::memcpy(data + at, &word, sizeof(word));
            }
        }
    };
    Compare(Block(SwitchOnParameterGuid), OldSwitchOnParameter, 37, 2000, prepare, wire);
}

// The peek of kept sources against a walk of each input, on lists edited
// between rounds: sources set, shared, cleared and destroyed, inputs added,
// replaced, removed and destroyed. A peek that answers must answer the walk;
// the lists are read between rounds so that most peeks find their sources.
TEST_F(HeldInputRoutesTest, PeekedSourcesAreTheInputsFinalSources)
{
    // A fixed seed, so a failure names a round that can be reached again.
    std::mt19937 random(10);
    std::vector<OXParameter*> pool;
    const int type = Type(OXTYPE_FLOAT);
    for (int index = 0; index < 6; ++index) {
        pool.push_back(context->CreateOXParameterLocal("local", type, 0));
        pool.push_back(context->CreateOXParameterOut("output", type, 0));
    }
    std::vector<OXParameterIn*> shared;
    for (int index = 0; index < 3; ++index)
        shared.push_back(context->CreateOXParameterIn("shared", type, 0));
    OXBehavior* blocks[] = { Block(InterpolatorFloatGuid), Block(ThresholdGuid), Block(TestGuid) };
    // Counts the peeks that answered for at least one input, so that the test cannot pass on
    // refusals alone.
    int answered = 0;
    for (int round = 0; round < 3000; ++round) {
        OXBehavior* block = blocks[random() % std::size(blocks)];
        // Null in one case of six, so inputs lose their source at times.
        const auto anySource = [&]() -> OXParameter* {
            return random() % 6 == 0 ? nullptr : pool[random() % pool.size()];
        };
        switch (random() % 9) {
        case 0:
        case 1:
        case 2:
            // The index may lie past the end of the list, where there is no input and the round
            // edits nothing.
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 5)))
                input->SetDirectSource(anySource());
            break;
        case 3:
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 5)))
                input->ShareSourceWith(shared[random() % shared.size()]);
            break;
        case 4:
            // Changes an input that belongs to no block. Every input sharing it gets another final
            // source without having been touched itself.
            shared[random() % shared.size()]->SetDirectSource(anySource());
            break;
        case 5: {
            // A source destroyed, and another made in its place.
            const size_t at = random() % pool.size();
            context->DestroyObject(pool[at]);
            // The slot is refilled at once, so that no later draw hands out the destroyed
            // parameter.
            pool[at] = random() % 2 ? static_cast<OXParameter*>(context->CreateOXParameterLocal("local", type, 0))
                                    : context->CreateOXParameterOut("output", type, 0);
            break;
        }
        case 6:
            if (block->GetInputParameterCount() < 6)
                block->CreateInputParameter("more", type)->SetDirectSource(anySource());
            break;
        case 7:
            // Taking out input 0 or 1 moves the later ones down, so a source remembered by its
            // index would then belong to another input.
            if (OXParameterIn* removed = block->RemoveInputParameter(static_cast<int>(random() % 2)))
                context->DestroyObject(removed);
            break;
        default:
            if (block->GetInputParameterCount() > 0) {
                OXParameterIn* input = context->CreateOXParameterIn("other", type, 0);
                input->SetDirectSource(anySource());
                // The replacement returns the input it displaced, which is destroyed here.
                context->DestroyObject(block->ReplaceInputParameter(0, input));
            }
            break;
        }
        // All three blocks are checked and not only the edited one, because a shared input or a
        // pooled source may be in use by the others.
        for (OXBehavior* each : blocks) {
            for (int count = 0; count <= OXInputSourceCache::Slots; ++count) {
                OXParameter* sources[OXInputSourceCache::Slots] = {};
                // A peek may refuse, and that is no failure; only an answer has to be right.
                if (!each->PeekInputSources(count, sources))
                    continue;
                answered += count > 0 ? 1 : 0;
                ASSERT_LE(count, each->GetInputParameterCount()) << "round " << round;
                for (int index = 0; index < count; ++index)
                    ASSERT_EQ(sources[index], each->GetInputParameter(index)->ResolveSourceByWalk())
                        << "round " << round << ", input " << index;
            }
            // Between none and four sources are read after the checks, which leaves the next round
            // with some slots freshly kept and others not.
            const int reads = static_cast<int>(random() % 5);
            for (int index = 0; index < reads; ++index)
                each->GetInputSource(index);
        }
    }
    EXPECT_GT(answered, 2000);
}

// Every read of a source, slots past the list's end and before it included,
// against a walk of the slot's input (null for none), and every peek the
// same way, on lists edited between reads as above and also cut and grown
// by inputs taken out whole and put back later: a slot that kept an input
// may then list none, or another, at the generation it was kept at.
TEST_F(HeldInputRoutesTest, ReadSourcesAreTheListedInputsFinalSources)
{
    std::mt19937 random(11);
    std::vector<OXParameter*> pool;
    const int type = Type(OXTYPE_FLOAT);
    for (int index = 0; index < 6; ++index) {
        pool.push_back(context->CreateOXParameterLocal("local", type, 0));
        pool.push_back(context->CreateOXParameterOut("output", type, 0));
    }
    OXParameterIn* shared = context->CreateOXParameterIn("shared", type, 0);
    OXBehavior* blocks[] = { Block(InterpolatorFloatGuid), Block(ThresholdGuid), Block(TestGuid) };
    // Inputs taken out of a block's list, each with the block it goes back to.
    std::vector<std::pair<OXBehavior*, OXParameterIn*>> aside;
    // The yardstick for reads and peeks: it goes by what the list holds now and follows the links
    // itself. A slot without an input and an input without a source both give null.
    const auto walked = [](OXBehavior* block, int index) -> OXParameter* {
        OXParameterIn* input = block->GetInputParameter(index);
        return input ? input->ResolveSourceByWalk() : nullptr;
    };
    int emptyReads = 0;
    int peeks = 0;
    for (int round = 0; round < 4000; ++round) {
        OXBehavior* block = blocks[random() % std::size(blocks)];
        const auto anySource = [&]() -> OXParameter* {
            return random() % 5 == 0 ? nullptr : pool[random() % pool.size()];
        };
        switch (random() % 8) {
        case 0:
        case 1:
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 6)))
                input->SetDirectSource(anySource());
            break;
        case 2:
            // Where the slot has no input, the shared input's own source is changed instead.
            if (OXParameterIn* input = block->GetInputParameter(static_cast<int>(random() % 6)))
                input->ShareSourceWith(shared);
            else
                shared->SetDirectSource(anySource());
            break;
        case 3: {
            const size_t at = random() % pool.size();
            context->DestroyObject(pool[at]);
            pool[at] = context->CreateOXParameterLocal("local", type, 0);
            break;
        }
        case 4:
        case 5:
            if (block->GetInputParameterCount() > 0) {
                // The index is drawn from the inputs present. The input is taken out with its link
                // intact and is not destroyed, so it can return with a source that has changed
                // meanwhile.
                const int at = static_cast<int>(random() % block->GetInputParameterCount());
                aside.emplace_back(block, block->RemoveInputParameter(at));
            }
            break;
        default:
            if (!aside.empty()) {
                const size_t at = random() % aside.size();
                // Goes back to the block it came from, though the list may have changed since and
                // its index need not be the one it had.
                aside[at].first->AddInputParameter(aside[at].second);
                aside.erase(aside.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (block->GetInputParameterCount() < 6) {
                block->CreateInputParameter("more", type)->SetDirectSource(anySource());
            }
            break;
        }
        for (OXBehavior* each : blocks) {
            // Random order, so that slots are kept at different generations.
            const int reads = static_cast<int>(random() % 9);
            for (int read = 0; read < reads; ++read) {
                // From -1 to 7, so slots before the list and past its end are read too; a list
                // here holds six inputs at most when it grows by creation.
                const int index = static_cast<int>(random() % 9) - 1;
                // Counted before the read is checked, to show at the end that enough slots without
                // an input were tried.
                emptyReads += each->GetInputParameter(index) ? 0 : 1;
                ASSERT_EQ(each->GetInputSource(index), walked(each, index)) << "round " << round << ", input " << index;
            }
            for (int count = 0; count <= OXInputSourceCache::Slots; ++count) {
                OXParameter* sources[OXInputSourceCache::Slots] = {};
                if (!each->PeekInputSources(count, sources))
                    continue;
                peeks += count > 0 ? 1 : 0;
                for (int index = 0; index < count; ++index)
                    ASSERT_EQ(sources[index], walked(each, index)) << "round " << round << ", peek of input " << index;
            }
        }
    }
    // Inputs still set aside are in no block's list, so the test destroys them itself.
    for (const auto& [owner, input] : aside)
        context->DestroyObject(input);
    // These two limits fail the test if its rounds hardly met empty slots or answered peeks, in
    // which case the comparisons above would have proved little.
    EXPECT_GT(emptyReads, 2000);
    EXPECT_GT(peeks, 2000);
}

} // namespace
