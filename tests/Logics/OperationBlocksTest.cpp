// "Op" on operations registered here (the swapped lookup, the first
// version's numbered operations, an unknown operation, an authoring edit
// without a host), "Mini Calculator", "Identity", "Threshold" and
// "Variation" with its typed and bytewise comparisons.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterOperationGuids.h"

namespace {

using logicstest::Frame;
using logicstest::LogicsTest;
using logicstest::Names;

// Reads an operand through the parameter its input resolves to. The value starts as zero, so a
// null input, or one without a source, gives 0 rather than an indeterminate value.
template <class T>
T Operand(OXParameterIn* input)
{
    T value{};
    if (OXParameter* source = input ? input->ResolveSource() : nullptr)
        source->GetValue(&value);
    return value;
}

// first - second, written as an operation of the parameter operations would.
void SubtractIntegerFromFloat(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // The integer is converted before the subtraction, so 10.5 and 2 give 8.5. The operand order
    // matters here: each input has to be read as the type the function was registered for.
    const float value = Operand<float>(first) - static_cast<float>(Operand<int32_t>(second));
    // The qualified name calls the base class's SetValue directly, even where OXParameterOut has
    // one of its own.
    result->OXParameter::SetValue(&value);
}

void AddFloats(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    const float value = Operand<float>(first) + Operand<float>(second);
    result->OXParameter::SetValue(&value);
}

// Gives each test a context that knows two operations: a subtraction for (Float, Integer) only and
// an addition for (Float, Float). Other GUIDs or type pairs have no function of their own here,
// and the tests below rely on that.
class OpTest : public LogicsTest
{
protected:
    void SetUp() override
    {
        LogicsTest::SetUp();
        OXParameterManager* types = context->GetParameterManager();
        types->RegisterOperationType(OXOP_SUBTRACTION, "Subtraction");
        types->RegisterOperationType(OXOP_ADDITION, "Addition");
        // Only (Float, Integer): an "Op" with the operands the other way
        // round takes it with its operands swapped.
        ASSERT_EQ(types->RegisterOperationFunction(OXOP_SUBTRACTION, OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_INT,
                                                   SubtractIntegerFromFloat),
                  OX_OK);
        // A failed ASSERT in SetUp keeps GoogleTest from running the test body, so no test goes on
        // with half of the operations.
        ASSERT_EQ(types->RegisterOperationFunction(OXOP_ADDITION, OXTYPE_FLOAT, OXTYPE_FLOAT, OXTYPE_FLOAT, AddFloats),
                  OX_OK);
    }

    // In the owner's script, or standing alone: a block that belongs to no
    // script is destroyed without a detach.
    OXBehavior* Op(OXGUID operation, OXGUID first, OXGUID second, bool alone = false)
    {
        OXBehavior* block = alone ? OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR)) : Block(logicstest::OpGuid);
        if (!block)
            return nullptr;
        if (alone) {
            // An EXPECT, since GoogleTest's ASSERT macros return without a value and cannot stand
            // in a function that returns a pointer.
            EXPECT_EQ(block->InitFromGuid(logicstest::OpGuid), OX_OK);
        }
        block->GetInputParameter(0)->SetGUID(first);
        block->GetInputParameter(1)->SetGUID(second);
        // Locals 1 and 2 hold the two 32-bit halves of the operation's GUID. Nothing is looked up
        // yet: the caller has to send OXCB_LOAD or OXCB_SETTINGSEDITED afterwards, when the pin
        // types and both halves are in place.
        SetLocal(block, 1, operation.d1);
        SetLocal(block, 2, operation.d2);
        return block;
    }

    // Joins the halves from locals 1 and 2 again, so that a test compares the whole GUID and
    // notices when only one half was rewritten.
    OXGUID OperationOf(OXBehavior* block) { return OXGUID(Local<uint32_t>(block, 1), Local<uint32_t>(block, 2)); }
};

