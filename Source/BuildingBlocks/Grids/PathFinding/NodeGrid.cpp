/*
 * Creates and frees the per-square walk storage together; a negative size counts as zero.
 */
#include "NodeGrid.h"

void NodeGrid::Create(int size)
{
    m_Size = size > 0 ? size : 0;
    m_WalkRecords.Create(m_Size);
    m_Values.assign(static_cast<size_t>(m_Size), 0);
}

void NodeGrid::Clear()
{
    m_Size = 0;
    m_WalkRecords.Free();
    std::vector<int>().swap(m_Values);
}
