/*
 * Implements five calculator blocks, each as a run function, a prototype that declares its pins
 * and parameters, and for some a callback that reacts to loading or editing. Run functions reach
 * parameters by index, so the order of the declarations in a prototype and the index constants
 * must agree. Callbacks do the slower work ahead of the runs: they retype parameters to match one
 * another, or look up the function that an operation will call. That function is kept in a record
 * per context, which the callback writes and the run reads. A run consumes its input pin,
 * computes, stores its outputs and then fires an output pin, though a few paths end without
 * firing.
 */
#include "OperationBlocks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "BlockAccess.h"
#include "BlockRecords.h"
#include "LogicsCallbacks.h"
#include "LogicsError.h"
#include "LogicsPrototype.h"
#include "Nu2DVector.h"
#include "NuColor.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterManager.h"
#include "OXParameterOperation.h"
#include "OXParameterOut.h"
#include "OpOperationIndex.h"

namespace {

// ---------------------------------------------------------------------------
// "Op": the operation's GUID in locals 1 and 2, and in its setting the
// function looked up for it, rebuilt on every Load.

constexpr int OpSettingsLocal = 0;
// The two halves of the operation's GUID, d1 and d2, are kept as separate 32-bit locals.
constexpr int OpOperationFirstWord = 1;
constexpr int OpOperationSecondWord = 2;
// The first version numbered its operation in local 1 and had no local 2.
constexpr int OpFirstVersionLocalCount = 2;
// Used when local 1 of a first version block cannot be read; 8 is "Addition" in the table of
// operation numbers.
constexpr int OpFirstVersionDefaultOperation = 8;
// The authoring host's answer 0 to this message accepts an edited operation.
constexpr uint32_t OpEditOperationMessage = 8;

// What a lookup found. The whole struct is copied as raw bytes into the setting local, so it has
// to stay trivially copyable.
struct OpSettings
{
    // Null when no function matched; a run then computes nothing but still fires its output.
    OXOperationFunction Function = nullptr;
    // The operands go to the function in reverse order.
    int32_t Swapped = 0;
};

// The three types that, with the operation's GUID, select a function.
struct OpTypes
{
    OXGUID Result;
    OXGUID First;
    OXGUID Second;
};

// An untyped or missing parameter has the null GUID.
OpTypes TypesOf(OXBehavior& behavior)
{
    OXParameterIn* first = behavior.GetInputParameter(0);
    OXParameterIn* second = behavior.GetInputParameter(1);
    OXParameterOut* result = behavior.GetOutputParameter(0);
    return OpTypes{ result ? result->GetGUID() : OXGUID(), first ? first->GetGUID() : OXGUID(),
                    second ? second->GetGUID() : OXGUID() };
}

// The function for the operands in their order, else for them swapped.
OpSettings LookUpOperation(OXParameterManager* types, OXGUID operation, const OpTypes& operands)
{
    // Without a parameter manager the result is the default: no function, not swapped.
    OpSettings settings;
    if (!types)
        return settings;
    // The declared order is tried first, so a swap happens only when no direct match exists. If an
    // operation is registered for (vector, float) and the block has (float, vector), the first
    // lookup fails, the second succeeds and Swapped becomes 1.
    settings.Function = types->GetOperationFunction(operation, operands.Result, operands.First, operands.Second);
    if (!settings.Function) {
        settings.Function = types->GetOperationFunction(operation, operands.Result, operands.Second, operands.First);
        settings.Swapped = settings.Function ? 1 : 0;
    }
    return settings;
}

// The function each block's last Load or edit looked up, kept per context.
// The setting local keeps its bytes for the file, but a function address
// read from a file or written into the local by anything else is never
// called, nor one looked up for a block of another context or for an
// earlier block of the same id.
constexpr OXGUID OpCallsGuid(0x0F5C0A11, 0x4F705265);
using OpCalls = BlockRecords<OpSettings>;

// Only storing passes true for create. Running and detaching pass false and must cope with null
// when nothing has been stored in this context yet.
OpCalls* OpCallsOf(OXContext* context, bool create) { return OpCalls::Of(context, OpCallsGuid, "Op Calls", create); }

// Writes the same result to the setting local and to the context's record, and runs use only the
// record. A failed lookup is stored as well: it replaces the earlier function, which would
// otherwise be called with operands of types it was not chosen for.
void StoreOperation(OXBehavior& behavior, OXParameterManager* types, OXGUID operation, const OpTypes& operands)
{
    const OpSettings settings = LookUpOperation(types, operation, operands);
    behavior.SetLocalParameterValue(OpSettingsLocal, &settings, static_cast<int>(sizeof(settings)));
    if (OpCalls* calls = OpCallsOf(behavior.GetOXContext(), true))
        calls->Store(behavior) = settings;
}

// Both words must be written together, since OperationGuidOf joins them again. The block needs its
// local 2 by now, which LoadOp creates for first version blocks.
void StoreOperationGuid(OXBehavior& behavior, OXGUID operation)
{
    behavior.SetLocalParameterValue(OpOperationFirstWord, &operation.d1, static_cast<int>(sizeof(operation.d1)));
    behavior.SetLocalParameterValue(OpOperationSecondWord, &operation.d2, static_cast<int>(sizeof(operation.d2)));
}

// A word that cannot be read counts as 0, so a block without either word yields the null GUID.
OXGUID OperationGuidOf(BlockAccess& block)
{
    return OXGUID(block.Local<uint32_t>(OpOperationFirstWord, 0), block.Local<uint32_t>(OpOperationSecondWord, 0));
}

// Calls the function that the last load or edit recorded; no lookup is made here, so a run costs
// one record search and one call.
int RunOp(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OpCalls* calls = OpCallsOf(block.Context(), false);
    const OpSettings* stored = calls ? calls->Find(behavior) : nullptr;
    // Copied by value, so the rest of the run does not depend on the record staying in place while
    // the function runs. No record means a null function.
    const OpSettings settings = stored ? *stored : OpSettings();
    if (settings.Function) {
        OXParameterIn* first = behavior.GetInputParameter(0);
        OXParameterIn* second = behavior.GetInputParameter(1);
        OXParameterOut* result = behavior.GetOutputParameter(0);
        // The parameters themselves trade places, so the function sees the operand types in the
        // order it was registered for.
        if (settings.Swapped)
            settings.Function(block.Context(), result, second, first);
        else
            settings.Function(block.Context(), result, first, second);
        // The function was handed the output parameter itself, so the change is announced here,
        // after it returns.
        if (result)
            result->DataChanged();
    }
    // Reached with or without a function, so a block whose operation is unknown still passes the
    // activation on.
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

// Brings a block up to date after loading: converts a first version block to the GUID form if
// needed, then looks the function up again for the parameters' present types.
void LoadOp(BlockAccess& block, OXParameterManager* types)
{
    OXBehavior& behavior = block.Behavior();
    OXGUID operation;
    // Two locals mark the first version; the present prototype declares three, the setting and the
    // two words. Adding the missing one also means that a converted block takes the other branch
    // on its next load.
    if (behavior.GetLocalParameterCount() == OpFirstVersionLocalCount) {
        behavior.CreateLocalParameter(nullptr, OXTYPE_INT);
        // The number has to be read before the GUID is stored, because the GUID's first word goes
        // into the same local. A saved 10 becomes the GUID of "Multiplication"; a number outside
        // the table becomes the null GUID.
        operation = OpOperationOfIndex(block.Local<int32_t>(OpOperationFirstWord, OpFirstVersionDefaultOperation));
        StoreOperationGuid(behavior, operation);
    } else {
        operation = OperationGuidOf(block);
    }
    StoreOperation(behavior, types, operation, TypesOf(behavior));
}

// What an authoring host made of the operation, read back from a temporary
// operation object built for it.
void EditOp(BlockAccess& block, OXParameterManager* types)
{
    OXBehavior& behavior = block.Behavior();
    OXContext* context = block.Context();
    if (!context)
        return;
    // The object lives only for this call. Past this point every path must reach DestroyObject at
    // the end.
    auto* edited =
        OXParameterOperation::Cast(context->CreateObject(OXCID_PARAMETEROPERATION, nullptr, OX_CREATE_DYNAMIC));
    if (!edited)
        return;
    const OpTypes current = TypesOf(behavior);
    // Starts the temporary operation from the block's present state, so the author edits what the
    // block does now.
    edited->Reconstruct(nullptr, OperationGuidOf(block), current.Result, current.First, current.Second);
    // With any other answer the block keeps its operation, its types and its function.
    if (context->SendInterfaceMessage(OpEditOperationMessage, edited->GetID(), 0) == 0) {
        const OXGUID operation = edited->GetOperationGuid();
        OXParameterIn* first = edited->GetFirstOperand();
        OXParameterIn* second = edited->GetSecondOperand();
        OXParameterOut* result = edited->GetResult();
        // Everything needed is copied out as GUIDs while the temporary object still exists.
        const OpTypes chosen{ result ? result->GetGUID() : OXTYPE_NONE, first ? first->GetGUID() : OXGUID(),
                              second ? second->GetGUID() : OXGUID() };
        // Looks up with the chosen types, not with TypesOf, because the block's own parameters are
        // retyped only further down.
        StoreOperation(behavior, types, operation, chosen);
        StoreOperationGuid(behavior, operation);
        // The parameters take on the types the function was looked up for, so that its operands
        // and result match what it expects. A parameter the block lacks is skipped.
        if (OXParameterIn* input = behavior.GetInputParameter(0))
            input->SetGUID(chosen.First, 1);
        if (OXParameterIn* input = behavior.GetInputParameter(1))
            input->SetGUID(chosen.Second, 1);
        if (OXParameterOut* output = behavior.GetOutputParameter(0))
            output->SetGUID(chosen.Result);
    }
    context->DestroyObject(edited);
}

// Loading and editing each refresh the function record, and detaching drops it. Other messages are
// ignored, and the return value is 0 in all cases.
int OpCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (context.CallbackMessage == OXCB_LOAD)
        LoadOp(block, context.ParameterManager);
    else if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        EditOp(block, context.ParameterManager);
    else if (context.CallbackMessage == OXCB_DETACH) {
        if (OpCalls* calls = OpCallsOf(block.Context(), false))
            calls->Forget(block.Behavior());
    }
    return 0;
}

// ---------------------------------------------------------------------------
// "Mini Calculator"

enum MiniCalculatorInputs { OperatorInput = 0, AInput = 1, BInput = 2 };
// The engine's "Binary Operator" enumeration: "+=1,-=2,*=3,/=4".
constexpr OXGUID BinaryOperatorType(0x2CE46C85, 0x4B791332);

// An operator it does not know leaves "x" as it was.
int RunMiniCalculator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const float a = block.Input<float>(AInput, 0.0f);
    const float b = block.Input<float>(BInput, 0.0f);
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* operatorInput = behavior.GetInputParameter(OperatorInput);
    int code = 0;
    // The operator may arrive as text instead of the enumeration. Only the first character counts,
    // so "*2" means "*": it is found at position 2 and gives code 3, the enumeration's own number.
    // Empty text or another character leaves code at 0, which matches no case.
    if (operatorInput && operatorInput->GetGUID() == OXTYPE_STRING) {
        const std::string_view text = ParameterTextView(operatorInput->ResolveSource());
        const size_t symbol = text.empty() ? std::string_view::npos : std::string_view("+-*/").find(text.front());
        if (symbol != std::string_view::npos)
            code = static_cast<int>(symbol) + 1;
    } else {
        // An operator that cannot be read counts as 1, addition.
        code = block.Input<int32_t>(OperatorInput, 1);
    }
    switch (code) {
    case 1:
        block.StoreOutput(0, b + a);
        break;
    case 2:
        block.StoreOutput(0, a - b);
        break;
    case 3:
        block.StoreOutput(0, b * a);
        break;
    // With IEEE floats a zero b stores an infinity, or NaN when a is zero too.
    case 4:
        block.StoreOutput(0, a / b);
        break;
    default:
        break;
    }
    // Runs for unknown operators as well, so the activation passes on even when "x" was not
    // written.
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// "Identity"

int RunIdentity(const OXBehaviorContext& context)
{
    // Copies each input to the output of the same index. Matching types are not checked here;
    // IdentityCallback keeps the pairs alike when the block is edited.
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const int count = behavior.GetInputParameterCount();
    if (count != behavior.GetOutputParameterCount())
        RaiseLogicsError("Wrong number of Input/Output parameters");
    // Goes by the number of inputs and skips a pair when the input has no source or the output is
    // missing; that output keeps its earlier value.
    for (int index = 0; index < count; ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        OXParameter* source = input ? input->ResolveSource() : nullptr;
        // The copy below names the base class explicitly, which makes the call non-virtual: an
        // override of CopyValue in the output's own class is bypassed.
        OXParameterOut* output = behavior.GetOutputParameter(index);
        // Copied without being pushed to the output's destinations.
        if (source && output)
            output->OXParameter::CopyValue(source, 1);
    }
    block.Consume(0);
    block.Fire(0);
    return BlockAccess::Done;
}

// Reshapes the outputs after an edit so that they mirror the inputs in number and type, which is
// what RunIdentity relies on.
int IdentityCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    const int count = behavior.GetInputParameterCount();
    for (int index = 0; index < count; ++index) {
        OXParameterIn* input = behavior.GetInputParameter(index);
        if (!input)
            continue;
        const IndexedName name("pOut %d", index);
        OXParameterOut* output = behavior.GetOutputParameter(index);
        // Outputs are created, retyped and renamed only where needed. One whose type already
        // matches is left alone and so keeps any name it was given.
        if (!output) {
            behavior.CreateOutputParameter(name.Text, input->GetType());
        } else if (output->GetType() != input->GetType()) {
            output->SetType(input->GetType());
            output->SetName(name.Text);
        }
    }
    // Drops the outputs beyond the last input: going from three inputs to two removes "pOut 2".
    DestroyOutputParametersFrom(behavior, count);
    return 0;
}

