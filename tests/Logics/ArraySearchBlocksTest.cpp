// The blocks that search, test, count, iterate, find extremes, add up and
// gather groups from the target array.
#include <climits>
#include <string>
#include <vector>

#include "ArrayBlockHarness.h"
#include "LogicsBlockGuids.h"
#include "OXBuiltinParameterTypes.h"
#include "OXGroup.h"

namespace {

using logicstest::ArrayBlockTest;
using logicstest::Frame;
using logicstest::Names;

using Ints = std::vector<int>;

// Runs the array blocks over small tables. A test fills the array, makes blocks with ArrayBlock,
// feeds their inputs by position, then activates inputs and compares the outputs fired and the
// values left in the output parameters. Values supplies a single integer column, and Visited
// drives a whole loop. Where an input is built from the chosen column, the column is fed first,
// OXCB_EDITED is called next, and the dependent input is fed after that.
class ArraySearchBlocksTest : public ArrayBlockTest
{
protected:
    void Values(const Ints& values)
    {
        // The column is added on the first call alone, so a later call in the same test swaps the
        // rows under column 0 and blocks already made go on reading it.
        if (array->GetColumnCount() == 0)
            array->InsertColumn(-1, OX_ARRAYTYPE_INT, "Value");
        array->Clear();
        IntRows(values);
    }

