/*
 * Implements a table of typed columns whose cells are single 64-bit words holding an integer,
 * float bits, an object ID, a pointer to text or a pointer to a parameter. The column descriptor
 * tells how to read the word and carries the functions that compare and test it, so sorting,
 * searching and counting work alike on the different types. Element access goes through one
 * bounds-checked lookup, and a recorded sort order lets later sorts and extreme-value queries skip
 * work until an edit clears it. Text belongs to its cell, while a parameter is either owned by the
 * table or a shortcut to one owned elsewhere; bulk removals collect the owned ones and destroy
 * them together at the end. Releasing a cell depends on its column's type, so descriptors must
 * outlive the cells.
 */
#include "OXDataArray.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "NuRandom.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXDataArrayCells.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTextScanner.h"
#include "OXParameterTextWriter.h"
#include "OXUtilities.h"
#include "XString.h"

OX_CLASSID OXDataArray::m_ClassID = OXCID_DATAARRAY;

using namespace OXDataCells;

namespace {

// GetStringValue passes the lengths of these two texts as plain numbers, 25 and 5, and answers
// them plus one for the NUL. A change of wording here needs the same change there.
constexpr const char* DeletedParameterText = "Error : Parameter Deleted";
constexpr const char* NotAvailableText = "(N/A)";

// Comparison functions work out the ascending answer first and flip its sign here for a descending
// sort, so zero stays zero.
int Direction(int result, const OXDataComparison& comparison) { return comparison.Ascending ? result : -result; }

// Both values are compared rather than subtracted, because a difference such as INT32_MIN - 1
// would overflow. Object columns use this function too and so order by ID.
int CompareInts(uint64_t a, uint64_t b, const OXDataComparison& comparison)
{
    const int32_t first = Low32(a);
    const int32_t second = Low32(b);
    return Direction(first < second ? -1 : (first > second ? 1 : 0), comparison);
}

// A NaN is neither below nor above anything, so it yields 0 and counts as equal to every value.
// Sorting code must therefore not rely on this being a strict ordering.
int CompareFloats(uint64_t a, uint64_t b, const OXDataComparison& comparison)
{
    const float first = FloatOf(a);
    const float second = FloatOf(b);
    return Direction(first < second ? -1 : (first > second ? 1 : 0), comparison);
}

// A cell without text is ordered as if it held an empty string, which keeps null away from strcmp.
// The order is by bytes, so it is case-sensitive.
int CompareStrings(uint64_t a, uint64_t b, const OXDataComparison& comparison)
{
    const char* first = StringOf(a);
    const char* second = StringOf(b);
    return Direction(std::strcmp(first ? first : "", second ? second : ""), comparison);
}

// Orders parameters by their raw bytes, not by their numeric meaning. Cells without a parameter
// come first in either direction, because those two answers do not pass through Direction.
int CompareParameters(uint64_t a, uint64_t b, const OXDataComparison& comparison)
{
    OXParameterOut* first = CellParameter(a);
    OXParameterOut* second = CellParameter(b);
    if (first == second)
        return 0;
    if (!first)
        return -1;
    if (!second)
        return 1;
    // Only the bytes both parameters have are compared, so a 4-byte value and an 8-byte value that
    // share their first 4 bytes count as equal.
    const int size = first->GetDataSize() < second->GetDataSize() ? first->GetDataSize() : second->GetDataSize();
    if (size <= 0)
        return 0;
    const void* firstData = first->GetReadDataPtr(1);
    const void* secondData = second->GetReadDataPtr(1);
    if (!firstData || !secondData)
        return 0;
    return Direction(std::memcmp(firstData, secondData, static_cast<size_t>(size)), comparison);
}

int TestInt(uint64_t cell, const OXDataTest& test) { return OXCompare(test.Operator, Low32(cell), Low32(test.Value)); }

int TestFloat(uint64_t cell, const OXDataTest& test)
{
    const float value = FloatOf(cell);
    const float reference = FloatOf(test.Value);
    switch (test.Operator) {
    case OX_COMP_EQUAL: return value == reference ? 1 : 0;
    case OX_COMP_NOTEQUAL: return value != reference ? 1 : 0;
    case OX_COMP_LESS: return value < reference ? 1 : 0;
    case OX_COMP_LESSEQUAL: return value <= reference ? 1 : 0;
    case OX_COMP_GREATER: return value > reference ? 1 : 0;
    case OX_COMP_GREATEREQUAL: return value >= reference ? 1 : 0;
    default: return 0;
    }
}

// The reference travels as a pointer inside test.Value. The strcmp result is then tested against 0
// with the requested operator, so "less" means the cell's text sorts before the reference.
int TestString(uint64_t cell, const OXDataTest& test)
{
    const char* value = StringOf(cell);
    const char* reference = StringOf(test.Value);
    const int order = std::strcmp(value ? value : "", reference ? reference : "");
    return OXCompare(test.Operator, order, 0);
}

// Here test.Value is the address of raw bytes and test.Size their count. The shorter of the two
// sizes limits the comparison, so the reference is not read beyond the size the caller gave. A
// missing parameter, reference or data fails the test whatever the operator, not-equal included.
int TestParameter(uint64_t cell, const OXDataTest& test)
{
    OXParameterOut* parameter = CellParameter(cell);
    const void* reference = reinterpret_cast<const void*>(static_cast<uintptr_t>(test.Value));
    if (!parameter || !reference)
        return 0;
    const int size = parameter->GetDataSize() < test.Size ? parameter->GetDataSize() : test.Size;
    const void* data = size > 0 ? parameter->GetReadDataPtr(1) : nullptr;
    if (!data)
        return 0;
    return OXCompare(test.Operator, std::memcmp(data, reference, static_cast<size_t>(size)), 0);
}

// Whole text into a bounded buffer: at most size - 1 characters and a NUL.
void CopyCut(char* buffer, int size, const char* text, int limit)
{
    // A null buffer or a size of 0 is allowed, which lets GetStringValue serve callers that only
    // want to know the length.
    if (!buffer || size <= 0)
        return;
    // One place is kept for the NUL. With size 4, limit 5 and the text "(N/A)", count is 3 and the
    // buffer receives "(N/".
    int count = size - 1 < limit ? size - 1 : limit;
    const int length = static_cast<int>(std::strlen(text));
    if (count > length)
        count = length;
    std::memcpy(buffer, text, static_cast<size_t>(count));
    buffer[count] = '\0';
}

// The full text of a parameter; empty for a parameter that has none.
XArray<char> ParameterText(OXParameter* parameter)
{
    XArray<char> text;
    // The first call, with no buffer, asks only for the size. The array gets one more byte than
    // that and is zeroed, so the result ends in a NUL whatever the second call writes, and a
    // parameter without text gives an array of one NUL.
    const int size = parameter->GetStringValue(nullptr, 1);
    text.Resize(size > 0 ? size + 1 : 1);
    std::memset(text.Begin(), 0, static_cast<size_t>(text.Size()));
    if (size > 0)
        parameter->GetStringValue(text.Begin(), 1);
    text[text.Size() - 1] = '\0';
    return text;
}

// The sum, difference and product are formed on unsigned values, where overflow wraps by
// definition instead of being undefined as it is for signed ones. A zero divisor or an unknown
// operator returns 0, and changed then repeats zeroOnBadDivide, telling the caller whether that 0
// should be stored.
int32_t WrappingIntOperation(int op, int32_t a, int32_t b, bool zeroOnBadDivide, bool& changed)
{
    const uint32_t first = static_cast<uint32_t>(a);
    const uint32_t second = static_cast<uint32_t>(b);
    changed = true;
    switch (op) {
    case OX_BINOP_ADD: return static_cast<int32_t>(first + second);
    case OX_BINOP_SUBTRACT: return static_cast<int32_t>(first - second);
    case OX_BINOP_MULTIPLY: return static_cast<int32_t>(first * second);
    case OX_BINOP_DIVIDE:
        if (b == 0)
            break;
        // The one quotient that does not fit wraps instead of trapping.
        if (a == INT32_MIN && b == -1)
            return INT32_MIN;
        // Integer division drops the fraction toward zero: 7 / 2 gives 3 and -7 / 2 gives -3.
        return a / b;
    default: break;
    }
    changed = zeroOnBadDivide;
    return 0;
}

// Follows the same contract as WrappingIntOperation. Division by zero is caught here, so it yields
// no infinity or NaN; -0.0 compares equal to 0.0 and is caught as well.
float FloatOperation(int op, float a, float b, bool zeroOnBadDivide, bool& changed)
{
    changed = true;
    switch (op) {
    case OX_BINOP_ADD: return a + b;
    case OX_BINOP_SUBTRACT: return a - b;
    case OX_BINOP_MULTIPLY: return a * b;
    case OX_BINOP_DIVIDE:
        if (b == 0.0f)
            break;
        return a / b;
    default: break;
    }
    changed = zeroOnBadDivide;
    return 0.0f;
}

// Scores how far a cell's text is from the wanted text; lower is nearer. Each matching leading
// character takes off 100, the first mismatch adds the difference of the two character codes, and
// each character by which the remaining lengths differ adds 100. For "abc", the cell "abc" scores
// -300, "abd" scores -200 + 1 = -199 and "ab" scores -200 + 100 = -100. A cell without text scores
// 0.
int StringDistance(const char* text, const char* cell)
{
    if (!cell)
        return 0;
    int score = 0;
    while (*text && *cell) {
        if (*text != *cell) {
            score += std::abs(static_cast<int>(static_cast<signed char>(*text)) -
                              static_cast<int>(static_cast<signed char>(*cell)));
            break;
        }
        score -= 100;
        ++text;
        ++cell;
    }
    // After a mismatch both pointers still stand on the differing characters, so these lengths
    // include them and cancel out when the tails are equally long.
    const int left = static_cast<int>(std::strlen(text)) - static_cast<int>(std::strlen(cell));
    return score + 100 * std::abs(left);
}

// The destination is counted before the entry is taken out, so a move to the right must step back
// by one. Moving index 1 to 3 in A B C D removes B, leaving A C D, and inserts at 2: A C B D. A
// negative destination means the end.
template <class T>
void MoveEntry(XArray<T>& entries, int from, int destination)
{
    const T moved = entries[from];
    entries.RemoveAt(from);
    const int target = destination < 0 ? entries.Size() : (destination > from ? destination - 1 : destination);
    entries.Insert(target, moved);
}

// Uses the same index arithmetic as MoveEntry. MoveColumn relies on the two agreeing, since
// otherwise a row's cells would no longer line up with the column list.
void MoveCell(OXDataRow& row, int from, int destination)
{
    const uint64_t moved = row[from];
    row.RemoveAt(from);
    const int target = destination < 0 ? row.Size() : (destination > from ? destination - 1 : destination);
    row.Insert(target, moved);
}

} // namespace

