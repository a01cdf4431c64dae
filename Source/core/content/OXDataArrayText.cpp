// Tab-separated text files of a data array: one row a line, CR LF line ends.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "NuDataPath.h"
#include "OXContext.h"
#include "OXDataArray.h"
#include "OXDataArrayCells.h"
#include "OXParameterOut.h"
#include "OXParameterTextScanner.h"
#include "OxFileWrite.h"
#include "XString.h"

using namespace OXDataCells;

namespace {

// Longest part of a line that is imported; the rest of the line is ignored.
constexpr size_t MaximumLineLength = 2047;

// The file's whole text, cut at its first NUL as the C text it is read as.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    // The error_code overload keeps is_directory from throwing. Directories are turned away first
    // because on some platforms fopen opens one for reading; a path that does not exist passes
    // here and fails at fopen.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    if (std::fseek(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return false;
    }
    // ftell gives -1 on failure, so the sign is tested before the cast to size_t, where -1 would
    // become a huge length.
    const long size = std::ftell(file);
    if (size < 0 || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return false;
    }
    text.assign(static_cast<size_t>(size), '\0');
    const size_t read = size > 0 ? std::fread(text.data(), 1, text.size(), file) : 0;
    std::fclose(file);
    // A short read leaves zero bytes at the end, so the text shrinks to what was really read.
    text.resize(read);
    // c_str() is measured up to the first NUL: five bytes "ab", NUL, "cd" become a text of length
    // 2.
    text.resize(std::strlen(text.c_str()));
    return true;
}

// What a text-mode stream writes: every LF goes out as CR LF.
void AppendAsText(std::string& out, const char* text)
{
    for (; *text; ++text) {
        if (*text == '\n')
            out += '\r';
        out += *text;
    }
}

} // namespace

// Builds the whole text in memory and hands it to the writer in one piece; the result is 1 only
// once Commit succeeds. Appending therefore means reading the old text first and writing old and
// new together.
int OXDataArray::WriteElements(const char* path, int firstColumn, int columnCount, int append)
{
    if (!path)
        return 0;
    const std::string native = NuDataPath::Resolve(path);
    std::string text;
    if (append) {
        std::error_code error;
        // A missing file is no failure when appending, the text just starts empty. One that exists
        // but cannot be read ends the export before the writer is opened.
        if (std::filesystem::exists(native, error) && !ReadWholeFile(native, text))
            return 0;
    }
    for (int rowIndex = 0; rowIndex < m_Rows.Size(); ++rowIndex) {
        if (!m_Rows[rowIndex])
            continue;
        // The 64-bit counter keeps firstColumn + columnCount from overflowing an int. A
        // columnCount of zero or less writes no fields, but each row still gets its line end.
        for (int64_t column = firstColumn; column < static_cast<int64_t>(firstColumn) + columnCount; ++column) {
            if (column > firstColumn)
                text += '\t';
            // A column outside the array leaves an empty field and keeps its tab: firstColumn -1
            // with columnCount 3 gives an empty field, then columns 0 and 1.
            const bool inRange = column >= 0 && column < m_Columns.Size();
            if (const uint64_t* cell = inRange ? Cell(rowIndex, static_cast<int>(column)) : nullptr)
                ExportField(text, *cell, *m_Columns[static_cast<int>(column)]);
        }
        text += "\r\n";
    }
    OxPlatform::AtomicFileWriter writer;
    if (!writer.Open(native.c_str()))
        return 0;
    if (!writer.Write(text.data(), text.size()))
        return 0;
    return writer.Commit() ? 1 : 0;
}

void OXDataArray::ExportField(std::string& text, uint64_t cell, const OXDataColumnDesc& column)
{
    switch (column.Type) {
    case OX_ARRAYTYPE_INT: {
        XString number;
        number.Format("%d", Low32(cell));
        text += number.CStr();
        break;
    }
    case OX_ARRAYTYPE_FLOAT: {
        XString number;
        // %g keeps six significant digits, so 1234567 goes out as 1.23457e+06.
        number.Format("%g", static_cast<double>(FloatOf(cell)));
        text += number.CStr();
        break;
    }
    case OX_ARRAYTYPE_STRING:
        if (StringOf(cell))
            AppendAsText(text, StringOf(cell));
        break;
    case OX_ARRAYTYPE_OBJECT: {
        // The cell holds an ID, but the name is what is written, since ImportField finds objects
        // by name. Without a context, an object or a name the field stays empty.
        OXObject* object = m_Context ? m_Context->GetObjectA(static_cast<OX_ID>(cell)) : nullptr;
        if (object && object->GetName())
            AppendAsText(text, object->GetName());
        break;
    }
    case OX_ARRAYTYPE_PARAMETER: {
        OXParameterOut* parameter = CellParameter(cell);
        if (!parameter)
            break;
        // The first call, without a buffer, asks for the size; the second fills the buffer. The
        // extra character keeps a NUL at the end even if the size does not count one.
        const int size = parameter->GetStringValue(nullptr, 1);
        if (size <= 0)
            break;
        std::string value(static_cast<size_t>(size) + 1, '\0');
        parameter->GetStringValue(value.data(), 1);
        AppendAsText(text, value.c_str());
        break;
    }
    }
}

