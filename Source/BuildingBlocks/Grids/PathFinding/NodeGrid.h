#pragma once
// The square nodes of the path graph: one node per square index of the
// largest grid, shared by every grid, since a search covers one grid at a
// time and keys its nodes by square index (x + y x width). The pool keeps
// the records and recorded layer values of the walks between linkers that
// the graph build searches; each problem slot keeps its own records.
#include <vector>

#include "Node.h"
#include "SearchRecordTable.h"

class NodeGrid
{
public:
    void Create(int size);
    void Clear();

    int GetSize() const { return m_Size; }
    SearchRecordTable& WalkRecords() { return m_WalkRecords; }
    // The layer value of each square as a walk reached it.
    int* Values() { return m_Values.data(); }

private:
    int m_Size = 0;
    SearchRecordTable m_WalkRecords;
    std::vector<int> m_Values;
};