// An unknown operator answers 0, so a query with one matches nothing. Text and parameter tests
// call this with a three-way result and 0 instead of two values.
int OXCompare(int op, int a, int b)
{
    switch (op) {
    case OX_COMP_EQUAL: return a == b ? 1 : 0;
    case OX_COMP_NOTEQUAL: return a != b ? 1 : 0;
    case OX_COMP_LESS: return a < b ? 1 : 0;
    case OX_COMP_LESSEQUAL: return a <= b ? 1 : 0;
    case OX_COMP_GREATER: return a > b ? 1 : 0;
    case OX_COMP_GREATEREQUAL: return a >= b ? 1 : 0;
    default: return 0;
    }
}

// Type and the two functions have to change together, because the functions interpret the cell's
// bits without looking at the type. Types not listed, object columns among them, are handled as
// 32-bit integers.
void OXDataColumnDesc::SetType(OX_ARRAYTYPE type)
{
    Type = type;
    switch (type) {
    case OX_ARRAYTYPE_FLOAT:
        CompareFunction = CompareFloats;
        TestFunction = TestFloat;
        break;
    case OX_ARRAYTYPE_STRING:
        CompareFunction = CompareStrings;
        TestFunction = TestString;
        break;
    case OX_ARRAYTYPE_PARAMETER:
        CompareFunction = CompareParameters;
        TestFunction = TestParameter;
        break;
    default:
        CompareFunction = CompareInts;
        TestFunction = TestInt;
        break;
    }
}

OXDataArray::OXDataArray(OXContext* context, const char* name) : OXBeObject(context, name) {}

// Passing 0 frees rows, text and columns but leaves the owned parameters undestroyed; DataDelete
// and Clear explain the flag.
OXDataArray::~OXDataArray() { DataDelete(0); }

OX_CLASSID OXDataArray::GetClassID() { return m_ClassID; }

// ---------------------------------------------------------------------------
// Cell helpers

uint64_t* OXDataArray::Cell(int row, int column) const
{
    // A row may be null or shorter than the column list, so the row's own size is checked as well
    // as the column index. Callers can use the column's descriptor whenever this returns a cell.
    if (!IsRow(row) || !IsColumn(column) || !m_Rows[row] || column >= m_Rows[row]->Size())
        return nullptr;
    return &(*m_Rows[row])[column];
}

// Tells the table's own parameters from shortcuts. Only those that pass this test may be destroyed
// by the table; the others belong to another owner and are merely dropped.
bool OXDataArray::Owns(const OXParameter* parameter) const { return parameter && parameter->GetOwner() == this; }

OXParameterOut* OXDataArray::NewOwnedParameter(OXGUID type, int dynamic)
{
    // Without a context there is no way to create a parameter, and the cell built from the result
    // is then empty. Code that reads parameter cells has to expect null.
    OXParameterOut* parameter = m_Context ? m_Context->CreateOXParameterOut(nullptr, type, dynamic) : nullptr;
    if (parameter)
        parameter->SetOwner(this);
    return parameter;
}

// The copy takes its type from the source and its dynamic flag from this array, so it follows the
// lifetime kind of the table that holds it.
OXParameterOut* OXDataArray::CopyOwnedParameter(OXParameter* source)
{
    if (!source)
        return nullptr;
    OXParameterOut* parameter = NewOwnedParameter(source->GetGUID(), IsDynamic());
    if (parameter)
        parameter->CopyValue(source, 1);
    return parameter;
}

// Text is freed at once, but an owned parameter is only noted by ID, so that the caller can
// destroy the whole batch after its loop. With a null list parameters are left alone entirely. The
// cell ends as 0 and no longer refers to what it held.
void OXDataArray::ReleaseCell(uint64_t& cell, OX_ARRAYTYPE type, XArray<OX_ID>* parametersToDestroy)
{
    if (type == OX_ARRAYTYPE_STRING) {
        FreeString(cell);
    } else if (type == OX_ARRAYTYPE_PARAMETER) {
        OXParameterOut* parameter = CellParameter(cell);
        if (parametersToDestroy && Owns(parameter))
            parametersToDestroy->PushBack(parameter->GetID());
    }
    cell = 0;
}

void OXDataArray::DestroyParameters(XArray<OX_ID>& parameters)
{
    // A file may name one parameter in several cells; it goes once.
    std::sort(parameters.Begin(), parameters.End());
    // std::unique moves the distinct IDs to the front and returns their end, so only the first
    // count entries are passed on: 4, 7, 7, 9 gives a count of 3. It drops neighbours only, hence
    // the sort before it.
    const int count = static_cast<int>(std::unique(parameters.Begin(), parameters.End()) - parameters.Begin());
    if (m_Context && count > 0)
        m_Context->DestroyObjects(parameters.Begin(), count);
    parameters.Resize(0);
}

// The recorded order depends on the sort column alone, so a change to another column leaves it
// valid. Clearing it makes Sort and BestRow look at the rows again.
void OXDataArray::ForgetSortOf(int column)
{
    if (column == m_SortColumn)
        m_SortOrder = 0;
}

uint64_t OXDataArray::NewCell(const OXDataColumnDesc& column)
{
    // Zero is the empty value of every other type: integer 0, float 0.0, no text and no object. A
    // parameter cell needs a real object instead, created with the column's GUID and owned by this
    // array.
    if (column.Type != OX_ARRAYTYPE_PARAMETER)
        return 0;
    return CellOfPointer(NewOwnedParameter(column.ParameterGuid, IsDynamic()));
}

// ---------------------------------------------------------------------------
// Columns

