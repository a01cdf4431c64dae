/*
 * Implements the blocks that read, write, add and remove the cells and rows of a data array, look
 * up a column name or clear the array. A create function joins a Run function to its pins and
 * parameters and, where the layout depends on the array, to a callback. The row callbacks give the
 * block one parameter per column, and the Run functions count on that layout: a column's parameter
 * index is the column plus a fixed offset. Most runs end in FinishWith, which picks the output
 * that tells the outcome.
 */
#include "ArrayAccessBlocks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ArrayMachinery.h"
#include "BlockAccess.h"
#include "LogicsCallbacks.h"
#include "LogicsPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"

namespace {

constexpr const char* NoKeyColumnText = "No column criterion defined";
// Used by RunSetKeyRow; the other key blocks report the plain text above.
constexpr const char* NoKeyColumnForSetText = "ArraySet Error : No column criterion defined";

// The values are output indexes, so they must match the order of the names given to
// DeclareInAndOutputs.
enum FoundOutputs { Found = 0, NotFound = 1 };
// Output 1 exists just while the unique key setting is on; UniqueRowCallback removes and restores
// it.
enum UniqueOutputs { Written = 0, AlreadyPresent = 1 };
// The setting "Unique Key Column" of "Set Row" and "Add Row".
constexpr int UniqueKeySetting = 0;

void ReportNoKeyColumn(BlockAccess& block, const char* text)
{
    // Without a context the message is dropped, and the caller still returns its error.
    if (OXContext* context = block.Context())
        context->OutputToConsole(text, 1);
}

// Ends a run by consuming "In" and firing a single output. The early returns for a missing array
// leave before this call, except in RunGetColumnName, which makes it first.
void FinishWith(BlockAccess& block, int output)
{
    block.Consume(InPin);
    block.Fire(output);
}

// ---------------------------------------------------------------------------
// Get Cell, Set Cell

enum CellInputs { CellRow = 0, CellColumn = 1, CellValue = 2 };

int RunGetCell(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int row = block.Input<int>(CellRow, 0);
    const int column = block.Input<int>(CellColumn, 0);
    const uint64_t* cell = array->GetElement(row, column);
    // The row and column are not checked here; a null cell stands for both being out of range.
    // "Cell Value" then keeps what it held.
    if (!cell) {
        FinishWith(block, NotFound);
        return BlockAccess::Done;
    }
    // The cell is a bare 64-bit slot, so the array and the column go along to tell how it is to be
    // read.
    ReadCellToOutput(*array, column, *cell, block, 0);
    FinishWith(block, Found);
    return BlockAccess::Done;
}

// "Cell Value" stays the only output parameter.
int GetCellCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    // Surplus outputs are taken from the end, so the one at index 0 stays in place.
    while (behavior.GetOutputParameterCount() > 1) {
        OXParameterOut* surplus = behavior.RemoveOutputParameter(behavior.GetOutputParameterCount() - 1);
        // Stops the loop when nothing was removed, as the count would not fall and the loop would
        // not end.
        if (!surplus)
            break;
        // Removal only detaches the parameter from the behaviour; the object itself still has to
        // be destroyed.
        context.Context->DestroyObject(surplus);
    }
    return 0;
}

int RunSetCell(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int row = block.Input<int>(CellRow, 0);
    const int column = block.Input<int>(CellColumn, 0);
    OXParameterIn* value = block.Behavior().GetInputParameter(CellValue);
    // The array is given the parameter that feeds the input, not the input itself, so it sees the
    // source's own type. A missing input is passed as null.
    const int set = array->SetElementValueFromParameter(row, column, value ? value->ResolveSource() : nullptr);
    // A zero result from the array is reported as "Not Found".
    FinishWith(block, set ? Found : NotFound);
    return BlockAccess::Done;
}

// Inputs an author added beyond "Value" are destroyed.
int SetCellCallback(const OXBehaviorContext& context)
{
    if (!ArrayToFollow(context))
        return 0;
    // Only ever fewer: nothing is made.
    if (context.Behavior->GetInputParameterCount() > CellValue + 1)
        KeepInputParameterCount(*context.Behavior, CellValue + 1, "", -1);
    return 0;
}

