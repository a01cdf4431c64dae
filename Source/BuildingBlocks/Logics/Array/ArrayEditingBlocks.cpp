/*
 * Changes the columns, row order and contents of the array a behaviour targets, one building block
 * per operation. The Create functions declare the pins and parameters and attach a run function;
 * plain operations run through RunAndFinish or FinishAndRun, which differ in whether "Out" fires
 * after or before the work, while Swap Rows and the conditional blocks have run functions of their
 * own. Blocks that take a value to compare or compute with get that input from a callback, typed
 * after the chosen column, and read it back with ReadKeyValue. Input indexes used here must follow
 * the order of declaration.
 */
#include "ArrayEditingBlocks.h"

#include "ArrayMachinery.h"
#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "LogicsTypes.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"

namespace {

// The blocks over one operation of the array: run, then "In" consumed and
// "Out" fired.
template <void (*Operate)(BlockAccess&, OXDataArray&)>
int RunAndFinish(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    // This exit comes before Consume and Fire, so "In" is left as it was and "Out" stays silent;
    // the returned error is the one sign of the missing array.
    if (!array)
        return BlockAccess::TargetError;
    // Operate reads its inputs through the same BlockAccess, and the array already has its new
    // state when "Out" fires.
    Operate(block, *array);
    block.Consume(InPin);
    block.Fire(0);
    return BlockAccess::Done;
}

// The same, "Out" fired before the array is looked for; without one the
// block fails with the error given.
template <void (*Operate)(BlockAccess&, OXDataArray&), int MissingTarget>
int FinishAndRun(const OXBehaviorContext& context)
{
    // The pins are settled first, so "Out" is active even when the array turns out to be missing.
    // MissingTarget lets each block choose what that case returns: the column blocks pass
    // TargetError, Move Row passes Done.
    BlockAccess block(context);
    block.Consume(InPin);
    block.Fire(0);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return MissingTarget;
    Operate(block, *array);
    return BlockAccess::Done;
}

// Builds a block with one "In", one "Out" and no callback. Run is a template argument, so each
// instance hands the prototype a plain function; declareParameters may be null for a block without
// parameters. Blocks that need a callback or a second output call MakeBlockPrototype themselves.
template <OXBehaviorFunction Run>
OXERROR CreateSimplePrototype(OXBehaviorPrototype** result, const char* name,
                              void (*declareParameters)(OXBehaviorPrototype&), uint32_t flags = LogicsTargetable)
{
    return MakeBlockPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        if (declareParameters)
            declareParameters(prototype);
        prototype.SetBehaviorFlags(flags);
        prototype.SetFunction(Run);
    });
}

// ---------------------------------------------------------------------------
// Columns

enum InsertColumnInputs { InsertIndex = 0, InsertName = 1, InsertType = 2, InsertParameterType = 3 };

// Inserts a column at the given index; the column type input decides whether the parameter type
// input matters at all.
void InsertColumn(BlockAccess& block, OXDataArray& array)
{
    const int index = block.Input<int>(InsertIndex, -1);
    const char* name = block.InputText(InsertName);
    const int type = block.Input<int>(InsertType, OX_ARRAYTYPE_INT);
    // Stays as default-constructed unless the column is to hold parameters and the fourth input
    // really is of the parameter-type type. That input holds the manager's number for a type,
    // which is turned into the GUID that InsertColumn takes.
    OXGUID parameterType;
    OXParameterIn* typeInput = block.Behavior().GetInputParameter(InsertParameterType);
    if (type == OX_ARRAYTYPE_PARAMETER && typeInput && typeInput->GetGUID() == OXTYPE_PARAMETERTYPE) {
        if (OXParameterManager* types = block.Context()->GetParameterManager())
            parameterType = types->ParameterTypeToGuid(block.Input<int>(InsertParameterType, 0));
    }
    array.InsertColumn(index, static_cast<OX_ARRAYTYPE>(type), name, parameterType);
}

// Falls back to index -1, the same value the prototype declares.
void RemoveColumn(BlockAccess& block, OXDataArray& array) { array.RemoveColumn(block.Input<int>(0, -1)); }

