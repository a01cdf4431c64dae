#pragma once
// What the array blocks share: the array a block works on, the parameter
// type that stands for each column type, the key a search compares cells
// with, rows copied from inputs and into outputs, and the runs of
// parameters kept one per column. None of these reports an error; indexes
// are the behaviour's parameter indexes.
#include <cstdint>

#include "OXBehaviorPrototype.h"
#include "OXDataArray.h"
#include "OXDefines.h"

class BlockAccess;
class OXBehavior;
struct OXBehaviorContext;

// A search value: a 32-bit value or an id in the low bits of the word, or a
// pointer to a text or to a parameter's value bytes (whose count is the size).
struct ArrayKey
{
    uint64_t Word = 0;
    int Size = 0;
};

// The behaviour's target when it is a data array: the array that owns the
// script, or the one given to the block's target parameter.
OXDataArray* TargetArray(OXBehavior& behavior);

// In a callback, the target array when the message is one that rebuilds the
// parameters from the columns (Attach, Load, Edited, and SettingsEdited for
// the blocks with settings); null for other messages and without target.
OXDataArray* ArrayToFollow(const OXBehaviorContext& context, bool settingsToo = false);

// Integer, Float, String, Behavioral Object, the column's own type for a
// parameter column, and None for any other column and out of range.
OXGUID ColumnParameterGuid(OXDataArray& array, int column);

// The key of the input for the column; the input's own type (not its
// source's) must be the column's: (0, -1) otherwise, (0, 0) without input.
ArrayKey ReadKeyValue(OXDataArray& array, OXBehavior& behavior, int column, int input);

// The first row from the start whose cell in the column passes the test
// against the key, -1 when none (or when the column or the start row is out
// of range, negative ones included).
int FindKeyRow(OXDataArray& array, int column, int comparison, const ArrayKey& key, int startRow = 0);

// The cells take the inputs' values in place, one input per column from the
// first; inputs missing, without source or of another type leave their
// cell. The key column's uniqueness and the array's sorted mark are not kept.
void WriteRowFromInputs(OXDataArray& array, OXDataRow* row, BlockAccess& block, int firstInput);

// Each output, one per column from the first, takes its cell when the
// output's type can hold it.
void ReadRowToOutputs(OXDataArray& array, OXDataRow* row, BlockAccess& block, int firstOutput);
void ReadCellToOutput(OXDataArray& array, int column, uint64_t cell, BlockAccess& block, int output);

// The parameter at the index takes the column's type and the name (the
// column's without one), and is created at the end when missing. Nothing
// happens for a column at or past the column count.
void TypeInputFromColumn(OXDataArray& array, OXBehavior& behavior, int column, int index, const char* name);
void TypeOutputFromColumn(OXDataArray& array, OXBehavior& behavior, int column, int index, const char* name);

// Same name (byte by byte, none as empty) and the column's parameter type.
bool ParameterMatchesColumn(OXDataArray& array, int column, const char* name, OXGUID type);

// The parameters from the first on become one per column, in column order,
// named and typed after it; one that fits a column keeps its object, its
// links and its value wherever it stood.
void SyncInputsWithColumns(OXDataArray& array, OXBehavior& behavior, int first);
void SyncOutputsWithColumns(OXDataArray& array, OXBehavior& behavior, int first);
