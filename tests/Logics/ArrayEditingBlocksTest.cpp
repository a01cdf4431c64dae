// The blocks that change columns, the order of rows and whole columns, and
// the rows whose cell passes a test.
#include <climits>
#include <string>
#include <vector>

#include "ArrayBlockHarness.h"
#include "LogicsBlockGuids.h"
#include "LogicsTypes.h"
#include "NuRandom.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArrayCells.h"

namespace {

using logicstest::ArrayBlockTest;
using logicstest::Names;

using Ints = std::vector<int>;

// Runs the column, row and cell-changing blocks against the base fixture's `array` and checks the
// names of the outputs that fired together with what the array then holds. Tables of cases share
// one array within a test, so most tests empty and refill it per case; where they don't, a case's
// expected result builds on the one before it. `Run` makes a new block per call, so inputs fed for
// one case can't reach the next. Tests that need a block to keep its inputs or its sources between
// runs make it once and feed it again.
class ArrayEditingBlocksTest : public ArrayBlockTest
{
protected:
    // Position -1 appends, so the columns end up in the order of the list.
    void Letters(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            array->InsertColumn(-1, OX_ARRAYTYPE_INT, name.c_str());
    }
    // A block run once with "In"; what fired.
    Names Run(OXGUID guid, const std::vector<int>& inputs)
    {
        // A new block starts with its declared defaults. Inputs beyond the end of `inputs` are
        // left at them, so an empty list tests the defaults themselves.
        OXBehavior* block = ArrayBlock(guid);
        for (size_t index = 0; index < inputs.size(); ++index)
            Feed(block, static_cast<int>(index), inputs[index]);
        return Fired(block, { "In" });
    }
};

TEST_F(ArrayEditingBlocksTest, ColumnsAreInsertedRemovedAndMoved)
{
    // `Inputs` are fed from input 0 up and can hold integers alone; a text input has to be fed
    // apart from the table.
    struct ColumnCase
    {
        const char* Case;
        OXGUID Block;
        std::vector<int> Inputs;
        Names After;
    };
    // A move's second number is a place in the order before the move: 0 before 2 takes A out and
    // puts it in front of C, giving B, A, C, D. For moving and inserting, -1 means the end. The
    // column count itself is out of range when inserting, so 4 on four columns adds nothing, just
    // as removing column 4 removes nothing.
    const ColumnCase cases[] = {
        { "move 0 before 2", logicstest::MoveColumnGuid, { 0, 2 }, { "B", "A", "C", "D" } },
        { "move 0 to the end", logicstest::MoveColumnGuid, { 0, -1 }, { "B", "C", "D", "A" } },
        { "move 3 before 1", logicstest::MoveColumnGuid, { 3, 1 }, { "A", "D", "B", "C" } },
        { "move with the built-in defaults", logicstest::MoveColumnGuid, {}, { "A", "B", "C", "D" } },
        { "remove 1", logicstest::RemoveColumnGuid, { 1 }, { "A", "C", "D" } },
        { "remove past the end", logicstest::RemoveColumnGuid, { 4 }, { "A", "B", "C", "D" } },
        { "insert before 1", logicstest::InsertColumnGuid, { 1 }, { "A", "New Column", "B", "C", "D" } },
        { "insert at the count", logicstest::InsertColumnGuid, { 4 }, { "A", "B", "C", "D" } },
        { "append", logicstest::InsertColumnGuid, { -1 }, { "A", "B", "C", "D", "New Column" } },
    };
    for (const ColumnCase& edit : cases) {
        SCOPED_TRACE(edit.Case);
        // The array is shared by the cases, and one that removed or added a column would shift the
        // indexes of the next, so the columns are rebuilt from none.
        while (array->GetColumnCount() > 0)
            array->RemoveColumn(0);
        Letters({ "A", "B", "C", "D" });
        OXBehavior* block = ArrayBlock(edit.Block);
        for (size_t index = 0; index < edit.Inputs.size(); ++index)
            Feed(block, static_cast<int>(index), edit.Inputs[index]);
        // Input 1 is the new column's name. Without a name the block inserts nothing, so the three
        // insert cases would all look like the one that is out of range.
        if (edit.Block == logicstest::InsertColumnGuid)
            FeedText(block, 1, "New Column");
        // "Out" is expected for the out-of-range cases too: the output tells that the block ran,
        // not that a column changed.
        EXPECT_EQ(Fired(block, { "In" }), Names{ "Out" });
        EXPECT_EQ(ColumnNames(), edit.After);
    }
}

// Input 2 chooses the kind of column and input 3 the type of the parameters in its cells. Input 3
// counts just for the parameter kind.
TEST_F(ArrayEditingBlocksTest, InsertColumnMakesParameterCellsOnlyForTheParameterType)
{
    // The row is there before any column, so inserting the column has to fill this row's new cell
    // as well; the cell read at 0, 0 below is that one.
    array->AddRow();
    OXBehavior* insert = ArrayBlock(logicstest::InsertColumnGuid);
    FeedText(insert, 1, "Where");
    FeedText(insert, 2, "Parameter");
    // "Parameter Type" from its declared default, "Vector".
    OXParameterIn* type = insert->GetInputParameter(3);
    // The local parameter that feeds the input is kept at hand so that its value can be set as
    // text.
    OXParameterLocal* vector = Source(insert, 3);
    vector->SetStringValue("Vector");
    // The text "Vector" is read as a type's name because the input, and so its source, holds a
    // parameter type.
    ASSERT_EQ(type->GetGUID(), OXTYPE_PARAMETERTYPE);
    EXPECT_EQ(Fired(insert, { "In" }), Names{ "Out" });
    ASSERT_EQ(array->GetColumnCount(), 1);
    EXPECT_EQ(array->GetColumnType(0), OX_ARRAYTYPE_PARAMETER);
    EXPECT_EQ(array->GetColumnParameterGuid(0), OXTYPE_VECTOR);
    // The cell of a parameter column holds a parameter object of its own, made by the insertion.
    // It is checked for null first since the next check calls into it.
    const OXParameterOut* cell = OXDataCells::CellParameter(*array->GetElement(0, 0));
    ASSERT_NE(cell, nullptr);
    // The cast only allows the call to `GetGUID`; the cell's parameter is not changed.
    EXPECT_EQ(const_cast<OXParameterOut*>(cell)->GetGUID(), OXTYPE_VECTOR);

    FeedText(insert, 1, "Count");
    FeedText(insert, 2, "Integer");
    EXPECT_EQ(Fired(insert, { "In" }), Names{ "Out" });
    EXPECT_EQ(array->GetColumnType(1), OX_ARRAYTYPE_INT);
    // Input 3 still says "Vector" here, yet an integer column must carry the empty GUID.
    EXPECT_EQ(array->GetColumnParameterGuid(1), OXGUID());

    // Without a name nothing is inserted.
    insert->GetInputParameter(1)->SetDirectSource(nullptr);
    // "Out" fires as before, so the column count is what shows that nothing was inserted.
    EXPECT_EQ(Fired(insert, { "In" }), Names{ "Out" });
    EXPECT_EQ(array->GetColumnCount(), 2);
}

// The values 1 to 4 stand in rows 0 to 3 at the start of a case, so the expected list shows
// directly which row went where.
TEST_F(ArrayEditingBlocksTest, RowsAreMovedSwappedAndReversed)
{
    struct RowCase
    {
        const char* Case;
        OXGUID Block;
        std::vector<int> Inputs;
        Ints After;
    };
    // Moves count as they do for columns: row 0 before row 2 puts value 1 in front of value 3,
    // giving 2, 1, 3, 4. With the defaults, row 0 goes before row 1, where it already is, so
    // nothing changes. A swap with one index out of range, such as 4 for four rows, leaves both
    // rows alone.
    const RowCase cases[] = {
        { "move 0 before 2", logicstest::MoveRowGuid, { 0, 2 }, { 2, 1, 3, 4 } },
        { "move 0 to the end", logicstest::MoveRowGuid, { 0, -1 }, { 2, 3, 4, 1 } },
        { "move with the built-in defaults 0 and 1", logicstest::MoveRowGuid, {}, { 1, 2, 3, 4 } },
        { "swap 0 and 3", logicstest::SwapRowsGuid, { 0, 3 }, { 4, 2, 3, 1 } },
        { "swap with the built-in defaults 0 and 1", logicstest::SwapRowsGuid, {}, { 2, 1, 3, 4 } },
        { "swap with a row past the end", logicstest::SwapRowsGuid, { 0, 4 }, { 1, 2, 3, 4 } },
        { "reverse", logicstest::ReverseOrderGuid, {}, { 4, 3, 2, 1 } },
    };
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
    for (const RowCase& edit : cases) {
        SCOPED_TRACE(edit.Case);
        // Clearing drops the rows and keeps the "Value" column, which is why the column is
        // inserted once, before the loop.
        array->Clear();
        IntRows({ 1, 2, 3, 4 });
        EXPECT_EQ(Run(edit.Block, edit.Inputs), Names{ "Out" });
        EXPECT_EQ(ColumnInts(0), edit.After);
    }
}

TEST_F(ArrayEditingBlocksTest, RowOrderBlocksWithoutArrayReportNothing)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
    // The result and the fired output are separate here, and a graph may depend on either. Moving
    // a row reports OK and fires "Out", swapping reports OK and fires nothing, the column blocks
    // report a target error and still fire "Out", and reversing and sorting report the error and
    // fire nothing.
    const struct
    {
        OXGUID Block;
        int Result;
        Names Fired;
    } cases[] = {
        { logicstest::MoveRowGuid, OXBR_OK, { "Out" } },
        { logicstest::SwapRowsGuid, OXBR_OK, {} },
        { logicstest::MoveColumnGuid, OXBR_TARGETERROR, { "Out" } },
        { logicstest::InsertColumnGuid, OXBR_TARGETERROR, { "Out" } },
        { logicstest::RemoveColumnGuid, OXBR_TARGETERROR, { "Out" } },
        { logicstest::ReverseOrderGuid, OXBR_TARGETERROR, {} },
        { logicstest::SortRowsGuid, OXBR_TARGETERROR, {} },
    };
    for (const auto& expected : cases) {
        const logicstest::BlockRun run = RunWithoutArray(expected.Block);
        EXPECT_EQ(run.Result, expected.Result);
        EXPECT_EQ(run.Fired, expected.Fired);
    }
}

