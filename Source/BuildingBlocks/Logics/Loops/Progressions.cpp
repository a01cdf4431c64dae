/*
 * Moves a value from A to B over a span of time or a number of steps, along a line, a curve or
 * noise, and also steps a curve position by a fixed amount in the IBCQ block. A progression run
 * advances the counter in output 0, derives a ratio from it, and writes the value, its change and
 * the ratio. Counter and last value live in the outputs between runs, so the order of reads and
 * writes matters. A callback picks the run function for the clock and retypes the span and counter
 * to match. Linear and noise runs try a short route first and hand over to a fuller one at the
 * first step it cannot do.
 */
#include "Progressions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "BlockAccess.h"
#include "LogicsOutputs.h"
#include "LogicsPrototype.h"
#include "OX2dCurve.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "PerlinNoise.h"

namespace {

// ---------------------------------------------------------------------------
// The three progressions. Input 0 is the span and output 0 the counter,
// both of the type of the mode the callback chose; A and B follow the span.

enum class Shape { Linear, Bezier, Noise };
// Float milliseconds, whole milliseconds (behaviours saved with an Integer
// duration), or loop steps.
enum class Clock { Time, WholeMilliseconds, Steps };

// These follow the order of declaration in DeclareProgression. Index 3 serves twice because a
// shape declares either a curve or the noise settings, not both.
enum ProgressionInputs {
    SpanInput = 0,
    AInput = 1,
    BInput = 2,
    CurveInput = 3,
    AlphaInput = 3,
    BetaInput = 4,
    HarmonicsInput = 5
};
enum ProgressionOutputs { CounterOutput = 0, ValueOutput = 1, DeltaOutput = 2, ProgressionOutput = 3 };
constexpr int TimeBasedSetting = 0;

// The type must agree with the one LayOutCounter gives to input 0 and output 0, since the run
// functions read and write both as this type.
template <Clock C>
using Counter = std::conditional_t<C == Clock::Time, float, int32_t>;

// Gives what one run adds to the counter. A frame of 16.7 adds 16.7 as Time, 16 as
// WholeMilliseconds and 1 as Steps, whatever the frame took.
template <Clock C>
Counter<C> Advance(float deltaTime)
{
    if constexpr (C == Clock::Time)
        return deltaTime;
    else if constexpr (C == Clock::WholeMilliseconds)
        return static_cast<int32_t>(deltaTime);
    else
        return 1;
}

struct Range
{
    float A;
    float B;
    // Set only for the Bezier shape, in RunProgressionByIndex; the other shapes leave it null and
    // do not use it.
    OX2dCurve* Curve;

