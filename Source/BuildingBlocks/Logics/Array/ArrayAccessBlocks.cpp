#include "ArrayAccessBlocks.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ArrayMachinery.h"
#include "LogicsBlock.h"
#include "LogicsCallbacks.h"
#include "LogicsDeclaration.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"

namespace {

constexpr const char* NoKeyColumnText = "No column criterion defined";
constexpr const char* NoKeyColumnForSetText = "ArraySet Error : No column criterion defined";

enum FoundOutputs { Found = 0, NotFound = 1 };
enum UniqueOutputs { Written = 0, AlreadyPresent = 1 };
// The setting "Unique Key Column" of "Set Row" and "Add Row".
constexpr int UniqueKeySetting = 0;

void ReportNoKeyColumn(LogicsBlock& block, const char* text)
{
    if (OXContext* context = block.Context())
        context->OutputToConsole(text, 1);
}

void FinishWith(LogicsBlock& block, int output)
{
    block.Consume(LogicsBlock::In);
    block.Fire(output);
}

// ---------------------------------------------------------------------------
// Get Cell, Set Cell

enum CellInputs { CellRow = 0, CellColumn = 1, CellValue = 2 };

int RunGetCell(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int row = block.Input<int>(CellRow, 0);
    const int column = block.Input<int>(CellColumn, 0);
    const uint64_t* cell = array->GetElement(row, column);
    if (!cell) {
        FinishWith(block, NotFound);
        return LogicsBlock::Done;
    }
    ReadCellToOutput(*array, column, *cell, block, 0);
    FinishWith(block, Found);
    return LogicsBlock::Done;
}

// "Cell Value" stays the only output parameter.
int GetCellCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    while (behavior.GetOutputParameterCount() > 1) {
        OXParameterOut* surplus = behavior.RemoveOutputParameter(behavior.GetOutputParameterCount() - 1);
        if (!surplus)
            break;
        context.Context->DestroyObject(surplus);
    }
    return 0;
}

OXERROR CreateGetCellPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Get Cell", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Column Index", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Cell Value", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsVariableOutputParameters);
        prototype.SetFunction(RunGetCell);
        prototype.SetBehaviorCallbackFct(GetCellCallback);
    });
}

int RunSetCell(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int row = block.Input<int>(CellRow, 0);
    const int column = block.Input<int>(CellColumn, 0);
    OXParameterIn* value = block.Behavior().GetInputParameter(CellValue);
    const int set = array->SetElementValueFromParameter(row, column, value ? value->ResolveSource() : nullptr);
    FinishWith(block, set ? Found : NotFound);
    return LogicsBlock::Done;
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

OXERROR CreateSetCellPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Set Cell", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Column Index", OXTYPE_INT, "0");
        prototype.DeclareInParameter("Value", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsVariableInputParameters);
        prototype.SetFunction(RunSetCell);
        prototype.SetBehaviorCallbackFct(SetCellCallback);
    });
}

// ---------------------------------------------------------------------------
// Get Row, Set Row, Add Row

int RunGetRow(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    OXDataRow* row = array->GetRow(block.Input<int>(0, 0));
    if (row)
        ReadRowToOutputs(*array, row, block, 0);
    FinishWith(block, row ? Found : NotFound);
    return LogicsBlock::Done;
}

int OutputsFollowColumnsCallback(const OXBehaviorContext& context)
{
    if (OXDataArray* array = ArrayToFollow(context))
        SyncOutputsWithColumns(*array, *context.Behavior, 0);
    return 0;
}

OXERROR CreateGetRowPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Get Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunGetRow);
        prototype.SetBehaviorCallbackFct(OutputsFollowColumnsCallback);
    });
}

// Whether the key the inputs give for the key column is held by another row
// than the one allowed; never when the setting is off or there is no key column.
bool KeyHeldElsewhere(LogicsBlock& block, OXDataArray& array, int firstInput, int allowedRow)
{
    const int keyColumn = array.GetKeyColumn();
    if (!block.Local<int>(UniqueKeySetting, 1) || keyColumn < 0)
        return false;
    const ArrayKey key = ReadKeyValue(array, block.Behavior(), keyColumn, firstInput + keyColumn);
    const int holder = FindKeyRow(array, keyColumn, OX_COMP_EQUAL, key);
    return holder >= 0 && holder != allowedRow;
}

enum SetRowInputs { SetRowIndex = 0, SetRowFirstColumn = 1 };

int RunSetRow(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int rowIndex = block.Input<int>(SetRowIndex, 0);
    if (KeyHeldElsewhere(block, *array, SetRowFirstColumn, rowIndex)) {
        FinishWith(block, AlreadyPresent);
        return LogicsBlock::Done;
    }
    WriteRowFromInputs(*array, array->GetRow(rowIndex), block, SetRowFirstColumn);
    FinishWith(block, Written);
    return LogicsBlock::Done;
}