// The block's pins are (Integer 2, Float 10.5), while the registered function takes (Float,
// Integer). The lookup has to find it in reverse and pass 10.5 first, which gives 10.5 - 2 = 8.5.
TEST_F(OpTest, TakesTheFunctionWithItsOperandsSwappedWhenOnlyThatOrderIsRegistered)
{
    OXBehavior* block = Op(OXOP_SUBTRACTION, OXTYPE_INT, OXTYPE_FLOAT);
    ASSERT_NE(block, nullptr);
    Feed(block, 0, int32_t(2));
    Feed(block, 1, 10.5f);
    // A destination of the output, to show that the result is also passed on and not just stored
    // in the block's own output.
    OXParameterLocal* reader = context->CreateOXParameterLocal("reader", OXTYPE_FLOAT);
    ASSERT_EQ(block->GetOutputParameter(0)->AddDestination(reader), OX_OK);
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(block, 0), 8.5f);
    float pushed = 0.0f;
    reader->GetValue(&pushed);
    EXPECT_EQ(pushed, 8.5f);
}

TEST_F(OpTest, AFirstVersionBlockBecomesTheOperationItsNumberNamed)
{
    OXBehavior* block = Op(OXGUID(), OXTYPE_FLOAT, OXTYPE_FLOAT);
    ASSERT_NE(block, nullptr);
    // Saved by the first version: two locals, the operation's number in local 1.
    context->DestroyObject(block->RemoveLocalParameter(2));
    // Replaces the GUID's first half with the old number. The block was made with a null GUID, so
    // the addition found after the Load can come only from the number 8.
    SetLocal(block, 1, int32_t(8));
    Feed(block, 0, 1.25f);
    Feed(block, 1, 2.0f);
    block->CallCallbackFunction(OXCB_LOAD);
    // The Load has to put back the local removed above, because the GUID needs two locals besides
    // local 0.
    ASSERT_EQ(block->GetLocalParameterCount(), 3);
    EXPECT_EQ(block->GetLocalParameter(2)->GetGUID(), OXTYPE_INT);
    EXPECT_EQ(OperationOf(block), OXOP_ADDITION);
    Step(block, { "In" });
    EXPECT_EQ(Output<float>(block, 0), 3.25f);

    // A number past the table names no operation.
    OXBehavior* unknown = Op(OXGUID(), OXTYPE_FLOAT, OXTYPE_FLOAT);
    // RemoveLocalParameter hands the parameter back, and the test destroys it.
    context->DestroyObject(unknown->RemoveLocalParameter(2));
    SetLocal(unknown, 1, int32_t(500));
    unknown->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(OperationOf(unknown), OXGUID());
}