    // Nothing is clamped: with A 10 and B 20, a y of 0.25 gives 12.5 and a y of 1.2 gives 22.
    float Along(float y) const { return A + (B - A) * y; }
};

// A curve need not begin at 0, so the Bezier start is taken from the curve itself. Span.Curve must
// be non-null for that shape.
template <Shape S>
float StartValue(const Range& span)
{
    if constexpr (S == Shape::Bezier)
        return span.Along(span.Curve->GetY(0.0f));
    else
        return span.A;
}

// A span of 0 makes the ratio infinite.
template <class T>
[[gnu::always_inline]] inline float RatioOf(T counter, T length)
{
    // Both sides become float before the division; whole numbers would give 0 for step 3 of 10
    // instead of 0.3.
    return static_cast<float>(counter) / static_cast<float>(length);
}

// Noise is centred on 0, so it is halved and shifted before it is laid between A and B: with A 0
// and B 1, a noise of 0 gives 0.5 and one of -0.5 gives 0.25.
[[gnu::always_inline]] inline float NoiseValue(BlockAccess& block, const Range& span, float ratio)
{
    const float noise =
        PerlinNoise::Shared().Noise(ratio, block.Input<float>(AlphaInput, 2.0f), block.Input<float>(BetaInput, 2.0f),
                                    block.Input<int>(HarmonicsInput, 4));
    return span.Along(noise * 0.5f + 0.5f);
}

// Every read and write taken whole, inputs through the sources found at
// once while nothing that may run other code has run.
template <Shape S, Clock C>
[[gnu::noinline]] int RunProgressionByIndex(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    Range span{ 0.0f, 1.0f, nullptr };
    if constexpr (S == Shape::Bezier) {
        span.Curve = block.HeldByInput<OX2dCurve>(CurveInput);
        // Leaves before a pin is taken, an output written or an exit fired.
        if (!span.Curve)
            return BlockAccess::Done;
    }
    // The span, A and B found at once; the span is still read after the
    // counter is written, which a block wired to its own output then sees.
    KeptInputs<3> inputs(block);
    // The flag is shared with the reads and stores that come before the span is read. Later ones
    // do without it, as none of the three kept inputs is read after that.
    bool& settled = inputs.Settled();
    span.A = inputs.Input<float>(AInput, 0.0f);
    span.B = inputs.Input<float>(BInput, 1.0f);

    OXParameterOut* outputs[4];
    block.FindOutputs(outputs);
    HeldOutput counterOutput(block, CounterOutput, outputs[CounterOutput]);
    HeldOutput valueOutput(block, ValueOutput, outputs[ValueOutput]);
    Counter<C> counter = 0;
    if (block.Take(InPin)) {
        // Puts the start into the value output, where it is read back below as the previous value.
        // The first delta is thus measured from the start and not from the end of an earlier run.
        valueOutput.Store(StartValue<S>(span), settled);
    } else {
        block.Consume(LoopInPin);
        counter = counterOutput.Read<Counter<C>>(0, settled);
    }
    counter += Advance<C>(block.DeltaTime());
    counterOutput.Store(counter, settled);

    const Counter<C> length = inputs.Input<Counter<C>>(SpanInput, 0);
    const float previous = valueOutput.Read(0.0f);
    float ratio = RatioOf(counter, length);
    // The end is inclusive: for 10 steps, counters 1 to 10 leave through Loop Out and the 11th run
    // leaves through Out.
    const bool within = counter <= length;
    float value = 0.0f;
    if constexpr (S == Shape::Linear) {
        // Past the end the value is exactly B, although the ratio goes on, for example to 1.1 at
        // step 11 of 10.
        value = within ? span.Along(ratio) : span.B;
    } else if constexpr (S == Shape::Bezier) {
        // The curve is not asked for a point beyond 1, so the last run evaluates its end. The
        // progression output is capped with it.
        ratio = std::min(ratio, 1.0f);
        value = span.Along(span.Curve->GetY(ratio));
    } else if (within) {
        value = NoiseValue(block, span, ratio);
    } else {
        // Noise past its end keeps the last value, which makes the delta 0.
        value = previous;
    }
    block.Fire(within ? LoopOutPin : OutPin);
    valueOutput.Store(value);
    block.StoreOutput(outputs[DeltaOutput], DeltaOutput, value - previous);
    block.StoreOutput(outputs[ProgressionOutput], ProgressionOutput, ratio);
    return BlockAccess::Done;
}

// Where a run of a linear or noise progression leaves its usual route: the
// first read of a value not held in its parameter, or write that may run
// other code, and a noise to compute.
enum class ProgressionStage {
    // The stages stand in order of execution, and FinishProgressionFrom compares them with <=, so
    // a new stage must go where its step runs.
    StartValue,
    Elapsed,
    StoreCounter,
    Length,
    Previous,
    Value,
    StoreValue,
    StoreDelta,
    StoreRatio
};

// The run from that stage on, every read and write taken whole; the values
// hold what the usual route found before it.
template <Shape S, Clock C, ProgressionStage From>
[[gnu::noinline]] int FinishProgressionFrom(const OXBehaviorContext& context, float a, float b, Counter<C> counter,
                                            Counter<C> length, float previous, float value, float ratio)
{
    using Stage = ProgressionStage;
    // RunProgression has already taken the pins and read A and B, so neither is done again here.
    BlockAccess block(context);
    const Range span{ a, b, nullptr };
    OXParameterOut* outputs[4];
    block.FindOutputs(outputs);
    HeldOutput counterOutput(block, CounterOutput, outputs[CounterOutput]);
    HeldOutput valueOutput(block, ValueOutput, outputs[ValueOutput]);
    if constexpr (From == Stage::StartValue)
        valueOutput.Store(StartValue<S>(span));
    else if constexpr (From == Stage::Elapsed)
        counter = counterOutput.Read<Counter<C>>(0);
    // From StoreCounter on, the counter passed in already includes this run's advance.
    if constexpr (From <= Stage::Elapsed)
        counter += Advance<C>(block.DeltaTime());
    if constexpr (From <= Stage::StoreCounter)
        counterOutput.Store(counter);
    if constexpr (From <= Stage::Length)
        length = block.Input<Counter<C>>(SpanInput, 0);
    if constexpr (From <= Stage::Previous)
        previous = valueOutput.Read(0.0f);
    // Not passed in but worked out again; by here both counter and length are final for any
    // starting stage.
    const bool within = counter <= length;
    if constexpr (From <= Stage::Value) {
        ratio = RatioOf(counter, length);
        if constexpr (S == Shape::Linear)
            value = within ? span.Along(ratio) : span.B;
        else
            value = within ? NoiseValue(block, span, ratio) : previous;
        // Stages after Value come from a run that has already fired its exit, so firing belongs
        // inside this block.
        block.Fire(within ? LoopOutPin : OutPin);
    }
    if constexpr (From <= Stage::StoreValue)
        valueOutput.Store(value);
    if constexpr (From <= Stage::StoreDelta)
        block.StoreOutput(outputs[DeltaOutput], DeltaOutput, value - previous);
    // The ratio is the last write of a run, so no starting stage skips it.
    block.StoreOutput(outputs[ProgressionOutput], ProgressionOutput, ratio);
    return BlockAccess::Done;
}

// Values held in their parameters, the usual case, are read and written
// with no call; the first that is not, and a noise to compute, finish the
// run out of line, so that every step comes in the same order.
template <Shape S, Clock C>
int RunProgression(const OXBehaviorContext& context)
{
    using Stage = ProgressionStage;
    // The finishing function carries no curve, so the Bezier shape takes the full route from the
    // start.
    if constexpr (S == Shape::Bezier) {
        return RunProgressionByIndex<S, C>(context);
    } else {
        BlockAccess block(context);
        // The span, A and B found at once; the span is still read after the
        // counter is written, which a block wired to its own output then sees.
        OXParameter* sources[3];
        Range span{ 0.0f, 1.0f, nullptr };
        // Nothing has been taken or written yet, so the full route can simply begin the run
        // afresh. The span's source is found here, but its value is left for later.
        if (!block.Behavior().PeekInputSources(3, sources) || !BlockAccess::ReadHeld(sources[AInput], span.A) ||
            !BlockAccess::ReadHeld(sources[BInput], span.B)) [[unlikely]]
            return RunProgressionByIndex<S, C>(context);
        const float a = span.A;
        const float b = span.B;
        OXParameterOut* outputs[4];
        block.FindOutputs(outputs);
        Counter<C> counter = 0;
        // Once a pin is taken the run cannot begin again, so from here on a step that fails
        // resumes at its own stage in FinishProgressionFrom.
        if (block.Take(InPin)) {
            if (!block.StoreOutputAlone(outputs[ValueOutput], StartValue<S>(span))) [[unlikely]]
                return FinishProgressionFrom<S, C, Stage::StartValue>(context, a, b, 0, 0, 0.0f, 0.0f, 0.0f);
        } else {
            block.Consume(LoopInPin);
            if (!ReadParameterAlone(outputs[CounterOutput], counter)) [[unlikely]]
                return FinishProgressionFrom<S, C, Stage::Elapsed>(context, a, b, 0, 0, 0.0f, 0.0f, 0.0f);
        }
        counter += Advance<C>(block.DeltaTime());
        // If this store is refused, the advanced counter is passed on and the finishing function
        // writes it without adding the frame again.
        if (!block.StoreOutputAlone(outputs[CounterOutput], counter)) [[unlikely]]
            return FinishProgressionFrom<S, C, Stage::StoreCounter>(context, a, b, counter, 0, 0.0f, 0.0f, 0.0f);
        Counter<C> length = 0;
        if (!BlockAccess::ReadHeld(sources[SpanInput], length)) [[unlikely]]
            return FinishProgressionFrom<S, C, Stage::Length>(context, a, b, counter, 0, 0.0f, 0.0f, 0.0f);
        OXParameterOut* const valueOutput = outputs[ValueOutput];
        float previous = 0.0f;
        if (!ReadParameterAlone(valueOutput, previous)) [[unlikely]]
            return FinishProgressionFrom<S, C, Stage::Previous>(context, a, b, counter, length, 0.0f, 0.0f, 0.0f);
        const float ratio = RatioOf(counter, length);
        const bool within = counter <= length;
        // A noise run past its end keeps this value and stays on the short route.
        float value = previous;
        if constexpr (S == Shape::Linear) {
            value = within ? span.Along(ratio) : span.B;
        } else if (within) {
            // This is the regular way for noise within its span. No exit has been fired yet; the
            // Value stage computes the noise, then fires.
            return FinishProgressionFrom<S, C, Stage::Value>(context, a, b, counter, length, previous, 0.0f, ratio);
        }
        block.Fire(within ? LoopOutPin : OutPin);
        if (!block.StoreOutputAlone(valueOutput, value)) [[unlikely]]
            return FinishProgressionFrom<S, C, Stage::StoreValue>(context, a, b, counter, length, previous, value,
                                                                  ratio);
        if (!block.StoreOutputAlone(outputs[DeltaOutput], value - previous)) [[unlikely]]
            return FinishProgressionFrom<S, C, Stage::StoreDelta>(context, a, b, counter, length, previous, value,
                                                                  ratio);
        if (!block.StoreOutputAlone(outputs[ProgressionOutput], ratio)) [[unlikely]]
            return FinishProgressionFrom<S, C, Stage::StoreRatio>(context, a, b, counter, length, previous, value,
                                                                  ratio);
        return BlockAccess::Done;
    }
}

// Names and types input 0 and output 0 for the mode.
void LayOutCounter(OXBehavior& behavior, OXGUID type, const char* spanName, const char* counterName)
{
    // A behaviour without one of these parameters skips that part and still gets the other.
    if (OXParameterIn* span = behavior.GetInputParameter(SpanInput))
        span->SetGUID(type, 1, spanName);
    if (OXParameterOut* counter = behavior.GetOutputParameter(CounterOutput)) {
        counter->SetName(counterName);
        counter->SetGUID(type);
    }
}

// Tells an old behaviour with a float span from one with an Integer span; a missing input or
// manager counts as not float.
bool HasTimeSpan(OXBehavior& behavior, OXParameterManager* types)
{
    OXParameterIn* span = behavior.GetInputParameter(SpanInput);
    return span && types && span->GetType() == types->ParameterGuidToType(OXTYPE_TIME);
}

// Matches the run function to the parameter types on load, and again when the settings are edited,
// since "Time Based" changes the type of the counter.
template <Shape S>
int ProgressionCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    BlockAccess block(context);
    const bool timeBased = block.Local<int>(TimeBasedSetting, 1) != 0;
    // Noise counts time in floats whatever its version. The other shapes do so from
    // ProgressionTimeVersion on, or if an older behaviour already has a Time span.
    const bool floatTime = S == Shape::Noise || behavior.GetVersion() >= ProgressionTimeVersion ||
                           HasTimeSpan(behavior, context.ParameterManager);
    if (timeBased && floatTime) {
        behavior.SetFunction(RunProgression<S, Clock::Time>);
        LayOutCounter(behavior, OXTYPE_TIME, "Duration", "Elapsed Time");
        // Raising the version records the choice. Switching to steps makes the span an Integer,
        // and without the new version a switch back to time would be taken for whole milliseconds.
        if (S != Shape::Noise && behavior.GetVersion() < ProgressionTimeVersion)
            behavior.SetVersion(ProgressionTimeVersion);
    } else if (timeBased) {
        // The version is not raised, so a later load finds the Integer span and chooses this clock
        // again.
        behavior.SetFunction(RunProgression<S, Clock::WholeMilliseconds>);
        LayOutCounter(behavior, OXTYPE_INT, "Duration (ms)", "Elapsed Time");
    } else {
        behavior.SetFunction(RunProgression<S, Clock::Steps>);
        LayOutCounter(behavior, OXTYPE_INT, "Number of Frame", "Current Frame");
    }
    return 0;
}

