/*
 * Moves values between behaviour parameters and array cells, and keeps a behaviour's parameters in
 * step with the array's columns. Run functions get the array from TargetArray, build a search key
 * with ReadKeyValue for FindKeyRow, and copy whole rows with WriteRowFromInputs and
 * ReadRowToOutputs. Callbacks get it from ArrayToFollow, then either type one parameter after a
 * column or sync a whole list; templates over InputSide and OutputSide serve both directions.
 * Cells are 64-bit: numbers and object IDs use the low 32 bits, strings and parameters are held as
 * pointers.
 */
#include "ArrayMachinery.h"

#include <cstring>

#include "BlockAccess.h"
#include "LogicsPrototype.h"
#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDataArrayCells.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXUtilities.h"

using namespace OXDataCells;

namespace {

// The first 32 bits of a parameter's value, fewer bytes zero-extended;
// false when it has no value.
bool ReadWord(OXParameter* parameter, uint32_t& word)
{
    const void* data = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (!data)
        return false;
    word = 0;
    const int size = parameter->GetDataSize();
    // The size is clamped to 0 to 4 and word is zeroed first, so a short value leaves no stale
    // bytes and a long one cannot overrun word. On a little-endian machine the two-byte value
    // 0x1234 reads as 0x00001234.
    std::memcpy(&word, data, static_cast<size_t>(size < 4 ? (size > 0 ? size : 0) : 4));
    return true;
}

// The type a value of the column's type must have to be read or written as one.
OXGUID ExactTypeOf(OX_ARRAYTYPE type)
{
    switch (type) {
    case OX_ARRAYTYPE_INT:
        return OXTYPE_INT;
    case OX_ARRAYTYPE_FLOAT:
        return OXTYPE_FLOAT;
    case OX_ARRAYTYPE_OBJECT:
        return OXTYPE_BEOBJECT;
    case OX_ARRAYTYPE_STRING:
        return OXTYPE_STRING;
    // Parameter columns end up here too: their type belongs to the single column, so
    // ColumnParameterGuid asks the array instead.
    default:
        return OXTYPE_NONE;
    }
}

// Null and empty names are equal; otherwise the comparison is case-sensitive.
bool SameName(const char* first, const char* second)
{
    return std::strcmp(first ? first : "", second ? second : "") == 0;
}

// What the placement needs of one side of a behaviour's parameters; inputs
// and outputs differ only in these operations.
struct InputSide
{
    // A reference, so the side can be passed by value and still change the same behaviour.
    OXBehavior& Behavior;

    int Count() const { return Behavior.GetInputParameterCount(); }
    OXParameterIn* At(int index) const { return Behavior.GetInputParameter(index); }
    static void Retype(OXParameterIn* parameter, OXGUID type) { parameter->SetGUID(type, 0, nullptr); }
    bool Append(const char* name, OXGUID type) { return Behavior.CreateInputParameter(name, type) != nullptr; }
    // Unlike Append, insertion takes the manager's type number instead of a GUID, so the caller
    // has to convert it first.
    bool InsertAt(int index, const char* name, int type)
    {
        return Behavior.InsertInputParameter(index, name, type) != nullptr;
    }
    // The parameter leaves the list but is not destroyed; the caller must put it back somewhere or
    // pass it to Destroy.
    OXParameterIn* Take(int index) { return Behavior.RemoveInputParameter(index); }
    // Returns the parameter that stood at the index, which the caller then has to place again.
    OXParameterIn* Put(int index, OXParameterIn* parameter) { return Behavior.ReplaceInputParameter(index, parameter); }
    void Add(OXParameterIn* parameter) { Behavior.AddInputParameter(parameter); }
};

// Offers the same operations as InputSide under the same names, so the templates below compile for
// either; an operation added to one is needed in the other once a template uses it.
struct OutputSide
{
    OXBehavior& Behavior;