int RunAddRow(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    // No row is allowed to hold the key already.
    if (KeyHeldElsewhere(block, *array, 0, -1)) {
        FinishWith(block, AlreadyPresent);
        return LogicsBlock::Done;
    }
    WriteRowFromInputs(*array, array->InsertRow(-1), block, 0);
    FinishWith(block, Written);
    return LogicsBlock::Done;
}

// The inputs follow the columns, and "Already Present" the setting.
template <int FirstColumnInput>
int UniqueRowCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context, true);
    if (!array)
        return 0;
    LogicsBlock block(context);
    OXBehavior& behavior = block.Behavior();
    SyncInputsWithColumns(*array, behavior, FirstColumnInput);
    const bool unique = block.Local<int>(UniqueKeySetting, 1) != 0;
    if (!unique && behavior.GetOutputCount() > AlreadyPresent)
        behavior.DeleteOutput(AlreadyPresent);
    else if (unique && behavior.GetOutputCount() == 1)
        behavior.AddOutput("Already Present");
    return 0;
}

OXERROR CreateSetRowPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Set Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out", "Already Present");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.DeclareSetting("Unique Key Column", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputs | LogicsCreatesInputParameters);
        prototype.SetFunction(RunSetRow);
        prototype.SetBehaviorCallbackFct(UniqueRowCallback<SetRowFirstColumn>);
    });
}

OXERROR CreateAddRowPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Add Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out", "Already Present");
        prototype.DeclareSetting("Unique Key Column", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesOutputs | LogicsCreatesInputParameters);
        prototype.SetFunction(RunAddRow);
        prototype.SetBehaviorCallbackFct(UniqueRowCallback<0>);
    });
}

// ---------------------------------------------------------------------------
// Get Key Row, Set Key Row, Remove Key Row

int RunGetKeyRow(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int keyColumn = array->GetKeyColumn();
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnText);
        return LogicsBlock::ParameterError;
    }
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), keyColumn, 0);
    OXDataRow* row = array->GetRow(FindKeyRow(*array, keyColumn, OX_COMP_EQUAL, key));
    if (row)
        ReadRowToOutputs(*array, row, block, 0);
    FinishWith(block, row ? Found : NotFound);
    return LogicsBlock::Done;
}

int GetKeyRowCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    LogicsBlock block(context);
    const int keyColumn = array->GetKeyColumn();
    if (keyColumn < 0)
        ReportNoKeyColumn(block, NoKeyColumnText);
    TypeInputFromColumn(*array, block.Behavior(), keyColumn, 0, "Key Value");
    SyncOutputsWithColumns(*array, block.Behavior(), 0);
    return 0;
}

OXERROR CreateGetKeyRowPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Get Key Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters | LogicsCreatesOutputParameters);
        prototype.SetFunction(RunGetKeyRow);
        prototype.SetBehaviorCallbackFct(GetKeyRowCallback);
    });
}

int RunSetKeyRow(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int keyColumn = array->GetKeyColumn();
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnForSetText);
        return LogicsBlock::ParameterError;
    }
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), keyColumn, keyColumn);
    OXDataRow* row = array->GetRow(FindKeyRow(*array, keyColumn, OX_COMP_EQUAL, key));
    if (row)
        WriteRowFromInputs(*array, row, block, 0);
    FinishWith(block, row ? Found : NotFound);
    return LogicsBlock::Done;
}

int InputsFollowColumnsCallback(const OXBehaviorContext& context)
{
    if (OXDataArray* array = ArrayToFollow(context))
        SyncInputsWithColumns(*array, *context.Behavior, 0);
    return 0;
}

OXERROR CreateSetKeyRowPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Set Key Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunSetKeyRow);
        prototype.SetBehaviorCallbackFct(InputsFollowColumnsCallback);
    });
}

int RunRemoveKeyRow(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    if (!block.Behavior().GetInputParameter(0))
        return LogicsBlock::ParameterError;
    const int keyColumn = array->GetKeyColumn();
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnText);
        return LogicsBlock::ParameterError;
    }
    const ArrayKey key = ReadKeyValue(*array, block.Behavior(), keyColumn, 0);
    const int row = FindKeyRow(*array, keyColumn, OX_COMP_EQUAL, key);
    if (row >= 0)
        array->RemoveRow(row);
    FinishWith(block, row >= 0 ? Found : NotFound);
    return LogicsBlock::Done;
}

int RemoveKeyRowCallback(const OXBehaviorContext& context)
{
    OXDataArray* array = ArrayToFollow(context);
    if (!array)
        return 0;
    LogicsBlock block(context);
    const int keyColumn = array->GetKeyColumn();
    if (keyColumn < 0) {
        ReportNoKeyColumn(block, NoKeyColumnText);
        return LogicsBlock::ParameterError;
    }
    TypeInputFromColumn(*array, block.Behavior(), keyColumn, 0, "Reference Value");
    return 0;
}

OXERROR CreateRemoveKeyRowPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Remove Key Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Found", "Not Found");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsCreatesInputParameters);
        prototype.SetFunction(RunRemoveKeyRow);
        prototype.SetBehaviorCallbackFct(RemoveKeyRowCallback);
    });
}

// ---------------------------------------------------------------------------
// Remove Row, Get Column Name, Clear Array

int RunRemoveRow(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int row = block.Input<int>(0, 0);
    const bool present = row >= 0 && row < array->GetRowCount();
    if (present)
        array->RemoveRow(row);
    FinishWith(block, present ? 0 : 1);
    return LogicsBlock::Done;
}

OXERROR CreateRemoveRowPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Remove Row", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Removed", "Not Present");
        prototype.DeclareInParameter("Row Index", OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunRemoveRow);
    });
}

// Texts pass with their size in an int, the longest being cut.
constexpr size_t LongestColumnName = 65534;

int RunGetColumnName(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    FinishWith(block, 0);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    const int column = block.Input<int>(0, 0);
    if (column < 0 || column >= array->GetColumnCount())
        return LogicsBlock::ParameterError;
    const char* name = array->GetColumnName(column);
    const std::string text(name ? name : "", name ? std::min(std::strlen(name), LongestColumnName) : 0);
    block.Behavior().SetOutputParameterValue(0, text.c_str(), static_cast<int>(text.size()) + 1);
    return LogicsBlock::Done;
}

OXERROR CreateGetColumnNamePrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Get Column Name", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Column Index", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Column Name", OXTYPE_STRING, "NULL");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunGetColumnName);
    });
}

int RunClearArray(const OXBehaviorContext& context)
{
    LogicsBlock block(context);
    OXDataArray* array = TargetArray(block.Behavior());
    if (!array)
        return LogicsBlock::TargetError;
    // The parameters of the parameter cells go with their rows.
    array->Clear(1);
    FinishWith(block, 0);
    return LogicsBlock::Done;
}

OXERROR CreateClearArrayPrototype(OXBehaviorPrototype** result)
{
    return MakeLogicsPrototype(result, "Clear Array", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.SetBehaviorFlags(LogicsTargetable);
        prototype.SetFunction(RunClearArray);
    });
}

} // namespace

OXObjectDeclaration* DeclareGetCell()
{
    return DeclareArrayBlock("Get Cell", "Reads one cell of the array.", OXGUID(0x33B99F51, 0x07D95C45),
                             CreateGetCellPrototype);
}

OXObjectDeclaration* DeclareSetCell()
{
    return DeclareArrayBlock("Set Cell", "Writes one cell of the array.", OXGUID(0x30ED1C6D, 0x4A3B7067),
                             CreateSetCellPrototype);
}

OXObjectDeclaration* DeclareGetRow()
{
    return DeclareArrayBlock("Get Row", "Reads a row of the array into one output per column.",
                             OXGUID(0x33B77F41, 0x07B95C45), CreateGetRowPrototype);
}

OXObjectDeclaration* DeclareSetRow()
{
    return DeclareArrayBlock("Set Row", "Writes a row of the array from one input per column.",
                             OXGUID(0x62E87901, 0x2DF007DD), CreateSetRowPrototype);
}

OXObjectDeclaration* DeclareAddRow()
{
    return DeclareArrayBlock("Add Row", "Appends a row made of one input per column.", OXGUID(0x1C7E5DC6, 0x3F6423C2),
                             CreateAddRowPrototype);
}

OXObjectDeclaration* DeclareGetKeyRow()
{
    return DeclareArrayBlock("Get Key Row", "Reads the row whose key column holds the key value.",
                             OXGUID(0x49064205, 0x10E72F7A), CreateGetKeyRowPrototype);
}

OXObjectDeclaration* DeclareSetKeyRow()
{
    return DeclareArrayBlock("Set Key Row", "Writes the row whose key column holds the key given with the row.",
                             OXGUID(0x2FFF4C63, 0x4FCB1B94), CreateSetKeyRowPrototype);
}

OXObjectDeclaration* DeclareRemoveKeyRow()
{
    return DeclareArrayBlock("Remove Key Row", "Removes the row whose key column holds the reference value.",
                             OXGUID(0x0F8334EA, 0x279A40CD), CreateRemoveKeyRowPrototype);
}

OXObjectDeclaration* DeclareRemoveRow()
{
    return DeclareArrayBlock("Remove Row", "Removes a row of the array.", OXGUID(0x1FA57136, 0x14310857),
                             CreateRemoveRowPrototype);
}

OXObjectDeclaration* DeclareGetColumnName()
{
    return DeclareArrayBlock("Get Column Name", "Gives the name of a column of the array.",
                             OXGUID(0x33B7FF41, 0x07B95C44), CreateGetColumnNamePrototype);
}

OXObjectDeclaration* DeclareClearArray()
{
    return DeclareArrayBlock("Clear Array", "Removes every row of the array; its columns stay.",
                             OXGUID(0x35C9352F, 0x7B1A193B), CreateClearArrayPrototype);
}