// The order must match ProgressionOutputs, and "Time Based" is the setting that TimeBasedSetting
// indexes. The counter starts as Time, in line with the setting's default of TRUE.
void DeclareProgressionOutputs(OXBehaviorPrototype& prototype)
{
    prototype.DeclareOutParameter("Elapsed Time", OXTYPE_TIME, "0m 0s 0ms");
    prototype.DeclareOutParameter("Value", OXTYPE_FLOAT, "0.0");
    prototype.DeclareOutParameter("Delta", OXTYPE_FLOAT, "0.0");
    prototype.DeclareOutParameter("Progression", OXTYPE_PERCENTAGE, "0");
    prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
}

// Declares the inputs in the order of ProgressionInputs. The Time run set here suits the declared
// types until ProgressionCallback chooses another.
template <Shape S>
void DeclareProgression(OXBehaviorPrototype& prototype, const char* spanName)
{
    DeclareLoopPins(prototype);
    prototype.DeclareInParameter(spanName, OXTYPE_TIME, "0m 3s 0ms");
    prototype.DeclareInParameter("A", OXTYPE_FLOAT, "0.0");
    prototype.DeclareInParameter("B", OXTYPE_FLOAT, "1.0");
    if constexpr (S == Shape::Bezier) {
        prototype.DeclareInParameter("Progression Curve", OXTYPE_2DCURVE);
    } else if constexpr (S == Shape::Noise) {
        prototype.DeclareInParameter("Alpha", OXTYPE_FLOAT, "2.0");
        prototype.DeclareInParameter("Beta", OXTYPE_FLOAT, "2.0");
        prototype.DeclareInParameter("Harmonics", OXTYPE_INT, "4");
    }
    DeclareProgressionOutputs(prototype);
    prototype.SetFunction(RunProgression<S, Clock::Time>);
    prototype.SetBehaviorCallbackFct(ProgressionCallback<S>);
}

