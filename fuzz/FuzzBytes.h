#pragma once
// A fuzz input read front to back as the choices and values a target
// takes; past its end every byte reads 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class FuzzBytes
{
public:
    FuzzBytes(const uint8_t* data, size_t size) : m_Data(data), m_Size(data ? size : 0) {}
    bool AtEnd() const { return m_Offset >= m_Size; }
    uint8_t Next() { return m_Offset < m_Size ? m_Data[m_Offset++] : 0; }
    // Four bytes, the first the least significant.
    int32_t NextInt()
    {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= static_cast<uint32_t>(Next()) << shift;
        return static_cast<int32_t>(value);
    }
    // Up to count bytes, fewer at the end of the input.
    std::vector<uint8_t> Take(size_t count)
    {
        const size_t taken = std::min(count, m_Size - std::min(m_Offset, m_Size));
        std::vector<uint8_t> bytes(m_Data + m_Offset, m_Data + m_Offset + taken);
        m_Offset += taken;
        return bytes;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Offset = 0;
};