TEST_F(OpTest, WithoutAFunctionOnlyFiresOut)
{
    OXBehavior* block = Op(OXGUID(0x12345678, 0x9ABCDEF0), OXTYPE_FLOAT, OXTYPE_FLOAT);
    ASSERT_NE(block, nullptr);
    // A value other than zero, so that an output left alone can be told from one that was cleared
    // or computed from missing inputs.
    const float kept = 7.0f;
    block->SetOutputParameterValue(0, &kept);
    Feed(block, 0, 1.0f);
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(block, 0), 7.0f);
    // Nor does a setting of the wrong size, which no Load wrote.
    OXBehavior* unloaded = Op(OXOP_ADDITION, OXTYPE_FLOAT, OXTYPE_FLOAT);
    // The addition is registered and the GUID is right, but no callback has bound it. With nothing
    // fed to the inputs, a call would write 0 + 0 = 0 over the 7.
    unloaded->SetOutputParameterValue(0, &kept);
    EXPECT_EQ(Fired(unloaded, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(unloaded, 0), 7.0f);
    // Nor a setting of the right size that a file or another block wrote:
    // the function address in it is never called.
    struct
    {
        uintptr_t Function;
        int32_t Swapped;
    } written{ 0x4141414141414141u, 0 };
    // The size includes the padding at the end: with an 8-byte uintptr_t that is 8 + 4 + 4 = 16
    // bytes.
    unloaded->SetLocalParameterValue(0, &written, static_cast<int>(sizeof(written)));
    EXPECT_EQ(Fired(unloaded, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(unloaded, 0), 7.0f);
}

// The function an "Op" looked up is its own: a later block given its id,
// once it was destroyed (standing alone, with no detach) or its context
// cleared, has none until its own Load, nor has a block of that id in
// another context.
TEST_F(OpTest, ALaterBlockOfTheSameIdFindsNoFunctionUntilItsOwnLoad)
{
    const float kept = 7.0f;
    // An "Op" of the id in the context: bare behaviours take the ids the
    // context hands out until it hands out this one.
    const auto blockOfId = [&](OXContext* in, OX_ID id) -> OXBehavior* {
        // The behaviours passed over are not destroyed, so their ids stay taken and the context
        // has to move on to others. The limit ends the search when the id never comes up, and the
        // caller then gets null.
        for (int made = 0; made < 4096; ++made) {
            OXBehavior* later = OXBehavior::Cast(in->CreateObject(OXCID_BEHAVIOR));
            if (!later || later->GetID() != id)
                continue;
            EXPECT_EQ(later->InitFromGuid(logicstest::OpGuid), OX_OK);
            later->GetInputParameter(0)->SetGUID(OXTYPE_FLOAT);
            later->GetInputParameter(1)->SetGUID(OXTYPE_FLOAT);
            SetLocal(later, 1, OXOP_ADDITION.d1);
            SetLocal(later, 2, OXOP_ADDITION.d2);
            // The block is returned with its operation and types set but without a Load, and with
            // 7 in its output as the mark of "nothing was called".
            later->SetOutputParameterValue(0, &kept);
            return later;
        }
        return nullptr;
    };
    for (const char* after : { "block destroyed", "context cleared", "another context" }) {
        SCOPED_TRACE(after);
        // Standing alone, the block is in no script, so destroying it sends no detach that could
        // drop its function.
        OXBehavior* first = Op(OXOP_ADDITION, OXTYPE_FLOAT, OXTYPE_FLOAT, true);
        Feed(first, 0, 1.25f);
        Feed(first, 1, 2.0f);
        first->CallCallbackFunction(OXCB_LOAD);
        Step(first, { "In" });
        // Shows that the first block really had a function. Without this, finding none in the
        // later block would prove nothing.
        ASSERT_EQ(Output<float>(first, 0), 3.25f);
        // Taken now, because the block may be gone after the next step and must not be read then.
        const OX_ID id = first->GetID();
        OXContext* other = nullptr;
        // The std::string makes this a comparison of text; two const char pointers would compare
        // addresses.
        if (after == std::string("block destroyed"))
            context->DestroyObject(first, OX_DESTROY_REUSEID);
        else if (after == std::string("context cleared"))
            context->ClearAll();
        else
            ASSERT_EQ(OXCreateContext(&other, nullptr, 0, 0), OX_OK);
        OXBehavior* later = blockOfId(other ? other : context, id);
        ASSERT_NE(later, nullptr);
        // The inputs are not fed yet, so a function left over from the first block would write 0 +
        // 0 = 0, and the 7 would be lost.
        EXPECT_EQ(Fired(later, { "In" }), Names{ "Out" });
        EXPECT_EQ(Output<float>(later, 0), 7.0f);
        // SetUp registered the operations with the fixture's context only, so the part with a Load
        // is left out for the other context, which is closed here.
        if (other) {
            OXCloseContext(other);
            continue;
        }
        Feed(later, 0, 1.25f);
        Feed(later, 1, 2.0f);
        // The same block now binds by its own Load, and 1.25 + 2 gives 3.25. After ClearAll this
        // also needs the registered operations to have outlived the clearing.
        later->CallCallbackFunction(OXCB_LOAD);
        Step(later, { "In" });
        EXPECT_EQ(Output<float>(later, 0), 3.25f);
    }
}

TEST_F(OpTest, AnEditWithoutAuthoringHostKeepsTheOperationAndRebindsIt)
{
    OXBehavior* block = Op(OXOP_SUBTRACTION, OXTYPE_INT, OXTYPE_FLOAT);
    ASSERT_NE(block, nullptr);
    Feed(block, 0, int32_t(1));
    Feed(block, 1, 4.0f);
    // No OXCB_LOAD is sent in this test, so the result below depends on the binding made by this
    // callback. The operands are swapped again: 4 - 1 = 3.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(OperationOf(block), OXOP_SUBTRACTION);
    EXPECT_EQ(block->GetInputParameter(0)->GetGUID(), OXTYPE_INT);
    EXPECT_EQ(block->GetInputParameter(1)->GetGUID(), OXTYPE_FLOAT);
    EXPECT_EQ(block->GetOutputParameter(0)->GetGUID(), OXTYPE_FLOAT);
    Step(block, { "In" });
    EXPECT_EQ(Output<float>(block, 0), 3.0f);
    // The temporary operation is gone.
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_PARAMETEROPERATION), 0);
}

// ---------------------------------------------------------------------------

