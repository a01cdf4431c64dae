#pragma once
// The snapshot of a data array's first row, keyed by the composition's file
// name and the array's name.
#include <string>
#include <vector>

#include "COrlaElement.h"

class OXDataArray;

class COrlaArray
{
public:
    static constexpr size_t KeyLength = 124;
    // Buffer sizes of the texts taken at installation and by a later write.
    static constexpr int InstalledTextSize = 512;
    static constexpr int WrittenTextSize = 128;

    virtual ~COrlaArray() = default;

    // The name as a key: cut to 124 characters, empty for none.
    static std::string Key(const char* name);
    bool Matches(const std::string& fileName, const std::string& arrayName) const
    {
        return FileName == fileName && ArrayName == arrayName;
    }

    // Both move the first row's cells when the array has a row and as many
    // columns as the record has elements; a column whose type changed is
    // left alone.
    void CopyToDataArray(OXDataArray& array) const;
    void CopyFromDataArray(OXDataArray& array);

    // The cells of the first row whose column type is the element's.
    void TakeFirstRow(OXDataArray& array, int textSize);

    std::string FileName;
    std::string ArrayName;
    std::vector<COrlaElement> Elements;
};
