#pragma once
// The buffered events of one device: a fixed ring of 256 records that keeps
// the oldest ones when it is full and remembers that it overflowed.
#include "OxDirectInput.h"

namespace OxPlatform {

class InputEventRing
{
public:
    static constexpr DWORD Capacity = 256;

    // The number of records the ring holds from now on, at most Capacity.
    void SetLimit(DWORD limit)
    {
        m_Limit = limit < Capacity ? limit : Capacity;
        Clear();
    }
    DWORD Limit() const { return m_Limit; }

    void Push(const DIDEVICEOBJECTDATA& record)
    {
        if (m_Count >= m_Limit) {
            m_Overflowed = true;
            return;
        }
        m_Records[(m_First + m_Count) % Capacity] = record;
        ++m_Count;
    }

    // Copies up to count records, oldest first, into records (none when it
    // is null), and removes them unless peeking. The number handed over.
    DWORD Take(DIDEVICEOBJECTDATA* records, DWORD count, bool remove)
    {
        const DWORD taken = count < m_Count ? count : m_Count;
        if (records)
            for (DWORD index = 0; index < taken; ++index)
                records[index] = m_Records[(m_First + index) % Capacity];
        if (remove) {
            m_First = (m_First + taken) % Capacity;
            m_Count -= taken;
        }
        return taken;
    }

    // Whether records were lost since the last call.
    bool TakeOverflow()
    {
        const bool overflowed = m_Overflowed;
        m_Overflowed = false;
        return overflowed;
    }

    void Clear()
    {
        m_First = 0;
        m_Count = 0;
        m_Overflowed = false;
    }

private:
    DIDEVICEOBJECTDATA m_Records[Capacity] = {};
    DWORD m_First = 0;
    DWORD m_Count = 0;
    DWORD m_Limit = 0;
    bool m_Overflowed = false;
};

} // namespace OxPlatform