// ---------------------------------------------------------------------------
// Get Row, Set Row, Add Row

int RunGetRow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    // A null row means "Not Found", and the outputs then keep their earlier values.
    OXDataRow* row = array->GetRow(block.Input<int>(0, 0));
    if (row)
        ReadRowToOutputs(*array, row, block, 0);
    FinishWith(block, row ? Found : NotFound);
    return BlockAccess::Done;
}

int OutputsFollowColumnsCallback(const OXBehaviorContext& context)
{
    // The offset 0 puts column i at output i, which is where RunGetRow writes it.
    if (OXDataArray* array = ArrayToFollow(context))
        SyncOutputsWithColumns(*array, *context.Behavior, 0);
    return 0;
}

// Whether the key the inputs give for the key column is held by another row
// than the one allowed; never when the setting is off or there is no key column.
bool KeyHeldElsewhere(BlockAccess& block, OXDataArray& array, int firstInput, int allowedRow)
{
    const int keyColumn = array.GetKeyColumn();
    // When the setting cannot be read it counts as on, in line with its declared default.
    if (!block.Local<int>(UniqueKeySetting, 1) || keyColumn < 0)
        return false;
    // The key's input lies at the offset plus the key column. With key column 2, "Set Row" reads
    // input 1 + 2 = 3 and "Add Row" reads input 0 + 2 = 2.
    const ArrayKey key = ReadKeyValue(array, block.Behavior(), keyColumn, firstInput + keyColumn);
    const int holder = FindKeyRow(array, keyColumn, OX_COMP_EQUAL, key);
    // The allowed row lets "Set Row" write a row back under its own key: setting row 4 when row 4
    // holds the key is no clash, but a holder at row 1 is.
    return holder >= 0 && holder != allowedRow;
}

// Input 0 is the row index, so the columns start at 1. The same constant is the template argument
// of UniqueRowCallback, which keeps the callback and the run on one layout.
enum SetRowInputs { SetRowIndex = 0, SetRowFirstColumn = 1 };

int RunSetRow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int rowIndex = block.Input<int>(SetRowIndex, 0);
    // The key is tested before anything is written, so a refused row keeps all its cells.
    if (KeyHeldElsewhere(block, *array, SetRowFirstColumn, rowIndex)) {
        FinishWith(block, AlreadyPresent);
        return BlockAccess::Done;
    }
    WriteRowFromInputs(*array, array->GetRow(rowIndex), block, SetRowFirstColumn);
    FinishWith(block, Written);
    return BlockAccess::Done;
}

int RunAddRow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    // No row is allowed to hold the key already.
    if (KeyHeldElsewhere(block, *array, 0, -1)) {
        FinishWith(block, AlreadyPresent);
        return BlockAccess::Done;
    }
    // The row is inserted after the key test, so a refused key leaves no empty row behind.
    WriteRowFromInputs(*array, array->InsertRow(-1), block, 0);
    FinishWith(block, Written);
    return BlockAccess::Done;
}

// The inputs follow the columns, and "Already Present" the setting.
template <int FirstColumnInput>
int UniqueRowCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context, true);
    if (!array)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    SyncInputsWithColumns(*array, behavior, FirstColumnInput);
    // The fallback of 1 is the one KeyHeldElsewhere uses, so the pins and the run agree on an
    // unreadable setting.
    const bool unique = block.Local<int>(UniqueKeySetting, 1) != 0;
    // With the setting off, KeyHeldElsewhere returns false and output 1 is not fired, so it can
    // go. With the setting on it is added again only when "Out" stands alone, which puts it back
    // at index 1 and avoids a second copy.
    if (!unique && behavior.GetOutputCount() > AlreadyPresent)
        behavior.DeleteOutput(AlreadyPresent);
    else if (unique && behavior.GetOutputCount() == 1)
        behavior.AddOutput("Already Present");
    return 0;
}

// ---------------------------------------------------------------------------
// Get Key Row, Set Key Row, Remove Key Row