    int Count() const { return Behavior.GetOutputParameterCount(); }
    OXParameterOut* At(int index) const { return Behavior.GetOutputParameter(index); }
    static void Retype(OXParameterOut* parameter, OXGUID type) { parameter->SetGUID(type); }
    bool Append(const char* name, OXGUID type) { return Behavior.CreateOutputParameter(name, type) != nullptr; }
    bool InsertAt(int index, const char* name, int type)
    {
        return Behavior.InsertOutputParameter(index, name, type) != nullptr;
    }
    OXParameterOut* Take(int index) { return Behavior.RemoveOutputParameter(index); }
    OXParameterOut* Put(int index, OXParameterOut* parameter)
    {
        return Behavior.ReplaceOutputParameter(index, parameter);
    }
    void Add(OXParameterOut* parameter) { Behavior.AddOutputParameter(parameter); }
};

// An empty slot counts as a match, so a position reported as a misfit is sure to hold a parameter.
template <class Parameter>
bool Matches(OXDataArray& array, int column, Parameter* parameter)
{
    return !parameter || ParameterMatchesColumn(array, column, parameter->GetName(), parameter->GetGUID());
}

// The parameter must not be null; RemoveMisfits tests that before calling.
template <class Parameter>
bool MatchesSomeColumn(OXDataArray& array, Parameter* parameter)
{
    for (int column = 0; column < array.GetColumnCount(); ++column)
        if (ParameterMatchesColumn(array, column, parameter->GetName(), parameter->GetGUID()))
            return true;
    return false;
}

template <class Side, class Parameter>
void Destroy(Side& side, Parameter* parameter)
{
    OXContext* context = side.Behavior.GetOXContext();
    if (parameter && context)
        context->DestroyObject(parameter);
}

// Whether the parameters already stand one per column; a single misfit is
// named and typed after its column on the way.
template <class Side>
bool QuickCheck(OXDataArray& array, Side& side, int first)
{
    // True means nothing is left to do. False is also returned after the single misfit has been
    // repaired, and the full pass then finds it fitting.
    const int columns = array.GetColumnCount();
    if (side.Count() - first != columns)
        return false;
    if (columns <= 0)
        return true;
    int misfits = 0;
    int misfit = -1;
    for (int column = 0; column < columns; ++column) {
        if (!Matches(array, column, side.At(first + column))) {
            ++misfits;
            misfit = column;
        }
    }
    if (misfits == 0)
        return true;
    // Repairing in place keeps the parameter object itself. If column "A" is renamed to "B", its
    // parameter is renamed as well; without this step RemoveMisfits would destroy it and a new one
    // would be made.
    if (misfits == 1) {
        auto* parameter = side.At(first + misfit);
        parameter->SetName(array.GetColumnName(misfit));
        Side::Retype(parameter, ColumnParameterGuid(array, misfit));
    }
    return false;
}

template <class Side>
void RemoveMisfits(OXDataArray& array, Side& side, int first)
{
    // The index moves on only when the parameter stays, since taking one out brings the next to
    // the same index. Two parameters that fit the same column both survive here; the surplus is
    // trimmed at the end of SyncWithColumns.
    for (int index = first < 0 ? 0 : first; index < side.Count();) {
        auto* parameter = side.At(index);
        if (parameter && !MatchesSomeColumn(array, parameter))
            Destroy(side, side.Take(index));
        else
            ++index;
    }
}

// The column's parameter at the position: left there when it fits, moved
// up from further on (the one it displaces going to the end), or made.
// False when a parameter of the column's type cannot be made.
template <class Side>
bool PlaceColumn(OXDataArray& array, Side& side, int column, int position)
{
    const char* name = array.GetColumnName(column);
    const OXGUID type = ColumnParameterGuid(array, column);
    // Past the end of the list there is nothing to compare or displace, so the parameter is simply
    // appended.
    if (position >= side.Count())
        return side.Append(name, type);
    if (Matches(array, column, side.At(position)))
        return true;
    for (int later = position + 1; later < side.Count(); ++later) {
        // Empty slots are skipped explicitly because Matches would accept them.
        if (!side.At(later) || !Matches(array, column, side.At(later)))
            continue;
        // Taking from a later index leaves the position itself unshifted. With parameters A, B, C
        // and columns C, A, B, the first call gives C, B, A and the second gives C, A, B.
        auto* moved = side.Take(later);
        side.Add(side.Put(position, moved));
        return true;
    }
    // The context is known to exist, because SyncWithColumns returns early without one.
    OXParameterManager* types = side.Behavior.GetOXContext()->GetParameterManager();
    return side.InsertAt(position, name, types->ParameterGuidToType(type));
}

// Brings the parameters from index first onward to one per column, in column order, reusing those
// that fit. Parameters before first are left alone.
template <class Side>
void SyncWithColumns(OXDataArray& array, Side side, int first)
{
    if (!side.Behavior.GetOXContext() || QuickCheck(array, side, first))
        return;
    // Misfits go first, so that placement works on parameters that belong to some column. After
    // each successful placement the positions up to first + column are settled, and later steps
    // touch just what follows them.
    RemoveMisfits(array, side, first);
    const int columns = array.GetColumnCount();
    for (int column = 0; column < columns; ++column)
        if (!PlaceColumn(array, side, column, first + column))
            return;
    // What remains past the last column is surplus, for instance duplicates, and is destroyed from
    // the end.
    while (side.Count() > first + columns && side.Count() > 0)
        Destroy(side, side.Take(side.Count() - 1));
}

template <class Side>
void TypeFromColumn(OXDataArray& array, Side side, int column, int index, const char* name)
{
    // A column past the last one leaves the parameter as it is.
    if (column >= array.GetColumnCount())
        return;
    const OXGUID type = ColumnParameterGuid(array, column);
    // A null name means that the parameter takes the column's own name.
    const char* given = name ? name : array.GetColumnName(column);
    auto* parameter = side.At(index);
    if (!parameter) {
        // Appending ignores index and uses the end of the list, so a caller that makes several
        // parameters must go in ascending index order.
        side.Append(given, type);
        return;
    }
    // The type is set only when it really changes, whereas the name is refreshed on each call.
    if (parameter->GetGUID() != type)
        Side::Retype(parameter, type);
    parameter->SetName(given);
}

} // namespace