TEST_F(ArrayEditingBlocksTest, ShuffleDrawsFromTheProcessGenerator)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
    IntRows({ 0, 1, 2, 3, 4, 5, 6, 7 });
    // The seed has to be set right before the run. `Run` makes the block after it, so a draw made
    // while creating the block would shift the sequence and fail the test.
    NuSrand(1234);
    EXPECT_EQ(Run(logicstest::ShuffleOrderGuid, {}), Names{ "Out" });
    Ints expected = { 0, 1, 2, 3, 4, 5, 6, 7 };
    logicstest::RuntimeRandom random(1234);
    // The same shuffle done by hand: one draw per row, in row order, swapping with any of the 8
    // rows and not just with those still to come. A different range, order or number of draws
    // gives another arrangement for the same seed.
    for (int index = 0; index < 8; ++index)
        std::swap(expected[index], expected[random.Next() % 8]);
    EXPECT_EQ(ColumnInts(0), expected);
}

TEST_F(ArrayEditingBlocksTest, SortRowsOrdersByAColumnAndRemembersAnAscendingSort)
{
    // The empty name, the capital B and the two scores of 2 test where an empty text goes, how
    // case is ordered, and equal keys.
    MakeTable({ { "Name", OX_ARRAYTYPE_STRING }, { "Score", OX_ARRAYTYPE_FLOAT } },
              { { "b", "2" }, { "B", "-1" }, { "a", "2" }, { "", "0.5" } });
    OXBehavior* sort = ArrayBlock(logicstest::SortRowsGuid);
    // Nothing is fed yet, so this run uses the defaults: column 0, ascending. Capitals come before
    // small letters, so "B" is placed ahead of "a".
    EXPECT_EQ(Fired(sort, { "In" }), Names{ "Out" });
    EXPECT_EQ(ColumnTexts(0), (std::vector<std::string>{ "", "B", "a", "b" }));
    // Input 0 is the column and input 1 the direction, where 0 means descending.
    Feed(sort, 0, 1);
    Feed(sort, 1, 0);
    EXPECT_EQ(Fired(sort, { "In" }), Names{ "Out" });
    // Descending; the two rows of 2 in either order.
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::string>{ "2.0000", "2.0000", "0.5000", "-1.0000" }));

    // An ascending sort is remembered: a cell written in place is not sorted
    // in by the next ascending sort of that column, but a descending one
    // sorts again.
    Feed(sort, 1, 1);
    EXPECT_EQ(Fired(sort, { "In" }), Names{ "Out" });
    *array->GetElement(0, 1) = OXDataCells::CellOfFloat(9.0f);
    // Row 0 held -1 and now holds 9, written through the cell's address, which the array doesn't
    // notice. It still counts as sorted, so this run leaves the 9 on top.
    EXPECT_EQ(Fired(sort, { "In" }), Names{ "Out" });
    EXPECT_EQ(CellText(0, 1), "9.0000");
    Feed(sort, 1, 0);
    EXPECT_EQ(Fired(sort, { "In" }), Names{ "Out" });
    Feed(sort, 1, 1);
    // The descending run in between replaced the remembered order, so this one really sorts and
    // the 9 goes from the top to the last row.
    EXPECT_EQ(Fired(sort, { "In" }), Names{ "Out" });
    EXPECT_EQ(ColumnTexts(1), (std::vector<std::string>{ "0.5000", "2.0000", "2.0000", "9.0000" }));
}

