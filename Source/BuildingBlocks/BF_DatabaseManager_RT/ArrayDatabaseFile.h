#pragma once
// The array database file: records of a name, a payload size and a payload
// holding the columns (name and type), the key column and the values column
// by column, all integers 32-bit little-endian, texts ended by a zero.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OXContext;
class OXDataArray;

namespace ArrayDatabaseFile {

constexpr int Success = 1;
constexpr int Malformed = 32;
constexpr int NotFound = 33;

// Appends the array's record. Only int, float and string columns have
// values in the file; other columns are left out (with a console line), so
// that the record loads again, and the key column is renumbered to match.
void AppendRecord(std::vector<uint8_t>& file, OXDataArray& array, OXContext* console);

// Walks the records to the one named name: Success with its offset, else
// Malformed or NotFound.
int FindRecord(const uint8_t* file, size_t size, const char* name, size_t& offset);

// Rebuilds the emptied array from the record at offset (as FindRecord gave
// it): Success, or Malformed with the array as far as it got. The row count
// is checked against what the payload can hold before any row is added.
int ReadRecord(const uint8_t* file, size_t size, size_t offset, OXDataArray& array);

} // namespace ArrayDatabaseFile