class SmallCalculatorsTest : public LogicsTest
{};

TEST_F(SmallCalculatorsTest, MiniCalculatorAppliesItsOperatorByNumberOrByCharacter)
{
    OXBehavior* block = Block(logicstest::MiniCalculatorGuid);
    ASSERT_NE(block, nullptr);
    Feed(block, 1, 6.0f);
    Feed(block, 2, 4.0f);
    // With 6 and 4, the numbers 1 to 4 add, subtract, multiply and divide. 5 and 0 compute nothing
    // and leave the 1.5 of the division, so these rows have to stay after the one for 4.
    const struct
    {
        int32_t Operator;
        float Result;
    } numbered[] = { { 1, 10.0f }, { 2, 2.0f }, { 3, 24.0f }, { 4, 1.5f }, { 5, 1.5f }, { 0, 1.5f } };
    for (const auto& expected : numbered) {
        Feed(block, 0, expected.Operator);
        EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
        EXPECT_EQ(Output<float>(block, 0), expected.Result) << expected.Operator;
    }
    // Without a source the operator is an addition.
    block->GetInputParameter(0)->SetDirectSource(nullptr);
    Step(block, { "In" });
    EXPECT_EQ(Output<float>(block, 0), 10.0f);

    block->GetInputParameter(0)->SetGUID(OXTYPE_STRING);
    // Only the first character counts: "-x" is 6 - 4 = 2, and "/2" is 6 / 4 = 1.5, not 6 / 2 = 3.
    // Unknown or empty text adds.
    const struct
    {
        const char* Text;
        float Result;
    } written[] = { { "-x", 2.0f }, { "*", 24.0f }, { "/2", 1.5f }, { "+", 10.0f }, { "%", 10.0f }, { "", 10.0f } };
    for (const auto& expected : written) {
        FeedText(block, 0, expected.Text);
        Step(block, { "In" });
        EXPECT_EQ(Output<float>(block, 0), expected.Result) << expected.Text;
    }
    FeedText(block, 0, "/");
    // A zero divisor is not caught: 6 / 0 follows floating-point rules and gives positive
    // infinity.
    Feed(block, 2, 0.0f);
    Step(block, { "In" });
    EXPECT_EQ(Output<float>(block, 0), std::numeric_limits<float>::infinity());
}

TEST_F(SmallCalculatorsTest, IdentityCopiesWithoutPushingAndEditingPairsTheOutputs)
{
    OXBehavior* block = Block(logicstest::IdentityGuid);
    ASSERT_NE(block, nullptr);
    block->CreateInputParameter("pIn 1", Type(OXTYPE_VECTOR));
    block->CreateInputParameter("pIn 2", Type(OXTYPE_COLOR));
    // The new inputs have no outputs until this callback pairs them by position, taking over each
    // input's type.
    block->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(block->GetOutputParameterCount(), 3);
    EXPECT_STREQ(block->GetOutputParameter(1)->GetName(), "pOut 1");
    EXPECT_EQ(block->GetOutputParameter(1)->GetGUID(), OXTYPE_VECTOR);
    EXPECT_EQ(block->GetOutputParameter(2)->GetGUID(), OXTYPE_COLOR);

    Feed(block, 0, 2.5f);
    Feed(block, 1, NuVector(1.0f, 2.0f, 3.0f));
    OXParameterLocal* reader = context->CreateOXParameterLocal("reader", OXTYPE_FLOAT);
    block->GetOutputParameter(0)->AddDestination(reader);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(block, 0), 2.5f);
    EXPECT_EQ(Output<NuVector>(block, 1), NuVector(1.0f, 2.0f, 3.0f));
    // Starts at -1 so that the 0 expected below is known to have been read from the reader. The
    // block's output holds 2.5 by then, but the destination did not receive it.
    float pushed = -1.0f;
    reader->GetValue(&pushed);
    EXPECT_EQ(pushed, 0.0f);

    // Retyped and cut back to the inputs.
    block->GetInputParameter(1)->SetGUID(OXTYPE_QUATERNION);
    context->DestroyObject(block->RemoveInputParameter(2));
    block->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(block->GetOutputParameterCount(), 2);
    EXPECT_EQ(block->GetOutputParameter(1)->GetGUID(), OXTYPE_QUATERNION);

    // Counts that differ stop the block with its error.
    block->CreateInputParameter("pIn 2", Type(OXTYPE_FLOAT));
    // No OXCB_EDITED followed the new input, so three inputs face two outputs and not even "Out"
    // fires.
    EXPECT_TRUE(Fired(block, { "In" }).empty());
    EXPECT_TRUE(ConsoleHas("Error"));
}