// The built-in defaults differ from the declared ones; both are kept.
void MoveColumn(BlockAccess& block, OXDataArray& array)
{
    // Both indexes fall back to -1 here, while the prototype declares 0 for the source and -1 for
    // the destination.
    array.MoveColumn(block.Input<int>(0, -1), block.Input<int>(1, -1));
}

// ---------------------------------------------------------------------------
// Row order

void MoveRow(BlockAccess& block, OXDataArray& array) { array.MoveRow(block.Input<int>(0, 0), block.Input<int>(1, 1)); }

// Without an array the block does nothing and reports nothing.
int RunSwapRows(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    // "In" is not consumed and "Out" is not fired on this path, unlike Move Row, which fires "Out"
    // even without an array.
    if (!array)
        return BlockAccess::Done;
    array->SwapRows(block.Input<int>(0, 0), block.Input<int>(1, 1));
    block.Consume(InPin);
    block.Fire(0);
    return BlockAccess::Done;
}

void ReverseOrder(BlockAccess&, OXDataArray& array) { array.Reverse(); }

// The process's generator, seeded when the engine starts.
void ShuffleOrder(BlockAccess&, OXDataArray& array) { array.RandomShuffle(); }

// The direction is declared as a boolean but read as an int; the fallback 1 agrees with the
// declared TRUE.
void SortRows(BlockAccess& block, OXDataArray& array) { array.Sort(block.Input<int>(0, 0), block.Input<int>(1, 1)); }

// The one input is the column handed to Unique, column 0 by default.
void MakeRowsUnique(BlockAccess& block, OXDataArray& array) { array.Unique(block.Input<int>(0, 0)); }

// ---------------------------------------------------------------------------
// Column arithmetic

enum ColumnChoice { ChosenColumn = 0, ChosenOperation = 1, FirstMadeInput = 2 };

// Applies one operation with one operand to the chosen column, changing it in place.
void ColumnTransform(BlockAccess& block, OXDataArray& array)
{
    const int column = block.Input<int>(ChosenColumn, 0);
    const int operation = block.Input<int>(ChosenOperation, OX_BINOP_ADD);
    // The operand is read as a value of the column's own type. An input whose type differs from
    // the column's, such as a float input on an integer column, yields the word 0 and so acts as
    // the operand 0. For integer and float columns the word carries 32 bits, so the narrowing
    // below loses nothing.
    const ArrayKey operand = ReadKeyValue(array, block.Behavior(), column, FirstMadeInput);
    array.ColumnTransform(column, operation, static_cast<uint32_t>(operand.Word));
}

// The inputs made by the callbacks follow the chosen column.
int OperandFollowsColumnCallback(const OXBehaviorContext& context)
{
    // Null also stands for a callback message that calls for no update, so this one test covers
    // both cases.
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    BlockAccess block(context);
    // The operand is the third input, index 2, right after the declared "Column" and "Operation".
    // It is made if absent, otherwise retyped and renamed, so choosing a float column turns an
    // integer operand into a float one.
    TypeInputFromColumn(*array, block.Behavior(), block.Input<int>(ChosenColumn, 0), FirstMadeInput, "Operand");
    return 0;
}

// The inputs are first column, operation, second column and result column, in that order. With the
// defaults, column 0 + column 1 goes to column 2.
void ColumnOperation(BlockAccess& block, OXDataArray& array)
{
    array.ColumnsOperate(block.Input<int>(0, 0), block.Input<int>(1, OX_BINOP_ADD), block.Input<int>(2, 1),
                         block.Input<int>(3, 2));
}

// ---------------------------------------------------------------------------
// Rows whose cell passes a test

enum ConditionalInputs { ReferenceValue = 2, NewValue = 3 };
// These are output pin indexes and must keep the order in which DeclareConditionalParameters names
// the pins, "Found" then "Not Found".
enum ConditionalOutputs { AnyFound = 0, NoneFound = 1 };

