// The blocks that read and write cells and rows, find rows by key, add and
// remove rows, name columns and empty the array.
#include <cstring>
#include <string>
#include <vector>

#include "ArrayBlockHarness.h"
#include "LogicsBlockGuids.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArrayCells.h"

namespace {

using logicstest::ArrayBlockTest;
using logicstest::Frame;
using logicstest::Names;
using logicstest::RowTexts;

class ArrayAccessBlocksTest : public ArrayBlockTest
{
protected:
    // Key, Name, Score; the key column is the first.
    void MakeScores()
    {
        // Two rows and three columns, so the valid rows are 0 and 1 and the valid columns 0 to 2.
        // The tests' bounds checks and row counts depend on this size.
        MakeTable({ { "Key", OX_ARRAYTYPE_INT }, { "Name", OX_ARRAYTYPE_STRING }, { "Score", OX_ARRAYTYPE_FLOAT } },
                  { { "1", "ann", "2.5" }, { "2", "bob", "1" } });
        array->SetKeyColumn(0);
    }
    // Reads the low 32 bits of the stored cell without conversion, so a float cell shows its bit
    // pattern. The cell must exist, as the pointer is not checked.
    uint32_t CellBits(int row, int column) { return static_cast<uint32_t>(*array->GetElement(row, column)); }
};

TEST_F(ArrayAccessBlocksTest, GetCellReadsACellIntoAnOutputOfItsType)
{
    MakeScores();
    OXBehavior* get = ArrayBlock(logicstest::GetCellGuid);
    // The row alone is fed and the column reads as 0, so the cell is row 1 of "Key", which holds
    // 2.
    Feed(get, 0, 1);
    EXPECT_EQ(Fired(get, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(get, 0), 2);

    // An Integer output and a string column: found, the output unchanged.
    Feed(get, 1, 1);
    EXPECT_EQ(Fired(get, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(get, 0), 2);

    // Once the output's type matches the string column, the same cell is copied.
    get->GetOutputParameter(0)->SetGUID(OXTYPE_STRING);
    EXPECT_EQ(Fired(get, { "In" }), Names{ "Found" });
    EXPECT_EQ(OutputText(get, 0), "bob");

    // One past the last row, a negative row and one past the last column: each is refused, with no
    // wrapping or clamping.
    for (const auto& [row, column] : { std::pair{ 2, 0 }, { -1, 0 }, { 0, 3 } }) {
        Feed(get, 0, row);
        Feed(get, 1, column);
        EXPECT_EQ(Fired(get, { "In" }), Names{ "Not Found" }) << row << "," << column;
    }

    // Parameters the author added go at the next edit.
    get->CreateOutputParameter("Extra", OXTYPE_INT);
    get->CreateOutputParameter("More", OXTYPE_FLOAT);
    // The edit callback trims the outputs back to the single "Cell Value".
    get->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(OutputParameterNames(get), Names{ "Cell Value" });
}

TEST_F(ArrayAccessBlocksTest, SetCellStoresTheValuesBytesAsTheyAre)
{
    MakeScores();
    OXBehavior* set = ArrayBlock(logicstest::SetCellGuid);
    Feed(set, 0, 0);
    Feed(set, 1, 2);
    // An Integer's bits in a float column, unconverted; then a Float.
    Feed(set, 2, 7);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Found" });
    // A conversion to float would have stored 7.0, whose bits are 0x40E00000. Finding plain 7
    // shows that the integer's bytes were copied.
    EXPECT_EQ(CellBits(0, 2), 7u);
    OXParameterIn* value = set->GetInputParameter(2);
    // The Integer source is detached before the type changes, so that the next feed supplies a
    // Float.
    value->SetDirectSource(nullptr);
    value->SetGUID(OXTYPE_FLOAT);
    Feed(set, 2, 0.75f);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Found" });
    EXPECT_EQ(CellText(0, 2), "0.7500");

    // A one-byte empty text into an integer cell: the byte it has, the rest zero.
    value->SetDirectSource(nullptr);
    value->SetGUID(OXTYPE_STRING);
    FeedText(set, 2, "");
    Feed(set, 1, 0);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Found" });
    // The cell held key 1 before, so a zero shows that the whole integer was overwritten, not just
    // left alone.
    EXPECT_EQ(CellBits(0, 0), 0u);
    // A string cell takes the text form.
    FeedText(set, 2, "zed");
    Feed(set, 1, 1);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Found" });
    EXPECT_EQ(CellText(0, 1), "zed");

    // The cell at row 0, column 1 exists, so "Not Found" here comes from the missing value.
    value->SetDirectSource(nullptr);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Not Found" });
    // The value is fed again so that row 5, outside the table, is the one reason left to fail.
    Feed(set, 2, 1);
    Feed(set, 0, 5);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Not Found" });

    // Inputs beyond "Value" are taken off and destroyed.
    OXParameterIn* extra = set->CreateInputParameter("Extra", OXTYPE_INT);
    // The ID is kept because the pointer is no longer usable once the callback destroys the
    // parameter. Looking the ID up afterwards must give null.
    const OX_ID extraId = extra->GetID();
    set->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(set->GetInputParameterCount(), 3);
    EXPECT_EQ(context->GetObjectA(extraId), nullptr);
}

TEST_F(ArrayAccessBlocksTest, GetRowCopiesEveryCellIntoItsOutput)
{
    MakeScores();
    OXBehavior* get = ArrayBlock(logicstest::GetRowGuid);
    // The outputs were made from the array's columns by the load callback in ArrayBlock, one for
    // each column and in the same order.
    EXPECT_EQ(OutputParameterNames(get), (Names{ "Key", "Name", "Score" }));
    Feed(get, 0, 1);
    EXPECT_EQ(Fired(get, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(get, 0), 2);
    EXPECT_EQ(OutputText(get, 1), "bob");
    EXPECT_EQ(Output<float>(get, 2), 1.0f);
    Feed(get, 0, 2);
    EXPECT_EQ(Fired(get, { "In" }), Names{ "Not Found" });
}

TEST_F(ArrayAccessBlocksTest, AddRowKeepsTheKeyColumnUniqueWhenAsked)
{
    MakeScores();
    OXBehavior* add = ArrayBlock(logicstest::AddRowGuid);
    EXPECT_EQ(InputParameterNames(add), (Names{ "Key", "Name", "Score" }));
    EXPECT_EQ(PinNames(add, true), (Names{ "Out", "Already Present" }));
    // Key 2 already belongs to "bob", so the row is refused and the count stays at 2. Key 3 is
    // free and goes in as the last row.
    Feed(add, 0, 2);
    FeedText(add, 1, "cat");
    Feed(add, 2, 4.0f);
    EXPECT_EQ(Fired(add, { "In" }), Names{ "Already Present" });
    EXPECT_EQ(array->GetRowCount(), 2);
    Feed(add, 0, 3);
    EXPECT_EQ(Fired(add, { "In" }), Names{ "Out" });
    EXPECT_EQ(Rows().back(), (RowTexts{ "3", "cat", "4.0000" }));

    // Without the setting the key may repeat, and "Already Present" goes.
    SetLocal(add, 0, 0);
    // Changing the local value does not alter the pins by itself; the settings callback adds or
    // removes "Already Present".
    add->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(PinNames(add, true), Names{ "Out" });
    EXPECT_EQ(Fired(add, { "In" }), Names{ "Out" });
    // Key 3 is still fed from the earlier run, hence the second 3 in the column.
    EXPECT_EQ(ColumnInts(0), (std::vector<int>{ 1, 2, 3, 3 }));
    SetLocal(add, 0, 1);
    add->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(PinNames(add, true), (Names{ "Out", "Already Present" }));

    // No key column: every row is added.
    array->SetKeyColumn(-1);
    // The setting is on again and key 3 is present twice, yet the row goes in because there is no
    // key column to compare. That makes five rows: two at the start and three added.
    EXPECT_EQ(Fired(add, { "In" }), Names{ "Out" });
    EXPECT_EQ(array->GetRowCount(), 5);
}

TEST_F(ArrayAccessBlocksTest, SetRowWritesARowUnlessAnotherHoldsItsKey)
{
    MakeScores();
    OXBehavior* set = ArrayBlock(logicstest::SetRowGuid);
    EXPECT_EQ(InputParameterNames(set), (Names{ "Row Index", "Key", "Name", "Score" }));
    // Input 0 is the row index, so the cell values start at input 1, one place later than in "Add
    // Row".
    Feed(set, 0, 1);
    Feed(set, 1, 2);
    FeedText(set, 2, "bea");
    Feed(set, 3, 8.0f);
    // The row's own key.
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Out" });
    EXPECT_EQ(Rows()[1], (RowTexts{ "2", "bea", "8.0000" }));
    // Another row's key.
    Feed(set, 1, 1);
    // Key 1 belongs to row 0. The check comes before any write, so row 1 keeps all its old cells.
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Already Present" });
    EXPECT_EQ(Rows()[1], (RowTexts{ "2", "bea", "8.0000" }));
    // A row past the end: "Out" and nothing written.
    Feed(set, 0, 2);
    // Key 9 is unused, so the duplicate check cannot be what keeps the table unchanged.
    Feed(set, 1, 9);
    const auto before = Rows();
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Out" });
    EXPECT_EQ(Rows(), before);
}

TEST_F(ArrayAccessBlocksTest, KeyRowBlocksFindTheRowHoldingTheKey)
{
    MakeScores();
    OXBehavior* get = ArrayBlock(logicstest::GetKeyRowGuid);
    OXBehavior* set = ArrayBlock(logicstest::SetKeyRowGuid);
    OXBehavior* remove = ArrayBlock(logicstest::RemoveKeyRowGuid);
    EXPECT_EQ(InputParameterNames(get), Names{ "Key Value" });
    EXPECT_EQ(OutputParameterNames(get), (Names{ "Key", "Name", "Score" }));
    EXPECT_EQ(InputParameterNames(set), (Names{ "Key", "Name", "Score" }));
    EXPECT_EQ(InputParameterNames(remove), Names{ "Reference Value" });

    Feed(get, 0, 2);
    EXPECT_EQ(Fired(get, { "In" }), Names{ "Found" });
    EXPECT_EQ(OutputText(get, 1), "bob");
    // There is no separate key input here: the value for the key column both selects the row and
    // is written with the others.
    Feed(set, 0, 2);
    FeedText(set, 1, "bo");
    Feed(set, 2, 3.0f);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Found" });
    EXPECT_EQ(Rows()[1], (RowTexts{ "2", "bo", "3.0000" }));
    Feed(remove, 0, 1);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Found" });
    EXPECT_EQ(ColumnInts(0), std::vector<int>{ 2 });
    // The first run removed key 1, so the same key no longer matches a row.
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Not Found" });
    Feed(get, 0, 1);
    EXPECT_EQ(Fired(get, { "In" }), Names{ "Not Found" });
    Feed(set, 0, 7);
    EXPECT_EQ(Fired(set, { "In" }), Names{ "Not Found" });

    // Without a key column: a console text, a parameter error and "In" left active.
    array->SetKeyColumn(-1);
    const struct
    {
        OXBehavior* Block;
        const char* Text;
    } keyless[] = { { get, "No column criterion defined" },
                    { set, "ArraySet Error : No column criterion defined" },
                    { remove, "No column criterion defined" } };
    for (const auto& [block, text] : keyless) {
        // Two of the blocks print the same text, so the console is emptied before each run to keep
        // an earlier message from satisfying the check.
        console.clear();
        const logicstest::BlockRun run = Step(block, { "In" });
        EXPECT_EQ(run.Result, OXBR_PARAMETERERROR) << text;
        EXPECT_TRUE(run.Fired.empty()) << text;
        EXPECT_TRUE(block->IsInputActive(0)) << text;
        EXPECT_TRUE(ConsoleHas(text)) << text;
        // The block has left its input active after the error, so the test switches it off itself.
        block->ActivateInput(0, 0);
    }
    console.clear();
    // The remove block also needs the key column when edited, and reports its absence the same
    // way.
    EXPECT_EQ(remove->CallCallbackFunction(OXCB_EDITED), OXBR_PARAMETERERROR);
    EXPECT_TRUE(ConsoleHas("No column criterion defined"));
}

TEST_F(ArrayAccessBlocksTest, RemoveRowGetColumnNameAndClearArray)
{
    MakeScores();
    OXBehavior* remove = ArrayBlock(logicstest::RemoveRowGuid);
    // With two rows, -1 and 2 lie just outside the range on either side.
    Feed(remove, 0, -1);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Not Present" });
    Feed(remove, 0, 2);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Not Present" });
    Feed(remove, 0, 0);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Removed" });
    EXPECT_EQ(ColumnInts(0), std::vector<int>{ 2 });

    OXBehavior* name = ArrayBlock(logicstest::GetColumnNameGuid);
    Feed(name, 0, 2);
    EXPECT_EQ(Fired(name, { "In" }), Names{ "Out" });
    EXPECT_EQ(OutputText(name, 0), "Score");
    // Out of range: "Out" has fired all the same, the name is kept.
    Feed(name, 0, 5);
    // Step is used in place of Fired because the result code is checked as well as the pins.
    const logicstest::BlockRun run = Step(name, { "In" });
    EXPECT_EQ(run.Fired, Names{ "Out" });
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(OutputText(name, 0), "Score");

    // The column is appended at index 3. One row is left after the removal, so the cell at row 0,
    // column 3 exists and holds a parameter object.
    array->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "Where", OXTYPE_VECTOR);
    const OXParameterOut* vector = OXDataCells::CellParameter(*array->GetElement(0, 3));
    ASSERT_NE(vector, nullptr);
    // Kept as an ID so that the parameter can be looked up after the array is cleared, when its
    // pointer may be dead.
    const OX_ID vectorId = const_cast<OXParameterOut*>(vector)->GetID();
    OXBehavior* clear = ArrayBlock(logicstest::ClearArrayGuid);
    EXPECT_EQ(Fired(clear, { "In" }), Names{ "Out" });
    EXPECT_EQ(array->GetRowCount(), 0);
    // Clearing takes the rows and the parameter objects in their cells, while the columns and the
    // key column stay.
    EXPECT_EQ(ColumnNames(), (Names{ "Key", "Name", "Score", "Where" }));
    EXPECT_EQ(array->GetKeyColumn(), 0);
    EXPECT_EQ(context->GetObjectA(vectorId), nullptr);
}

TEST_F(ArrayAccessBlocksTest, EveryBlockNeedsItsArray)
{
    MakeScores();
    for (const OXGUID guid : { logicstest::GetCellGuid, logicstest::SetCellGuid, logicstest::GetRowGuid,
                               logicstest::SetRowGuid, logicstest::AddRowGuid, logicstest::GetKeyRowGuid,
                               logicstest::SetKeyRowGuid, logicstest::RemoveKeyRowGuid, logicstest::RemoveRowGuid,
                               logicstest::ClearArrayGuid }) {
        // The block still sits in the array's script, but its target parameter is switched on and
        // names nothing, so it must not fall back to the owner.
        const logicstest::BlockRun run = RunWithoutArray(guid);
        EXPECT_EQ(run.Result, OXBR_TARGETERROR);
        EXPECT_TRUE(run.Fired.empty());
    }
    // "Get Column Name" stands apart from the loop because it fires "Out" before it finds that the
    // target is missing.
    const logicstest::BlockRun run = RunWithoutArray(logicstest::GetColumnNameGuid);
    EXPECT_EQ(run.Result, OXBR_TARGETERROR);
    EXPECT_EQ(run.Fired, Names{ "Out" });
    // The add, remove and clear blocks have all run by now, so two rows show that none of them
    // touched the owning array.
    EXPECT_EQ(array->GetRowCount(), 2);
}

} // namespace