// ---------------------------------------------------------------------------
// IBCQ: the curve position t in local 0.

enum IbcqInputs { IbcqDelta = 0, IbcqCurve = 1 };
// The numbering differs from ProgressionOutputs: here the delta comes first and there is no
// counter.
enum IbcqOutputs { IbcqDeltaOut = 0, IbcqValue = 1, IbcqProgression = 2 };

// Adds the input step to the stored position on each run. With a step of 0.25, four runs loop at
// 0.25, 0.5, 0.75 and 1, and the fifth, at 1.25, leaves through Out.
int RunIbcq(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Without a curve nothing happens, as for "Bezier Progression".
    OX2dCurve* curve = block.HeldByInput<OX2dCurve>(IbcqCurve);
    if (!curve)
        return BlockAccess::Done;
    if (block.Take(InPin)) {
        // Position and value both go back to the start of the curve, so the first delta is
        // measured from there.
        block.StoreLocal(0, 0.0f);
        block.StoreOutput(IbcqValue, curve->GetY(0.0f));
    } else {
        block.Consume(LoopInPin);
    }
    const float position = block.Local<float>(0, 0.0f) + block.Input<float>(IbcqDelta, 0.1f);
    // Must be read before the value output is overwritten below, or the delta would be lost.
    const float previous = block.Output<float>(IbcqValue, 0.0f);
    // Only the value is written here. The stored position stays at the last step, and the delta
    // and progression outputs keep what that step gave them.
    if (position > 1.0f) {
        block.StoreOutput(IbcqValue, 1.0f);
        block.Fire(OutPin);
        return BlockAccess::Done;
    }
    const float value = curve->GetY(position);
    block.StoreOutput(IbcqDeltaOut, value - previous);
    block.StoreLocal(0, position);
    block.StoreOutput(IbcqValue, value);
    block.StoreOutput(IbcqProgression, position);
    block.Fire(LoopOutPin);
    return BlockAccess::Done;
}

} // namespace