// Without append, lines overwrite existing rows from row 0 on; with append, each non-empty line
// gets a new row.
int OXDataArray::LoadElements(const char* path, int append, int firstColumn)
{
    if (!path)
        return 0;
    std::string text;
    if (!ReadWholeFile(NuDataPath::Resolve(path), text))
        return 0;
    // Counts non-empty lines only: the lines "a", "" and "b" go to rows 0 and 1.
    int nextRow = 0;
    size_t position = 0;
    while (position < text.size()) {
        const size_t lineFeed = text.find('\n', position);
        const size_t end = lineFeed == std::string::npos ? text.size() : lineFeed;
        size_t length = end - position;
        if (length > MaximumLineLength)
            length = MaximumLineLength;
        // Only a CR is a line end's: a line ended by LF alone keeps all it holds.
        if (lineFeed != std::string::npos && length > 0 && text[position + length - 1] == '\r')
            --length;
        const std::string line = text.substr(position, length);
        // Moves on by the uncut line, so the ignored rest of a long line is not taken for the next
        // one.
        position = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
        if (line.empty())
            continue;
        int row = nextRow++;
        if (append) {
            InsertRow(-1);
            row = m_Rows.Size() - 1;
        }
        // Running out of rows ends the load but still counts as success: with 3 rows and 5 lines,
        // the first 3 lines are imported.
        if (!IsRow(row) || !m_Rows[row])
            return 1;
        ImportLine(line.c_str(), row, firstColumn);
    }
    return 1;
}

void OXDataArray::ImportLine(const char* line, int row, int firstColumn)
{
    int64_t column = firstColumn;
    const char* field = line;
    for (;;) {
        const char* tab = std::strchr(field, '\t');
        const size_t length = tab ? static_cast<size_t>(tab - field) : std::strlen(field);
        // An empty field ends the line's import just as a column outside the array does: for "1",
        // tab, tab, "3" only the first column is set.
        if (length == 0 || column < 0 || column >= m_Columns.Size())
            return;
        const std::string value(field, length);
        if (uint64_t* cell = Cell(row, static_cast<int>(column)))
            ImportField(*cell, *m_Columns[static_cast<int>(column)], value.c_str());
        // The column's values may have changed, so a sort remembered for it can no longer be
        // relied on.
        ForgetSortOf(static_cast<int>(column));
        if (!tab)
            return;
        field = tab + 1;
        ++column;
    }
}

void OXDataArray::ImportField(uint64_t& cell, const OXDataColumnDesc& column, const char* field)
{
    switch (column.Type) {
    case OX_ARRAYTYPE_INT: {
        int value = 0;
        OXParameterTextScanner(field).Int(value);
        // Going through int64_t extends the sign: -1 fills all 64 bits. ExportField reads back
        // just the low 32.
        cell = static_cast<uint64_t>(static_cast<int64_t>(value));
        break;
    }
    case OX_ARRAYTYPE_FLOAT: {
        float value = 0.0f;
        OXParameterTextScanner(field).Float(value);
        cell = CellOfFloat(value);
        break;
    }
    case OX_ARRAYTYPE_STRING: {
        // The new copy is made before the old string is freed, so the cell does not point to freed
        // text at any moment.
        const uint64_t copy = CellOfNewString(field);
        FreeString(cell);
        cell = copy;
        break;
    }
    case OX_ARRAYTYPE_OBJECT: {
        OXObject* object = m_Context ? m_Context->GetObjectByNameAndParentClass(field, OXCID_OBJECT, nullptr) : nullptr;
        // Stores the ID rather than the pointer; a name that is not found clears the cell to 0.
        cell = object ? object->GetID() : 0;
        break;
    }
    case OX_ARRAYTYPE_PARAMETER:
        // The text goes into the parameter the cell already holds; an empty cell stays empty, as
        // none is created here.
        if (OXParameterOut* parameter = CellParameter(cell))
            parameter->SetStringValue(field);
        break;
    }
}
