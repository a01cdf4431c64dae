#pragma once
// The search records of every square node for one search slot, side by
// side. A search touches few of them, so a reset zeroes only the records
// touched since the previous one: the others are still as a reset leaves
// them.
#include <vector>

#include "Node.h"

class SearchRecordTable
{
public:
    void Create(int count)
    {
        m_Records.assign(static_cast<size_t>(count > 0 ? count : 0), NodeSearchRecord());
        m_Touched.clear();
    }
    void Free()
    {
        std::vector<NodeSearchRecord>().swap(m_Records);
        std::vector<int>().swap(m_Touched);
    }

    int GetSize() const { return static_cast<int>(m_Records.size()); }
    NodeSearchRecord* Data() { return m_Records.data(); }
    const NodeSearchRecord* Data() const { return m_Records.data(); }

    // A record leaving its reset state: the caller tests that it was neither
    // open nor closed before.
    void Touch(int id) { m_Touched.push_back(id); }
    void Reset()
    {
        for (int id : m_Touched)
            ResetSearchRecord(m_Records[static_cast<size_t>(id)]);
        m_Touched.clear();
    }

private:
    std::vector<NodeSearchRecord> m_Records;
    std::vector<int> m_Touched;
};