// The curve input has no default, and until a curve is supplied the block does nothing.
OXERROR CreateBezierProgressionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Bezier Progression", [](OXBehaviorPrototype& prototype) {
        DeclareProgression<Shape::Bezier>(prototype, "Duration");
    });
}

// The unnamed local parameter is the one RunIbcq uses as local 0 to keep its position between
// runs.
OXERROR CreateIbcqPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "IBCQ", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Delta_In", OXTYPE_PERCENTAGE, "0.1");
        prototype.DeclareInParameter("Curve", OXTYPE_2DCURVE);
        prototype.DeclareOutParameter("Delta_Out", OXTYPE_PERCENTAGE, "0.1");
        prototype.DeclareOutParameter("Value", OXTYPE_PERCENTAGE, "0");
        prototype.DeclareOutParameter("Progression", OXTYPE_PERCENTAGE, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.SetFunction(RunIbcq);
    });
}

// "Time" is only the first name of the span; LayOutCounter renames it when the callback runs.
OXERROR CreateLinearProgressionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Linear Progression", [](OXBehaviorPrototype& prototype) {
        DeclareProgression<Shape::Linear>(prototype, "Time");
    });
}

// Adds the noise settings after A and B; their defaults are the same as the fallbacks in
// NoiseValue.
OXERROR CreateNoiseProgressionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Noise Progression", [](OXBehaviorPrototype& prototype) {
        DeclareProgression<Shape::Noise>(prototype, "Time");
    });
}
