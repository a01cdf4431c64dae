/*
 * Blocks that search, test, count, walk and reduce the rows of the data array a behaviour targets.
 * Each block pairs a run function with a callback: the callback names and types the parameters
 * that depend on the array's columns, and the run function reads the inputs, queries the array and
 * answers through its outputs and exit pins. Blocks that compare cells turn their reference input
 * into a key with ReadKeyValue first. The iterators keep their position between calls in output 0
 * alone. The Create functions at the end tie the pairs to pins and declared parameters, whose
 * order must match the index enums used by the run functions.
 */
#include "ArraySearchBlocks.h"

#include <cstdint>

#include "ArrayMachinery.h"
#include "BlockAccess.h"
#include "LogicsCallbacks.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

namespace {

// Exit pin indexes, in the order in which the prototypes name them: "Found" first, "Not Found"
// second.
enum FoundOutputs { Found = 0, NotFound = 1 };

// The callbacks of the blocks whose made input follows a chosen column.
template <int ColumnInput, int ColumnDefault, int MadeInput>
void TypeMadeInput(BlockAccess& block, OXDataArray& array, const char* name)
{
    // ColumnDefault stands in when the column input gives no value. A column at or past the column
    // count leaves the made input as it was.
    TypeInputFromColumn(array, block.Behavior(), block.Input<int>(ColumnInput, ColumnDefault), MadeInput, name);
}

// Serves Row Search and Test Cell, which differ only in where their column and reference inputs
// sit. The reference input is typed for the column read at the time of the message; if the column
// input later points to a column of another type, ReadKeyValue answers (0, -1) until the next such
// message.
template <int ColumnInput, int MadeInput>
int ReferenceFollowsColumnCallback(const OXBehaviorContext& context)
{
    // Null for messages that do not rebuild parameters as well as for a missing target, so the one
    // test covers both.
    if (OXDataArray* array = ArrayToFollow(context)) {
        BlockAccess block(context);
        TypeMadeInput<ColumnInput, 0, MadeInput>(block, *array, "Reference Value");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Row Search, Test Cell, Value Count

enum RowSearchInputs { SearchColumn = 0, SearchStart = 1, SearchOperation = 2, SearchReference = 3 };

// Finds the first row at or after the start row whose cell passes the comparison. Without a target
// array it returns the error before a pin is consumed or fired.
int RunRowSearch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int column = block.Input<int>(SearchColumn, 0);
    const int start = block.Input<int>(SearchStart, 0);
    const int comparison = block.Input<int>(SearchOperation, OX_COMP_EQUAL);
    // The column has to be read before the key, because the key is only filled when the reference
    // input has that column's type.
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, SearchReference);
    const int row = FindKeyRow(*array, column, comparison, key, start);
    // Written on a hit only: after a miss the output still holds the row of an earlier search, so
    // the exit pin tells whether it is current. A negative start row or a column out of range also
    // ends as a miss.
    if (row >= 0)
        block.StoreOutput(0, row);
    block.Consume(InPin);
    block.Fire(row >= 0 ? Found : NotFound);
    return BlockAccess::Done;
}

// Index 3 is not declared in the prototype; the callback appends it after the three declared
// inputs.
enum TestCellInputs { TestRow = 0, TestColumn = 1, TestOperation = 2, TestReference = 3 };

// "In" stays active.
int RunTestCell(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int row = block.Input<int>(TestRow, 0);
    const int column = block.Input<int>(TestColumn, 0);
    const int comparison = block.Input<int>(TestOperation, OX_COMP_EQUAL);
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, TestReference);
    // Exit 0 is "True" and exit 1 is "False", as declared in CreateTestCellPrototype.
    block.Fire(array->TestRow(row, column, comparison, key.Word, key.Size) ? 0 : 1);
    return BlockAccess::Done;
}

// The reference takes index 2 because two inputs are declared ahead of it.
enum CountInputs { CountColumn = 0, CountOperator = 1, CountReference = 2 };

// Stores how many cells of the column pass the comparison. There is one exit, fired for a count of
// 0 too, so a graph has to look at the output to tell.
int RunValueCount(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    // The fallback column 1 appears here, in ValueCountCallback and in the prototype's
    // declaration. Change the three together, or the reference input would be typed for one column
    // and compared with another.
    const int column = block.Input<int>(CountColumn, 1);
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, CountReference);
    const int comparison = block.Input<int>(CountOperator, OX_COMP_EQUAL);
    block.StoreOutput(0, array->GetCount(column, comparison, key.Word, key.Size));
    block.Consume(InPin);
    block.Fire(0);
    return BlockAccess::Done;
}