// Each matching row's cell takes the new value; a changed cell is not
// tested again. Matches count also when the value cannot be set.
int RunChangeValueIf(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int column = block.Input<int>(ChosenColumn, 0);
    const int comparison = block.Input<int>(ChosenOperation, OX_COMP_EQUAL);
    // For a string or parameter column the key points at the reference input's own data, not at a
    // copy or at a cell, so changing cells in the loop does not alter the key itself.
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, ReferenceValue);
    OXParameterIn* input = block.Behavior().GetInputParameter(NewValue);
    // The source is resolved once, ahead of the loop, so the same parameter supplies the value for
    // each matching row.
    OXParameter* value = input ? input->ResolveSource() : nullptr;
    int changed = 0;
    // Searching on from row + 1 also makes the loop end when the new value passes the test itself,
    // as when 5 is replaced by 5; starting again at row would find the same cell for ever.
    for (int row = FindKeyRow(*array, column, comparison, key); row >= 0;
         row = FindKeyRow(*array, column, comparison, key, row + 1)) {
        array->SetElementValueFromParameter(row, column, value);
        ++changed;
    }
    block.StoreOutput(0, changed);
    block.Consume(InPin);
    block.Fire(changed ? AnyFound : NoneFound);
    return BlockAccess::Done;
}

// Gives "Reference Value" and "New Value" the type of the chosen column, so both can be compared
// with or stored in its cells.
int ChangeValueIfCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    BlockAccess block(context);
    const int column = block.Input<int>(ChosenColumn, 0);
    // Index 2 must be handled before index 3: a missing input is appended at the end of the list,
    // so the reverse order would put "New Value" in the place of the reference.
    TypeInputFromColumn(*array, block.Behavior(), column, ReferenceValue, "Reference Value");
    TypeInputFromColumn(*array, block.Behavior(), column, NewValue, "New Value");
    return 0;
}

// Declares what the two conditional blocks share; they differ in the name of the count output. The
// reference and new values are not declared, because their type depends on the column: the
// callbacks make them, which is what LogicsCreatesInputParameters goes with.
void DeclareConditionalParameters(OXBehaviorPrototype& prototype, const char* count)
{
    DeclareInAndOutputs(prototype, "Found", "Not Found");
    prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
    prototype.DeclareInParameter("Operation", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
    prototype.DeclareOutParameter(count, OXTYPE_INT, "0");
    prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
}

// The row after a removed one takes its index and is tested next.
int RunRemoveRowIf(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int column = block.Input<int>(ChosenColumn, 0);
    const int comparison = block.Input<int>(ChosenOperation, OX_COMP_EQUAL);
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, ReferenceValue);
    int removed = 0;
    // The search restarts at the same index because removal shifts later rows up. With cells 5, 5,
    // 7 and a test for equal to 5, row 0 is removed twice, then 7 fails the test and the count is
    // 2.
    for (int row = FindKeyRow(*array, column, comparison, key); row >= 0;) {
        array->RemoveRow(row);
        ++removed;
        // The removed row was the last one, so no row is left to test at this index.
        if (row >= array->GetRowCount())
            break;
        row = FindKeyRow(*array, column, comparison, key, row);
    }
    block.StoreOutput(0, removed);
    block.Consume(InPin);
    block.Fire(removed ? AnyFound : NoneFound);
    return BlockAccess::Done;
}

// Remove Row If stores no value, so it needs the reference input at index 2 and nothing at index
// 3.
int ReferenceFollowsColumnCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    BlockAccess block(context);
    TypeInputFromColumn(*array, block.Behavior(), block.Input<int>(ChosenColumn, 0), ReferenceValue, "Reference Value");
    return 0;
}

} // namespace

OXERROR CreateInsertColumnPrototype(OXBehaviorPrototype** result)
{
    // A missing array makes this block return TargetError although "Out" has already fired.
    return CreateSimplePrototype<FinishAndRun<InsertColumn, BlockAccess::TargetError>>(
        result, "Insert Column", [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Index", OXTYPE_INT, "-1");
            prototype.DeclareInParameter("Column Name", OXTYPE_STRING, "New Column");
            prototype.DeclareInParameter("Column Type", LOGICS_TYPE_ARRAYCOLUMNTYPE, "Integer");
            prototype.DeclareInParameter("Parameter Type", OXTYPE_PARAMETERTYPE, "Vector");
        });
}

