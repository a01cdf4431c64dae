/*
 * Each run function here consumes "In" and fires "Out" first, then computes, so the output pin
 * fires even when no value can be written. The callbacks prepare the ground for them: on load,
 * "Get Delta Time" picks the function that suits the saved version, and on edit "Per Second" and
 * "Random" give their inputs the types of their outputs. The run functions depend on that
 * agreement, since they read parameter data as raw values of a type chosen from the output. The
 * prototype functions at the end bind pins, parameters, run function and callback together.
 */
#include "TimeAndRandomBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "BlockAccess.h"
#include "LogicsCallbacks.h"
#include "LogicsPrototype.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuRandom.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"

namespace {

// ---------------------------------------------------------------------------
// "Get Delta Time"

int RunGetDeltaTime(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    block.StoreOutput(0, block.DeltaTime());
    return BlockAccess::Done;
}

// The first version's output was an "Integer".
int RunGetDeltaTimeInWholeMilliseconds(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    // The cast drops the fraction: a frame of 16.7 ms gives 16.
    block.StoreOutput(0, static_cast<int32_t>(block.DeltaTime()));
    return BlockAccess::Done;
}

// The test is for equality, so a block of any version other than DeltaTimeFloatVersion, a later
// one included, gets the whole-millisecond function. The choice has to match the type of the saved
// output: float bits stored in an integer would read as a meaningless large number.
int GetDeltaTimeCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_LOAD)
        context.Behavior->SetFunction(context.Behavior->GetVersion() == DeltaTimeFloatVersion
                                          ? RunGetDeltaTime
                                          : RunGetDeltaTimeInWholeMilliseconds);
    return 0;
}

// ---------------------------------------------------------------------------
// "Per Second": input parameter i feeds output parameter i, as floats.

int RunPerSecond(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    // The frame's duration is in milliseconds and speeds are per second: a frame of 20 ms gives a
    // factor of 0.02, and a speed of 50 then yields a progression of 1.
    const float factor = block.DeltaTime() * 0.001f;
    OXBehavior& behavior = block.Behavior();
    for (int index = 0; index < behavior.GetOutputParameterCount(); ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        // An input without a source is skipped, and its output keeps the value of an earlier run.
        OXParameter* source = input ? input->ResolveSource() : nullptr;
        OXParameterOut* output = behavior.GetOutputParameter(index);
        if (!source || !output)
            continue;
        // Both values are treated as plain arrays of 4-byte floats, so one loop serves a float and
        // a vector alike: 12 bytes on both sides give three components. The smaller of the two
        // sizes bounds the loop and keeps it inside both buffers.
        const auto* speeds = static_cast<const float*>(source->GetReadDataPtr(1));
        auto* progressions = static_cast<float*>(output->GetWriteDataPtr());
        // Floats beyond the input's stay as they were.
        const int count = speeds ? std::min(output->GetDataSize(), source->GetDataSize()) / 4 : 0;
        for (int component = 0; progressions && component < count; ++component)
            progressions[component] = speeds[component] * factor;
        // The floats were written through a raw pointer, so the change has to be announced
        // separately.
        output->DataChanged();
    }
    return BlockAccess::Done;
}

// The outputs lead and the inputs follow. After an edit, each existing output i has an input i of
// the same type, created if it was missing, and the inputs beyond the last output are removed.
int PerSecondCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED || !context.ParameterManager)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    const int integerType = context.ParameterManager->ParameterGuidToType(OXTYPE_INT);
    const int floatType = context.ParameterManager->ParameterGuidToType(OXTYPE_FLOAT);
    const int count = behavior.GetOutputParameterCount();
    for (int index = 0; index < count; ++index) {
        OXParameterOut* output = behavior.GetOutputParameter(index);
        if (!output)
            continue;
        // RunPerSecond handles all data as floats, so an integer output cannot stay one. This
        // comes before the input is compared, so that the input takes the corrected type.
        if (output->GetType() == integerType)
            output->SetType(floatType);
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (!input) {
            // The temporary that holds the name lives until the end of this statement, long enough
            // for the call but not for keeping the pointer.
            behavior.CreateInputParameter(IndexedName("pIn %d", index).Text, output->GetType());
        } else if (input->GetType() != output->GetType()) {
            input->SetType(output->GetType(), 1);
        }
    }
    DestroyInputParametersFrom(behavior, count);
    return 0;
}

// ---------------------------------------------------------------------------
// "Random": one draw of the process's generator per component, in order.

enum RandomInputs { MinimumInput = 0, MaximumInput = 1 };

// A draw of 0 gives the minimum and one of 32767 the maximum. Limits in reverse order work too,
// because the difference is then negative.
float Draw(float minimum, float maximum)
{
    return (maximum - minimum) * static_cast<float>(NuRand()) / 32767.0f + minimum;
}

// The product wraps on 32 bits for a range too wide for it, and the
// division truncates toward zero.
int32_t Draw(int32_t minimum, int32_t maximum)
{
    // The subtraction, product and final sum are unsigned because signed overflow is undefined.
    // With limits 1 and 6 the range is 5: a draw of 16384 gives 81920 / 32767 = 2, hence 3, and a
    // draw of 32767 gives 6.
    const uint32_t range = static_cast<uint32_t>(maximum) - static_cast<uint32_t>(minimum);
    const auto product = static_cast<int32_t>(range * static_cast<uint32_t>(NuRand()));
    return static_cast<int32_t>(static_cast<uint32_t>(product / 32767) + static_cast<uint32_t>(minimum));
}