// ---------------------------------------------------------------------------
// "Threshold": X equal to a limit takes the middle output.

enum ThresholdOutputs { BelowMinimum = 0, AboveMaximum = 1, Between = 2 };

// The run after the input is consumed, every input read by index.
[[gnu::noinline]] int FinishThresholdByIndex(const OXBehaviorContext& context)
{
    // Must not consume the input again, as RunThreshold has already done so before calling it.
    BlockAccess block(context);
    block.KeepFirstInputSources(3);
    int output = Between;
    float x = block.Input<float>(0, 0.0f);
    // The minimum is tested first and the maximum is read only if that test fails. RunThreshold
    // tests in the same order, so both routes give the same result even when the limits are
    // crossed: X 5 with minimum 8 and maximum 3 gives 8 and the first output.
    if (const float minimum = block.Input<float>(1, 0.0f); minimum > x) {
        x = minimum;
        output = BelowMinimum;
    } else if (const float maximum = block.Input<float>(2, 0.0f); x > maximum) {
        x = maximum;
        output = AboveMaximum;
    }
    block.StoreOutput(0, x);
    block.Fire(output);
    return BlockAccess::Done;
}

// The run from the write of the clamped value on.
[[gnu::noinline]] int FinishThresholdFrom(const OXBehaviorContext& context, float x, int output)
{
    // The clamped value and the chosen output come in as arguments, so the inputs are not read a
    // second time.
    BlockAccess block(context);
    block.StoreOutput(0, x);
    block.Fire(output);
    return BlockAccess::Done;
}