// The result may be null, and callers must test it before use.
OXDataArray* TargetArray(OXBehavior& behavior) { return OXDataArray::Cast(behavior.GetTarget()); }

OXDataArray* ArrayToFollow(const OXBehaviorContext& context, bool settingsToo)
{
    const uint32_t message = context.CallbackMessage;
    // Attaching, loading and editing can each leave parameters out of step with the columns.
    // Edited settings count only for callers that ask for them.
    const bool rebuilds = message == OXCB_ATTACH || message == OXCB_LOAD || message == OXCB_EDITED ||
                          (settingsToo && message == OXCB_SETTINGSEDITED);
    return rebuilds && context.Behavior ? TargetArray(*context.Behavior) : nullptr;
}

// The type a parameter needs to exchange values with the column: fixed for integer, float, object
// and string columns, stored per column for parameter columns.
OXGUID ColumnParameterGuid(OXDataArray& array, int column)
{
    const OX_ARRAYTYPE type = array.GetColumnType(column);
    return type == OX_ARRAYTYPE_PARAMETER ? array.GetColumnParameterGuid(column) : ExactTypeOf(type);
}

// Builds a key from an input, provided the input's type is exactly that of the column. For strings
// and parameters the key borrows the source's data, so it must be used while that value stays in
// place.
ArrayKey ReadKeyValue(OXDataArray& array, OXBehavior& behavior, int column, int input)
{
    OXParameterIn* parameter = behavior.GetInputParameter(input);
    if (!parameter)
        return { 0, 0 };
    // This key, with word 0 and size -1, is what comes back when the types differ or the value
    // cannot be read; a missing input gives size 0 instead.
    ArrayKey key{ 0, -1 };
    const OX_ARRAYTYPE type = array.GetColumnType(column);
    const OXGUID inputType = parameter->GetGUID();
    switch (type) {
    case OX_ARRAYTYPE_INT:
    case OX_ARRAYTYPE_FLOAT:
    case OX_ARRAYTYPE_OBJECT: {
        uint32_t word = 0;
        // The size stays -1 for these types, since the value itself is in the word.
        if (inputType == ExactTypeOf(type) && ReadWord(parameter->ResolveSource(), word))
            key.Word = word;
        break;
    }
    case OX_ARRAYTYPE_STRING:
        if (inputType == OXTYPE_STRING) {
            if (const char* text = TerminatedText(parameter->ResolveSource())) {
                key.Word = CellOfPointer(text);
                // The size includes the terminator, so "abc" gives 4.
                key.Size = static_cast<int>(std::strlen(text)) + 1;
            }
        }
        break;
    case OX_ARRAYTYPE_PARAMETER:
        if (inputType == array.GetColumnParameterGuid(column)) {
            OXParameter* source = parameter->ResolveSource();
            // Here the word is the address of the value's bytes, and the size says how many there
            // are.
            key.Word = CellOfPointer(source ? source->GetReadDataPtr(1) : nullptr);
            key.Size = source ? source->GetDataSize() : 0;
        }
        break;
    default:
        break;
    }
    return key;
}

int FindKeyRow(OXDataArray& array, int column, int comparison, const ArrayKey& key, int startRow)
{
    // Negative indexes read as unsigned, past every count; a key without
    // bytes fails every parameter cell.
    const int64_t found = array.FindRowIndex(static_cast<uint64_t>(static_cast<int64_t>(column)), comparison, key.Word,
                                             static_cast<uint64_t>(key.Size > 0 ? key.Size : 0),
                                             static_cast<uint64_t>(static_cast<int64_t>(startRow)));
    // A negative result means that no row was found, which is what callers test to end their
    // loops.
    return static_cast<int>(found);
}

