#include "ArrayEditingBlocks.h"

#include "ArrayMachinery.h"
#include "LogicsBlock.h"
#include "LogicsDeclaration.h"
#include "LogicsTypes.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"

namespace {

// The blocks over one operation of the array: run, then "In" consumed and
// "Out" fired.
template <void (*Operate)(LogicsBlock&, OXDataArray&)>
int RunAndFinish(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    Operate(block, *array);
    block.Consume(LogicsBlock::In);
    block.Fire(0);
    return LogicsBlock::Done;
}

// The same, "Out" fired before the array is looked for; without one the
// block fails with the error given.
template <void (*Operate)(LogicsBlock&, OXDataArray&), int MissingTarget>
int FinishAndRun(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    block.Consume(LogicsBlock::In);
    block.Fire(0);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return MissingTarget;
    Operate(block, *array);
    return LogicsBlock::Done;
}

template <OXBehaviorFunction Run>
OXERROR CreateSimplePrototype(OXBehaviorPrototype** result, const char* name,
                              void (*declareParameters)(OXBehaviorPrototype&), uint32_t flags = LogicsTargetable)
{
    return MakeLogicsPrototype(result, name, [&](OXBehaviorPrototype& prototype) {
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

void InsertColumn(LogicsBlock& block, OXDataArray& array)
{
    const int index = block.Input<int>(InsertIndex, -1);
    const char* name = block.InputText(InsertName);
    const int type = block.Input<int>(InsertType, OX_ARRAYTYPE_INT);
    OXGUID parameterType;
    OXParameterIn* typeInput = block.Behavior().GetInputParameter(InsertParameterType);
    if (type == OX_ARRAYTYPE_PARAMETER && typeInput && typeInput->GetGUID() == OXTYPE_PARAMETERTYPE) {
        if (OXParameterManager* types = block.Context()->GetParameterManager())
            parameterType = types->ParameterTypeToGuid(block.Input<int>(InsertParameterType, 0));
    }
    array.InsertColumn(index, static_cast<OX_ARRAYTYPE>(type), name, parameterType);
}

OXERROR CreateInsertColumnPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<FinishAndRun<InsertColumn, LogicsBlock::TargetError>>(
        result, "Insert Column", [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Index", OXTYPE_INT, "-1");
            prototype.DeclareInParameter("Column Name", OXTYPE_STRING, "New Column");
            prototype.DeclareInParameter("Column Type", LOGICS_TYPE_ARRAYCOLUMNTYPE, "Integer");
            prototype.DeclareInParameter("Parameter Type", OXTYPE_PARAMETERTYPE, "Vector");
        });
}

void RemoveColumn(LogicsBlock& block, OXDataArray& array) { array.RemoveColumn(block.Input<int>(0, -1)); }

OXERROR CreateRemoveColumnPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<FinishAndRun<RemoveColumn, LogicsBlock::TargetError>>(
        result, "Remove Column",
        [](OXBehaviorPrototype& prototype) { prototype.DeclareInParameter("Index", OXTYPE_INT, "-1"); });
}

// The built-in defaults differ from the declared ones; both are kept.
void MoveColumn(LogicsBlock& block, OXDataArray& array)
{
    array.MoveColumn(block.Input<int>(0, -1), block.Input<int>(1, -1));
}

OXERROR CreateMoveColumnPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<FinishAndRun<MoveColumn, LogicsBlock::TargetError>>(
        result, "Move Column", [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Src Column", OXTYPE_INT, "0");
            prototype.DeclareInParameter("Dest Column", OXTYPE_INT, "-1");
        });
}

// ---------------------------------------------------------------------------
// Row order

void MoveRow(LogicsBlock& block, OXDataArray& array) { array.MoveRow(block.Input<int>(0, 0), block.Input<int>(1, 1)); }

OXERROR CreateMoveRowPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<FinishAndRun<MoveRow, LogicsBlock::Done>>(
        result, "Move Row", [](OXBehaviorPrototype& prototype) {
            prototype.DeclareInParameter("Src Row", OXTYPE_INT, "0");
            prototype.DeclareInParameter("Dest Row", OXTYPE_INT, "-1");
        });
}

// Without an array the block does nothing and reports nothing.
int RunSwapRows(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::Done;
    array->SwapRows(block.Input<int>(0, 0), block.Input<int>(1, 1));
    block.Consume(LogicsBlock::In);
    block.Fire(0);
    return LogicsBlock::Done;
}

OXERROR CreateSwapRowsPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunSwapRows>(result, "Swap Rows", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Row 1", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Row 2", OXTYPE_INT, "1");
    });
}

void ReverseOrder(LogicsBlock&, OXDataArray& array) { array.Reverse(); }

OXERROR CreateReverseOrderPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<ReverseOrder>>(result, "Reverse Order", nullptr);
}

