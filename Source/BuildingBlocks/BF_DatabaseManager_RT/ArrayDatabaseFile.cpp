/*
 * Converts data arrays to and from byte records kept one after another in a single buffer.
 * AppendRecord collects the payload separately, because its size is written ahead of it.
 * FindRecord uses those sizes to step from record to record and checks each one's extent;
 * ReadRecord relies on that check, so it must be given an offset that FindRecord returned for the
 * same buffer. Inside a payload, Cursor bounds each read. Writer and reader share one test of
 * column types, so a type that is written is also accepted on loading.
 */
#include "ArrayDatabaseFile.h"

#include <cstring>

#include "OXContext.h"
#include "OXDataArray.h"

namespace ArrayDatabaseFile {

namespace {

constexpr size_t IntSize = 4;
// Three 32-bit integers: column count, row count and key column.
constexpr size_t PayloadHeaderSize = 12;

// Shifting makes the byte order independent of the machine: 0x01020304 is stored as 04 03 02 01.
void PutInt(std::vector<uint8_t>& out, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(bits >> shift));
}

// A null text is stored as an empty one, so the two cannot be told apart after loading.
void PutText(std::vector<uint8_t>& out, const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    out.insert(out.end(), text, text + length);
    out.push_back(0);
}

// Starts at the highest byte, the last one stored. The caller must ensure that four bytes are
// readable.
int32_t GetInt(const uint8_t* at)
{
    uint32_t bits = 0;
    for (int index = 3; index >= 0; --index)
        bits = (bits << 8) | at[index];
    return static_cast<int32_t>(bits);
}

bool HasValues(int type)
{
    return type == OX_ARRAYTYPE_INT || type == OX_ARRAYTYPE_FLOAT || type == OX_ARRAYTYPE_STRING;
}

// Reads within a payload; every read that would run past it fails.
class Cursor
{
public:
    Cursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}