// The made input carries the column's name.
int ValueCountCallback(const OXBehaviorContext& context)
{
    if (OXDataArray* array = ArrayToFollow(context)) {
        BlockAccess block(context);
        TypeMadeInput<CountColumn, 1, CountReference>(block, *array, nullptr);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Iterator, Iterator If: the position lives in output 0, the row's cells go
// to the outputs after it.

constexpr int FirstRowOutput = 1;

// Shared by Iterator, Get Highest and Get Lowest. Syncing starts at output 1, so output 0, which
// holds the row number, is never renamed or retyped.
int RowOutputsCallback(const OXBehaviorContext& context)
{
    if (OXDataArray* array = ArrayToFollow(context))
        SyncOutputsWithColumns(*array, *context.Behavior, FirstRowOutput);
    return 0;
}

enum IteratorInputs { IteratorStart = 0, IteratorEnd = 1, IteratorBackward = 2 };

// The row count is read at every step, so rows added or removed in the loop
// are seen at the next one; the walk wraps at both ends.
int RunArrayIterator(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    // Held in 64 bits so that adding 1 to an ending row or a stored position at the limit of int
    // cannot overflow.
    const int64_t rows = array->GetRowCount();
    const int64_t start = block.Input<int>(IteratorStart, 0);
    // Covers the empty array with start 0 (0 >= 0), and a loop whose body removed rows until the
    // starting row no longer exists. Output 0 and the cell outputs keep their values.
    if (start >= rows) {
        block.Fire(OutPin);
        return BlockAccess::Done;
    }
    // -1 stands for the last row and is resolved again at every step, so the loop's end moves with
    // an array that grows or shrinks.
    int64_t end = block.Input<int>(IteratorEnd, -1);
    if (end == -1)
        end = rows - 1;
    const bool backward = block.Input<int>(IteratorBackward, 0) != 0;
    // Entering by "In" restarts the walk at its first row: the start going forward, the end going
    // backward. Otherwise the call is a step from the row in output 0.
    const bool started = block.Take(InPin);
    int64_t current = backward ? end : start;
    if (!started) {
        block.Consume(LoopInPin);
        // Output 0 is the only record of the position. A step past either end wraps: with 3 rows,
        // going forward from 2 gives 3, then 0; going backward from 0 gives -1, then 2.
        current = int64_t{ block.Output<int>(0, 0) } + (backward ? -1 : 1);
        if (current < 0)
            current = rows - 1;
        else if (current >= rows)
            current = 0;
    }
    // Stored before the end test, as the next step starts from it. When the walk is over, the
    // output therefore holds the stop row and not the last row visited.
    block.StoreOutput(0, static_cast<int>(current));
    // The stop is the row just beyond the last one to visit, wrapped as the position is so that
    // the two can be compared. With 5 rows, start 1 and end 3, going forward visits 1, 2, 3 and
    // stops at 4. With start 0 and end 4 the stop 5 becomes 0, which the position reaches by
    // wrapping from 4.
    int64_t stop = backward ? start - 1 : end + 1;
    if (backward && start == 0)
        stop = rows - 1;
    else if (!backward && stop >= rows)
        stop = 0;
    // A walk over the whole array begins on its own stop row, so the first call must pass without
    // the comparison. With a single row, position and stop are both 0: "In" visits row 0, and the
    // next step wraps 1 to 0 and ends.
    if ((started && rows != 0) || current != stop) {
        // The cells go out before the pin fires, so the loop body finds outputs that belong to the
        // row in output 0.
        ReadRowToOutputs(*array, array->GetRow(static_cast<int>(current)), block, FirstRowOutput);
        block.Fire(LoopOutPin);
    } else {
        block.Fire(OutPin);
    }
    return BlockAccess::Done;
}

enum IteratorIfInputs { IfColumn = 0, IfOperator = 1, IfReference = 2 };

// Visits only the rows that pass the comparison, one per call. With matches in rows 2 and 5, "In"
// searches from 0 and finds 2, the first "Loop In" searches from 3 and finds 5, and the second
// searches from 6, finds none and fires "Out".
int RunArrayIteratorIf(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    int64_t start = 0;
    if (!block.Take(InPin)) {
        block.Consume(LoopInPin);
        // The search resumes after the last match. The sum is made in 64 bits, so a stored row at
        // the limit of int gives a start beyond the row count and not a negative one.
        start = int64_t{ block.Output<int>(0, 0) } + 1;
    }
    // Below the row count the start fits an int again, which the cast in the search call relies
    // on. Column, operator and reference are read at each step, so changes made in the loop body
    // count from the next search.
    if (start < array->GetRowCount()) {
        const int column = block.Input<int>(IfColumn, 0);
        const int comparison = block.Input<int>(IfOperator, OX_COMP_EQUAL);
        const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, IfReference);
        const int row = FindKeyRow(*array, column, comparison, key, static_cast<int>(start));
        if (row >= 0) {
            ReadRowToOutputs(*array, array->GetRow(row), block, FirstRowOutput);
            // Unlike Iterator, the position is stored for a match only, so after "Out" it still
            // names the last row that matched.
            block.StoreOutput(0, row);
            block.Fire(LoopOutPin);
            return BlockAccess::Done;
        }
    }
    block.Fire(OutPin);
    return BlockAccess::Done;
}

int ArrayIteratorIfCallback(const OXBehaviorContext& context)
{
    // Both made parts depend on the array: the outputs from 1 on follow all its columns, the
    // reference input only the chosen one.
    if (OXDataArray* array = ArrayToFollow(context)) {
        BlockAccess block(context);
        SyncOutputsWithColumns(*array, block.Behavior(), FirstRowOutput);
        TypeMadeInput<IfColumn, 0, IfReference>(block, *array, "Reference Value");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Get Highest, Get Lowest, Get Nearest: the row found in output 0 (-1 for
// none) and its cells after it.

void FinishWithRow(BlockAccess& block, OXDataArray& array, int row)
{
    // Written on a miss too, so -1 replaces the row of an earlier search.
    block.StoreOutput(0, row);
    // The row pointer, not the number, decides the exit. Without a row the cell outputs keep what
    // they held.
    OXDataRow* found = array.GetRow(row);
    if (found)
        ReadRowToOutputs(array, found, block, FirstRowOutput);
    block.Consume(InPin);
    block.Fire(found ? Found : NotFound);
}

// The array method is a template argument, so one body runs both Get Highest and Get Lowest. The
// method answers through its row reference, and its return value is not used.
template <int (OXDataArray::*Best)(int, int&)>
int RunGetBest(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    // Starts as "none", so a search that leaves the reference alone ends in "Not Found".
    int row = -1;
    (array->*Best)(block.Input<int>(0, 0), row);
    FinishWithRow(block, *array, row);
    return BlockAccess::Done;
}

// Best is a template argument, so the lambda can name RunGetBest<Best> without capturing anything.
template <int (OXDataArray::*Best)(int, int&)>
OXERROR CreateGetBestPrototype(OXBehaviorPrototype** result, const char* name)
{
    return MakeBlockPrototype(result, name, [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Row Number", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunGetBest<Best>);
        prototype.SetBehaviorCallbackFct(RowOutputsCallback);
    });
}

// One input is declared, so the reference made by the callback is input 1.
enum NearestInputs { NearestColumn = 0, NearestReference = 1 };

// Finds the row whose cell is closest to the reference. GetNearest takes an untyped pointer, so
// the key has to be put into the form the column's type calls for.
int RunGetNearest(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int column = block.Input<int>(NearestColumn, 0);
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, NearestReference);
    // Numbers are compared through their 32 bits; a text is passed itself.
    const uint32_t number = static_cast<uint32_t>(key.Word);
    // Points at a local, which lives until this function returns and so outlasts the GetNearest
    // call. A key without input has the word 0, which makes the reference the number 0.
    const void* reference = &number;
    // For a text column the key's word already is the address of the characters, so it is turned
    // back into a pointer; the address of the number would be read as text.
    if (array->GetColumnType(column) == OX_ARRAYTYPE_STRING)
        reference = reinterpret_cast<const char*>(static_cast<uintptr_t>(key.Word));
    int row = -1;
    array->GetNearest(column, reference, row);
    FinishWithRow(block, *array, row);
    return BlockAccess::Done;
}

int GetNearestCallback(const OXBehaviorContext& context)
{
    if (OXDataArray* array = ArrayToFollow(context)) {
        BlockAccess block(context);
        TypeMadeInput<NearestColumn, 1, NearestReference>(block, *array, "Reference Value");
        SyncOutputsWithColumns(*array, block.Behavior(), FirstRowOutput);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Column Sum, Column Product

// A column that holds no numbers adds up to nothing: an empty text, or the
// value a new parameter of the output's type holds.
void WriteNothing(BlockAccess& block, OXParameterOut& output)
{
    // The size of 1 counts the terminating zero, which is all an empty text consists of.
    if (output.GetGUID() == OXTYPE_STRING) {
        output.SetValue("", 1);
        return;
    }
    OXContext* context = block.Context();
    // A temporary parameter of the output's type supplies the starting value, so no type needs a
    // case of its own here. If it cannot be created, the output keeps its value.
    OXParameterLocal* empty = context->CreateOXParameterLocal(nullptr, output.GetType(), 1);
    if (!empty)
        return;
    output.CopyValue(empty, 0);
    // The temporary belongs to this function. It has to outlive the copy, and without this call
    // every run on such a column would leave an object behind.
    context->DestroyObject(empty);
}

// Runs Column Sum and Column Product, which differ only in the array method passed as Reduce.
template <uint32_t (OXDataArray::*Reduce)(int)>
int RunColumnReduction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int column = block.Input<int>(0, 0);
    const OX_ARRAYTYPE type = array->GetColumnType(column);
    // Only integer and float columns reach Reduce, which hands back one 32-bit word for either.
    // Output 0 has been given the column's type by ReductionCallback. The output may not exist
    // yet, hence the test in the other branch.
    if (type == OX_ARRAYTYPE_INT || type == OX_ARRAYTYPE_FLOAT)
        block.StoreOutput(0, (array->*Reduce)(column));
    else if (OXParameterOut* output = block.Behavior().GetOutputParameter(0))
        WriteNothing(block, *output);
    block.Consume(InPin);
    block.Fire(0);
    return BlockAccess::Done;
}

// Output 0 takes the column's name and type.
int ReductionCallback(const OXBehaviorContext& context)
{
    if (OXDataArray* array = ArrayToFollow(context)) {
        BlockAccess block(context);
        // The prototype declares no output, so the first call with a valid column creates output 0
        // and later ones retype it.
        TypeOutputFromColumn(*array, block.Behavior(), block.Input<int>(0, 0), 0, nullptr);
    }
    return 0;
}

template <uint32_t (OXDataArray::*Reduce)(int)>
OXERROR CreateReductionPrototype(OXBehaviorPrototype** result, const char* name)
{
    return MakeBlockPrototype(result, name, [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunColumnReduction<Reduce>);
        prototype.SetBehaviorCallbackFct(ReductionCallback);
    });
}

// ---------------------------------------------------------------------------
// Create Group From Array

enum GroupInputs { EntitiesColumn = 0, GroupSearchColumn = 1, GroupOperator = 2, GroupReference = 3 };
// Exit pin indexes, in the order in which the prototype names them.
enum GroupOutputs { Created = 0, NoElementsFound = 1 };
// The message a host sends when it deletes the behaviour.
constexpr uint32_t HostDeletesBehavior = 2;
// Made with the behaviour: interface object, private, never saved.
constexpr uint32_t ArrayGroupFlags = OX_OBJECT_INTERFACEOBJ | OX_OBJECT_PRIVATE | OX_OBJECT_NOTTOBESAVED;

// Fills the group held by output 0 from the rows that pass the comparison. The group is made by
// the callback, not here. Unlike the other blocks, this one fires an exit before returning an
// error, so the graph goes on by "No Elements Found".
int RunCreateGroupFromArray(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array) {
        block.Fire(NoElementsFound);
        return BlockAccess::TargetError;
    }
    const int entities = block.Input<int>(EntitiesColumn, 0);
    // Declared as 1, searched as 0 without a source.
    const int column = block.Input<int>(GroupSearchColumn, 0);
    const int comparison = block.Input<int>(GroupOperator, OX_COMP_EQUAL);
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, GroupReference);
    // Null when the output is empty or holds an object that is not a group.
    OXGroup* group = OXGroup::Cast(block.OutputObject(0));
    if (!group) {
        block.Fire(NoElementsFound);
        return BlockAccess::ParameterError;
    }
    array->CreateGroup(column, comparison, key.Word, key.Size, group, entities);
    block.Consume(InPin);
    // The exit follows what the group holds after the call, not how many rows matched.
    block.Fire(group->GetObjectCount() > 0 ? Created : NoElementsFound);
    return BlockAccess::Done;
}

// Ties the group's life to the behaviour: made on load or on the host's message, destroyed when
// the host deletes the behaviour. Attach and edit only retype the reference input.
int CreateGroupFromArrayCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case HostDeletesBehavior:
        if (OXObject* group = block.OutputObject(0)) {
            context.Context->DestroyObject(group);
            // Clears the output after the group is destroyed, so it does not go on referring to an
            // object that is gone.
            block.SetOutputObject(0, nullptr);
        }
        break;
    case OXCB_ATTACH:
    case OXCB_EDITED:
        // Asks for the target directly because the switch has already picked the messages.
        // ArrayToFollow would accept Load too, which has its own case here.
        if (OXDataArray* array = TargetArray(block.Behavior()))
            TypeMadeInput<GroupSearchColumn, 0, GroupReference>(block, *array, nullptr);
        break;
    case LogicsHostMessage:
    case OXCB_LOAD:
        // The group is flagged as not to be saved, so each load needs a new one. If creation
        // fails, the output is left alone.
        if (OXObject* group = context.Context->CreateObject(OXCID_GROUP, "ArrayGroup")) {
            group->ModifyObjectFlags(ArrayGroupFlags, 0);
            block.SetOutputObject(0, group);
        }
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

// The callback's template arguments are the same enum values RunRowSearch reads, so the input that
// gets typed is the one the key is read from.
OXERROR CreateRowSearchPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Row Search", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("First Search Row", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Operation", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
        prototype.DeclareOutParameter("First Row Found", OXTYPE_INT, "0");
        // The reference input is absent from the declarations above and added by the callback,
        // which this flag announces. Another declared input would take index 3 and so need
        // SearchReference moved.
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunRowSearch);
        prototype.SetBehaviorCallbackFct(ReferenceFollowsColumnCallback<SearchColumn, SearchReference>);
    });
}