// Clamps X to the limits and fires the output that tells which side it was on. With limits 0 and
// 10, X 12 stores 10 and fires AboveMaximum, while X 10 stores 10 and fires Between. A NaN fails
// both comparisons, so it is stored unchanged and fires Between.
int RunThreshold(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // Consumed before either out-of-line route can be taken, since neither of them does it.
    block.Consume(0);
    int output = Between;
    float x = 0.0f;
    float minimum = 0.0f;
    float maximum = 0.0f;
    // Values kept in their sources, the usual case, are read in one go;
    // reading the maximum when it is not needed changes nothing. The other
    // route is out of line, so that this one keeps what it holds in few
    // registers.
    if (!block.PeekHeldInputs(x, minimum, maximum)) [[unlikely]]
        return FinishThresholdByIndex(context);
    // Keep these comparisons in step with FinishThresholdByIndex, which has to decide alike for
    // the same values.
    if (minimum > x) {
        x = minimum;
        output = BelowMinimum;
    } else if (x > maximum) {
        x = maximum;
        output = AboveMaximum;
    }
    // The other writes finish out of line: this route then makes no call.
    if (!block.StoreOutputAlone(0, x)) [[unlikely]]
        return FinishThresholdFrom(context, x, output);
    block.Fire(output);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// "Variation": the previous value in local 0.

enum VariationPins { VariationIn = 0, VariationReset = 1, Change = 0, NoChange = 1 };
// Inputs, outputs and locals are numbered separately, which is why values repeat here. They follow
// the order of the declarations in CreateVariationPrototype.
enum VariationParameters { XInput = 0, ResetValueInput = 1, DeltaOutput = 0, OldXOutput = 1, PreviousLocal = 0 };

// Copies the smaller of the two sizes and zero-fills the rest: either side
// may have been retyped to a type of another size.
void CopyBytes(void* destination, int destinationSize, const void* source, int sourceSize)
{
    if (!destination || destinationSize <= 0)
        return;
    // The clamp also turns a negative source size into 0. Copying 4 bytes into a destination of 12
    // leaves the other 8 zero; with no source the whole destination becomes zero.
    const int copied = source ? std::clamp(sourceSize, 0, destinationSize) : 0;
    if (copied > 0)
        std::memmove(destination, source, static_cast<size_t>(copied));
    std::memset(static_cast<char*>(destination) + copied, 0, static_cast<size_t>(destinationSize - copied));
}

// Copies raw bytes whatever the two types are and announces nothing, so a caller writing to an
// output has to call DataChanged itself.
void CopyValueBytes(OXParameter* destination, OXParameter* source)
{
    if (!destination)
        return;
    // A missing source, or one without data, counts as zero bytes, and the destination is then
    // cleared.
    const void* data = source ? source->GetReadDataPtr(1) : nullptr;
    CopyBytes(destination->GetWriteDataPtr(), destination->GetDataSize(), data, data ? source->GetDataSize() : 0);
}

// The comparison is exact, without tolerance, so a delta of 0.0001 is a change. Negative zero
// equals zero and is none.
template <class T>
bool IsChange(const T& delta)
{
    // NaN counts as a change.
    return !(delta == T{});
}

// Floats and integers: "OldX" takes the previous value on a change.
template <class T>
int CompareScalar(BlockAccess& block)
{
    const T x = block.Input<T>(XInput, T{});
    // The previous value has to be read before the next line overwrites it with X. As X is stored
    // on every run, the delta is always measured from the last run, not from the last change.
    const T previous = block.Local<T>(PreviousLocal, T{});
    block.StoreLocal(PreviousLocal, x);
    T delta;
    // Subtracting as unsigned makes an integer overflow wrap instead of being undefined: X
    // -2147483648 after 1 gives 2147483647.
    if constexpr (std::is_integral_v<T>)
        delta = static_cast<T>(static_cast<uint32_t>(x) - static_cast<uint32_t>(previous));
    else
        delta = x - previous;
    // Delta is written on both paths, as 0 when nothing changed. With X going from 5 to 7 it is 2,
    // "OldX" becomes 5 and "Change" fires.
    block.StoreOutput(DeltaOutput, delta);
    if (IsChange(delta)) {
        block.StoreOutput(OldXOutput, previous);
        block.Fire(Change);
    } else {
        block.Fire(NoChange);
    }
    return BlockAccess::Done;
}

// Vectors, 2D vectors and colours: "OldX" takes the previous value, equal
// to X, when nothing changed.
template <int N>
int CompareComponents(BlockAccess& block)
{
    // Lets the value be read and stored whole as N consecutive floats, so N has to match the float
    // count of the type that RunVariation found.
    struct Components
    {
        float Value[N];
    };
    const Components x = block.Input<Components>(XInput, Components{});
    const Components previous = block.Local<Components>(PreviousLocal, Components{});
    block.StoreLocal(PreviousLocal, x);
    Components delta;
    bool changed = false;
    // Every component gets its delta, and one differing component is enough for a change: from (1,
    // 2, 3) to (1, 5, 3) the delta is (0, 3, 0) and "Change" fires.
    for (int index = 0; index < N; ++index) {
        delta.Value[index] = x.Value[index] - previous.Value[index];
        changed = changed || IsChange(delta.Value[index]);
    }
    block.StoreOutput(DeltaOutput, delta);
    if (changed) {
        block.Fire(Change);
    } else {
        block.StoreOutput(OldXOutput, previous);
        block.Fire(NoChange);
    }
    return BlockAccess::Done;
}

// Any other type compares the bytes; an unconnected X never changes.
int CompareBytes(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    OXParameterIn* input = behavior.GetInputParameter(XInput);
    OXParameter* source = input ? input->ResolveSource() : nullptr;
    OXParameterLocal* previous = behavior.GetLocalParameter(PreviousLocal);
    const void* value = source ? source->GetReadDataPtr(1) : nullptr;
    const void* kept = previous ? previous->GetReadDataPtr(0) : nullptr;
    // Without a value on either side there is nothing to compare; the previous value is then left
    // as it was.
    if (!value || !kept) {
        block.Fire(NoChange);
        return BlockAccess::Done;
    }
    // Only the bytes both sides have are compared, which keeps memcmp inside both buffers. If
    // either size is 0, the run counts as no change. Delta is not written for these types.
    const int size = std::min(source->GetDataSize(), previous->GetDataSize());
    if (size > 0 && std::memcmp(value, kept, static_cast<size_t>(size)) != 0) {
        if (OXParameterOut* oldX = behavior.GetOutputParameter(OldXOutput)) {
            // "OldX" must take the previous value here, before the copy at the end replaces it
            // with X.
            CopyValueBytes(oldX, previous);
            oldX->DataChanged();
        }
        block.Fire(Change);
    } else {
        block.Fire(NoChange);
    }
    // Done after the comparison and on both outcomes, so the next run compares with this run's
    // value.
    previous->CopyValue(source, 1);
    return BlockAccess::Done;
}

int RunVariation(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // Any run without "In" active is handled as a reset. When both inputs are active, "In" is
    // served and "Reset" is not consumed in this run.
    if (!block.IsActive(VariationIn)) {
        block.Consume(VariationReset);
        OXParameterIn* resetValue = behavior.GetInputParameter(ResetValueInput);
        // The reset value becomes the previous value, so the next "In" measures its delta from
        // there. Without a source the previous value is cleared to zero bytes. No output fires on
        // a reset.
        CopyValueBytes(behavior.GetLocalParameter(PreviousLocal), resetValue ? resetValue->ResolveSource() : nullptr);
        return BlockAccess::Done;
    }
    block.Consume(VariationIn);
    OXParameterOut* delta = behavior.GetOutputParameter(DeltaOutput);
    // A block without its Delta output ends here, with its input consumed and nothing fired.
    if (!delta)
        return BlockAccess::Done;
    // Delta's type stands for X's, as VariationCallback sets both alike on an edit. It decides how
    // the bytes of X and of the previous value are read.
    const OXGUID type = delta->GetGUID();
    // Percentages and angles are handled as single floats here.
    if (type == OXTYPE_FLOAT || type == OXTYPE_PERCENTAGE || type == OXTYPE_ANGLE)
        return CompareScalar<float>(block);
    if (type == OXTYPE_INT)
        return CompareScalar<int32_t>(block);
    if (type == OXTYPE_VECTOR)
        return CompareComponents<3>(block);
    if (type == OXTYPE_2DVECTOR)
        return CompareComponents<2>(block);
    if (type == OXTYPE_COLOR)
        return CompareComponents<4>(block);
    return CompareBytes(block);
}

// When an edit gives X another type, passes that type on to Delta, the previous value, the reset
// value and "OldX", so that a run can treat them all as the same type.
int VariationCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    OXParameterIn* x = behavior.GetInputParameter(XInput);
    OXParameterOut* delta = behavior.GetOutputParameter(DeltaOutput);
    // Delta's type shows what the block was last set up for. If it already equals X's, the other
    // parameters are not touched.
    if (!x || !delta || delta->GetType() == x->GetType())
        return 0;
    const int type = x->GetType();
    delta->SetType(type);
    // The local is retyped along with the rest because the next run reads it as the new type, with
    // the new size.
    if (OXParameterLocal* previous = behavior.GetLocalParameter(PreviousLocal))
        previous->SetType(type);
    if (OXParameterIn* resetValue = behavior.GetInputParameter(ResetValueInput))
        resetValue->SetType(type, 0);
    if (OXParameterOut* oldX = behavior.GetOutputParameter(OldXOutput))
        oldX->SetType(type);
    return 0;
}

} // namespace