TEST_F(ArrayEditingBlocksTest, MakeRowsUniqueLeavesOneSortedRowPerValue)
{
    MakeTable({ { "Value", OX_ARRAYTYPE_INT }, { "Tag", OX_ARRAYTYPE_STRING } },
              { { "3", "x" }, { "1", "y" }, { "3", "z" }, { "2", "w" } });
    EXPECT_EQ(Run(logicstest::MakeRowsUniqueGuid, {}), Names{ "Out" });
    EXPECT_EQ(ColumnInts(0), (Ints{ 1, 2, 3 }));
    // The tag came along from the row of value 1, so whole rows are sorted, not just the cells of
    // the column. Which of the two rows of 3 stays, "x" or "z", is left open.
    EXPECT_EQ(CellText(0, 1), "y");
}

TEST_F(ArrayEditingBlocksTest, ColumnTransformAppliesTheOperandToEveryCell)
{
    struct TransformCase
    {
        const char* Case;
        int Operation;
        int Operand;
        Ints After;
    };
    // The cells start as INT_MAX, 7, INT_MIN and 0. Adding 1 turns INT_MAX into INT_MIN, and
    // subtracting 2 turns INT_MIN into INT_MAX - 1. INT_MIN times or divided by -1 has no positive
    // counterpart in an int and stays INT_MIN.
    const TransformCase cases[] = {
        { "add, wrapping", OX_BINOP_ADD, 1, { INT_MIN, 8, INT_MIN + 1, 1 } },
        { "subtract, wrapping", OX_BINOP_SUBTRACT, 2, { INT_MAX - 2, 5, INT_MAX - 1, -2 } },
        { "multiply", OX_BINOP_MULTIPLY, -1, { -INT_MAX, -7, INT_MIN, 0 } },
        { "divide, truncating; the lowest by -1 wraps", OX_BINOP_DIVIDE, -1, { -INT_MAX, -7, INT_MIN, 0 } },
        { "divide by 0 leaves every cell", OX_BINOP_DIVIDE, 0, { INT_MAX, 7, INT_MIN, 0 } },
        { "an unknown operation leaves every cell", 5, 3, { INT_MAX, 7, INT_MIN, 0 } },
    };
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
    // One block serves all the cases. Its "Column" input isn't fed until the float part, so the
    // cases work on column 0 by default.
    OXBehavior* transform = ArrayBlock(logicstest::ColumnTransformGuid);
    EXPECT_EQ(InputParameterNames(transform), (Names{ "Column", "Operation", "Operand" }));
    for (const TransformCase& edit : cases) {
        SCOPED_TRACE(edit.Case);
        array->Clear();
        IntRows({ INT_MAX, 7, INT_MIN, 0 });
        Feed(transform, 1, edit.Operation);
        Feed(transform, 2, edit.Operand);
        EXPECT_EQ(Fired(transform, { "In" }), Names{ "Out" });
        EXPECT_EQ(ColumnInts(0), edit.After);
    }

    // A float column: the operand follows the column's type.
    array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "Ratio");
    array->SetElementStringValue(0, 1, "3");
    Feed(transform, 0, 1);
    // The operand's type is adjusted in the edit callback, not by feeding the column, so the
    // callback has to come after column 1 is fed and before the operand is.
    transform->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(transform->GetInputParameter(2)->GetGUID(), OXTYPE_FLOAT);
    // Drops the integer source left over from the cases, so that the input, now a float, is fed by
    // a float.
    transform->GetInputParameter(2)->SetDirectSource(nullptr);
    // The last case left an unknown operation in this input, which would leave the cell at 3.
    Feed(transform, 1, OX_BINOP_DIVIDE);
    Feed(transform, 2, 2.0f);
    EXPECT_EQ(Fired(transform, { "In" }), Names{ "Out" });
    EXPECT_EQ(CellText(0, 1), "1.5000");
}