// Both bounds belong to the middle range. With the bounds reversed, the minimum is tested first:
// for 10 and 0, an X of 5 is below 10 and becomes 10, while 12 passes that test, exceeds 0 and
// becomes 0.
TEST_F(SmallCalculatorsTest, ThresholdClampsAndTellsTheSide)
{
    OXBehavior* block = Block(logicstest::ThresholdGuid);
    ASSERT_NE(block, nullptr);
    const struct
    {
        float X, Minimum, Maximum, Result;
        const char* Side;
    } cases[] = {
        { -1.0f, 0.0f, 10.0f, 0.0f, "X < MIN" },        { 0.0f, 0.0f, 10.0f, 0.0f, "MIN < X < MAX" },
        { 10.0f, 0.0f, 10.0f, 10.0f, "MIN < X < MAX" }, { 12.0f, 0.0f, 10.0f, 10.0f, "X > MAX" },
        { 5.0f, 10.0f, 0.0f, 10.0f, "X < MIN" },        { 12.0f, 10.0f, 0.0f, 0.0f, "X > MAX" },
    };
    for (const auto& expected : cases) {
        Feed(block, 0, expected.X);
        Feed(block, 1, expected.Minimum);
        Feed(block, 2, expected.Maximum);
        EXPECT_EQ(Fired(block, { "In" }), Names{ expected.Side }) << expected.X;
        EXPECT_EQ(Output<float>(block, 0), expected.Result) << expected.X;
    }
}

// ---------------------------------------------------------------------------

class VariationTest : public LogicsTest
{
protected:
    // The block starts out as Float. For another type only X is retyped, and the edit callback
    // makes the remaining pins and the local follow.
    OXBehavior* Variation(OXGUID type)
    {
        OXBehavior* block = Block(logicstest::VariationGuid);
        if (block && type != OXTYPE_FLOAT) {
            block->GetInputParameter(0)->SetGUID(type);
            block->CallCallbackFunction(OXCB_EDITED);
        }
        return block;
    }
};

TEST_F(VariationTest, ScalarsWriteOldXOnAChange)
{
    OXBehavior* block = Variation(OXTYPE_FLOAT);
    ASSERT_NE(block, nullptr);
    const float marker = -9.0f;
    block->SetOutputParameterValue(1, &marker);
    Feed(block, 0, 5.0f);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Change" });
    EXPECT_EQ(Output<float>(block, 0), 5.0f);
    EXPECT_EQ(Output<float>(block, 1), 0.0f);
    // The first run wrote 0 here, so the marker is set again to show that a run without a change
    // leaves "OldX" alone.
    block->SetOutputParameterValue(1, &marker);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "No Change" });
    EXPECT_EQ(Output<float>(block, 0), 0.0f);
    EXPECT_EQ(Output<float>(block, 1), -9.0f);
    // A NaN is a change; both inputs active handle "In" and keep "Reset".
    Feed(block, 0, std::nanf(""));
    EXPECT_EQ(Fired(block, { "In", "Reset" }), Names{ "Change" });
    EXPECT_TRUE(block->IsInputActive(1));
    // "Reset" alone fires nothing and takes the reset value.
    Feed(block, 1, 5.0f);
    // "Reset" is still active from the run before, so with "In" switched off the next step handles
    // it alone.
    block->ActivateInput(0, 0);
    EXPECT_TRUE(Fired(block).empty());
    EXPECT_EQ(Local<float>(block, 0), 5.0f);
    Feed(block, 0, 5.0f);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "No Change" });

    OXBehavior* integer = Variation(OXTYPE_INT);
    EXPECT_EQ(integer->GetOutputParameter(1)->GetGUID(), OXTYPE_INT);
    EXPECT_EQ(integer->GetLocalParameter(0)->GetGUID(), OXTYPE_INT);
    EXPECT_EQ(integer->GetInputParameter(1)->GetGUID(), OXTYPE_INT);
    SetLocal(integer, 0, int32_t(INT32_MIN));
    Feed(integer, 0, int32_t(INT32_MAX));
    EXPECT_EQ(Fired(integer, { "In" }), Names{ "Change" });
    // The difference wraps in 32 bits: 2147483647 + 2147483648 = 4294967295, which is -1 as a
    // signed integer.
    EXPECT_EQ(Output<int32_t>(integer, 0), -1);
    EXPECT_EQ(Output<int32_t>(integer, 1), INT32_MIN);
    // An unconnected X reads as zero.
    integer->GetInputParameter(0)->SetDirectSource(nullptr);
    // The local still holds INT32_MAX, so the zero is a change once. That run stores the zero, and
    // the next finds it equal.
    EXPECT_EQ(Fired(integer, { "In" }), Names{ "Change" });
    EXPECT_EQ(Fired(integer, { "In" }), Names{ "No Change" });
}