void OXDataArray::InsertColumn(int index, OX_ARRAYTYPE type, const char* name, OXGUID parameterGuid)
{
    // An index of -1 appends. Any other index must name an existing column, so the column count
    // itself is refused here, unlike the row count in InsertRow.
    if (!name || (index != -1 && !IsColumn(index)))
        return;
    if (type < OX_ARRAYTYPE_INT || type > OX_ARRAYTYPE_PARAMETER)
        return;
    OXDataColumnDesc* column = new (std::nothrow) OXDataColumnDesc();
    if (!column)
        return;
    column->Name = OXStrdup(name);
    column->SetType(type);
    column->ParameterGuid = type == OX_ARRAYTYPE_PARAMETER ? parameterGuid : OXGUID();
    const int position = index == -1 ? m_Columns.Size() : index;
    m_Columns.Insert(position, column);
    // Columns from the insertion point on move right by one, and the remembered indices go with
    // them: with the sort column at 2, inserting at 1 makes it 3. Without a key column the index
    // is -1, which is below every position and stays as it is.
    if (index != -1) {
        if (m_SortColumn >= position)
            ++m_SortColumn;
        if (m_KeyColumn >= position)
            ++m_KeyColumn;
    }
    // Each existing row gains its cell at the same position, which keeps cell indices and column
    // indices equal. In a parameter column every row gets a parameter of its own.
    for (OXDataRow* row : m_Rows)
        if (row)
            row->Insert(position, NewCell(*column));
}

void OXDataArray::RemoveColumn(int column)
{
    if (!IsColumn(column))
        return;
    // Removing the sort column leaves its index behind, but an order of 0 makes that index
    // meaningless. Removing a column to the left shifts the remembered indices down by one.
    if (column == m_SortColumn)
        m_SortOrder = 0;
    else if (column < m_SortColumn)
        --m_SortColumn;
    if (column == m_KeyColumn)
        m_KeyColumn = -1;
    else if (column < m_KeyColumn)
        --m_KeyColumn;
    // The descriptor leaves the list first but stays alive through the loop, because its type
    // decides how each cell is released.
    OXDataColumnDesc* descriptor = m_Columns[column];
    m_Columns.RemoveAt(column);
    XArray<OX_ID> parameters;
    for (OXDataRow* row : m_Rows) {
        if (!row || column >= row->Size())
            continue;
        ReleaseCell((*row)[column], descriptor->Type, &parameters);
        row->RemoveAt(column);
    }
    OXDeletePointer(descriptor->Name);
    delete descriptor;
    // Done last, when no row holds a cell of this column any more.
    DestroyParameters(parameters);
}

void OXDataArray::MoveColumn(int column, int destination)
{
    if (!IsColumn(column) || destination < -1 || destination >= m_Columns.Size() || column == destination)
        return;
    // This is the index at which the column ends up, worked out as in MoveEntry: moving column 1
    // to destination 3 gives 2.
    const int target = destination < 0 ? m_Columns.Size() - 1 : (destination > column ? destination - 1 : destination);
    // Corrects a remembered index for the move. With column 1 going to target 2, index 1 becomes 2
    // and index 2 becomes 1, while 0 and 3 stay. With column 3 going to target 1, index 3 becomes
    // 1 and indices 1 and 2 each go up by one.
    auto follow = [&](int& index) {
        if (index == column)
            index = target;
        else if (column < index && index <= target)
            --index;
        else if (target <= index && index < column)
            ++index;
    };
    follow(m_SortColumn);
    if (m_KeyColumn >= 0)
        follow(m_KeyColumn);
    MoveEntry(m_Columns, column, destination);
    // Rows whose cell count differs from the column count are left as they are, since the move's
    // indices may not exist in them.
    for (OXDataRow* row : m_Rows)
        if (row && row->Size() == m_Columns.Size())
            MoveCell(*row, column, destination);
}

// The pointer belongs to the descriptor. It dies when the column is renamed or removed, so a
// caller that keeps the name must copy it.
char* OXDataArray::GetColumnName(int column) const { return IsColumn(column) ? m_Columns[column]->Name : nullptr; }

void OXDataArray::SetColumnName(int column, const char* name)
{
    if (!IsColumn(column) || !name)
        return;
    // Copied before the old name is freed, so a caller may pass the very pointer that
    // GetColumnName returned.
    char* copy = OXStrdup(name);
    OXDeletePointer(m_Columns[column]->Name);
    m_Columns[column]->Name = copy;
}

// An invalid column gives 0 cast to the type, so callers that can't vouch for the index should
// check it separately.
OX_ARRAYTYPE OXDataArray::GetColumnType(int column) const
{
    return IsColumn(column) ? m_Columns[column]->Type : static_cast<OX_ARRAYTYPE>(0);
}

OXGUID OXDataArray::GetColumnParameterGuid(int column) const
{
    return IsColumn(column) ? m_Columns[column]->ParameterGuid : OXGUID();
}

void OXDataArray::SetKeyColumn(int column)
{
    // A column of -1 turns the key off. Values already in the column are not checked for repeats;
    // the key is enforced later, when SetElementStringValue writes to it.
    if (column < -1 || column >= m_Columns.Size())
        return;
    m_KeyColumn = column;
}

void OXDataArray::SetColumnType(int column, OX_ARRAYTYPE type, OXGUID parameterGuid)
{
    if (!IsColumn(column) || type < OX_ARRAYTYPE_INT || type > OX_ARRAYTYPE_PARAMETER)
        return;
    OXDataColumnDesc* descriptor = m_Columns[column];
    // Asking for the present type changes nothing, except in a parameter column, where a different
    // GUID still counts as a change.
    if (descriptor->Type == type && (type != OX_ARRAYTYPE_PARAMETER || descriptor->ParameterGuid == parameterGuid))
        return;
    const OX_ARRAYTYPE from = descriptor->Type;
    descriptor->SetType(type);
    if (type == OX_ARRAYTYPE_PARAMETER)
        descriptor->ParameterGuid = parameterGuid;
    ForgetSortOf(column);
    XArray<OX_ID> parameters;
    for (OXDataRow* row : m_Rows) {
        if (!row || column >= row->Size())
            continue;
        uint64_t& cell = (*row)[column];
        // ConvertCell overwrites the cell, so the old word is kept to find the parameter it
        // pointed to. The parameter can be destroyed only after the conversion, which reads its
        // value. Shortcuts fail the ownership test and are not destroyed.
        const uint64_t old = cell;
        ConvertCell(cell, from, type, parameterGuid);
        if (from == OX_ARRAYTYPE_PARAMETER && type != OX_ARRAYTYPE_PARAMETER && Owns(CellParameter(old)))
            parameters.PushBack(CellParameter(old)->GetID());
    }
    DestroyParameters(parameters);
}

// Turns one cell's word from one type into another in place. Text is released here, but a
// parameter being replaced is left for SetColumnType to destroy. Where no conversion applies the
// result is the new type's empty value.
void OXDataArray::ConvertCell(uint64_t& cell, OX_ARRAYTYPE from, OX_ARRAYTYPE to, OXGUID guid)
{
    const uint64_t old = cell;
    if (from == OX_ARRAYTYPE_PARAMETER) {
        OXParameterOut* parameter = CellParameter(old);
        // From one parameter type to another the object stays and only its GUID changes, so the
        // cell's pointer remains the same.
        if (to == OX_ARRAYTYPE_PARAMETER) {
            if (parameter)
                parameter->SetGUID(guid);
            return;
        }
        cell = 0;
        if (!parameter)
            return;
        // The value carries over only if the parameter's type matches the new column exactly, as
        // with an integer parameter becoming an integer cell. For an object cell the parameter
        // must have a class ID. Otherwise the cell stays 0, or gets empty text in a text column.
        // The temporary array from ParameterText lives until the end of its statement, long enough
        // for CellOfNewString to read it.
        const OXGUID type = parameter->GetGUID();
        if (to == OX_ARRAYTYPE_INT && type == OXTYPE_INT)
            cell = FirstWordOf(parameter);
        else if (to == OX_ARRAYTYPE_FLOAT && type == OXTYPE_FLOAT)
            cell = FirstWordOf(parameter);
        else if (to == OX_ARRAYTYPE_STRING)
            cell = CellOfNewString(type == OXTYPE_STRING ? ParameterText(parameter).Begin() : "");
        else if (to == OX_ARRAYTYPE_OBJECT && parameter->GetParameterClassID())
            cell = FirstWordOf(parameter);
        return;
    }
    if (to == OX_ARRAYTYPE_PARAMETER) {
        OXParameterOut* parameter = NewOwnedParameter(guid, IsDynamic());
        if (parameter) {
            // A new parameter takes the old value only when the GUID fits the old cell type. Text
            // is the exception: it is handed to any parameter type as a string to interpret.
            if (from == OX_ARRAYTYPE_INT && guid == OXTYPE_INT) {
                const int32_t value = Low32(old);
                parameter->SetValue(&value, sizeof(value));
            } else if (from == OX_ARRAYTYPE_FLOAT && guid == OXTYPE_FLOAT) {
                const float value = FloatOf(old);
                parameter->SetValue(&value, sizeof(value));
            } else if (from == OX_ARRAYTYPE_STRING) {
                parameter->SetStringValue(StringOf(old) ? StringOf(old) : "");
            } else if (from == OX_ARRAYTYPE_OBJECT && parameter->GetParameterClassID()) {
                const OX_ID id = static_cast<OX_ID>(old);
                parameter->SetValue(&id, sizeof(id));
            }
        }
        // The old text is freed only now, since SetStringValue above still reads it. It is freed
        // even if no parameter could be created, because the cell is overwritten next.
        if (from == OX_ARRAYTYPE_STRING)
            FreeString(cell);
        cell = CellOfPointer(parameter);
        return;
    }
    if (from == OX_ARRAYTYPE_STRING) {
        const char* text = StringOf(old);
        // The result is built aside because the cell must keep its text pointer until FreeString
        // has released it. Text turned into an object cell has no conversion and gives 0.
        uint64_t converted = 0;
        if (to == OX_ARRAYTYPE_INT) {
            int value = 0;
            OXParameterTextScanner(text).Int(value);
            converted = CellOfInt(value);
        } else if (to == OX_ARRAYTYPE_FLOAT) {
            float value = 0.0f;
            OXParameterTextScanner(text).Float(value);
            converted = CellOfFloat(value);
        }
        FreeString(cell);
        cell = converted;
        return;
    }
    // Between plain words only integer and float convert. An integer 3 becomes 3.0, and a float
    // such as 2.9 is truncated to 2. Other pairs, for instance an integer to text or to an object,
    // end up empty.
    if (from == OX_ARRAYTYPE_INT && to == OX_ARRAYTYPE_FLOAT)
        cell = CellOfFloat(static_cast<float>(Low32(old)));
    else if (from == OX_ARRAYTYPE_FLOAT && to == OX_ARRAYTYPE_INT)
        cell = CellOfInt(OXParameterTextWriter::TruncateToInt(FloatOf(old)));
    else
        cell = 0;
}