int RunGetKeyRow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int keyColumn = array->GetKeyColumn();
    // Without a key column there is nothing to search, so the run ends with an error and neither
    // output fires.
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnText);
        return BlockAccess::ParameterError;
    }
    // The block has one key input, at index 0 whatever the key column is. RunSetKeyRow differs
    // here.
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), keyColumn, 0);
    // A key that is not found gives a negative row, so this line needs GetRow to answer null for
    // it.
    OXDataRow* row = array->GetRow(FindKeyRow(*array, keyColumn, OX_COMP_EQUAL, key));
    if (row)
        ReadRowToOutputs(*array, row, block, 0);
    FinishWith(block, row ? Found : NotFound);
    return BlockAccess::Done;
}

int GetKeyRowCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    BlockAccess block(context);
    const int keyColumn = array->GetKeyColumn();
    // The report does not end the callback: the outputs are still matched to the columns, whereas
    // RemoveKeyRowCallback stops at this point.
    if (keyColumn < 0)
        ReportNoKeyColumn(block, NoKeyColumnText);
    TypeInputFromColumn(*array, block.Behavior(), keyColumn, 0, "Key Value");
    SyncOutputsWithColumns(*array, block.Behavior(), 0);
    return 0;
}

int RunSetKeyRow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int keyColumn = array->GetKeyColumn();
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnForSetText);
        return BlockAccess::ParameterError;
    }
    // The inputs mirror the columns from index 0, so the key sits at its own column's index: with
    // key column 2 it is read from input 2.
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), keyColumn, keyColumn);
    OXDataRow* row = array->GetRow(FindKeyRow(*array, keyColumn, OX_COMP_EQUAL, key));
    // The whole row is written, the key cell included, which gets the key it was found by. A key
    // that is not found adds no row.
    if (row)
        WriteRowFromInputs(*array, row, block, 0);
    FinishWith(block, row ? Found : NotFound);
    return BlockAccess::Done;
}

int InputsFollowColumnsCallback(const OXBehaviorContext& context)
{
    // The offset 0 must agree with the first input RunSetKeyRow passes to WriteRowFromInputs.
    if (OXDataArray* array = ArrayToFollow(context))
        SyncInputsWithColumns(*array, *context.Behavior, 0);
    return 0;
}

int RunRemoveKeyRow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    // The prototype declares no input parameter; the callback supplies it from the key column. A
    // block whose callback has not yet done so has no key to read.
    if (!block.Behavior().GetInputParameter(0))
        return BlockAccess::ParameterError;
    const int keyColumn = array->GetKeyColumn();
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnText);
        return BlockAccess::ParameterError;
    }
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), keyColumn, 0);
    const int row = FindKeyRow(*array, keyColumn, OX_COMP_EQUAL, key);
    // One row is removed per run, so further rows with the same key stay until the block runs
    // again. The index is kept to choose the output afterwards.
    if (row >= 0)
        array->RemoveRow(row);
    FinishWith(block, row >= 0 ? Found : NotFound);
    return BlockAccess::Done;
}

int RemoveKeyRowCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    BlockAccess block(context);
    const int keyColumn = array->GetKeyColumn();
    // Stops before the input is typed, since there is no column to take the type from.
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnText);
        return BlockAccess::ParameterError;
    }
    TypeInputFromColumn(*array, block.Behavior(), keyColumn, 0, "Reference Value");
    return 0;
}

// ---------------------------------------------------------------------------
// Remove Row, Get Column Name, Clear Array

int RunRemoveRow(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int row = block.Input<int>(0, 0);
    // With 3 rows, 0 to 2 are accepted, while -1 and 3 lead to "Not Present" with nothing removed.
    // The answer is stored before the removal because the row count changes with it.
    const bool present = row >= 0 && row < array->GetRowCount();
    if (present)
        array->RemoveRow(row);
    FinishWith(block, present ? 0 : 1);
    return BlockAccess::Done;
}

// Texts pass with their size in an int, the longest being cut.
constexpr size_t LongestColumnName = 65534;