// One draw per component, in the order they lie in the value.
template <class T>
T DrawComponents(const T& minimum, const T& maximum)
{
    // The count comes from the size alone, so T must consist of floats only, with no padding or
    // other member.
    constexpr size_t Count = sizeof(T) / sizeof(float);
    float low[Count];
    float high[Count];
    std::memcpy(low, &minimum, sizeof(T));
    std::memcpy(high, &maximum, sizeof(T));
    float drawn[Count];
    // Drawing in a loop fixes which random number goes to which component. Draws written as
    // arguments of one call could be evaluated in any order.
    for (size_t index = 0; index < Count; ++index)
        drawn[index] = Draw(low[index], high[index]);
    T result;
    std::memcpy(static_cast<void*>(&result), drawn, sizeof(T));
    return result;
}

// These overloads let DrawBetweenLimits call one name for each type. The float and integer ones
// must be declared above that template, as argument-dependent lookup finds nothing for built-in
// types.
NuVector Draw(const NuVector& minimum, const NuVector& maximum) { return DrawComponents(minimum, maximum); }
Nu2DVector Draw(const Nu2DVector& minimum, const Nu2DVector& maximum) { return DrawComponents(minimum, maximum); }
NuColor Draw(const NuColor& minimum, const NuColor& maximum) { return DrawComponents(minimum, maximum); }

// Left, top, right and bottom; then the edges are put in order.
NuRect Draw(const NuRect& minimum, const NuRect& maximum)
{
    NuRect result = DrawComponents(minimum, maximum);
    // The edges are drawn independently and can cross: a left of 80 with a right of 30 becomes 30
    // and 80.
    if (result.right < result.left)
        std::swap(result.left, result.right);
    if (result.top > result.bottom)
        std::swap(result.top, result.bottom);
    return result;
}

// Nothing is written unless both limits have the output's type.
template <class T>
void DrawBetweenLimits(BlockAccess& block, int type)
{
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* minimum = behavior.GetInputParameter(MinimumInput);
    OXParameterIn* maximum = behavior.GetInputParameter(MaximumInput);
    if (!minimum || !maximum || minimum->GetType() != type || maximum->GetType() != type)
        return;
    // The type check above is what allows both limits to be read as T. Without it, a limit still
    // holding a float could be read as a whole rectangle.
    block.StoreOutput(0, Draw(block.Input<T>(MinimumInput, T{}), block.Input<T>(MaximumInput, T{})));
}

// The output's type selects the kind of draw. A type that matches no branch leaves the output
// unchanged.
int RunRandom(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(0);
    block.Fire(0);
    OXParameterOut* output = block.Behavior().GetOutputParameter(0);
    OXParameterManager* types = context.ParameterManager;
    if (!output || !types)
        return BlockAccess::Done;
    const int type = output->GetType();
    const OXGUID guid = output->GetGUID();
    // A boolean takes the lowest bit of one draw and ignores the limits. Types derived from float
    // share the float branch, while the remaining ones must match exactly.
    if (guid == OXTYPE_BOOL)
        block.StoreOutput(0, static_cast<int32_t>(NuRand() & 1));
    else if (types->IsDerivedFrom(type, types->ParameterGuidToType(OXTYPE_FLOAT)))
        DrawBetweenLimits<float>(block, type);
    else if (guid == OXTYPE_INT)
        DrawBetweenLimits<int32_t>(block, type);
    else if (guid == OXTYPE_VECTOR)
        DrawBetweenLimits<NuVector>(block, type);
    else if (guid == OXTYPE_2DVECTOR)
        DrawBetweenLimits<Nu2DVector>(block, type);
    else if (guid == OXTYPE_RECT)
        DrawBetweenLimits<NuRect>(block, type);
    else if (guid == OXTYPE_COLOR)
        DrawBetweenLimits<NuColor>(block, type);
    return BlockAccess::Done;
}

// An edited output type is passed on to both limits. DrawBetweenLimits writes nothing while the
// three types differ.
int RandomCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    OXParameterOut* output = behavior.GetOutputParameter(0);
    if (!output)
        return 0;
    for (int index : { MinimumInput, MaximumInput })
        if (OXParameterIn* input = behavior.GetInputParameter(index); input && input->GetType() != output->GetType())
            input->SetType(output->GetType(), 1);
    return 0;
}

} // namespace

OXERROR CreateGetDeltaTimePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Delta Time", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("Delta Time", OXTYPE_TIME);
        // This is the function set at declaration; GetDeltaTimeCallback sets it again on load
        // according to the saved version.
        prototype.SetFunction(RunGetDeltaTime);
        prototype.SetBehaviorCallbackFct(GetDeltaTimeCallback);
    });
}

OXERROR CreatePerSecondPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Per Second", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // This first pair is the pattern that PerSecondCallback continues, naming the inputs it
        // creates "pIn 1", "pIn 2" and so on.
        prototype.DeclareInParameter("pIn 0", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("pOut 0", OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(LogicsVariableOutputParameters | LogicsCreatesInputParameters |
                                   LogicsCreatesOutputParameters);
        prototype.SetFunction(RunPerSecond);
        prototype.SetBehaviorCallbackFct(PerSecondCallback);
    });
}

OXERROR CreateRandomPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Random", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // Limits and output start with the same type, so a draw works before any edit has run the
        // callback. The order must match RandomInputs.
        prototype.DeclareInParameter("Min", OXTYPE_FLOAT);
        prototype.DeclareInParameter("Max", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Rand", OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(LogicsVariableOutputParameters | LogicsCreatesInputParameters |
                                   LogicsCreatesOutputParameters);
        prototype.SetFunction(RunRandom);
        prototype.SetBehaviorCallbackFct(RandomCallback);
    });
}