// ---------------------------------------------------------------------------
// Rows

void OXDataArray::AddRow() { InsertRow(-1); }

OXDataRow* OXDataArray::InsertRow(int index)
{
    m_SortOrder = 0;
    // The row count is accepted as well as -1, and both append. The returned row stays owned by
    // the table, and the caller must not delete it.
    if (index < -1 || index > m_Rows.Size())
        return nullptr;
    OXDataRow* row = new (std::nothrow) OXDataRow();
    if (!row)
        return nullptr;
    // Cells are filled in column order before the row joins the list, so a row in the table has
    // its parameters in place from the start.
    row->Resize(m_Columns.Size());
    for (int column = 0; column < m_Columns.Size(); ++column)
        (*row)[column] = NewCell(*m_Columns[column]);
    m_Rows.Insert(index == -1 ? m_Rows.Size() : index, row);
    return row;
}

// The recorded order is kept, because taking a row out of a sorted list leaves the others sorted.
// The row leaves the list before its cells are released, and its parameters are destroyed after
// the row itself is gone.
void OXDataArray::RemoveRow(int row)
{
    if (!IsRow(row))
        return;
    OXDataRow* removed = m_Rows[row];
    m_Rows.RemoveAt(row);
    XArray<OX_ID> parameters;
    for (int column = 0; removed && column < removed->Size() && column < m_Columns.Size(); ++column)
        ReleaseCell((*removed)[column], m_Columns[column]->Type, &parameters);
    delete removed;
    DestroyParameters(parameters);
}

// Rows follow the destination rule of MoveEntry, with -1 meaning the end. Only the pointer moves,
// so a row obtained from GetRow stays valid under its new index.
void OXDataArray::MoveRow(int row, int destination)
{
    if (!IsRow(row) || destination < -1 || destination >= m_Rows.Size() || row == destination)
        return;
    m_SortOrder = 0;
    MoveEntry(m_Rows, row, destination);
}

void OXDataArray::SwapRows(int first, int second)
{
    if (!IsRow(first) || !IsRow(second) || first == second)
        return;
    m_SortOrder = 0;
    OXDataRow* kept = m_Rows[first];
    m_Rows[first] = m_Rows[second];
    m_Rows[second] = kept;
}

OXDataRow* OXDataArray::GetRow(int row) const { return IsRow(row) ? m_Rows[row] : nullptr; }

// Swaps the ends inward until they meet; with an odd number of rows the middle one stays. An
// ascending table becomes a descending one, and since only ascending order is recorded the order
// is cleared.
void OXDataArray::Reverse()
{
    m_SortOrder = 0;
    for (int low = 0, high = m_Rows.Size() - 1; low < high; ++low, --high) {
        OXDataRow* kept = m_Rows[low];
        m_Rows[low] = m_Rows[high];
        m_Rows[high] = kept;
    }
}

void OXDataArray::RandomShuffle()
{
    m_SortOrder = 0;
    const int count = m_Rows.Size();
    for (int index = 0; index < count; ++index) {
        // The remainder is taken inside the loop, so an empty table never divides by zero.
        const int other = NuRand() % count;
        if (other != index) {
            OXDataRow* kept = m_Rows[index];
            m_Rows[index] = m_Rows[other];
            m_Rows[other] = kept;
        }
    }
}

// ---------------------------------------------------------------------------
// Cells

uint64_t* OXDataArray::GetElement(int row, int column) const { return Cell(row, column); }

// The buffer must suit the column: room for a pointer in a text column, the parameter's full value
// in a parameter column and 4 bytes otherwise. A text column yields the cell's own pointer, not a
// copy, so it must not be freed and is valid only until the cell changes. Copying with memcpy puts
// no alignment demand on the buffer.
int OXDataArray::GetElementValue(int row, int column, void* value)
{
    const uint64_t* cell = Cell(row, column);
    if (!cell || !value)
        return 0;
    switch (m_Columns[column]->Type) {
    case OX_ARRAYTYPE_STRING: {
        const char* text = StringOf(*cell);
        std::memcpy(value, &text, sizeof(text));
        return 1;
    }
    case OX_ARRAYTYPE_PARAMETER: {
        OXParameterOut* parameter = CellParameter(*cell);
        if (!parameter)
            return 0;
        parameter->GetValue(value, 1);
        return 1;
    }
    default: {
        const uint32_t word = static_cast<uint32_t>(*cell);
        std::memcpy(value, &word, sizeof(word));
        return 1;
    }
    }
}

// The column's type is not checked, so in a column of another type the word would be taken for an
// ID just the same. CreateGroup checks the type before it calls this.
OXObject* OXDataArray::GetElementObject(int row, int column)
{
    const uint64_t* cell = Cell(row, column);
    return cell && m_Context ? m_Context->GetObjectA(static_cast<OX_ID>(*cell)) : nullptr;
}

int OXDataArray::GetElementStringValue(int row, int column, char* buffer, int size)
{
    const uint64_t* cell = Cell(row, column);
    return cell ? GetStringValue(*cell, column, buffer, size) : 0;
}

// Returns the size of the whole text with its NUL, even if the buffer was too small, so a first
// call without a buffer tells how much to allocate. Integer 42 gives 3, and float 1.5 prints as
// "1.5000" and gives 7; with a buffer of 4 the latter is cut to "1.5". An answer of 0 means there
// is no text.
int OXDataArray::GetStringValue(uint64_t value, int column, char* buffer, int size)
{
    if (!IsColumn(column))
        return 0;
    // Emptied at the start so that the paths returning 0 leave a valid empty string behind.
    const bool hasBuffer = buffer && size > 0;
    if (hasBuffer)
        buffer[0] = '\0';
    XString text;
    switch (m_Columns[column]->Type) {
    case OX_ARRAYTYPE_INT: text.Format("%d", Low32(value)); break;
    case OX_ARRAYTYPE_FLOAT: text.Format("%.4f", static_cast<double>(FloatOf(value))); break;
    case OX_ARRAYTYPE_OBJECT: {
        OXObject* object = m_Context ? m_Context->GetObjectA(static_cast<OX_ID>(value)) : nullptr;
        if (!object || !object->GetName())
            return 0;
        CopyCut(buffer, size, object->GetName(), size);
        return static_cast<int>(std::strlen(object->GetName())) + 1;
    }
    case OX_ARRAYTYPE_STRING: {
        const char* string = StringOf(value);
        if (!string)
            return 0;
        CopyCut(buffer, size, string, size);
        return static_cast<int>(std::strlen(string)) + 1;
    }
    case OX_ARRAYTYPE_PARAMETER: {
        OXParameterOut* parameter = CellParameter(value);
        if (!parameter) {
            CopyCut(buffer, size, DeletedParameterText, 25);
            return 26;
        }
        const XArray<char> parameterText = ParameterText(parameter);
        const int length = static_cast<int>(std::strlen(parameterText.Begin()));
        // The display shows who owns a parameter: an owned one appears as plain text, a shortcut
        // in parentheses, and a shortcut with no text as "(N/A)".
        if (Owns(parameter)) {
            CopyCut(buffer, size, parameterText.Begin(), size);
            return length ? length + 1 : 1;
        }
        if (!length) {
            CopyCut(buffer, size, NotAvailableText, 5);
            return 6;
        }
        std::string bracketed = "(";
        bracketed += parameterText.Begin();
        bracketed += ")";
        CopyCut(buffer, size, bracketed.c_str(), size);
        // The added 2 stands for the parentheses, on top of the size the parameter itself reports.
        return parameter->GetStringValue(nullptr, 1) + 2;
    }
    }
    CopyCut(buffer, size, text.CStr(), size);
    return text.Length() + 1;
}

