// What the array blocks share: the runs of parameters kept one per column
// with their objects and links, the key read from an input by the input's
// own type, string keys, cells read into outputs by class, and rows written
// in place.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ArrayBlockHarness.h"
#include "Array/ArrayMachinery.h"
#include "LogicsBlockGuids.h"
#include "LogicsTypes.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArrayCells.h"
#include "OXGroup.h"

namespace {

using logicstest::ArrayBlockTest;
using logicstest::ArrayColumn;
using logicstest::Names;

// An input that a block is given by hand before it is matched to the columns.
struct Parameter
{
    const char* Name;
    OXGUID Type;
};

// One matching of a block's inputs to the array's columns. `After` and `Kept` run in parallel, one
// entry per input afterwards, and `Kept` holds indexes into `Before`.
struct SyncCase
{
    const char* Case;
    std::vector<ArrayColumn> Columns;
    std::vector<Parameter> Before;
    Names After;
    // For each parameter after the sync, which one before it is; -1 for a new one.
    std::vector<int> Kept;
};

// Inputs are reused where possible, since a new object would lose its link. One with the wrong
// name or a single one with the wrong type is corrected in place, while a surplus one that fits no
// column goes. In the case with A, B and C, the inputs were C and A: A was number 1, B has to be
// made, and C was number 0, hence 1, -1, 0.
const SyncCase SyncCases[] = {
    { "no columns remove every parameter", {}, { { "A", OXTYPE_INT }, { "B", OXTYPE_STRING } }, {}, {} },
    { "A and B met by B and A are swapped",
      { { "A", OX_ARRAYTYPE_INT }, { "B", OX_ARRAYTYPE_STRING } },
      { { "B", OXTYPE_STRING }, { "A", OXTYPE_INT } },
      { "A", "B" },
      { 1, 0 } },
    { "a renamed parameter is named back",
      { { "A", OX_ARRAYTYPE_INT }, { "B", OX_ARRAYTYPE_STRING } },
      { { "Renamed", OXTYPE_INT }, { "B", OXTYPE_STRING } },
      { "A", "B" },
      { 0, 1 } },
    { "a single misfit is retyped in place",
      { { "A", OX_ARRAYTYPE_INT } },
      { { "A", OXTYPE_FLOAT } },
      { "A" },
      { 0 } },
    { "one that fits no column goes",
      { { "A", OX_ARRAYTYPE_INT }, { "B", OX_ARRAYTYPE_STRING } },
      { { "A", OXTYPE_INT }, { "X", OXTYPE_FLOAT }, { "B", OXTYPE_STRING } },
      { "A", "B" },
      { 0, 2 } },
    { "a missing column's parameter is made between the kept ones",
      { { "A", OX_ARRAYTYPE_INT }, { "B", OX_ARRAYTYPE_STRING }, { "C", OX_ARRAYTYPE_FLOAT } },
      { { "C", OXTYPE_FLOAT }, { "A", OXTYPE_INT } },
      { "A", "B", "C" },
      { 1, -1, 0 } },
    { "parameters are made for every column",
      { { "A", OX_ARRAYTYPE_INT }, { "V", OX_ARRAYTYPE_PARAMETER, OXTYPE_VECTOR } },
      {},
      { "A", "V" },
      { -1, -1 } },
};

// Adds nothing to the base fixture; it gives these tests a suite of their own, apart from the ones
// that need the render engine.
class ArrayMachineryTest : public ArrayBlockTest
{
};

TEST_F(ArrayMachineryTest, InputsFollowTheColumnsKeepingTheirObjectsAndLinks)
{
    for (const SyncCase& sync : SyncCases) {
        SCOPED_TRACE(sync.Case);
        // Goes from the last column down, so that removing one doesn't shift those still to be
        // removed.
        for (int column = array->GetColumnCount() - 1; column >= 0; --column)
            array->RemoveColumn(column);
        // "Add Row" declares no input parameter: its run is all per column.
        OXBehavior* block = ArrayBlock(logicstest::AddRowGuid, false);
        MakeTable(sync.Columns);
        std::vector<OXParameterIn*> before;
        std::vector<OXParameterLocal*> sources;
        for (const Parameter& parameter : sync.Before) {
            before.push_back(block->CreateInputParameter(parameter.Name, parameter.Type));
            // Each input gets a source of its own, so a link that ended up on the wrong input can
            // be told from the right one.
            sources.push_back(Source(block, block->GetInputParameterCount() - 1));
        }
        // The load callback is what matches the inputs to the columns; until here they are just as
        // made above.
        block->CallCallbackFunction(OXCB_LOAD);
        // Stops here on a mismatch, since the loop below uses the number of inputs to index
        // `Kept`.
        ASSERT_EQ(InputParameterNames(block), sync.After);
        for (int index = 0; index < block->GetInputParameterCount(); ++index) {
            OXParameterIn* input = block->GetInputParameter(index);
            EXPECT_EQ(input->GetGUID(), ColumnParameterGuid(*array, index)) << index;
            const int kept = sync.Kept[index];
            if (kept < 0)
                continue;
            // Compares addresses: an equal name and type is not enough, it has to be the same
            // object. Entries of `before` that no column kept are not looked at, as those objects
            // may be gone.
            EXPECT_EQ(input, before[kept]) << index;
            EXPECT_EQ(input->GetDirectSource(), sources[kept]) << index;
        }
    }
}

TEST_F(ArrayMachineryTest, OutputsFollowTheColumnsKeepingTheirObjects)
{
    // "Iterator" keeps "Row Index" before the columns' outputs.
    OXBehavior* block = ArrayBlock(logicstest::ArrayIteratorGuid, false);
    MakeTable({ { "A", OX_ARRAYTYPE_INT }, { "B", OX_ARRAYTYPE_STRING } });
    // Made in the opposite order of the columns, so the callback has to reorder them behind "Row
    // Index".
    OXParameterOut* b = block->CreateOutputParameter("B", OXTYPE_STRING);
    OXParameterOut* a = block->CreateOutputParameter("A", OXTYPE_INT);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(OutputParameterNames(block), (Names{ "Row Index", "A", "B" }));
    EXPECT_EQ(block->GetOutputParameter(1), a);
    EXPECT_EQ(block->GetOutputParameter(2), b);

    array->RemoveColumn(0);
    // The attach callback does the same matching as the edit one above: A's output goes with its
    // column, and B's moves up from 2 to 1 as the same object.
    block->CallCallbackFunction(OXCB_ATTACH);
    EXPECT_EQ(OutputParameterNames(block), (Names{ "Row Index", "B" }));
    EXPECT_EQ(block->GetOutputParameter(1), b);
}

TEST_F(ArrayMachineryTest, ParametersAreRebuiltOnlyWithATargetArray)
{
    MakeTable({ { "A", OX_ARRAYTYPE_INT } });
    // A target parameter without source names no array.
    OXBehavior* block = ArrayBlock(logicstest::GetRowGuid, false);
    // Removing an output just takes it off the block, so it is destroyed here too. Starting from
    // none makes any output the callback adds show up.
    while (block->GetOutputParameterCount() > 0)
        context->DestroyObject(block->RemoveOutputParameter(0));
    // Turns on the block's own target parameter, which from now on decides the array; with no
    // source it gives none.
    ASSERT_EQ(block->UseTarget(1), OX_OK);
    block->CallCallbackFunction(OXCB_LOAD);
    // The table does have a column A, so an output here would mean that the columns were taken
    // from somewhere other than the target.
    EXPECT_EQ(block->GetOutputParameterCount(), 0);
    EXPECT_EQ(Step(block, { "In" }).Result, OXBR_TARGETERROR);
}

// `Size` is -1 where the word itself is the key, and a number of bytes where the word points at
// data; 0 bytes means there is none.
struct KeyCase
{
    const char* Case;
    OX_ARRAYTYPE Column;
    OXGUID Input;
    const char* Fed; // the source's value as text; null for no source
    uint64_t Word;   // for texts and values: compared as bytes below
    int Size;
};

TEST_F(ArrayMachineryTest, TheKeyIsReadByTheInputsOwnType)
{
    // One column per kind, in the order of the kinds' values, because the cases turn a kind into a
    // column index by subtracting 1.
    MakeTable({ { "Int", OX_ARRAYTYPE_INT },
                { "Float", OX_ARRAYTYPE_FLOAT },
                { "String", OX_ARRAYTYPE_STRING },
                { "Object", OX_ARRAYTYPE_OBJECT },
                { "Vector", OX_ARRAYTYPE_PARAMETER, OXTYPE_VECTOR } });
    const float twoAndAHalf = 2.5f;
    // The input's type has to suit the column's. An integer 42 for a float or a string column
    // gives the word 0 rather than a converted 42. The object case names "Table", the array
    // itself, and expects its id.
    const KeyCase cases[] = {
        { "integer", OX_ARRAYTYPE_INT, OXTYPE_INT, "42", 42, -1 },
        { "integer for a float column", OX_ARRAYTYPE_FLOAT, OXTYPE_INT, "42", 0, -1 },
        { "float", OX_ARRAYTYPE_FLOAT, OXTYPE_FLOAT, "2.5", OXDataCells::CellOfFloat(twoAndAHalf), -1 },
        { "object", OX_ARRAYTYPE_OBJECT, OXTYPE_BEOBJECT, "Table", array->GetID(), -1 },
        { "integer without source", OX_ARRAYTYPE_INT, OXTYPE_INT, nullptr, 0, -1 },
        { "integer for a string column", OX_ARRAYTYPE_STRING, OXTYPE_INT, "42", 0, -1 },
        { "float for a vector column", OX_ARRAYTYPE_PARAMETER, OXTYPE_FLOAT, "1", 0, -1 },
        { "vector without source", OX_ARRAYTYPE_PARAMETER, OXTYPE_VECTOR, nullptr, 0, 0 },
    };
    for (const KeyCase& key : cases) {
        SCOPED_TRACE(key.Case);
        OXBehavior* block = ArrayBlock(logicstest::RowSearchGuid, false);
        OXParameterIn* input = block->CreateInputParameter("Key", key.Input);
        const int index = block->GetInputParameterCount() - 1;
        // With no text the input is left without a source, which is a case of its own and differs
        // from a source holding 0.
        if (key.Fed)
            Source(block, index)->SetStringValue(key.Fed);
        const ArrayKey read = ReadKeyValue(*array, *block, key.Column - 1, index);
        EXPECT_EQ(read.Word, key.Word);
        EXPECT_EQ(read.Size, key.Size);
        ASSERT_NE(input, nullptr);
    }

    OXBehavior* block = ArrayBlock(logicstest::RowSearchGuid, false);
    // The block has no input 9. That reads as a key with no data, not as an error.
    const ArrayKey missing = ReadKeyValue(*array, *block, 0, 9);
    EXPECT_EQ(missing.Word, 0u);
    EXPECT_EQ(missing.Size, 0);

    // Texts and values: the key points at the source's own bytes.
    block->CreateInputParameter("Text", OXTYPE_STRING);
    FeedText(block, block->GetInputParameterCount() - 1, "abc");
    const ArrayKey text = ReadKeyValue(*array, *block, 2, block->GetInputParameterCount() - 1);
    EXPECT_STREQ(OXDataCells::StringOf(text.Word), "abc");
    // Three letters and the ending zero.
    EXPECT_EQ(text.Size, 4);
    block->CreateInputParameter("Vector", OXTYPE_VECTOR);
    OXParameterLocal* vector = Source(block, block->GetInputParameterCount() - 1);
    vector->SetStringValue("1,2,3");
    const ArrayKey value = ReadKeyValue(*array, *block, 4, block->GetInputParameterCount() - 1);
    // The same address as the source's data, not a copy, so such a key is good only while the
    // source and its value stay as they are.
    EXPECT_EQ(value.Word, OXDataCells::CellOfPointer(vector->GetReadDataPtr(0)));
    // Three floats of 4 bytes.
    EXPECT_EQ(value.Size, 12);
}

TEST_F(ArrayMachineryTest, StringKeysCompareCaseSensitivelyAndAMissingTextIsEmpty)
{
    // The middle row is given no text at all, so its cell is missing rather than set to something.
    MakeTable({ { "Name", OX_ARRAYTYPE_STRING } }, { { "ABC" }, {}, { "abc" } });
    OXBehavior* search = ArrayBlock(logicstest::RowSearchGuid);
    // Input 3 is the value to look for, and it must have taken the string type of the column
    // before texts are fed to it.
    ASSERT_EQ(search->GetInputParameter(3)->GetGUID(), OXTYPE_STRING);
    // The row expected for each key, -1 for none. "abc" has to pass over "ABC" in row 0, and "ab"
    // must not match as the start of "abc".
    const std::vector<std::pair<const char*, int>> cases = { { "abc", 2 }, { "ABC", 0 }, { "", 1 }, { "ab", -1 } };
    for (const auto& [key, row] : cases) {
        SCOPED_TRACE(key);
        FeedText(search, 3, key);
        const Names fired = Fired(search, { "In" });
        EXPECT_EQ(fired, Names{ row >= 0 ? "Found" : "Not Found" });
        if (row >= 0) {
            EXPECT_EQ(Output<int>(search, 0), row);
        }
    }
}

// The render engine registers the 3D entity's class and type.
class ArrayEntityTest : public ArrayBlockTest
{
protected:
    bool WithRenderEngine() const override { return true; }
};

TEST_F(ArrayEntityTest, AnObjectCellGoesOnlyIntoAnOutputOfItsClass)
{
    MakeTable({ { "Object", OX_ARRAYTYPE_OBJECT } });
    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Members"));
    array->AddRow();
    array->SetElementObject(0, 0, group);
    // Made after the table, so the block already has the one output for the one column.
    OXBehavior* read = ArrayBlock(logicstest::GetRowGuid);
    ASSERT_EQ(read->GetOutputParameterCount(), 1);
    // The group fits an output of its own class or of a class it derives from. For the 3D entity
    // type, which a group is not, the output gets 0 instead of an object of the wrong class.
    const std::vector<std::pair<OXGUID, OX_ID>> cases = {
        { OXTYPE_BEOBJECT, group->GetID() },
        { OXTYPE_GROUP, group->GetID() },
        { LOGICS_CLASSTYPE_3DENTITY, 0 },
        { OXTYPE_INT, 0 }, // holds no objects: left as it was
    };
    for (const auto& [type, id] : cases) {
        OXParameterOut* output = read->GetOutputParameter(0);
        output->SetGUID(type);
        const OX_ID stale = 0;
        // Resets the output, so that the id from the case before can't be taken for a result of
        // this one.
        output->SetValue(&stale, 0);
        // "Found" tells that the row exists, and it fires even when the object doesn't fit the
        // output.
        EXPECT_EQ(Fired(read, { "In" }), Names{ "Found" });
        EXPECT_EQ(Output<OX_ID>(read, 0), id) << context->GetParameterManager()->ParameterGuidToName(type);
    }
}

TEST_F(ArrayMachineryTest, RowsAreWrittenInPlaceLeavingTheSortedMark)
{
    MakeTable({ { "Score", OX_ARRAYTYPE_INT } });
    IntRows({ 3, 1, 2 });
    // Sorts column 0 ascending, which also marks the array as sorted by it.
    array->Sort(0, 1);
    ASSERT_EQ(ColumnInts(0), (std::vector<int>{ 1, 2, 3 }));
    OXBehavior* write = ArrayBlock(logicstest::SetRowGuid);
    // Input 0 is the row; the inputs for the columns follow, so input 1 is "Score".
    Feed(write, 0, 0);
    Feed(write, 1, 9);
    EXPECT_EQ(Fired(write, { "In" }), Names{ "Out" });
    EXPECT_EQ(ColumnInts(0), (std::vector<int>{ 9, 2, 3 }));
    // The array still holds itself sorted: the highest is its last row.
    OXBehavior* highest = ArrayBlock(logicstest::GetHighestGuid);
    EXPECT_EQ(Fired(highest, { "In" }), Names{ "Found" });
    // Row 0 now holds 9, the larger number, but the answer is row 2 with its 3: the block trusts
    // the mark and doesn't compare the cells.
    EXPECT_EQ(Output<int>(highest, 0), 2);
}

} // namespace