    // The rows a loop visits, by the index output, until it fires "Out";
    // at most limit steps.
    Ints Visited(OXBehavior* loop, int limit = 12)
    {
        // "In" starts the loop and "Loop In" asks for each further row, so four rows take five
        // activations, the last one firing "Out".
        Ints rows;
        Names fired = Fired(loop, { "In" });
        // The limit ends a loop that never finishes: the last outputs fired are then still "Loop
        // Out", and the check for "Out" below fails instead of the test hanging.
        while (fired == Names{ "Loop Out" } && static_cast<int>(rows.size()) < limit) {
            // The index is read before the next step, which writes the output again.
            rows.push_back(Output<int>(loop, 0));
            fired = Fired(loop, { "Loop In" });
        }
        EXPECT_EQ(fired, Names{ "Out" });
        return rows;
    }
};

TEST_F(ArraySearchBlocksTest, RowSearchFindsTheFirstPassingRowFromItsStart)
{
    Values({ 4, 9, 9, 2 });
    OXBehavior* search = ArrayBlock(logicstest::RowSearchGuid);
    EXPECT_EQ(InputParameterNames(search), (Names{ "Column", "First Search Row", "Operation", "Reference Value" }));
    struct SearchCase
    {
        int Start;
        int Operation;
        int Reference;
        int Found; // -1: "Not Found"
    };
    // The start row itself is tested, so starting at 2 finds the 9 in row 2, while starting at 3
    // does not wrap back to it. Starts of -1 and 4 lie outside the rows and find nothing, even
    // though the reference 4 stands in row 0. Operation 7 finds nothing either, with the same
    // reference.
    const SearchCase cases[] = {
        { 0, OX_COMP_EQUAL, 9, 1 },   { 2, OX_COMP_EQUAL, 9, 2 },  { 3, OX_COMP_EQUAL, 9, -1 },
        { 0, OX_COMP_LESS, 4, 3 },    { 0, OX_COMP_GREATEREQUAL, 9, 1 }, { -1, OX_COMP_EQUAL, 4, -1 },
        { 4, OX_COMP_EQUAL, 2, -1 },  { 0, 7, 4, -1 },
    };
    for (const SearchCase& test : cases) {
        SCOPED_TRACE(test.Start);
        Feed(search, 1, test.Start);
        Feed(search, 2, test.Operation);
        Feed(search, 3, test.Reference);
        // A failed search must leave the index alone: the third case still shows the 2 found by
        // the second.
        const int before = Output<int>(search, 0);
        EXPECT_EQ(Fired(search, { "In" }), Names{ test.Found >= 0 ? "Found" : "Not Found" });
        EXPECT_EQ(Output<int>(search, 0), test.Found >= 0 ? test.Found : before);
    }
}

TEST_F(ArraySearchBlocksTest, TestCellAndValueCountTestCellsAgainstAReference)
{
    Values({ 4, 9, 9, 2 });
    OXBehavior* test = ArrayBlock(logicstest::TestCellGuid);
    // Input 0 is the row and input 3 the reference; the two inputs between them keep their
    // defaults. Row 1 holds 9, so the test passes.
    Feed(test, 0, 1);
    Feed(test, 3, 9);
    // "In" is not consumed.
    EXPECT_EQ(Fired(test, { "In" }), Names{ "True" });
    EXPECT_TRUE(test->IsInputActive(0));
    // Row 4 is past the four rows, and a missing cell counts as a failed test.
    Feed(test, 0, 4);
    // No input is activated here because "In" is still active from the step before.
    EXPECT_EQ(Fired(test, {}), Names{ "False" });
    EXPECT_TRUE(test->IsInputActive(0));

    OXBehavior* count = ArrayBlock(logicstest::ValueCountGuid);
    // Its column defaults to 1, which this array lacks: the third input comes
    // with column 0, named after it.
    EXPECT_EQ(count->GetInputParameterCount(), 2);
    Feed(count, 0, 0);
    // The callback creates the third input, so it has to run before input 2 can be fed.
    count->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(InputParameterNames(count), (Names{ "Column", "Operator", "Value" }));
    Feed(count, 2, 9);
    EXPECT_EQ(Fired(count, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(count, 0), 2);
    // The count is 2 again, but from the other rows: 4 and 2 differ from 9 in rows 0 and 3.
    Feed(count, 1, OX_COMP_NOTEQUAL);
    EXPECT_EQ(Fired(count, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(count, 0), 2);
    // A column the array lacks still fires "Out", and the count is written as 0 rather than left
    // at 2.
    Feed(count, 0, 5);
    EXPECT_EQ(Fired(count, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(count, 0), 0);
}

TEST_F(ArraySearchBlocksTest, IteratorWalksForwardOrBackwardAndWraps)
{
    struct WalkCase
    {
        const char* Case;
        int Start;
        // -1 stands for the last row, so 0 to -1 covers rows 0 to 3 here.
        int End;
        // Reverses the direction but not the bounds: Start stays the lower row, so 1 to 2 is
        // walked as 2, 1.
        int Backward;
        Ints Rows;
    };
    const WalkCase cases[] = {
        { "defaults", 0, -1, 0, { 0, 1, 2, 3 } },
        { "backward", 0, -1, 1, { 3, 2, 1, 0 } },
        { "from 1 to 2", 1, 2, 0, { 1, 2 } },
        { "backward from 2 to 1", 1, 2, 1, { 2, 1 } },
        { "start past the rows", 4, -1, 0, {} },
    };
    Values({ 10, 11, 12, 13 });
    OXBehavior* loop = ArrayBlock(logicstest::ArrayIteratorGuid);
    EXPECT_EQ(OutputParameterNames(loop), (Names{ "Row Index", "Value" }));
    for (const WalkCase& walk : cases) {
        SCOPED_TRACE(walk.Case);
        Feed(loop, 0, walk.Start);
        Feed(loop, 1, walk.End);
        Feed(loop, 2, walk.Backward);
        EXPECT_EQ(Visited(loop), walk.Rows);
    }
    // The row's cells come with each step.
    Feed(loop, 0, 0);
    Feed(loop, 1, -1);
    Feed(loop, 2, 0);
    // The two steps land on rows 0 and 1, so the "Value" output ends on 11, the cell of row 1.
    EXPECT_EQ(Fired(loop, { "In" }), Names{ "Loop Out" });
    EXPECT_EQ(Fired(loop, { "Loop In" }), Names{ "Loop Out" });
    EXPECT_EQ(Output<int>(loop, 1), 11);

    // A start past the rows: "Out" without consuming the input.
    Values({});
    // With no rows, even a start of 0 is past the end.
    EXPECT_EQ(Fired(loop, { "In" }), Names{ "Out" });
    EXPECT_TRUE(loop->IsInputActive(0));
}

TEST_F(ArraySearchBlocksTest, IteratorSeesRowsRemovedDuringTheLoop)
{
    Values({ 10, 11, 12, 13 });
    OXBehavior* loop = ArrayBlock(logicstest::ArrayIteratorGuid);
    EXPECT_EQ(Fired(loop, { "In" }), Names{ "Loop Out" });
    EXPECT_EQ(Fired(loop, { "Loop In" }), Names{ "Loop Out" });
    // The higher row goes first: removing row 2 first would move row 3 into its place, and index 3
    // would no longer exist.
    array->RemoveRow(3);
    array->RemoveRow(2);
    // Row 2 is now past the end: the walk wraps to 0, where it stops.
    EXPECT_EQ(Fired(loop, { "Loop In" }), Names{ "Out" });
    // The index output takes the wrapped row even though the step fires "Out", so it reads 0 and
    // not 1, the last row visited.
    EXPECT_EQ(Output<int>(loop, 0), 0);
}

TEST_F(ArraySearchBlocksTest, IteratorIfVisitsThePassingRows)
{
    Values({ 5, 1, 5 });
    OXBehavior* loop = ArrayBlock(logicstest::ArrayIteratorIfGuid);
    EXPECT_EQ(InputParameterNames(loop), (Names{ "Column", "Operator", "Reference Value" }));
    EXPECT_EQ(OutputParameterNames(loop), (Names{ "Index", "Value" }));
    // Column and operator keep their defaults, which compare column 0 for equality, so the two 5s
    // in rows 0 and 2 pass and the 1 between them is skipped.
    Feed(loop, 2, 5);
    EXPECT_EQ(Visited(loop), (Ints{ 0, 2 }));
    Feed(loop, 1, OX_COMP_LESS);
    EXPECT_EQ(Visited(loop), Ints{ 1 });
    // The operator is still "less": nothing is below 0, so "In" goes straight to "Out" and no row
    // is collected.
    Feed(loop, 2, 0);
    EXPECT_EQ(Visited(loop), Ints{});
}

TEST_F(ArraySearchBlocksTest, HighestAndLowestKeepTheFirstOfEqualValues)
{
    Values({ 4, 9, 9, 2 });
    OXBehavior* highest = ArrayBlock(logicstest::GetHighestGuid);
    OXBehavior* lowest = ArrayBlock(logicstest::GetLowestGuid);
    EXPECT_EQ(OutputParameterNames(highest), (Names{ "Row Number", "Value" }));
    EXPECT_EQ(Fired(highest, { "In" }), Names{ "Found" });
    // The 9 stands in rows 1 and 2, and the earlier row is the answer.
    EXPECT_EQ(Output<int>(highest, 0), 1);
    EXPECT_EQ(Output<int>(highest, 1), 9);
    EXPECT_EQ(Fired(lowest, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(lowest, 0), 3);

    // Sorted ascending, the array answers with its ends without comparing:
    // a cell written in place is not seen.
    Values({ 1, 5, 3 });
    // Sorting gives 1, 3, 5, and the write below makes it 100, 3, 5. The highest is still reported
    // as row 2 and the lowest as row 0, the two ends.
    array->Sort(0, 1);
    *array->GetElement(0, 0) = 100;
    EXPECT_EQ(Fired(highest, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(highest, 0), 2);
    EXPECT_EQ(Fired(lowest, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(lowest, 0), 0);
    // Sorted descending, they compare.
    array->Sort(0, 0);
    // The rows are now 100, 5, 3, so a real comparison finds 100 in row 0, where taking the last
    // row would have given 2.
    EXPECT_EQ(Fired(highest, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(highest, 0), 0);
    EXPECT_EQ(Output<int>(highest, 1), 100);

    Values({});
    EXPECT_EQ(Fired(highest, { "In" }), Names{ "Not Found" });
    // Unlike the row search, a failure here overwrites the row number, with -1.
    EXPECT_EQ(Output<int>(highest, 0), -1);
    // The array has one column, so column 3 does not exist, and the row added next cannot make the
    // block find anything.
    Feed(lowest, 0, 3);
    Values({ 1 });
    EXPECT_EQ(Fired(lowest, { "In" }), Names{ "Not Found" });
}

TEST_F(ArraySearchBlocksTest, GetNearestComparesNumbersTextsAndNothingElse)
{
    MakeTable({ { "Value", OX_ARRAYTYPE_INT }, { "Name", OX_ARRAYTYPE_STRING }, { "Who", OX_ARRAYTYPE_OBJECT } },
              { { "10", "apple" }, { "20", "apricot" }, { "30", "banana" } });
    OXBehavior* nearest = ArrayBlock(logicstest::GetNearestGuid);
    EXPECT_EQ(InputParameterNames(nearest), (Names{ "Column", "Reference Value" }));
    EXPECT_EQ(OutputParameterNames(nearest), (Names{ "Row Number", "Value", "Name", "Who" }));
    Feed(nearest, 0, 0);
    nearest->CallCallbackFunction(OXCB_EDITED);
    // 24 is 4 away from 20 and 6 away from 30, so row 1 wins.
    Feed(nearest, 1, 24);
    EXPECT_EQ(Fired(nearest, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(nearest, 0), 1);

    Feed(nearest, 0, 1);
    nearest->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(nearest->GetInputParameter(1)->GetGUID(), OXTYPE_STRING);
    // The parameter has just become a text, so the integer source fed earlier is dropped before a
    // text is fed.
    nearest->GetInputParameter(1)->SetDirectSource(nullptr);
    FeedText(nearest, 1, "apri");
    EXPECT_EQ(Fired(nearest, { "In" }), Names{ "Found" });
    EXPECT_EQ(Output<int>(nearest, 0), 1);
    // Output 0 is the row number, so the cell of column n comes out at n + 1: the name, column 1,
    // is output 2.
    EXPECT_EQ(OutputText(nearest, 2), "apricot");

    Feed(nearest, 0, 2);
    nearest->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(Fired(nearest, { "In" }), Names{ "Found" });
    // Objects have no distance to compare, yet the block still fires "Found" and settles on row 0.
    EXPECT_EQ(Output<int>(nearest, 0), 0);
}

TEST_F(ArraySearchBlocksTest, ColumnSumAndProductWrapAndGiveNothingForOtherColumns)
{
    MakeTable({ { "Count", OX_ARRAYTYPE_INT }, { "Ratio", OX_ARRAYTYPE_FLOAT }, { "Name", OX_ARRAYTYPE_STRING },
                { "Who", OX_ARRAYTYPE_OBJECT } },
              { { "2147483647", "0.5", "x" }, { "1", "4" } });
    OXBehavior* sum = ArrayBlock(logicstest::ColumnSumGuid);
    OXBehavior* product = ArrayBlock(logicstest::ColumnProductGuid);
    EXPECT_EQ(OutputParameterNames(sum), Names{ "Count" });
    EXPECT_EQ(Fired(sum, { "In" }), Names{ "Out" });
    // 2147483647 + 1 wraps round to the smallest int, while the product 2147483647 * 1 stays in
    // range.
    EXPECT_EQ(Output<int>(sum, 0), INT_MIN);
    EXPECT_EQ(Fired(product, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(product, 0), INT_MAX);

    // The callback renames and retypes the output after the column, which must happen before a
    // float is read from it.
    for (OXBehavior* block : { sum, product }) {
        Feed(block, 0, 1);
        block->CallCallbackFunction(OXCB_EDITED);
        ASSERT_EQ(OutputParameterNames(block), Names{ "Ratio" });
    }
    EXPECT_EQ(Fired(sum, { "In" }), Names{ "Out" });
    // 0.5 + 4 and 0.5 * 4 are exact in binary, so plain equality is enough.
    EXPECT_EQ(Output<float>(sum, 0), 4.5f);
    EXPECT_EQ(Fired(product, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(product, 0), 2.0f);

    // Columns of texts and objects add up to an empty text and no object.
    Feed(sum, 0, 2);
    sum->CallCallbackFunction(OXCB_EDITED);
    // The output is filled beforehand, as the object output is further down, so that an empty
    // result proves the block wrote it.
    sum->GetOutputParameter(0)->SetStringValue("before");
    EXPECT_EQ(Fired(sum, { "In" }), Names{ "Out" });
    EXPECT_EQ(OutputText(sum, 0), "");
    // One byte: the terminating zero alone.
    EXPECT_EQ(sum->GetOutputParameter(0)->GetDataSize(), 1);
    Feed(sum, 0, 3);
    sum->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(sum->GetOutputParameter(0)->GetGUID(), OXTYPE_BEOBJECT);
    sum->SetOutputParameterObject(0, array);
    EXPECT_EQ(Fired(sum, { "In" }), Names{ "Out" });
    EXPECT_EQ(sum->GetOutputParameterObject(0), nullptr);

    // Empty columns: a sum of 0, a product of 1.
    array->Clear();
    Feed(product, 0, 1);
    EXPECT_EQ(Fired(product, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<float>(product, 0), 1.0f);
    // The product's output was still a float for column 1; going back to the integer column needs
    // the callback before an int is read.
    Feed(product, 0, 0);
    product->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(Fired(product, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(product, 0), 1);
}

TEST_F(ArraySearchBlocksTest, CreateGroupFromArrayGathersTheObjectsOfPassingRows)
{
    // Both objects exist before the table is made, because its object cells refer to them by name.
    OXBeObject* first = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "First"));
    OXBeObject* second = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Second"));
    MakeTable({ { "Who", OX_ARRAYTYPE_OBJECT }, { "Team", OX_ARRAYTYPE_INT } },
              { { "Second", "1" }, { "", "1" }, { "First", "1" }, { "Second", "2" } });
    OXBehavior* gather = ArrayBlock(logicstest::CreateGroupFromArrayGuid);
    // The group is already in the output before the block has run.
    OXGroup* group = OXGroup::Cast(gather->GetOutputParameterObject(0));
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->GetName(), "ArrayGroup");
    // The mask makes the check demand these three bits together and ignore the others.
    EXPECT_EQ(group->GetObjectFlags() & 0x23u, 0x23u);
    EXPECT_EQ(Fired(gather, { "In" }), Names{ "No Elements Found" });

    Feed(gather, 1, 1);
    gather->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(gather), (Names{ "Entities Column", "Search Column", "Operator", "Team" }));
    // Rows 0, 1 and 2 have team 1. Row 1 holds no object and row 3 is in team 2, so the group
    // receives Second, then First, in row order.
    Feed(gather, 3, 1);
    EXPECT_EQ(Fired(gather, { "In" }), Names{ "Created" });
    ASSERT_EQ(group->GetObjectCount(), 2);
    EXPECT_EQ(group->GetObjectA(0), second);
    EXPECT_EQ(group->GetObjectA(1), first);

    // The entities must come from an object column.
    Feed(gather, 0, 1);
    EXPECT_EQ(Fired(gather, { "In" }), Names{ "No Elements Found" });
    // The group is emptied even when the run fails, so the two earlier members are gone.
    EXPECT_EQ(group->GetObjectCount(), 0);

    // Without its group: a parameter error, "In" left active.
    gather->SetOutputParameterObject(0, nullptr);
    // Step is used instead of Fired because the block's result is checked as well as its outputs.
    const logicstest::BlockRun run = Step(gather, { "In" });
    EXPECT_EQ(run.Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(run.Fired, Names{ "No Elements Found" });
    EXPECT_TRUE(gather->IsInputActive(0));

    // A host deleting the block takes the group along.
    gather->SetOutputParameterObject(0, group);
    // The ID is taken while the group still exists; afterwards the pointer may not be used, but
    // looking up the ID shows that the object is gone.
    const OX_ID groupId = group->GetID();
    gather->CallCallbackFunction(2);
    EXPECT_EQ(context->GetObjectA(groupId), nullptr);
}

TEST_F(ArraySearchBlocksTest, SearchBlocksNeedTheirArray)
{
    Values({ 1 });
    for (const OXGUID guid : { logicstest::RowSearchGuid, logicstest::TestCellGuid, logicstest::ValueCountGuid,
                               logicstest::ArrayIteratorGuid, logicstest::ArrayIteratorIfGuid,
                               logicstest::GetHighestGuid, logicstest::GetLowestGuid, logicstest::GetNearestGuid,
                               logicstest::ColumnSumGuid, logicstest::ColumnProductGuid }) {
        const logicstest::BlockRun run = RunWithoutArray(guid);
        EXPECT_EQ(run.Result, OXBR_TARGETERROR);
        EXPECT_TRUE(run.Fired.empty());
    }
    // Kept out of the loop because this block reports the same target error but also fires an
    // output.
    const logicstest::BlockRun run = RunWithoutArray(logicstest::CreateGroupFromArrayGuid);
    EXPECT_EQ(run.Result, OXBR_TARGETERROR);
    EXPECT_EQ(run.Fired, Names{ "No Elements Found" });
}

} // namespace