// Stores raw data according to the column's type. The size counts only for parameters: text is
// read up to its NUL and other columns always read 4 bytes, so data must have at least that many.
// The key column's uniqueness is not checked here.
int OXDataArray::SetElementValue(int row, int column, const void* data, int size)
{
    uint64_t* cell = Cell(row, column);
    if (!cell)
        return 0;
    ForgetSortOf(column);
    switch (m_Columns[column]->Type) {
    case OX_ARRAYTYPE_STRING: {
        // The copy is made before the old text is freed, because data may be the cell's own
        // pointer as handed out by GetElementValue.
        const uint64_t copy = CellOfNewString(static_cast<const char*>(data));
        FreeString(*cell);
        *cell = copy;
        break;
    }
    case OX_ARRAYTYPE_PARAMETER:
        if (OXParameterOut* parameter = CellParameter(*cell))
            parameter->SetValue(data, size);
        break;
    default: {
        // Null data stores 0, which clears the number or the object reference.
        uint32_t word = 0;
        if (data)
            std::memcpy(&word, data, sizeof(word));
        *cell = word;
        break;
    }
    }
    return 1;
}

// A null object is stored as ID 0, meaning no object. In a parameter column the ID becomes the
// value of the cell's parameter.
int OXDataArray::SetElementObject(int row, int column, OXObject* object)
{
    const OX_ID id = object ? object->GetID() : 0;
    return SetElementValue(row, column, &id, sizeof(id));
}

int OXDataArray::SetElementValueFromParameter(int row, int column, OXParameter* parameter)
{
    uint64_t* cell = Cell(row, column);
    if (!cell || !parameter)
        return 0;
    ForgetSortOf(column);
    switch (m_Columns[column]->Type) {
    case OX_ARRAYTYPE_STRING: {
        // A parameter that reports no text leaves the cell without a string instead of with an
        // empty one. The new text is complete before the old one is freed.
        const int size = parameter->GetStringValue(nullptr, 1);
        char* text = nullptr;
        if (size >= 1) {
            const XArray<char> full = ParameterText(parameter);
            text = OXStrdup(full.Begin());
        }
        FreeString(*cell);
        *cell = CellOfPointer(text);
        break;
    }
    case OX_ARRAYTYPE_PARAMETER:
        if (OXParameterOut* own = CellParameter(*cell))
            own->CopyValue(parameter, 1);
        break;
    default: {
        const void* data = parameter->GetReadDataPtr(1);
        // Without readable data the old word stays, although the call still answers 1.
        if (data) {
            uint32_t word = 0;
            const int size = parameter->GetDataSize();
            // At most 4 bytes are taken. A smaller value fills only its own bytes and the rest
            // stay 0, so a 2-byte parameter leaves nothing of the old cell behind.
            std::memcpy(&word, data, static_cast<size_t>(size < 4 ? (size > 0 ? size : 0) : 4));
            *cell = word;
        }
        break;
    }
    }
    return 1;
}

// Answers 1 if another row already holds the value, which can only happen in the key column. The
// row being written is skipped, so setting a cell to the value it already has is accepted. Each
// call walks the table until it finds a match.
int OXDataArray::KeyValueTaken(int row, int column, uint64_t value)
{
    if (column != m_KeyColumn)
        return 0;
    OXDataTest test;
    test.Operator = OX_COMP_EQUAL;
    test.Value = value;
    for (int other = 0; other < m_Rows.Size(); ++other) {
        const uint64_t* cell = other != row ? Cell(other, column) : nullptr;
        if (cell && m_Columns[column]->TestFunction(*cell, test))
            return 1;
    }
    return 0;
}

// Parses text into the cell's type. Integer, float and text columns answer 1 once stored and 0
// when the key column already has the value elsewhere, in which case the cell is untouched. Object
// and parameter columns are written too but answer 0, so that result alone does not mean nothing
// changed.
int OXDataArray::SetElementStringValue(int row, int column, const char* text)
{
    uint64_t* cell = Cell(row, column);
    if (!cell || !text)
        return 0;
    switch (m_Columns[column]->Type) {
    case OX_ARRAYTYPE_INT:
    case OX_ARRAYTYPE_FLOAT: {
        uint64_t value = 0;
        if (m_Columns[column]->Type == OX_ARRAYTYPE_INT) {
            int number = 0;
            OXParameterTextScanner(text).Int(number);
            value = CellOfInt(number);
        } else {
            float number = 0.0f;
            OXParameterTextScanner(text).Float(number);
            value = CellOfFloat(number);
        }
        // Checked on the parsed value, so "7" and "07" count as the same integer key if both read
        // as 7.
        if (KeyValueTaken(row, column, value))
            return 0;
        ForgetSortOf(column);
        *cell = value;
        return 1;
    }
    case OX_ARRAYTYPE_STRING:
        // The caller's text is wrapped as a cell for the test only; TestString reads its
        // characters and nothing is copied until the key is known to be free.
        if (KeyValueTaken(row, column, CellOfPointer(text)))
            return 0;
        ForgetSortOf(column);
        FreeString(*cell);
        *cell = CellOfNewString(text);
        return 1;
    case OX_ARRAYTYPE_OBJECT: {
        ForgetSortOf(column);
        OXObject* object = m_Context ? m_Context->GetObjectByName(text) : nullptr;
        *cell = object ? object->GetID() : 0;
        return 0;
    }
    case OX_ARRAYTYPE_PARAMETER:
        ForgetSortOf(column);
        if (OXParameterOut* parameter = CellParameter(*cell))
            parameter->SetStringValue(text);
        return 0;
    }
    return 0;
}

// Makes a cell point to a parameter owned elsewhere, so the table shows that parameter's current
// value. The table's own parameters are refused, as are types that neither equal the column's GUID
// nor derive from it.
int OXDataArray::PasteShortcut(int row, int column, OXParameter* parameter)
{
    uint64_t* cell = Cell(row, column);
    if (!cell || !parameter || Owns(parameter) || m_Columns[column]->Type != OX_ARRAYTYPE_PARAMETER)
        return 0;
    // Only outputs can sit in a cell: every reader of a cell treats it as one.
    OXParameterOut* shortcut = OXParameterOut::Cast(parameter);
    if (!shortcut)
        return 0;
    const OXGUID columnType = m_Columns[column]->ParameterGuid;
    OXParameterManager* manager = m_Context ? m_Context->GetParameterManager() : nullptr;
    if (parameter->GetGUID() != columnType && !(manager && manager->IsDerivedFrom(parameter->GetGUID(), columnType)))
        return 0;
    ForgetSortOf(column);
    OXParameterOut* old = CellParameter(*cell);
    *cell = CellOfPointer(shortcut);
    // The cell already points to the shortcut when the old parameter is destroyed, so it does not
    // hold a pointer to a dead object. A previous shortcut is just dropped.
    if (Owns(old) && m_Context)
        m_Context->DestroyObject(old);
    return 1;
}

// Puts an owned copy in place of the shortcut and returns the shortcut, which still belongs to its
// original owner. If no copy can be made the cell keeps pointing to it. Null means the cell held
// no shortcut.
OXParameterOut* OXDataArray::RemoveShortcut(int row, int column)
{
    uint64_t* cell = Cell(row, column);
    if (!cell || m_Columns[column]->Type != OX_ARRAYTYPE_PARAMETER)
        return nullptr;
    OXParameterOut* shortcut = CellParameter(*cell);
    if (!shortcut || Owns(shortcut))
        return nullptr;
    OXParameterOut* copy = m_Context ? OXParameterOut::Cast(m_Context->CopyObject(shortcut)) : nullptr;
    if (copy) {
        copy->SetOwner(this);
        *cell = CellOfPointer(copy);
    }
    return shortcut;
}