void WriteRowFromInputs(OXDataArray& array, OXDataRow* row, BlockAccess& block, int firstInput)
{
    if (!row)
        return;
    OXBehavior& behavior = block.Behavior();
    // Stops at the shorter of the column list and the row, so a row with fewer cells is not
    // overrun.
    for (int column = 0; column < array.GetColumnCount() && column < row->Size(); ++column) {
        OXParameterIn* input = behavior.GetInputParameter(firstInput + column);
        OXParameter* source = input ? input->ResolveSource() : nullptr;
        // An input that is missing or has no source leaves the cell unchanged.
        if (!source)
            continue;
        uint64_t& cell = (*row)[column];
        const OX_ARRAYTYPE type = array.GetColumnType(column);
        const OXGUID inputType = input->GetGUID();
        switch (type) {
        case OX_ARRAYTYPE_INT:
        case OX_ARRAYTYPE_FLOAT:
        case OX_ARRAYTYPE_OBJECT:
            if (inputType == ExactTypeOf(type)) {
                uint32_t word = 0;
                // With a fitting type but no readable data the cell becomes 0, whereas an input of
                // another type leaves the old value.
                cell = ReadWord(source, word) ? word : 0;
            }
            break;
        case OX_ARRAYTYPE_STRING:
            if (inputType == OXTYPE_STRING) {
                // The new string is made before the old one is freed, so the text can still be
                // read if the source happens to refer to the cell's own string. The cell then owns
                // the copy.
                const uint64_t copy = CellOfNewString(TerminatedText(source));
                FreeString(cell);
                cell = copy;
            }
            break;
        case OX_ARRAYTYPE_PARAMETER:
            if (inputType == array.GetColumnParameterGuid(column))
                if (OXParameterOut* parameter = CellParameter(cell))
                    parameter->CopyValue(source, 1);
            break;
        default:
            break;
        }
    }
}

// Writes one cell to an output. For integer, float and string columns the output must have exactly
// the column's type, otherwise it keeps its previous value.
void ReadCellToOutput(OXDataArray& array, int column, uint64_t cell, BlockAccess& block, int output)
{
    OXParameterOut* parameter = block.Behavior().GetOutputParameter(output);
    if (!parameter)
        return;
    const OXGUID outputType = parameter->GetGUID();
    switch (array.GetColumnType(column)) {
    case OX_ARRAYTYPE_INT:
        if (outputType == OXTYPE_INT)
            block.StoreOutput(output, static_cast<uint32_t>(cell));
        break;
    case OX_ARRAYTYPE_FLOAT:
        if (outputType == OXTYPE_FLOAT)
            block.StoreOutput(output, static_cast<uint32_t>(cell));
        break;
    case OX_ARRAYTYPE_STRING:
        if (outputType == OXTYPE_STRING) {
            // A cell without a string is written as an empty text, which is one byte long with its
            // terminator.
            const char* text = StringOf(cell) ? StringOf(cell) : "";
            parameter->SetValue(text, static_cast<int>(std::strlen(text)) + 1);
        }
        break;
    case OX_ARRAYTYPE_OBJECT:
        if (const OX_CLASSID held = parameter->GetParameterClassID()) {
            OXContext* context = block.Context();
            // The cell holds an ID, not a pointer, so the object is looked up anew. If it is not
            // found, or its class does not derive from the one the output holds, the output gets
            // 0.
            OXObject* object = context ? context->GetObjectA(static_cast<OX_ID>(cell)) : nullptr;
            const OX_ID id = object && OXIsChildClassOf(object, held) ? object->GetID() : 0;
            block.StoreOutput(output, id);
        }
        break;
    case OX_ARRAYTYPE_PARAMETER:
        // The parameter refuses a copy from a type it is not compatible with.
        if (OXParameterOut* value = CellParameter(cell))
            parameter->CopyValue(value, 1);
        break;
    default:
        break;
    }
}

void ReadRowToOutputs(OXDataArray& array, OXDataRow* row, BlockAccess& block, int firstOutput)
{
    if (!row)
        return;
    // Column n goes to output firstOutput + n, up to the shorter of the columns and the row; a
    // null row leaves the outputs as they were.
    for (int column = 0; column < array.GetColumnCount() && column < row->Size(); ++column)
        ReadCellToOutput(array, column, (*row)[column], block, firstOutput + column);
}

void TypeInputFromColumn(OXDataArray& array, OXBehavior& behavior, int column, int index, const char* name)
{
    TypeFromColumn(array, InputSide{ behavior }, column, index, name);
}

void TypeOutputFromColumn(OXDataArray& array, OXBehavior& behavior, int column, int index, const char* name)
{
    TypeFromColumn(array, OutputSide{ behavior }, column, index, name);
}

// Name and type must both agree, so a column that changes from integer to float no longer fits its
// old parameter even under the same name.
bool ParameterMatchesColumn(OXDataArray& array, int column, const char* name, OXGUID type)
{
    return SameName(name, array.GetColumnName(column)) && type == ColumnParameterGuid(array, column);
}

void SyncInputsWithColumns(OXDataArray& array, OXBehavior& behavior, int first)
{
    SyncWithColumns(array, InputSide{ behavior }, first);
}

void SyncOutputsWithColumns(OXDataArray& array, OXBehavior& behavior, int first)
{
    SyncWithColumns(array, OutputSide{ behavior }, first);
}