// The process's generator, seeded when the engine starts.
void ShuffleOrder(LogicsBlock&, OXDataArray& array) { array.RandomShuffle(); }

OXERROR CreateShuffleOrderPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<ShuffleOrder>>(result, "Shuffle Order", nullptr);
}

void SortRows(LogicsBlock& block, OXDataArray& array) { array.Sort(block.Input<int>(0, 0), block.Input<int>(1, 1)); }

OXERROR CreateSortRowsPrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<SortRows>>(result, "Sort Rows", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInParameter("Sorting Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Ascending", OXTYPE_BOOL, "TRUE");
    });
}

void MakeRowsUnique(LogicsBlock& block, OXDataArray& array) { array.Unique(block.Input<int>(0, 0)); }

OXERROR CreateMakeRowsUniquePrototype(OXBehaviorPrototype** result)
{
    return CreateSimplePrototype<RunAndFinish<MakeRowsUnique>>(
        result, "Make Rows Unique",
        [](OXBehaviorPrototype& prototype) { prototype.DeclareInParameter("Column", OXTYPE_INT, "0"); });
}

// ---------------------------------------------------------------------------
// Column arithmetic

enum ColumnChoice { ChosenColumn = 0, ChosenOperation = 1, FirstMadeInput = 2 };

void ColumnTransform(LogicsBlock& block, OXDataArray& array)
{
    const int column = block.Input<int>(ChosenColumn, 0);
    const int operation = block.Input<int>(ChosenOperation, OX_BINOP_ADD);
    const ArrayKey operand = ReadKeyValue(array, block.Behavior(), column, FirstMadeInput);
    array.ColumnTransform(column, operation, static_cast<uint32_t>(operand.Word));
}

// The inputs made by the callbacks follow the chosen column.
int OperandFollowsColumnCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    LogicsBlock block(context);
    TypeInputFromColumn(*array, block.Behavior(), block.Input<int>(ChosenColumn, 0), FirstMadeInput, "Operand");
    return 0;
}

OXERROR CreateColumnTransformPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Column Transform", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Operation", LOGICS_TYPE_BINARYOPERATOR, "+");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunAndFinish<ColumnTransform>);
        prototype.SetBehaviorCallbackFct(OperandFollowsColumnCallback);
    });
}

void ColumnOperation(LogicsBlock& block, OXDataArray& array)
{
    array.ColumnsOperate(block.Input<int>(0, 0), block.Input<int>(1, OX_BINOP_ADD), block.Input<int>(2, 1),
                         block.Input<int>(3, 2));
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

// ---------------------------------------------------------------------------
// Rows whose cell passes a test

enum ConditionalInputs { ReferenceValue = 2, NewValue = 3 };
enum ConditionalOutputs { AnyFound = 0, NoneFound = 1 };

// Each matching row's cell takes the new value; a changed cell is not
// tested again. Matches count also when the value cannot be set.
int RunChangeValueIf(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int column = block.Input<int>(ChosenColumn, 0);
    const int comparison = block.Input<int>(ChosenOperation, OX_COMP_EQUAL);
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, ReferenceValue);
    OXParameterIn* input = block.Behavior().GetInputParameter(NewValue);
    OXParameter* value = input ? input->ResolveSource() : nullptr;
    int changed = 0;
    for (int row = FindKeyRow(*array, column, comparison, key); row >= 0;
         row = FindKeyRow(*array, column, comparison, key, row + 1)) {
        array->SetElementValueFromParameter(row, column, value);
        ++changed;
    }
    block.SetOutput(0, changed);
    block.Consume(LogicsBlock::In);
    block.Fire(changed ? AnyFound : NoneFound);
    return LogicsBlock::Done;
}

int ChangeValueIfCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    LogicsBlock block(context);
    const int column = block.Input<int>(ChosenColumn, 0);
    TypeInputFromColumn(*array, block.Behavior(), column, ReferenceValue, "Reference Value");
    TypeInputFromColumn(*array, block.Behavior(), column, NewValue, "New Value");
    return 0;
}

void DeclareConditionalParameters(OXBehaviorPrototype& prototype, const char* count)
{
    DeclareInAndOutputs(prototype, "Found", "Not Found");
    prototype.DeclareInParameter("Column", OXTYPE_INT, "0");
    prototype.DeclareInParameter("Operation", LOGICS_TYPE_COMPARISONOPERATOR, "Equal");
    prototype.DeclareOutParameter(count, OXTYPE_INT, "0");
    prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
}

OXERROR CreateChangeValueIfPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Change Value If", [](OXBehaviorPrototype& prototype) {
        DeclareConditionalParameters(prototype, "Number Changed");
        prototype.SetFunction(RunChangeValueIf);
        prototype.SetBehaviorCallbackFct(ChangeValueIfCallback);
    });
}