OXERROR CreateRemoveColumnPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<FinishAndRun<RemoveColumn, BlockAccess::TargetError>>(
        result, "Remove Column",
        [](OXBehaviorPrototype& prototype) { prototype.DeclareInParameter("Index", OXTYPE_INT, "-1"); });
}

OXERROR CreateMoveColumnPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<FinishAndRun<MoveColumn, BlockAccess::TargetError>>(
        result, "Move Column", [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Src Column", OXTYPE_INT, "0");
            prototype.DeclareInParameter("Dest Column", OXTYPE_INT, "-1");
        });
}

OXERROR CreateMoveRowPrototype(OXBehaviorPrototype** result)
{
    // Done is the result for a missing array, so this block reports no error where the column
    // blocks do. The declared destination is -1, while MoveRow itself falls back to 1.
    return CreateSimplePrototype<FinishAndRun<MoveRow, BlockAccess::Done>>(
        result, "Move Row", [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Src Row", OXTYPE_INT, "0");
            prototype.DeclareInParameter("Dest Row", OXTYPE_INT, "-1");
        });
}

OXERROR CreateSwapRowsPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunSwapRows>(result, "Swap Rows", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Row 1", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Row 2", OXTYPE_INT, "1");
    });
}

OXERROR CreateReverseOrderPrototype(OXBehaviorPrototype** result)
{
    // Reversing needs no input, hence the null in place of a declaring function.
    return CreateSimplePrototype<RunAndFinish<ReverseOrder>>(result, "Reverse Order", nullptr);
}

OXERROR CreateShuffleOrderPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<ShuffleOrder>>(result, "Shuffle Order", nullptr);
}

OXERROR CreateSortRowsPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<SortRows>>(result, "Sort Rows", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Sorting Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Ascending", OXTYPE_BOOL, "TRUE");
    });
}

OXERROR CreateMakeRowsUniquePrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<MakeRowsUnique>>(
        result, "Make Rows Unique",
        [](OXBehaviorPrototype& prototype) { prototype.DeclareInParameter("Column", OXTYPE_INT, "0"); });
}

OXERROR CreateColumnTransformPrototype(OXBehaviorPrototype** result)
{
    // The callback that makes the operand input has to be attached, which CreateSimplePrototype
    // does not do.
    return MakeBlockPrototype(result, "Column Transform", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Operation", LOGICS_TYPE_BINARYOPERATOR, "+");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunAndFinish<ColumnTransform>);
        prototype.SetBehaviorCallbackFct(OperandFollowsColumnCallback);
    });
}

OXERROR CreateColumnOperationPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<ColumnOperation>>(
        result, "Column Operation",
        [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Column 1", OXTYPE_INT, "0");
            prototype.DeclareInParameter("Operation", LOGICS_TYPE_BINARYOPERATOR, "+");
            prototype.DeclareInParameter("Column 2", OXTYPE_INT, "1");
            prototype.DeclareInParameter("Result Column", OXTYPE_INT, "2");
        },
        LogicsTargetable | LogicsCreatesInputParameters);
}

OXERROR CreateChangeValueIfPrototype(OXBehaviorPrototype** result)
{
    // The count output and the flags come from the shared declaration; the run function and the
    // callback must both treat index 2 as the reference and index 3 as the new value.
    return MakeBlockPrototype(result, "Change Value If", [](OXBehaviorPrototype& prototype) {
        DeclareConditionalParameters(prototype, "Number Changed");
        prototype.SetFunction(RunChangeValueIf);
        prototype.SetBehaviorCallbackFct(ChangeValueIfCallback);
    });
}

OXERROR CreateRemoveRowIfPrototype(OXBehaviorPrototype** result)
{
    // Uses the same pins and flags as Change Value If, but its callback makes one input instead of
    // two.
    return MakeBlockPrototype(result, "Remove Row If", [](OXBehaviorPrototype& prototype) {
        DeclareConditionalParameters(prototype, "Number Removed");
        prototype.SetFunction(RunRemoveRowIf);
        prototype.SetBehaviorCallbackFct(ReferenceFollowsColumnCallback);
    });
}