    // On failure neither the value nor the position changes.
    bool Int(int32_t& value)
    {
        if (Left() < IntSize)
            return false;
        value = GetInt(m_Data + m_At);
        m_At += IntSize;
        return true;
    }
    // The text is not copied: the pointer leads into the payload and is valid only as long as that
    // buffer.
    bool Text(const char*& text)
    {
        const void* end = std::memchr(m_Data + m_At, 0, Left());
        if (!end)
            return false;
        text = reinterpret_cast<const char*>(m_Data + m_At);
        m_At = static_cast<size_t>(static_cast<const uint8_t*>(end) - m_Data) + 1;
        return true;
    }
    // Cannot wrap below zero, since both readers move m_At only after checking that the bytes lie
    // within m_Size.
    size_t Left() const { return m_Size - m_At; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

} // namespace

void AppendRecord(std::vector<uint8_t>& file, OXDataArray& array, OXContext* console)
{
    std::vector<int> kept;
    // Stays -1 when the array has no key column or when that column is left out.
    int key = -1;
    for (int column = 0; column < array.GetColumnCount(); ++column) {
        if (!HasValues(array.GetColumnType(column))) {
            if (console) {
                const char* name = array.GetColumnName(column);
                console->OutputToConsoleEx("BF_SaveDatabase: column '%s' of array '%s' left out: its values cannot "
                                           "be stored",
                                           name ? name : "", array.GetName() ? array.GetName() : "");
            }
            continue;
        }
        // The key is stored as a position among the kept columns: if columns 0 and 2 are kept and
        // 2 is the key, 1 is written.
        if (column == array.GetKeyColumn())
            key = static_cast<int>(kept.size());
        kept.push_back(column);
    }

    std::vector<uint8_t> payload;
    const int rows = array.GetRowCount();
    PutInt(payload, static_cast<int32_t>(kept.size()));
    PutInt(payload, rows);
    PutInt(payload, key);
    for (int column : kept) {
        PutText(payload, array.GetColumnName(column));
        PutInt(payload, array.GetColumnType(column));
    }
    for (int column : kept) {
        const bool text = array.GetColumnType(column) == OX_ARRAYTYPE_STRING;
        for (int row = 0; row < rows; ++row) {
            if (text) {
                const char* value = nullptr;
                array.GetElementValue(row, column, &value);
                PutText(payload, value);
            } else {
                // Int and float values alike travel as their four raw bytes, so a float keeps its
                // exact bit pattern.
                int32_t value = 0;
                array.GetElementValue(row, column, &value);
                PutInt(payload, value);
            }
        }
    }
    PutText(file, array.GetName());
    PutInt(file, static_cast<int32_t>(payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
}

int FindRecord(const uint8_t* file, size_t size, const char* name, size_t& offset)
{
    // An empty buffer, or one whose last record ends exactly at size, leaves the loop as NotFound
    // rather than Malformed.
    for (size_t at = 0; at < size;) {
        const void* end = std::memchr(file + at, 0, size - at);
        if (!end)
            return Malformed;
        const size_t sizeField = static_cast<size_t>(static_cast<const uint8_t*>(end) - file) + 1;
        if (size - sizeField < IntSize)
            return Malformed;
        const int32_t payload = GetInt(file + sizeField);
        if (payload < 0)
            return Malformed;
        // Summed in 64 bits so that a huge payload size cannot wrap. Name "A" with a payload of 20
        // takes 2 + 4 + 20 = 26 bytes.
        const uint64_t record = uint64_t(sizeField - at) + IntSize + uint64_t(payload);
        if (record > size - at)
            return Malformed;
        // Compared only once the record is known to fit in the buffer. The first of several equal
        // names wins, and case matters.
        if (std::strcmp(name, reinterpret_cast<const char*>(file + at)) == 0) {
            offset = at;
            return Success;
        }
        at += static_cast<size_t>(record);
    }
    return NotFound;
}

int ReadRecord(const uint8_t* file, size_t size, size_t offset, OXDataArray& array)
{
    const size_t sizeField = offset + std::strlen(reinterpret_cast<const char*>(file + offset)) + 1;
    const int32_t payloadSize = GetInt(file + sizeField);
    const size_t start = sizeField + IntSize;
    if (payloadSize < static_cast<int32_t>(PayloadHeaderSize) || uint64_t(payloadSize) > size - start)
        return Malformed;
    Cursor payload(file + start, static_cast<size_t>(payloadSize));
    int32_t columns = 0, rows = 0, key = 0;
    // These three reads cannot fail, as the payload was just found to hold at least the header.
    payload.Int(columns);
    payload.Int(rows);
    payload.Int(key);
    // With no columns, -1 is the only key that passes.
    if (columns < 0 || rows < 0 || key < -1 || key >= columns)
        return Malformed;

    std::vector<int> types;
    for (int32_t column = 0; column < columns; ++column) {
        const char* name = nullptr;
        int32_t type = 0;
        if (!payload.Text(name) || !payload.Int(type) || !HasValues(type))
            return Malformed;
        // Values are later addressed by the file's column numbers, which is why the array has to
        // be empty at the start.
        array.InsertColumn(-1, static_cast<OX_ARRAYTYPE>(type), name);
        types.push_back(type);
    }
    // Each row takes at least 4 bytes per number and 1 per text of what is
    // left, so a corrupt count cannot make billions of rows.
    uint64_t perRow = 0;
    for (int type : types)
        perRow += type == OX_ARRAYTYPE_STRING ? 1 : IntSize;
    // An int and a text column need at least 5 bytes per row, so 23 bytes left allow 4 rows.
    // Without columns perRow is 0 and must not be divided by; the payload size serves as the limit
    // instead.
    const uint64_t bound = columns == 0 ? uint64_t(payloadSize) : payload.Left() / perRow;
    if (uint64_t(rows) > bound)
        return Malformed;
    // Set once the columns exist, since the key refers to one of them.
    array.SetKeyColumn(key);
    for (int32_t row = 0; row < rows; ++row)
        array.AddRow();

    for (int32_t column = 0; column < columns; ++column) {
        const bool text = types[static_cast<size_t>(column)] == OX_ARRAYTYPE_STRING;
        for (int32_t row = 0; row < rows; ++row) {
            if (text) {
                const char* value = nullptr;
                // The row limit counted just the closing zero of each text, so longer texts can
                // still exhaust the payload here.
                if (!payload.Text(value))
                    return Malformed;
                // The length passed includes the closing zero.
                array.SetElementValue(row, column, value, static_cast<int>(std::strlen(value)) + 1);
            } else {
                int32_t value = 0;
                if (!payload.Int(value))
                    return Malformed;
                array.SetElementValue(row, column, &value, IntSize);
            }
        }
    }
    return Success;
}

} // namespace ArrayDatabaseFile