// ---------------------------------------------------------------------------
// Queries

OXDataRow* OXDataArray::FindRow(int column, int op, uint64_t value, int size, int startRow)
{
    if (!IsColumn(column) || !IsRow(startRow))
        return nullptr;
    // The range checks come first, since a negative column or row would turn into a huge number in
    // these casts. A negative size does exactly that on purpose or not and is clamped by
    // FindRowIndex.
    const int64_t found = FindRowIndex(static_cast<uint64_t>(column), op, value, static_cast<uint64_t>(size),
                                       static_cast<uint64_t>(startRow));
    return found >= 0 ? m_Rows[static_cast<int>(found)] : nullptr;
}

// The search includes startRow, so to find the next match pass the last result plus one; past the
// last row this gives -1. For text and parameter columns value is an address, for the others the
// bits of the number.
int64_t OXDataArray::FindRowIndex(uint64_t column, int op, uint64_t value, uint64_t size, uint64_t startRow)
{
    if (column >= static_cast<uint64_t>(m_Columns.Size()) || startRow >= static_cast<uint64_t>(m_Rows.Size()))
        return -1;
    const int columnIndex = static_cast<int>(column);
    OXDataTest test;
    test.Operator = op;
    test.Value = value;
    // Sizes that don't fit an int are clamped to the largest one: -1 passed through FindRow
    // arrives as 2^64 - 1 and becomes 0x7FFFFFFF. TestParameter then compares as many bytes as the
    // parameter has.
    test.Size = size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
    for (int row = static_cast<int>(startRow); row < m_Rows.Size(); ++row) {
        const uint64_t* cell = Cell(row, columnIndex);
        if (cell && m_Columns[columnIndex]->TestFunction(*cell, test))
            return row;
    }
    return -1;
}

// A cell that doesn't exist fails every test, so GetCount and CreateGroup pass over such rows.
int OXDataArray::TestRow(int row, int column, int op, uint64_t value, int size)
{
    const uint64_t* cell = Cell(row, column);
    if (!cell)
        return 0;
    OXDataTest test;
    test.Operator = op;
    test.Value = value;
    test.Size = size;
    return m_Columns[column]->TestFunction(*cell, test);
}

int OXDataArray::GetCount(int column, int op, uint64_t value, int size)
{
    if (!IsColumn(column))
        return 0;
    int count = 0;
    for (int row = 0; row < m_Rows.Size(); ++row)
        count += TestRow(row, column, op, value, size) ? 1 : 0;
    return count;
}

// Finds the row whose cell is closest to the value; the first of several equally close rows wins.
// For numbers value points to 4 bytes, for text it is the string itself. Object and parameter
// columns have no distance and answer 0.
int OXDataArray::GetNearest(int column, const void* value, int& row)
{
    if (!IsColumn(column) || m_Rows.Size() == 0 || !value)
        return 0;
    row = 0;
    const OX_ARRAYTYPE type = m_Columns[column]->Type;
    if (type == OX_ARRAYTYPE_INT) {
        int32_t wanted = 0;
        std::memcpy(&wanted, value, sizeof(wanted));
        // Distances of this size or more never win, and row then stays at 0. The subtraction is
        // done in 64 bits because the span from INT32_MIN to INT32_MAX doesn't fit in 32. Wanted 7
        // with cells 3, 9 and 5 gives distances 4, 2 and 2, so row 1 is chosen.
        int64_t best = 100000000;
        for (int index = 0; index < m_Rows.Size(); ++index) {
            const uint64_t* cell = Cell(index, column);
            const int64_t distance = cell ? std::llabs(static_cast<int64_t>(wanted) - Low32(*cell)) : best;
            if (distance < best) {
                best = distance;
                row = index;
            }
        }
        return 1;
    }
    if (type == OX_ARRAYTYPE_FLOAT) {
        float wanted = 0.0f;
        std::memcpy(&wanted, value, sizeof(wanted));
        float best = 100000000.0f;
        for (int index = 0; index < m_Rows.Size(); ++index) {
            const uint64_t* cell = Cell(index, column);
            // A NaN distance is not below best, so NaN cells are passed over.
            if (cell && std::fabs(wanted - FloatOf(*cell)) < best) {
                best = std::fabs(wanted - FloatOf(*cell));
                row = index;
            }
        }
        return 1;
    }
    if (type == OX_ARRAYTYPE_STRING) {
        const char* wanted = static_cast<const char*>(value);
        int best = 100000000;
        for (int index = 0; index < m_Rows.Size(); ++index) {
            const uint64_t* cell = Cell(index, column);
            const int score = cell ? StringDistance(wanted, StringOf(*cell)) : best;
            if (score < best) {
                best = score;
                row = index;
            }
        }
        return 1;
    }
    return 0;
}

int OXDataArray::BestRow(int column, int highest, int& row)
{
    if (!IsColumn(column) || m_Rows.Size() == 0)
        return 0;
    // A nonzero order means ascending by this column, so the extremes sit at the two ends and no
    // scan is needed.
    if (m_SortOrder && m_SortColumn == column) {
        row = highest ? m_Rows.Size() - 1 : 0;
        return 1;
    }
    const OXDataComparison ascending;
    const OXDataCompareFunction compare = m_Columns[column]->CompareFunction;
    int best = 0;
    for (int index = 1; index < m_Rows.Size(); ++index) {
        const uint64_t* cell = Cell(index, column);
        const uint64_t* bestCell = Cell(best, column);
        if (!cell || !bestCell)
            continue;
        const int order = compare(*cell, *bestCell, ascending);
        // Only a strictly better cell replaces the best one, so among equals the scan keeps the
        // earliest row.
        if (highest ? order > 0 : order < 0)
            best = index;
    }
    row = best;
    return 1;
}

int OXDataArray::GetHighest(int column, int& row) { return BestRow(column, 1, row); }

int OXDataArray::GetLowest(int column, int& row) { return BestRow(column, 0, row); }

// The result is a raw 32-bit word to be read by the column's type. Integers wrap modulo 2^32. A
// float sum comes back as its bits: 1.5 + 2.5 returns 0x40800000, the pattern of 4.0, and not the
// number 4.
uint32_t OXDataArray::Sum(int column)
{
    if (!IsColumn(column))
        return 0;
    const OX_ARRAYTYPE type = m_Columns[column]->Type;
    if (type == OX_ARRAYTYPE_INT) {
        uint32_t sum = 0;
        for (int row = 0; row < m_Rows.Size(); ++row)
            if (const uint64_t* cell = Cell(row, column))
                sum += static_cast<uint32_t>(*cell);
        return sum;
    }
    if (type == OX_ARRAYTYPE_FLOAT) {
        float sum = 0.0f;
        for (int row = 0; row < m_Rows.Size(); ++row)
            if (const uint64_t* cell = Cell(row, column))
                sum += FloatOf(*cell);
        return static_cast<uint32_t>(CellOfFloat(sum));
    }
    return 0;
}