// The row after a removed one takes its index and is tested next.
int RunRemoveRowIf(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int column = block.Input<int>(ChosenColumn, 0);
    const int comparison = block.Input<int>(ChosenOperation, OX_COMP_EQUAL);
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), column, ReferenceValue);
    int removed = 0;
    for (int row = FindKeyRow(*array, column, comparison, key); row >= 0;) {
        array->RemoveRow(row);
        ++removed;
        if (row >= array->GetRowCount())
            break;
        row = FindKeyRow(*array, column, comparison, key, row);
    }
    block.SetOutput(0, removed);
    block.Consume(LogicsBlock::In);
    block.Fire(removed ? AnyFound : NoneFound);
    return LogicsBlock::Done;
}

int ReferenceFollowsColumnCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    LogicsBlock block(context);
    TypeInputFromColumn(*array, block.Behavior(), block.Input<int>(ChosenColumn, 0), ReferenceValue,
                        "Reference Value");
    return 0;
}

OXERROR CreateRemoveRowIfPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Remove Row If", [](OXBehaviorPrototype& prototype) {
        DeclareConditionalParameters(prototype, "Number Removed");
        prototype.SetFunction(RunRemoveRowIf);
        prototype.SetBehaviorCallbackFct(ReferenceFollowsColumnCallback);
    });
}

} // namespace

OXObjectDeclaration* DeclareInsertColumn()
{
    return DeclareArrayBlock("Insert Column", "Inserts a column into the array.", OXGUID(0x05CB7802, 0x04A64A58),
                             CreateInsertColumnPrototype);
}

OXObjectDeclaration* DeclareRemoveColumn()
{
    return DeclareArrayBlock("Remove Column", "Removes a column of the array.", OXGUID(0x3F377888, 0x128A7767),
                             CreateRemoveColumnPrototype);
}

OXObjectDeclaration* DeclareMoveColumn()
{
    return DeclareArrayBlock("Move Column", "Moves a column of the array before another one.",
                             OXGUID(0x1ACE1319, 0x66B112B1), CreateMoveColumnPrototype);
}

OXObjectDeclaration* DeclareMoveRow()
{
    return DeclareArrayBlock("Move Row", "Moves a row of the array before another one.",
                             OXGUID(0x101A62F4, 0x6E2D25F6), CreateMoveRowPrototype);
}

OXObjectDeclaration* DeclareSwapRows()
{
    return DeclareArrayBlock("Swap Rows", "Swaps two rows of the array.", OXGUID(0x2ED72740, 0x406B5027),
                             CreateSwapRowsPrototype);
}

OXObjectDeclaration* DeclareReverseOrder()
{
    return DeclareArrayBlock("Reverse Order", "Reverses the order of the rows.", OXGUID(0x3B7D3DB7, 0x519F015B),
                             CreateReverseOrderPrototype);
}

OXObjectDeclaration* DeclareShuffleOrder()
{
    return DeclareArrayBlock("Shuffle Order", "Puts the rows in a random order.", OXGUID(0x270F177A, 0x4CA20023),
                             CreateShuffleOrderPrototype);
}

OXObjectDeclaration* DeclareSortRows()
{
    return DeclareArrayBlock("Sort Rows", "Sorts the rows by a column.", OXGUID(0x6F623E68, 0x62BB5A98),
                             CreateSortRowsPrototype);
}

OXObjectDeclaration* DeclareMakeRowsUnique()
{
    return DeclareArrayBlock("Make Rows Unique", "Keeps one row for each value of a column, sorted by it.",
                             OXGUID(0x2B175818, 0x2C270B20), CreateMakeRowsUniquePrototype);
}

OXObjectDeclaration* DeclareColumnTransform()
{
    return DeclareArrayBlock("Column Transform", "Adds, subtracts, multiplies or divides every cell of a column.",
                             OXGUID(0x4F8F0DFE, 0x7C517321), CreateColumnTransformPrototype);
}

OXObjectDeclaration* DeclareColumnOperation()
{
    return DeclareArrayBlock("Column Operation", "Combines two columns cell by cell into a third.",
                             OXGUID(0x32351C65, 0x4F6916BE), CreateColumnOperationPrototype);
}

OXObjectDeclaration* DeclareChangeValueIf()
{
    return DeclareArrayBlock("Change Value If", "Changes the cells of a column that pass a test.",
                             OXGUID(0x07253EDB, 0x4D1237ED), CreateChangeValueIfPrototype);
}

OXObjectDeclaration* DeclareRemoveRowIf()
{
    return DeclareArrayBlock("Remove Row If", "Removes the rows whose cell passes a test.",
                             OXGUID(0x57865622, 0x662D2FEE), CreateRemoveRowIfPrototype);
}