OXERROR CreateTestCellPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Test Cell", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "True", "False");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Operation", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
        // Announces the reference input that the callback appends at index 3.
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunTestCell);
        prototype.SetBehaviorCallbackFct(ReferenceFollowsColumnCallback<TestColumn, TestReference>);
    });
}

OXERROR CreateValueCountPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Value Count", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        // Column 1 matches the fallback in RunValueCount and its callback.
        prototype.DeclareInParameter("Column", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Operator", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
        prototype.DeclareOutParameter("Count", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunValueCount);
        prototype.SetBehaviorCallbackFct(ValueCountCallback);
    });
}

OXERROR CreateArrayIteratorPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Iterator", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Starting Row", OXTYPE_INT, "0");
        // -1 is read by RunArrayIterator as the last row, so the declared defaults walk the whole
        // array.
        prototype.DeclareInParameter("Ending Row", OXTYPE_INT, "-1");
        prototype.DeclareInParameter("Backward", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Row Index", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunArrayIterator);
        prototype.SetBehaviorCallbackFct(RowOutputsCallback);
    });
}

OXERROR CreateArrayIteratorIfPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Iterator If", [](OXBehaviorPrototype& prototype) {
        DeclareLoopPins(prototype);
        prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Operator", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
        prototype.DeclareOutParameter("Index", OXTYPE_INT);
        // Both flags are needed: the callback adds the reference input as well as one output per
        // column.
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunArrayIteratorIf);
        prototype.SetBehaviorCallbackFct(ArrayIteratorIfCallback);
    });
}