// Returns bits in the same way as Sum. The product starts at 1, so a numeric column of an empty
// table gives 1, or the bits of 1.0.
uint32_t OXDataArray::Product(int column)
{
    if (!IsColumn(column))
        return 0;
    const OX_ARRAYTYPE type = m_Columns[column]->Type;
    if (type == OX_ARRAYTYPE_INT) {
        uint32_t product = 1;
        for (int row = 0; row < m_Rows.Size(); ++row)
            if (const uint64_t* cell = Cell(row, column))
                product *= static_cast<uint32_t>(*cell);
        return product;
    }
    if (type == OX_ARRAYTYPE_FLOAT) {
        float product = 1.0f;
        for (int row = 0; row < m_Rows.Size(); ++row)
            if (const uint64_t* cell = Cell(row, column))
                product *= FloatOf(*cell);
        return static_cast<uint32_t>(CellOfFloat(product));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Whole-table operations

namespace {

// A row's key beside its index: the sort moves these, packed, and the rows
// follow once at the end.
template <class Key>
struct SortEntry
{
    Key Value;
    int Row;
};

// A three-way quicksort that only ever indexes inside its range, so a
// comparison that is not a strict ordering (NaN cells) cannot lead it
// astray, and runs of equal cells cost one pass. order(a, b) answers
// below, at or above zero.
template <class Key, class Order>
void ThreeWaySort(std::vector<SortEntry<Key>>& entries, Order order)
{
    // An explicit stack of ranges replaces recursion. Each range is pushed as low and then high,
    // so it has to be popped as high and then low. An empty list pushes 0 and -1, which the test
    // below discards.
    XArray<int> ranges;
    ranges.PushBack(0);
    ranges.PushBack(static_cast<int>(entries.size()) - 1);
    SortEntry<Key>* const data = entries.data();
    while (ranges.Size() > 0) {
        const int high = ranges.Back();
        ranges.PopBack();
        const int low = ranges.Back();
        ranges.PopBack();
        if (low >= high)
            continue;
        // Copied by value because the swaps below move the entry it came from.
        const Key pivot = data[low + (high - low) / 2].Value;
        int less = low;
        int index = low;
        int greater = high;
        // Entries from low up to less are below the pivot, those from less up to index are equal
        // to it, and those after greater are above it. With 5 3 5 1 the pivot is 3 and the pass
        // ends as 1 3 5 5, leaving the ranges 0 to 0 and 2 to 3.
        while (index <= greater) {
            const int side = order(data[index].Value, pivot);
            if (side < 0)
                std::swap(data[less++], data[index++]);
            else if (side > 0)
                std::swap(data[index], data[greater--]);
            else
                ++index;
        }
        // The entries equal to the pivot lie between the two ranges and are final. The pivot
        // equals itself, so at least one entry drops out each time and the loop ends. Equal keys
        // may change their relative order.
        ranges.PushBack(low);
        ranges.PushBack(less - 1);
        ranges.PushBack(greater + 1);
        ranges.PushBack(high);
    }
}

// A NaN on either side fails both tests and gives 0. The answers stay within -1 to 1, so
// ByColumnKey can multiply them by the direction.
template <class Value>
int Ordered(Value a, Value b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

} // namespace

// Integer, object and float cells are compared as values, with no call per
// comparison; other types go through the column's function. Either way the
// rows end in the order a sort of the rows themselves would leave them.
namespace {

// Each row is two pointers away from the row list, so walks over many rows
// ask for a row and then for its cells some rows ahead of the one they read.
constexpr int RowsAhead = 16;

void PrefetchRow(const XArray<OXDataRow*>& rows, int row)
{
    if (row < rows.Size())
        __builtin_prefetch(rows[row]);
}

// This has to read the row object to learn where its cells are, so it should run closer to the
// reading position than PrefetchRow, which has fetched that object by then.
void PrefetchCells(const XArray<OXDataRow*>& rows, int row)
{
    if (row < rows.Size())
        if (const OXDataRow* cells = rows[row])
            __builtin_prefetch(cells->Begin());
}

// The rows' keys beside their indices, sorted; a missing cell counts as 0
// and, when asked, is marked by its row's index.
template <class KeyOf, class Order>
auto SortedKeys(const XArray<OXDataRow*>& rows, int column, KeyOf keyOf, Order order, std::vector<uint8_t>* missing)
{
    using Key = decltype(keyOf(uint64_t()));
    const int count = rows.Size();
    std::vector<SortEntry<Key>> entries(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        // Row objects are requested 16 rows ahead and their cells 8 ahead, which gives each row
        // object 8 steps to arrive before it is read.
        PrefetchRow(rows, row + RowsAhead);
        PrefetchCells(rows, row + RowsAhead / 2);
        const OXDataRow* cells = rows[row];
        const bool present = cells && column < cells->Size();
        if (!present && missing) {
            // The marks are allocated at the first missing cell, and further calls with the same
            // size change nothing. An empty vector therefore means that no cell is missing.
            missing->resize(static_cast<size_t>(count));
            (*missing)[static_cast<size_t>(row)] = 1;
        }
        entries[static_cast<size_t>(row)] = { keyOf(present ? (*cells)[column] : 0), row };
    }
    ThreeWaySort(entries, order);
    return entries;
}

// Calls sortBy(keyOf, order, same) with the column's key, its order and the
// test of equal keys "Make Rows Unique" applies.
template <class SortBy>
void ByColumnKey(OXDataCompareFunction compare, int ascending, SortBy sortBy)
{
    const int direction = ascending ? 1 : -1;
    // The function pointer identifies the kind of key, so object columns take the integer path as
    // well. Each branch gives sortBy its own lambda types, which lets the compiler inline the
    // comparisons.
    if (compare == CompareInts)
        sortBy([](uint64_t cell) { return Low32(cell); },
               [direction](int32_t a, int32_t b) { return direction * Ordered(a, b); },
               [](int32_t a, int32_t b) { return a == b; });
    else if (compare == CompareFloats) // NaN compares equal to every value
        sortBy([](uint64_t cell) { return FloatOf(cell); },
               [direction](float a, float b) { return direction * Ordered(a, b); },
               [](float a, float b) { return Ordered(a, b) == 0; });
    else {
        // The lambdas refer to these locals, so sortBy must finish with them before it returns and
        // must not store them.
        OXDataComparison comparison;
        comparison.Ascending = ascending ? 1 : 0;
        // Equality is judged with default settings, independent of the requested direction.
        const OXDataComparison unordered;
        sortBy([](uint64_t cell) { return cell; },
               [compare, &comparison](uint64_t a, uint64_t b) { return compare(a, b, comparison); },
               [compare, &unordered](uint64_t a, uint64_t b) { return compare(a, b, unordered) == 0; });
    }
}

} // namespace

// Expects a valid column, which Sort has checked. Rows whose keys are equal may change places.
void OXDataArray::SortRows(int column, int ascending)
{
    ByColumnKey(m_Columns[column]->CompareFunction, ascending, [&](auto keyOf, auto order, auto) {
        const auto entries = SortedKeys(m_Rows, column, keyOf, order, nullptr);
        // The old list is copied because the loop overwrites m_Rows while it still needs earlier
        // entries. If the sorted entries name rows 2, 0 and 1, the new list is old row 2, old row
        // 0 and old row 1.
        const std::vector<OXDataRow*> rows(m_Rows.Begin(), m_Rows.End());
        for (int row = 0; row < m_Rows.Size(); ++row)
            m_Rows[row] = rows[static_cast<size_t>(entries[static_cast<size_t>(row)].Row)];
    });
}

void OXDataArray::Sort(int column, int ascending)
{
    if (!IsColumn(column))
        return;
    const int order = ascending ? 1 : 0;
    // Only an ascending order is ever recorded as nonzero. Repeating an ascending sort returns
    // here, while a descending one stores 0 and sorts afresh each time.
    if (m_SortOrder && m_SortColumn == column && order == m_SortOrder)
        return;
    if (m_Rows.Size() >= 2)
        SortRows(column, order);
    m_SortOrder = order;
    m_SortColumn = column;
}

// A row goes when it compares equal to the row before it in the sorted
// order, as if the rows were removed from the last one down; a missing cell
// equals nothing. When the rows still need sorting, the repeats are found
// on the sorted keys, so a kept row is not read again; the rows kept close
// up in one pass.
void OXDataArray::Unique(int column)
{
    if (!IsColumn(column))
        return;
    const int count = m_Rows.Size();
    // Read before the next two lines overwrite the state with the order the table will have at the
    // end.
    const bool sorted = m_SortOrder == 1 && m_SortColumn == column;
    m_SortOrder = 1;
    m_SortColumn = column;
    if (count < 2)
        return;
    XArray<OX_ID> parameters;
    // Deletes a row and frees its text, but only gathers its owned parameters, which are destroyed
    // together at the very end.
    const auto release = [&](OXDataRow* row) {
        for (int index = 0; row && index < row->Size() && index < m_Columns.Size(); ++index)
            ReleaseCell((*row)[index], m_Columns[index]->Type, &parameters);
        delete row;
    };
    int kept = 0;
    int releaseFrom = count;
    // Equality must match the ascending order used for sorting, so that repeats stand next to each
    // other. Keys 1 1 2 2 2 3 leave three rows.
    ByColumnKey(m_Columns[column]->CompareFunction, 1, [&](auto keyOf, auto order, auto same) {
        if (sorted) {
            // A removed row is released once the next row is compared with
            // it: a text cell is compared through its characters.
            OXDataRow* removed = nullptr;
            bool previousPresent = false;
            uint64_t previous = 0;
            for (int row = 0; row < count; ++row) {
                OXDataRow* cells = m_Rows[row];
                const bool present = cells && column < cells->Size();
                const uint64_t cell = present ? (*cells)[column] : 0;
                // Each row is compared with its direct predecessor, even if that one is being
                // removed, so a run of equal keys shrinks to its first row.
                const bool repeated = present && previousPresent && same(keyOf(cell), keyOf(previous));
                if (removed)
                    release(removed);
                removed = repeated ? cells : nullptr;
                // kept never passes row, so writing here doesn't overwrite a row that is still to
                // be read.
                if (!repeated)
                    m_Rows[kept++] = cells;
                previousPresent = present;
                previous = cell;
            }
            if (removed)
                release(removed);
            return;
        }
        // The removed rows wait at the end of the list and are released once
        // the sort's buffers are gone.
        std::vector<uint8_t> missing;
        const auto entries = SortedKeys(m_Rows, column, keyOf, order, &missing);
        const std::vector<OXDataRow*> rows(m_Rows.Begin(), m_Rows.End());
        int removedFrom = count;
        bool previousPresent = false;
        for (int position = 0; position < count; ++position) {
            const auto& entry = entries[static_cast<size_t>(position)];
            const bool present = missing.empty() || !missing[static_cast<size_t>(entry.Row)];
            const bool repeated =
                present && previousPresent && same(entry.Value, entries[static_cast<size_t>(position) - 1].Value);
            // Kept rows fill the list from the front and repeats from the back. Together they
            // number count, so the two ends meet without overlapping and every slot is written
            // once. Reading comes from the copy, since m_Rows is being overwritten.
            m_Rows[repeated ? --removedFrom : kept++] = rows[static_cast<size_t>(entry.Row)];
            previousPresent = present;
        }
        // Only the unsorted path sets this. On the sorted path the repeats are already released,
        // releaseFrom is still count and the loop below does nothing.
        releaseFrom = kept;
    });
    // Text cells are a third pointer away.
    const auto prefetchTexts = [&](int row) {
        const OXDataRow* cells = row < count ? m_Rows[row] : nullptr;
        for (int index = 0; cells && index < cells->Size() && index < m_Columns.Size(); ++index)
            if (m_Columns[index]->Type == OX_ARRAYTYPE_STRING)
                __builtin_prefetch(reinterpret_cast<const void*>(static_cast<uintptr_t>((*cells)[index])));
    };
    // The three prefetches run 16, 8 and 4 rows ahead because each one reads what the one before
    // it fetched: the row object, then its cells, then the text they point to.
    for (int row = releaseFrom; row < count; ++row) {
        PrefetchRow(m_Rows, row + RowsAhead);
        PrefetchCells(m_Rows, row + RowsAhead / 2);
        prefetchTexts(row + RowsAhead / 4);
        release(m_Rows[row]);
    }
    // Cuts off the slots past the kept rows, whose pointers are stale by now, before any parameter
    // is destroyed.
    m_Rows.Resize(kept);
    DestroyParameters(parameters);
}

// Applies one constant to every cell of a numeric column. The value is a raw word read by the
// column's type, so for a float column it must hold the bits of a float. Dividing by zero or an
// unknown operator leaves the cells as they were.
void OXDataArray::ColumnTransform(int column, int op, uint32_t value)
{
    if (!IsColumn(column))
        return;
    const OX_ARRAYTYPE type = m_Columns[column]->Type;
    if (type != OX_ARRAYTYPE_INT && type != OX_ARRAYTYPE_FLOAT)
        return;
    ForgetSortOf(column);
    for (int row = 0; row < m_Rows.Size(); ++row) {
        uint64_t* cell = Cell(row, column);
        if (!cell)
            continue;
        bool changed = false;
        if (type == OX_ARRAYTYPE_INT) {
            const int32_t result = WrappingIntOperation(op, Low32(*cell), static_cast<int32_t>(value), false, changed);
            if (changed)
                *cell = CellOfInt(result);
        } else {
            const float result = FloatOperation(op, FloatOf(*cell), FloatOf(value), false, changed);
            if (changed)
                *cell = CellOfFloat(result);
        }
    }
}

// All three columns must share one numeric type, since nothing is converted. The result column may
// also be an operand, because both operands of a row are read before its result is stored. Unlike
// in ColumnTransform, a division by zero stores 0.
void OXDataArray::ColumnsOperate(int columnA, int op, int columnB, int resultColumn)
{
    if (!IsColumn(columnA) || !IsColumn(columnB) || !IsColumn(resultColumn))
        return;
    const OX_ARRAYTYPE type = m_Columns[columnA]->Type;
    if ((type != OX_ARRAYTYPE_INT && type != OX_ARRAYTYPE_FLOAT) || m_Columns[columnB]->Type != type ||
        m_Columns[resultColumn]->Type != type)
        return;
    ForgetSortOf(resultColumn);
    for (int row = 0; row < m_Rows.Size(); ++row) {
        const uint64_t* a = Cell(row, columnA);
        const uint64_t* b = Cell(row, columnB);
        uint64_t* result = Cell(row, resultColumn);
        if (!a || !b || !result)
            continue;
        bool changed = false;
        if (type == OX_ARRAYTYPE_INT)
            *result = CellOfInt(WrappingIntOperation(op, Low32(*a), Low32(*b), true, changed));
        else
            *result = CellOfFloat(FloatOperation(op, FloatOf(*a), FloatOf(*b), true, changed));
    }
}

void OXDataArray::CreateGroup(int testedColumn, int op, uint64_t value, int size, OXGroup* group, int objectColumn)
{
    if (!group)
        return;
    // Emptied before the columns are checked, so an invalid request leaves an empty group and not
    // the previous contents.
    group->Clear();
    if (objectColumn < 0 || !IsColumn(testedColumn) || !IsColumn(objectColumn) ||
        m_Columns[objectColumn]->Type != OX_ARRAYTYPE_OBJECT)
        return;
    for (int row = 0; row < m_Rows.Size(); ++row) {
        if (!TestRow(row, testedColumn, op, value, size))
            continue;
        if (OXBeObject* object = OXBeObject::Cast(GetElementObject(row, objectColumn)))
            group->AddObject(object);
    }
}

// Removes all rows but keeps the columns. Text is freed in either case; destroy decides whether
// the owned parameters are collected and destroyed or left untouched.
void OXDataArray::Clear(int destroy)
{
    XArray<OX_ID> parameters;
    for (int row = m_Rows.Size() - 1; row >= 0; --row) {
        OXDataRow* removed = m_Rows[row];
        for (int column = 0; removed && column < removed->Size() && column < m_Columns.Size(); ++column)
            ReleaseCell((*removed)[column], m_Columns[column]->Type, destroy ? &parameters : nullptr);
        delete removed;
    }
    // The list is emptied before the parameters go, so it holds no deleted rows while objects are
    // being destroyed.
    m_Rows.Clear();
    DestroyParameters(parameters);
}

void OXDataArray::DataDelete(int destroy)
{
    // Rows have to go first, because releasing a cell needs the type from its column's descriptor.
    Clear(destroy);
    for (OXDataColumnDesc* column : m_Columns) {
        OXDeletePointer(column->Name);
        delete column;
    }
    m_Columns.Clear();
}

// ---------------------------------------------------------------------------
// Class functions

OXObject* OXDataArray::CreateInstance(OXContext* context) { return new (std::nothrow) OXDataArray(context); }

const char* OXDataArray::GetClassNameA() { return "Array"; }

void OXDataArray::Register()
{
    OXClassRegisterAssociatedParameter(m_ClassID, OXTYPE_DATAARRAY);
    OXClassNeedNotificationFrom(m_ClassID, OXCID_OBJECT);
    OXClassRegisterDefaultDependencies(m_ClassID, 2, OX_DEPENDENCIES_COPY);
}

// The names must stay in step with GetDependenciesCount: two for copying, one for deleting and
// none for other modes. Indices past the end give null.
const char* OXDataArray::GetDependencies(int index, int mode)
{
    if (mode == OX_DEPENDENCIES_COPY)
        return index == 0 ? "Objects" : (index == 1 ? "Data" : nullptr);
    if (mode == OX_DEPENDENCIES_DELETE)
        return index == 0 ? "Objects" : nullptr;
    return nullptr;
}

int OXDataArray::GetDependenciesCount(int mode)
{
    if (mode == OX_DEPENDENCIES_COPY)
        return 2;
    return mode == OX_DEPENDENCIES_DELETE ? 1 : 0;
}

// The class check comes first because static_cast does no check of its own; objects of other
// classes give null.
OXDataArray* OXDataArray::Cast(OXObject* object)
{
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<OXDataArray*>(object) : nullptr;
}