int RunGetColumnName(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // "Out" fires before the checks, so it is activated even when the array is missing or the
    // column is out of range.
    FinishWith(block, 0);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    const int column = block.Input<int>(0, 0);
    if (column < 0 || column >= array->GetColumnCount())
        return BlockAccess::ParameterError;
    const char* name = array->GetColumnName(column);
    // A null name becomes an empty text. The length is capped here, so the size cast to int below
    // cannot overflow.
    const std::string text(name ? name : "", name ? std::min(std::strlen(name), LongestColumnName) : 0);
    // The size includes the closing zero: a name of 5 characters is passed as 6 bytes, and the
    // longest allowed as 65535.
    block.Behavior().SetOutputParameterValue(0, text.c_str(), static_cast<int>(text.size()) + 1);
    return BlockAccess::Done;
}

int RunClearArray(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return BlockAccess::TargetError;
    // The parameters of the parameter cells go with their rows.
    array->Clear(1);
    FinishWith(block, 0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetCellPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Cell", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Column Index", OXTYPE_INT, "0");
        // Declared as an int to start with. GetCellCallback limits the number of outputs and does
        // not touch the type.
        prototype.DeclareOutParameter("Cell Value", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsVariableOutputParameters);
        prototype.SetFunction(RunGetCell);
        prototype.SetBehaviorCallbackFct(GetCellCallback);
    });
}

OXERROR CreateSetCellPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Cell", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Column Index", OXTYPE_INT, "0");
        // This is input 2, the index CellValue names; SetCellCallback cuts the inputs back to
        // these three.
        prototype.DeclareInParameter("Value", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsVariableInputParameters);
        prototype.SetFunction(RunSetCell);
        prototype.SetBehaviorCallbackFct(SetCellCallback);
    });
}

OXERROR CreateGetRowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        // Just the row index is declared; the outputs are made by the callback once there is an
        // array to follow.
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunGetRow);
        prototype.SetBehaviorCallbackFct(OutputsFollowColumnsCallback);
    });
}

OXERROR CreateSetRowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Row", [](OXBehaviorPrototype& prototype) {
        // Both outputs are declared because the setting starts as "TRUE"; the callback deletes the
        // second when it is turned off.
        DeclareInAndOutputs(prototype, "Out", "Already Present");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        // The first setting declared, which is why UniqueKeySetting is 0.
        prototype.DeclareSetting("Unique Key Column", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputs | LogicsCreatesInputParameters);
        prototype.SetFunction(RunSetRow);
        prototype.SetBehaviorCallbackFct(UniqueRowCallback<SetRowFirstColumn>);
    });
}

OXERROR CreateAddRowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Add Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out", "Already Present");
        prototype.DeclareSetting("Unique Key Column", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputs | LogicsCreatesInputParameters);
        prototype.SetFunction(RunAddRow);
        // There is no row index here, so the column inputs begin at 0, as RunAddRow expects.
        prototype.SetBehaviorCallbackFct(UniqueRowCallback<0>);
    });
}

OXERROR CreateGetKeyRowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Key Row", [](OXBehaviorPrototype& prototype) {
        // No parameters are declared: the callback makes the key input and one output per column.
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunGetKeyRow);
        prototype.SetBehaviorCallbackFct(GetKeyRowCallback);
    });
}

OXERROR CreateSetKeyRowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Key Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        // The input flag is enough, as this block writes into the array and has no output
        // parameters.
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunSetKeyRow);
        prototype.SetBehaviorCallbackFct(InputsFollowColumnsCallback);
    });
}

OXERROR CreateRemoveKeyRowPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Remove Key Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunRemoveKeyRow);
        prototype.SetBehaviorCallbackFct(RemoveKeyRowCallback);
    });
}

OXERROR CreateRemoveRowPrototype(OXBehaviorPrototype** result)
{
    // No callback is needed, since the parameters do not depend on the array's columns.
    return MakeBlockPrototype(result, "Remove Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Removed", "Not Present");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRemoveRow);
    });
}

OXERROR CreateGetColumnNamePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Column Name", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Column Index", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Column Name", OXTYPE_STRING, "NULL");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunGetColumnName);
    });
}

OXERROR CreateClearArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Clear Array", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunClearArray);
    });
}