OXERROR CreateGetHighestPrototype(OXBehaviorPrototype** result)
{
    return CreateGetBestPrototype<&OXDataArray::GetHighest>(result, "Get Highest");
}

OXERROR CreateGetLowestPrototype(OXBehaviorPrototype** result)
{
    return CreateGetBestPrototype<&OXDataArray::GetLowest>(result, "Get Lowest");
}

OXERROR CreateGetNearestPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Nearest", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        // Column 1 is also the fallback with which GetNearestCallback types the reference.
        prototype.DeclareInParameter("Column", OXTYPE_INT, "1");
        prototype.DeclareOutParameter("Row Number", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunGetNearest);
        prototype.SetBehaviorCallbackFct(GetNearestCallback);
    });
}

OXERROR CreateColumnSumPrototype(OXBehaviorPrototype** result)
{
    return CreateReductionPrototype<&OXDataArray::Sum>(result, "Column Sum");
}

OXERROR CreateColumnProductPrototype(OXBehaviorPrototype** result)
{
    return CreateReductionPrototype<&OXDataArray::Product>(result, "Column Product");
}

OXERROR CreateCreateGroupFromArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Create Group From Array", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Created", "No Elements Found");
        prototype.DeclareInParameter("Entities Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Search Column", OXTYPE_INT, "1");
        prototype.DeclareInParameter("Operator", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
        // Declared without a value: the group object is put here by CreateGroupFromArrayCallback.
        prototype.DeclareOutParameter("Group", OXTYPE_GROUP);
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunCreateGroupFromArray);
        prototype.SetBehaviorCallbackFct(CreateGroupFromArrayCallback);
    });
}
