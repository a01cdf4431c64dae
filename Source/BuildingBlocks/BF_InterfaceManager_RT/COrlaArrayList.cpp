/*
 * Finds, appends and erases records by the pair of file name and array name, both cut by
 * COrlaArray::Key before they are compared or stored. Records sit by value in a vector, so a
 * pointer or reference handed out here holds only until the list next grows or shrinks.
 */
#include "COrlaArrayList.h"

#include <algorithm>

#include "OXDataArray.h"

COrlaArray* COrlaArrayList::FindArray(const char* fileName, OXDataArray& array)
{
    const std::string file = COrlaArray::Key(fileName);
    const std::string name = COrlaArray::Key(array.GetName());
    for (COrlaArray& installed : Arrays)
        if (installed.Matches(file, name))
            return &installed;
    return nullptr;
}

// Appends without searching for an equal key.
COrlaArray& COrlaArrayList::AddArray(const char* fileName, OXDataArray& array)
{
    COrlaArray& added = Arrays.emplace_back();
    added.FileName = COrlaArray::Key(fileName);
    added.ArrayName = COrlaArray::Key(array.GetName());
    if (array.GetRowCount() > 0 && array.GetColumnCount() > 0) {
        added.Elements.resize(static_cast<size_t>(array.GetColumnCount()));
        // Types must be set before TakeFirstRow, which skips columns whose type differs from the
        // element's.
        for (int column = 0; column < array.GetColumnCount(); ++column)
            added.Elements[static_cast<size_t>(column)].Type = array.GetColumnType(column);
        added.TakeFirstRow(array, COrlaArray::InstalledTextSize);
    }
    return added;
}

void COrlaArrayList::RemoveArray(const char* fileName, OXDataArray& array)
{
    if (COrlaArray* found = FindArray(fileName, array))
        Arrays.erase(Arrays.begin() + (found - Arrays.data()));
}
