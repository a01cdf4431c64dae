/*
 * Copies cells between a stored record and row 0 of a data array, in either direction. Each
 * transfer walks the columns and touches a cell only while the column's type equals the type kept
 * in the matching element, so the elements must be sized and typed first, which
 * COrlaArrayList::AddArray does. Strings and parameters are held by content, other cells as 32
 * bits.
 */
#include "COrlaArray.h"

#include <cstring>

#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXParameterOut.h"

namespace {


// A record with no elements, as made from an empty array, never matches, because the column count
// must be above zero and equal to the element count.
bool SameShape(const OXDataArray& array, size_t elements)
{
    return array.GetRowCount() > 0 && array.GetColumnCount() > 0 &&
           static_cast<size_t>(array.GetColumnCount()) == elements;
}

std::string CellText(OXDataArray& array, int column, int size)
{
    std::vector<char> text(static_cast<size_t>(size), '\0');
    array.GetElementStringValue(0, column, text.data(), size);
    // The last byte is forced to zero whatever was written, so a size of 128 yields at most 127
    // characters. The size must be at least 1.
    text.back() = '\0';
    return text.data();
}

// A parameter cell is kept as its parameter's value, not as the address the
// cell holds.
void TakeCell(OXDataArray& array, int column, COrlaElement& element, int textSize)
{
    const uint64_t* cell = array.GetElement(0, column);
    switch (element.Type) {
    case OX_ARRAYTYPE_STRING:
        element.Text = CellText(array, column, textSize);
        break;
    case OX_ARRAYTYPE_PARAMETER: {
        // Cleared before the lookup, so a cell without a parameter or data leaves an empty value,
        // which CopyToDataArray skips, and not a stale one.
        element.ParameterValue.clear();
        element.ParameterType = OXGUID();
        OXParameterOut* parameter = cell ? OXDataCells::CellParameter(*cell) : nullptr;
        const auto* bytes = parameter ? static_cast<const uint8_t*>(parameter->GetReadDataPtr(1)) : nullptr;
        if (bytes && parameter->GetDataSize() > 0) {
            element.ParameterType = parameter->GetGUID();
            element.ParameterValue.assign(bytes, bytes + parameter->GetDataSize());
        }
        break;
    }
    default:
        // Only the low 32 bits of the 64-bit cell are kept.
        element.Value = cell ? static_cast<uint32_t>(*cell) : 0;
        break;
    }
}

} // namespace

std::string COrlaArray::Key(const char* name)
{
    return name ? std::string(name, strnlen(name, KeyLength)) : std::string();
}

void COrlaArray::CopyToDataArray(OXDataArray& array) const
{
    if (!SameShape(array, Elements.size()))
        return;
    for (int column = 0; column < array.GetColumnCount(); ++column) {
        const COrlaElement& element = Elements[static_cast<size_t>(column)];
        const int type = array.GetColumnType(column);
        if (type == 0 || type != element.Type)
            continue;
        if (type == OX_ARRAYTYPE_STRING) {
            // An empty stored text is not written, so the array's own text stays.
            if (!element.Text.empty())
                array.SetElementStringValue(0, column, element.Text.c_str());
        } else if (type == OX_ARRAYTYPE_PARAMETER) {
            const uint64_t* cell = array.GetElement(0, column);
            OXParameterOut* parameter = cell ? OXDataCells::CellParameter(*cell) : nullptr;
            // The bytes only make sense for the type they were read from, so a parameter whose
            // type has changed is left alone.
            if (parameter && !element.ParameterValue.empty() && parameter->GetGUID() == element.ParameterType)
                parameter->SetValue(element.ParameterValue.data(), static_cast<int>(element.ParameterValue.size()));
        } else {
            array.SetElementValue(0, column, &element.Value, 4);
        }
    }
}

void COrlaArray::CopyFromDataArray(OXDataArray& array)
{
    if (SameShape(array, Elements.size()))
        TakeFirstRow(array, WrittenTextSize);
}

// Does not compare sizes itself: the caller must ensure that Elements has an entry for every
// column, or the index runs past the end.
void COrlaArray::TakeFirstRow(OXDataArray& array, int textSize)
{
    for (int column = 0; column < array.GetColumnCount(); ++column) {
        COrlaElement& element = Elements[static_cast<size_t>(column)];
        const int type = array.GetColumnType(column);
        if (type != 0 && type == element.Type)
            TakeCell(array, column, element, textSize);
    }
}