TEST_F(ArrayEditingBlocksTest, ColumnOperationCombinesColumnsOfOneNumberType)
{
    // "Result" starts at 5, a value that none of the cases gives, so a run that wrote nothing
    // shows.
    MakeTable({ { "A", OX_ARRAYTYPE_INT }, { "B", OX_ARRAYTYPE_INT }, { "Result", OX_ARRAYTYPE_INT },
                { "F", OX_ARRAYTYPE_FLOAT } },
              { { "7", "2", "5", "1" }, { "7", "0", "5", "1" }, { "-2147483648", "-1", "5", "1" } });
    struct OperationCase
    {
        const char* Case;
        std::vector<int> Inputs;
        Ints Result;
    };
    // The inputs are first column, operation, second column and result column. The table isn't
    // refilled between cases, so the two that change nothing expect the sums of the first case: 7
    // + 2 = 9, 7 + 0 = 7 and INT_MIN - 1 = INT_MAX. Unlike the block with a fixed operand, this
    // one writes 0 when dividing by 0 or when the operation is unknown.
    const OperationCase cases[] = {
        { "add, wrapping", { 0, OX_BINOP_ADD, 1, 2 }, { 9, 7, INT_MAX } },
        { "an integer and a float column change nothing", { 0, OX_BINOP_ADD, 3, 2 }, { 9, 7, INT_MAX } },
        { "a column out of range changes nothing", { 0, OX_BINOP_ADD, 1, 4 }, { 9, 7, INT_MAX } },
        { "divide: by 0 writes 0, the lowest by -1 wraps", { 0, OX_BINOP_DIVIDE, 1, 2 }, { 3, 0, INT_MIN } },
        { "an unknown operation writes 0", { 0, 9, 1, 2 }, { 0, 0, 0 } },
    };
    for (const OperationCase& edit : cases) {
        SCOPED_TRACE(edit.Case);
        EXPECT_EQ(Run(logicstest::ColumnOperationGuid, edit.Inputs), Names{ "Out" });
        EXPECT_EQ(ColumnInts(2), edit.Result);
    }
}