OXERROR CreateIdentityPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Identity", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // A new block has a single float pair; IdentityCallback creates further outputs as inputs
        // are added.
        prototype.DeclareInParameter("pIn 0", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("pOut 0", OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(LogicsVariableInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunIdentity);
        prototype.SetBehaviorCallbackFct(IdentityCallback);
    });
}

OXERROR CreateMiniCalculatorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mini Calculator", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        // The default "+" is the enumeration's value 1. The operator comes first, then a and b, as
        // MiniCalculatorInputs numbers them.
        prototype.DeclareInParameter("Operator", BinaryOperatorType, "+");
        prototype.DeclareInParameter("a", OXTYPE_FLOAT);
        prototype.DeclareInParameter("b", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("x", OXTYPE_FLOAT);
        prototype.SetFunction(RunMiniCalculator);
    });
}

OXERROR CreateOpPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Op", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("p1", OXTYPE_FLOAT, "0");
        prototype.DeclareInParameter("p2", OXTYPE_FLOAT, "0");
        prototype.DeclareOutParameter("res", OXTYPE_FLOAT, "0");
        // Declared ahead of the two locals because OpSettingsLocal expects it at index 0; the GUID
        // words follow at 1 and 2.
        prototype.DeclareSetting(nullptr, OXTYPE_BUFFER);
        // These two bring the count to three, by which LoadOp tells a present block from a first
        // version one.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        // Bit 0x20 is read by nothing; blocks have carried it since the first version.
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsCreatesOutputParameters | 0x20);
        prototype.SetFunction(RunOp);
        prototype.SetBehaviorCallbackFct(OpCallback);
    });
}

