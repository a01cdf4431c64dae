#pragma once
// The open list of a search: the nodes waiting to be expanded, ordered as
// an array sorted by priority, largest first, whose last element is
// expanded next. A node that enters goes behind the nodes of equal
// priority (they are expanded before it); a node whose priority drops goes
// in front of them. The order is kept by a binary heap over (priority,
// arrival rank), which expands the nodes in exactly that array's order.
#include <cstdint>
#include <vector>

#include "Node.h"

class OpenNodeList
{
public:
    // The records the node ids index; the list stays empty across a change.
    void Attach(NodeSearchRecord* records);
    void Reserve(int count) { m_Heap.reserve(static_cast<size_t>(count > 0 ? count : 0)); }
    // Empties the list; the arrival ranks start again.
    void Clear();
    // Empties the list and frees its storage.
    void Release();

    bool IsEmpty() const { return m_Heap.empty(); }
    int Size() const { return static_cast<int>(m_Heap.size()); }

    // A node not in the list, with its priority set.
    void Insert(int id);
    // A node in the list whose priority was lowered.
    void Move(int id);
    // The node to expand; it leaves the list.
    int TakeLast();

private:
    bool ExpandsBefore(int first, int second) const
    {
        const NodeSearchRecord& a = m_Records[first];
        const NodeSearchRecord& b = m_Records[second];
        return a.F < b.F || (a.F == b.F && a.Order < b.Order);
    }
    void Place(int position, int id)
    {
        m_Heap[static_cast<size_t>(position)] = id;
        m_Records[id].HeapIndex = position;
    }
    void SiftUp(int position);
    void SiftDown(int position);

    static constexpr uint32_t FirstRank = 0x80000000u;

    std::vector<int> m_Heap;
    NodeSearchRecord* m_Records = nullptr;
    // Entering nodes rank after every node present, lowered ones before.
    uint32_t m_NextEntering = FirstRank;
    uint32_t m_NextLowered = FirstRank - 1;
};