TEST_F(ArrayEditingBlocksTest, ChangeValueIfSetsEveryMatchingCellOnce)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
    IntRows({ 0, 5, 0, 0 });
    OXBehavior* change = ArrayBlock(logicstest::ChangeValueIfGuid);
    EXPECT_EQ(InputParameterNames(change), (Names{ "Column", "Operation", "Reference Value", "New Value" }));
    // Equal 0 becoming 0 again: each zero counted once.
    Feed(change, 2, 0);
    // The new value passes the test again. A search that started over from a changed row would
    // never get past the first zero, so the count must be exactly 3.
    Feed(change, 3, 0);
    EXPECT_EQ(Fired(change, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(change, 0), 3);
    // Less than 5, with 6 as the new value: the three zeros become 6, while the 5 is not below
    // itself and stays.
    Feed(change, 1, OX_COMP_LESS);
    Feed(change, 2, 5);
    Feed(change, 3, 6);
    EXPECT_EQ(Fired(change, { "In" }), Names{ "Found" });
    EXPECT_EQ(ColumnInts(0), (Ints{ 6, 5, 6, 6 }));
    Feed(change, 2, 0);
    EXPECT_EQ(Fired(change, { "In" }), Names{ "Not Found" });
    // The count is written on a miss too, so the 3 of the run before doesn't linger.
    EXPECT_EQ(Output<int>(change, 0), 0);

    // A one-byte empty text as the new value: the byte it has, the rest zero.
    OXParameterIn* value = change->GetInputParameter(3);
    value->SetDirectSource(nullptr);
    // The input takes a type other than the column's, so the new value reaches the cell as raw
    // bytes and not as a converted number.
    value->SetGUID(OXTYPE_STRING);
    FeedText(change, 3, "");
    // The operation is still "less" from the runs above, and the reference must now match the one
    // cell holding 5.
    Feed(change, 1, OX_COMP_EQUAL);
    Feed(change, 2, 5);
    EXPECT_EQ(Fired(change, { "In" }), Names{ "Found" });
    EXPECT_EQ(ColumnInts(0), (Ints{ 6, 0, 6, 6 }));
    // Without a source the matches still count.
    value->SetDirectSource(nullptr);
    Feed(change, 2, 6);
    EXPECT_EQ(Fired(change, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(change, 0), 3);
    // The three matching cells keep their 6: with no source for the new value they are counted but
    // not written.
    EXPECT_EQ(ColumnInts(0), (Ints{ 6, 0, 6, 6 }));
}

TEST_F(ArrayEditingBlocksTest, RemoveRowIfRemovesEveryMatchingRow)
{
    array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
    // The two 5s side by side matter: when row 0 goes, the second one moves up into its place, and
    // a search that simply went on to the next index would skip it.
    IntRows({ 5, 5, 7, 5 });
    OXBehavior* remove = ArrayBlock(logicstest::RemoveRowIfGuid);
    Feed(remove, 2, 5);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(remove, 0), 3);
    EXPECT_EQ(ColumnInts(0), Ints{ 7 });
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Not Found" });
    // The same reference again finds nothing, and the count goes back to 0.
    EXPECT_EQ(Output<int>(remove, 0), 0);
    // A reference of another type than the column's reads as 0.
    IntRows({ 0, 3 });
    remove->GetInputParameter(2)->SetDirectSource(nullptr);
    // The block is left with a float reference for an integer column, a mismatch that the run has
    // to cope with.
    remove->GetInputParameter(2)->SetGUID(OXTYPE_FLOAT);
    Feed(remove, 2, 3.0f);
    EXPECT_EQ(Fired(remove, { "In" }), Names{ "Found" });
    // The rows were 7, 0 and 3. The reference 3.0 counts as 0, so the row of 0 goes and the row of
    // 3 stays.
    EXPECT_EQ(ColumnInts(0), (Ints{ 7, 3 }));
}

} // namespace