OXERROR CreateThresholdPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Threshold", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        // The three outputs must stay in the order of ThresholdOutputs, since a run fires them by
        // number.
        prototype.DeclareOutput("X < MIN");
        prototype.DeclareOutput("X > MAX");
        prototype.DeclareOutput("MIN < X < MAX");
        prototype.DeclareInParameter("X", OXTYPE_FLOAT);
        prototype.DeclareInParameter("MIN", OXTYPE_FLOAT);
        prototype.DeclareInParameter("MAX", OXTYPE_FLOAT);
        // Receives X after clamping, so it differs from the input X only when a limit was crossed.
        prototype.DeclareOutParameter("X", OXTYPE_FLOAT);
        prototype.SetFunction(RunThreshold);
    });
}

OXERROR CreateVariationPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Variation", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Reset");
        prototype.DeclareOutput("Change");
        prototype.DeclareOutput("No Change");
        // All parameters begin as floats, so Delta matches X from the start and VariationCallback
        // has nothing to do until X gets another type.
        prototype.DeclareInParameter("X", OXTYPE_FLOAT);
        prototype.DeclareInParameter("Reset Value", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("Delta", OXTYPE_FLOAT);
        prototype.DeclareOutParameter("OldX", OXTYPE_FLOAT);
        // Holds the previous value between runs, and is the block's only local.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_FLOAT);
        prototype.SetBehaviorFlags(LogicsVariableInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunVariation);
        prototype.SetBehaviorCallbackFct(VariationCallback);
    });
}
