/*
 * Builds test files in memory, low byte first, in one growing vector. The appending calls return
 * the builder, so fields can be chained in file order, while Put32At changes a value that is
 * already in place.
 */
#pragma once
// Little-endian bytes of the fixtures the reader tests write themselves.
#include <cstddef>
#include <cstdint>
#include <vector>

class FixtureBytes
{
public:
    FixtureBytes& U8(uint32_t value)
    {
        m_Bytes.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    // U8 keeps just the low 8 bits, so the shifts need no mask: 0x1234 is stored as 34 12.
    FixtureBytes& U16(uint32_t value) { return U8(value).U8(value >> 8); }
    FixtureBytes& U32(uint32_t value) { return U16(value).U16(value >> 16); }
    FixtureBytes& U64(uint64_t value) { return U32(static_cast<uint32_t>(value)).U32(static_cast<uint32_t>(value >> 32)); }
    // Four characters as they are.
    FixtureBytes& Id(const char* fourcc)
    {
        m_Bytes.insert(m_Bytes.end(), fourcc, fourcc + 4);
        return *this;
    }
    FixtureBytes& Append(const std::vector<uint8_t>& bytes)
    {
        m_Bytes.insert(m_Bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    FixtureBytes& Fill(size_t count, uint8_t value)
    {
        m_Bytes.insert(m_Bytes.end(), count, value);
        return *this;
    }
    // Overwrites four bytes and does not grow the vector, so offset + 4 must not exceed Size().
    void Put32At(size_t offset, uint32_t value)
    {
        for (int byte = 0; byte < 4; ++byte)
            m_Bytes[offset + byte] = static_cast<uint8_t>(value >> (8 * byte));
    }
    size_t Size() const { return m_Bytes.size(); }
    const std::vector<uint8_t>& Data() const { return m_Bytes; }
    std::vector<uint8_t>& Data() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};
