/*
 * Tests the parameter manager's registry of operations and the operation objects that use it. The
 * registry tests register functions for combinations of result and operand types, then compare the
 * function pointers a lookup returns. The object tests connect sources to an operation's inputs,
 * run it directly or by reading its result, and check the value or the mark the function left.
 * Those marks live in globals shared by the whole file, so the fixture clears them before each
 * test. It also registers Add first, because functions are refused for an operation type that is
 * not registered.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "OXBuiltinParameterTypes.h"
#include "ParameterFixture.h"

namespace parameters {
namespace {

// SetUp registers Add. Other stays unregistered unless a test registers it, so it also serves as
// the unknown operation in the failure cases.
constexpr OXGUID Add(0x0A0D0001, 0x1);
constexpr OXGUID Other(0x0A0D0002, 0x1);

// Functions that leave a mark of which one ran and in what operand order.
int g_LastCall = 0;

// Each Mark gives a separate function with its own address, so a lookup can be compared with
// Record<1> or Record<2> without calling anything.
template <int Mark>
void Record(OXContext*, OXParameterOut* result, OXParameterIn*, OXParameterIn*)
{
    // Set before the result is looked at, so a call without a result still leaves its mark.
    g_LastCall = Mark;
    if (result) {
        const int value = Mark;
        // The qualified name calls the base class version directly, even if OXParameterOut has one
        // of its own.
        result->OXParameter::SetValue(&value);
    }
}

// Sums the first words of both operands (the second may be absent).
void SumInts(OXContext*, OXParameterOut* result, OXParameterIn* first, OXParameterIn* second)
{
    // Starting from zero lets a missing operand count as 0 in the sum.
    int a = 0, b = 0;
    if (first)
        first->GetValue(&a);
    if (second)
        second->GetValue(&b);
    const int sum = a + b;
    result->OXParameter::SetValue(&sum);
}

// Records the input that came first.
OXParameterIn* g_FirstSeen = nullptr;
// Keeps only the pointer and leaves the result untouched. A test compares it with the operation's
// own inputs to learn the call order.
void SeeOrder(OXContext*, OXParameterOut*, OXParameterIn* first, OXParameterIn*) { g_FirstSeen = first; }

// Fixture for both groups of tests. Functions are not registered here, so every test starts with
// Add known but without a function for any type combination of its own.
class OXParameterOperationTest : public ParameterTest
{
protected:
    void SetUp() override
    {
        ParameterTest::SetUp();
        // Googletest builds a new fixture object for each test, but globals keep their values.
        // Without this reset, a check that no function ran could see the mark of an earlier test.
        g_LastCall = 0;
        g_FirstSeen = nullptr;
        // Codes are zero or above and -1 means refusal. A fatal failure here makes googletest skip
        // the test body, which could not work without Add.
        ASSERT_GE(m_Manager->RegisterOperationType(Add, "Add"), 0);
    }

    // Builds an operation with its result and inputs. The result type comes before the operand
    // types, as in registration. Tests that need a function register it before calling this.
    OXParameterOperation* Operation(OXGUID operation, OXGUID result, OXGUID first, OXGUID second)
    {
        auto* object = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
        EXPECT_NE(object, nullptr);
        object->Reconstruct(nullptr, operation, result, first, second);
        return object;
    }
    // Looks up under Add only. The types go in the order result, first operand, second operand,
    // and nullptr means that no function fits.
    OXOperationFunction Lookup(OXGUID result, OXGUID first, OXGUID second)
    {
        return m_Manager->GetOperationFunction(Add, result, first, second);
    }
};

// ---------------------------------------------------------------------------
// Registry

TEST_F(OXParameterOperationTest, OperationTypesAreNamedAndCoded)
{
    const int code = m_Manager->OperationGuidToCode(Add);
    EXPECT_EQ(m_Manager->RegisterOperationType(Other, "Add"), code) << "a used name keeps its code";
    // The refused registration does not make Other a second guid for the same code; it stays
    // unknown.
    EXPECT_EQ(m_Manager->OperationGuidToCode(Other), -1);
    // Registering a known guid again returns its code and ignores the new name, which is why the
    // name read below is still "Add".
    EXPECT_EQ(m_Manager->RegisterOperationType(Add, "Plus"), code);
    EXPECT_EQ(m_Manager->RegisterOperationType(Other, ""), -1);
    EXPECT_EQ(m_Manager->RegisterOperationType(Other, nullptr), -1);
    EXPECT_STREQ(m_Manager->OperationGuidToName(Add), "Add");
    EXPECT_EQ(m_Manager->OperationNameToGuid("Add"), Add);
    EXPECT_EQ(m_Manager->OperationNameToCode(nullptr), -1);

    // Names are cut to 29 characters: of these 40, the first 29 come back.
    const std::string longName(40, 'x');
    const int longCode = m_Manager->RegisterOperationType(Other, longName.c_str());
    EXPECT_EQ(std::string(m_Manager->OperationCodeToName(longCode)), longName.substr(0, 29));

    // Counted while Other is registered. Removing it and registering a third type in its place
    // must give the same count again.
    const int count = m_Manager->GetParameterOperationCount();
    EXPECT_EQ(m_Manager->UnRegisterOperationType(Other), OX_OK);
    EXPECT_EQ(m_Manager->UnRegisterOperationType(Other), OXERR_INVALIDOPERATION);
    EXPECT_EQ(m_Manager->UnRegisterOperationType(9999), OXERR_INVALIDOPERATION);
    EXPECT_EQ(m_Manager->OperationCodeToName(longCode), nullptr);
    EXPECT_EQ(m_Manager->RegisterOperationType(OXGUID(0x0A0D0003, 1), "Third"), longCode) << "a freed code is reused";
    EXPECT_EQ(m_Manager->GetParameterOperationCount(), count);
}

TEST_F(OXParameterOperationTest, FunctionsAreReplacedAndUnregistered)
{
    EXPECT_EQ(m_Manager->RegisterOperationFunction(Other, TestInt, TestInt, TestInt, Record<1>),
              OXERR_INVALIDOPERATION);
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, Record<1>), OX_OK);
    // A second registration for the same three types succeeds and replaces the first, so the
    // lookup finds Record<2>.
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, Record<2>), OX_OK);
    EXPECT_EQ(Lookup(TestInt, TestInt, TestInt), Record<2>);
    EXPECT_EQ(m_Manager->UnRegisterOperationFunction(Add, TestInt, TestInt, TestInt), OX_OK);
    EXPECT_EQ(Lookup(TestInt, TestInt, TestInt), nullptr);
    // Two errors tell the cases apart: here Add is known but has no function for these types,
    // while below the operation type itself is unknown.
    EXPECT_EQ(m_Manager->UnRegisterOperationFunction(Add, TestFloat, TestInt, TestInt), OXERR_OPERATIONNOTFOUND);
    EXPECT_EQ(m_Manager->UnRegisterOperationFunction(Other, TestInt, TestInt, TestInt), OXERR_INVALIDOPERATION);
}

TEST_F(OXParameterOperationTest, LookupFallsBackToParentTypes)
{
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestFloat, TestFloat, TestFloat, Record<1>), OX_OK);
    // Only the all-float function exists, and TestPercent derives from TestFloat. Each lookup
    // below replaces one position by the derived type, then all three at once.
    EXPECT_EQ(Lookup(TestFloat, TestPercent, TestFloat), Record<1>) << "through the first operand's parent";
    EXPECT_EQ(Lookup(TestFloat, TestFloat, TestPercent), Record<1>) << "through the second operand's parent";
    EXPECT_EQ(Lookup(TestPercent, TestFloat, TestFloat), Record<1>) << "through the result's parent";
    EXPECT_EQ(Lookup(TestPercent, TestPercent, TestPercent), Record<1>);
    // TestInt does not lead up to TestFloat, so there is nothing to fall back to, although both
    // operands match exactly.
    EXPECT_EQ(Lookup(TestInt, TestFloat, TestFloat), nullptr);
    EXPECT_EQ(m_Manager->GetOperationFunction(Other, TestFloat, TestFloat, TestFloat), nullptr);

    // The exact combination is preferred, and its removal falls back again.
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestFloat, TestPercent, TestFloat, Record<2>), OX_OK);
    EXPECT_EQ(Lookup(TestFloat, TestPercent, TestFloat), Record<2>);
    m_Manager->UnRegisterOperationFunction(Add, TestFloat, TestPercent, TestFloat);
    EXPECT_EQ(Lookup(TestFloat, TestPercent, TestFloat), Record<1>);
}

TEST_F(OXParameterOperationTest, LevelsStaySortedAsUnsignedWords)
{
    // An empty level is a null pointer with a count of 0; the calls below update both as cells are
    // added.
    TreeCell* cells = nullptr;
    int count = 0;
    // Out of order on purpose. Compared as signed numbers, 0x80000000 would be negative and come
    // first; as unsigned it belongs last. The two guids starting with 5 are ordered by their
    // second word.
    const OXGUID guids[] = { OXGUID(0x80000000, 0), OXGUID(5, 2), OXGUID(0x7FFFFFFF, 0), OXGUID(5, 1), OXGUID(1, 9) };
    for (const OXGUID guid : guids)
        ASSERT_NE(m_Manager->FindOrCreateGuidCell(cells, count, guid), nullptr);
    // Asking for a guid that is already there returns its cell. The count of 5 checked next shows
    // that no duplicate was added.
    EXPECT_EQ(m_Manager->FindOrCreateGuidCell(cells, count, OXGUID(5, 1))->Guid, OXGUID(5, 1));
    ASSERT_EQ(count, 5);
    const OXGUID sorted[] = { OXGUID(1, 9), OXGUID(5, 1), OXGUID(5, 2), OXGUID(0x7FFFFFFF, 0), OXGUID(0x80000000, 0) };
    for (int index = 0; index < count; ++index)
        EXPECT_EQ(cells[index].Guid, sorted[index]) << index;
    // The level hangs from a local pointer, so the test has to free it itself.
    OXFreeTreeLevel(cells, count, 3);
}

TEST_F(OXParameterOperationTest, AvailableOperationsListDerivedResultTypes)
{
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestFloat, TestFloat, TestFloat, Record<1>), OX_OK);
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, Record<2>), OX_OK);
    // A null list asks for the number of entries only. That number sizes the vector, and a second
    // call with the same filters fills it.
    const int total = m_Manager->GetAvailableOperationsDesc(OXGUID(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(m_Manager->GetAvailableOperationsDesc(OXGUID(), nullptr, nullptr, nullptr, nullptr), total);
    std::vector<OXOperationDesc> list(static_cast<size_t>(total));
    m_Manager->GetAvailableOperationsDesc(OXGUID(), nullptr, nullptr, nullptr, list.data());
    int floatResults = 0, percentResults = 0, createdResults = 0;
    for (const OXOperationDesc& entry : list) {
        floatResults += entry.ResultGuid == TestFloat;
        percentResults += entry.ResultGuid == TestPercent;
        createdResults += entry.ResultGuid == TestCreated;
    }
    // Each function is listed, then once per type that is or derives from its result.
    EXPECT_EQ(floatResults, 2);
    // TestFloat has two entries, one for the function itself and one as a type in the pass over
    // types. TestPercent appears only in that pass, since no function was registered with it as
    // result.
    EXPECT_EQ(percentResults, 1);
    EXPECT_EQ(createdResults, 1);

    OXParameterIn* percent = In(TestPercent);
    OXParameterIn* number = In(TestFloat);
    OXParameterOut* result = Out(TestFloat);
    OXOperationDesc found[4];
    ASSERT_EQ(m_Manager->GetAvailableOperationsDesc(Add, result, percent, number, found), 1);
    // The query passed a percent operand, but the entry names the type the function was registered
    // with.
    EXPECT_EQ(found[0].Operand1Guid, TestFloat);
    EXPECT_EQ(found[0].Function, Record<1>);
}

TEST_F(OXParameterOperationTest, UnregisteringATypeRemovesItsLowerCells)
{
    // TestWide stands once as operand and once as result, so its removal must be complete at every
    // position of the combination.
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestWide, TestWide, Record<1>), OX_OK);
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestWide, TestInt, TestInt, Record<2>), OX_OK);
    m_Manager->RemoveTypeFromOperations(TestWide);
    EXPECT_EQ(Lookup(TestInt, TestWide, TestWide), nullptr);
    EXPECT_EQ(Lookup(TestWide, TestInt, TestInt), nullptr);
    // The removal must leave the remaining cells usable for new registrations.
    EXPECT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, Record<3>), OX_OK);
    EXPECT_EQ(Lookup(TestInt, TestInt, TestInt), Record<3>);
}

// ---------------------------------------------------------------------------
// Operation objects

TEST_F(OXParameterOperationTest, ReconstructNamesAndKeepsItsParts)
{
    // No function is registered for these types, yet the inputs and the result are still created.
    OXParameterOperation* operation = Operation(Add, TestInt, TestInt, TestInt);
    OXParameterIn* first = operation->GetFirstOperand();
    OXParameterOut* result = operation->GetResult();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(first->GetName(), "Pin 0");
    EXPECT_STREQ(operation->GetSecondOperand()->GetName(), "Pin 1");
    EXPECT_STREQ(result->GetName(), "Pout 0");
    EXPECT_STREQ(operation->GetName(), "Add");
    EXPECT_EQ(first->GetOwner(), operation);
    EXPECT_TRUE(result->GetObjectFlags() & OX_PARAMETER_OPERATIONRESULT);

    // A second call keeps the same input and result objects and changes only their types, so
    // pointers taken before it stay valid.
    operation->Reconstruct(nullptr, Add, TestFloat, TestFloat, TestPercent);
    EXPECT_EQ(operation->GetFirstOperand(), first);
    EXPECT_EQ(operation->GetResult(), result);
    EXPECT_EQ(result->GetType(), TypeOf(TestFloat));
    EXPECT_EQ(operation->GetSecondOperand()->GetType(), TypeOf(TestPercent));
}

TEST_F(OXParameterOperationTest, SwappedOperandTypesCallWithTheSecondInputFirst)
{
    // Registered as float then int, while the operation below has int then float. The match is
    // found only with the operands exchanged.
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestFloat, TestInt, SeeOrder), OX_OK);
    OXParameterOperation* operation = Operation(Add, TestInt, TestInt, TestFloat);
    EXPECT_EQ(operation->GetOperationFunction(), SeeOrder);
    EXPECT_EQ(operation->IsSwapped(), 1);
    OXParameterOut* a = Out(TestInt);
    OXParameterOut* b = Out(TestFloat);
    operation->GetFirstOperand()->SetDirectSource(a);
    operation->GetSecondOperand()->SetDirectSource(b);
    EXPECT_EQ(operation->DoOperation(), OX_OK);
    // The function gets its float operand first, as it was registered, although that is the
    // operation's second input.
    EXPECT_EQ(g_FirstSeen, operation->GetSecondOperand());
}

TEST_F(OXParameterOperationTest, PullRunsTheChainOnEveryReadWithUpdate)
{
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, SumInts), OX_OK);
    OXParameterOut* base = Out(TestInt);
    const int one = 1;
    base->SetValue(&one);
    // ((base + base) + base) read through an input.
    OXParameterOperation* inner = Operation(Add, TestInt, TestInt, TestInt);
    inner->GetFirstOperand()->SetDirectSource(base);
    inner->GetSecondOperand()->SetDirectSource(base);
    OXParameterOperation* outer = Operation(Add, TestInt, TestInt, TestInt);
    outer->GetFirstOperand()->SetDirectSource(inner->GetResult());
    outer->GetSecondOperand()->SetDirectSource(base);
    OXParameterLocal* pushed = Local(TestInt);
    // This local has no link back to the operation, so it can get the sum only when the operation
    // pushes it.
    outer->GetResult()->AddDestination(pushed);
    OXParameterIn* reader = In(TestInt);
    reader->SetDirectSource(outer->GetResult());

    int value = 0;
    // With base at 1, the inner operation gives 1 + 1 = 2 and the outer one 2 + 1 = 3.
    EXPECT_EQ(reader->GetValue(&value), OX_OK);
    EXPECT_EQ(value, 3);
    EXPECT_EQ(IntOf(pushed, 0), 3) << "the result is pushed to its destinations";
    const int ten = 10;
    base->SetValue(&ten);
    EXPECT_EQ(IntOf(outer->GetResult(), 0), 3) << "a read without update runs nothing";
    // Reading through the input updates the whole chain: 10 + 10 = 20, then 20 + 10 = 30.
    reader->GetValue(&value);
    EXPECT_EQ(value, 30);
}

TEST_F(OXParameterOperationTest, NoneTypedInputNeedsNoSourceButOthersDo)
{
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, OXTYPE_NONE, Record<4>), OX_OK);
    OXParameterOperation* operation = Operation(Add, TestInt, TestInt, OXTYPE_NONE);
    ASSERT_EQ(operation->GetOperationFunction(), Record<4>);
    EXPECT_EQ(operation->DoOperation(), OXERR_NODATA) << "the first input has no source";
    // The missing source is noticed before the function is called, so no mark is left.
    EXPECT_EQ(g_LastCall, 0);
    operation->GetFirstOperand()->SetDirectSource(Out(TestInt));
    EXPECT_EQ(operation->DoOperation(), OX_OK);
    EXPECT_EQ(g_LastCall, 4);
    EXPECT_EQ(IntOf(operation->GetResult(), 0), 4);
}

TEST_F(OXParameterOperationTest, OperationWithoutFunctionPassesTheFirstOperandThrough)
{
    // Other is not registered, so the operation has neither a function nor a name.
    OXParameterOperation* operation = Operation(Other, TestInt, TestInt, TestInt);
    EXPECT_EQ(operation->GetOperationFunction(), nullptr);
    EXPECT_EQ(operation->GetName(), nullptr);
    OXParameterOut* source = Out(TestInt);
    const int value = 77;
    source->SetValue(&value);
    operation->GetFirstOperand()->SetDirectSource(source);
    // The error says that no function ran, but the first operand's value has still been copied to
    // the result.
    EXPECT_EQ(operation->DoOperation(), OXERR_NODATA);
    EXPECT_EQ(IntOf(operation->GetResult(), 0), 77);
}

TEST_F(OXParameterOperationTest, LoopOfOperationsIsRefusedAndKeepsTheValue)
{
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, SumInts), OX_OK);
    OXParameterOperation* first = Operation(Add, TestInt, TestInt, TestInt);
    OXParameterOperation* second = Operation(Add, TestInt, TestInt, TestInt);
    // first reads second's result, second reads first's: what a file can build.
    first->GetFirstOperand()->SetDirectSource(second->GetResult());
    first->GetSecondOperand()->SetDirectSource(Out(TestInt));
    second->GetFirstOperand()->SetDirectSource(first->GetResult());
    second->GetSecondOperand()->SetDirectSource(Out(TestInt));
    const int kept = 5;
    // A value other than 0 is needed here, or a result that was cleared could not be told from one
    // that was kept.
    first->GetResult()->OXParameter::SetValue(&kept);
    // Drops earlier messages, so the count below covers this run alone.
    m_Console.clear();
    // A loop is reported on the console and does not fail the operation. The first operation runs
    // the second, whose read of the first's result is not run again.
    EXPECT_EQ(first->DoOperation(), OX_OK);
    ASSERT_EQ(m_Console.size(), 1u);
    EXPECT_NE(m_Console[0].find("loop"), std::string::npos);
    // The re-entered read saw the kept value 5 and added 0 twice.
    EXPECT_EQ(IntOf(first->GetResult(), 0), 5);
}

TEST_F(OXParameterOperationTest, OperationSurvivesSaveAndLoadWithoutFile)
{
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, SumInts), OX_OK);
    OXParameterOperation* source = Operation(Add, TestInt, TestInt, TestInt);
    OXParameterOut* feed = Out(TestInt);
    source->GetFirstOperand()->SetDirectSource(feed);
    // Switched off so that the loaded operation has a state to bring back that differs from an
    // enabled input.
    source->GetSecondOperand()->Enable(0);
    OXStateChunk* chunk = Saved(source, 0x100 | 0x40 | 0x80);

    // A chunk names its parts by id: loading into the same object restores them.
    OXParameterOperation* blank = OXParameterOperation::Cast(m_Context->CreateObject(OXCID_PARAMETEROPERATION));
    ASSERT_EQ(blank->Load(chunk, nullptr), OX_OK);
    EXPECT_EQ(blank->GetOperationGuid(), Add);
    EXPECT_EQ(blank->GetFirstOperand(), source->GetFirstOperand());
    EXPECT_EQ(blank->GetResult(), source->GetResult());
    // This object was never given types by Reconstruct, so its function can come only from what
    // the load restored.
    EXPECT_EQ(blank->GetOperationFunction(), SumInts);
    EXPECT_EQ(blank->GetFirstOperand()->GetDirectSource(), feed);
    EXPECT_EQ(blank->GetSecondOperand()->IsEnabled(), 0);
    // The chunk belongs to the test and is freed once the checks are done.
    DeleteOXStateChunk(chunk);
}

} // namespace
} // namespace parameters

namespace parameters {
namespace {

TEST_F(OXParameterOperationTest, CopyRefersToTheCopiesOfItsParts)
{
    ASSERT_EQ(m_Manager->RegisterOperationFunction(Add, TestInt, TestInt, TestInt, SumInts), OX_OK);
    OXParameterOperation* source = Operation(Add, TestInt, TestInt, TestInt);
    OXParameterOperation* copy = OXParameterOperation::Cast(m_Context->CopyObject(source));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, source);
    ASSERT_NE(copy->GetFirstOperand(), nullptr);
    // Unlike a load, which refers to the source's own parts, a copy gets parts of its own.
    EXPECT_NE(copy->GetFirstOperand(), source->GetFirstOperand());
    EXPECT_NE(copy->GetResult(), source->GetResult());
    // The new parts must name the copy as owner, not the operation they were copied from.
    EXPECT_EQ(copy->GetFirstOperand()->GetOwner(), copy);
    EXPECT_EQ(copy->GetResult()->GetOwner(), copy);
    EXPECT_EQ(copy->GetOperationFunction(), SumInts);
}

} // namespace
} // namespace parameters