// The reverse of the scalars: a change leaves "OldX" at its marker, and a run without one writes
// the stored value to it.
TEST_F(VariationTest, VectorsWriteOldXWhenNothingChanged)
{
    OXBehavior* block = Variation(OXTYPE_VECTOR);
    ASSERT_NE(block, nullptr);
    const NuVector marker(-1.0f, -1.0f, -1.0f);
    block->SetOutputParameterValue(1, &marker);
    Feed(block, 0, NuVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Change" });
    EXPECT_EQ(Output<NuVector>(block, 0), NuVector(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Output<NuVector>(block, 1), marker);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "No Change" });
    EXPECT_EQ(Output<NuVector>(block, 0), NuVector());
    EXPECT_EQ(Output<NuVector>(block, 1), NuVector(1.0f, 2.0f, 3.0f));

    OXBehavior* color = Variation(OXTYPE_COLOR);
    // Alpha is the only component that is not zero, so the comparison and the difference have to
    // include it.
    Feed(color, 0, NuColor(0.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(Fired(color, { "In" }), Names{ "Change" });
    EXPECT_EQ(Output<NuColor>(color, 0).a, 0.5f);
}

TEST_F(VariationTest, OtherTypesCompareBytesAndCopyNoMoreThanEitherSideHolds)
{
    OXBehavior* block = Variation(OXTYPE_MATRIX);
    ASSERT_NE(block, nullptr);
    NuMatrix first;
    first.SetPosition(NuVector(1.0f, 2.0f, 3.0f));
    Feed(block, 0, first);
    // Copied before the run, which replaces the local with X. "OldX" is compared with this copy
    // afterwards.
    const NuMatrix initial = Local<NuMatrix>(block, 0);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Change" });
    EXPECT_EQ(Output<NuMatrix>(block, 1), initial);
    EXPECT_EQ(Local<NuMatrix>(block, 0), first);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "No Change" });

    // "OldX" smaller than the local: it takes what it holds.
    block->GetOutputParameter(1)->SetGUID(OXTYPE_VECTOR);
    NuMatrix second = first;
    second.Data[0][0] = 4.0f;
    Feed(block, 0, second);
    EXPECT_EQ(Fired(block, { "In" }), Names{ "Change" });
    // The vector takes the first three floats of the old matrix. The 1 comes from the stored
    // matrix; the new one has 4 in that place.
    EXPECT_EQ(Output<NuVector>(block, 1), NuVector(1.0f, 0.0f, 0.0f));

    // A reset value smaller than the local fills the rest with zeros.
    block->GetInputParameter(1)->SetGUID(OXTYPE_VECTOR);
    Feed(block, 1, NuVector(7.0f, 8.0f, 9.0f));
    Fired(block, { "Reset" });
    // The three floats 7, 8 and 9 land at the start of the first row, and no element behind them
    // keeps its former value.
    const NuMatrix reset = Local<NuMatrix>(block, 0);
    EXPECT_EQ(reset.Data[0][0], 7.0f);
    EXPECT_EQ(reset.Data[0][2], 9.0f);
    EXPECT_EQ(reset.Data[0][3], 0.0f);
    EXPECT_EQ(reset.Data[3][3], 0.0f);

    // An unconnected X never changes.
    block->GetInputParameter(0)->SetDirectSource(nullptr);
    // Unlike the integer case above, a missing X is not read as zero, which would differ from the
    // 7, 8 and 9 just stored.
    EXPECT_EQ(Fired(block, { "In" }), Names{ "No Change" });
}

} // namespace
