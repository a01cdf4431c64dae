#pragma once
// A node of the path graph and its search state. Square nodes are the
// square indexes of the grid being searched; linker nodes are the graph's
// linkers, followed by a problem's own start and goal. Each problem slot
// keeps one record per node, side by side, so that the records a search
// touches are near each other.
#include <cstddef>
#include <cstdint>

struct NodeSearchRecord
{
    // Cost from the search origin.
    float G = 0.0f;
    // Accumulated layer-value penalty (square searches only).
    float Penalty = 0.0f;
    // Priority in the open list.
    float F = 0.0f;
    // The node it was reached from, -1 for none.
    int32_t Parent = -1;
    // Position in the open list's heap, -1 outside it.
    int32_t HeapIndex = -1;
    // Arrival rank among nodes of equal priority.
    uint32_t Order = 0;
    uint8_t Open = 0;
    uint8_t Closed = 0;
};

// The search state of a record made new for a search (its priority is kept).
inline void ResetSearchRecord(NodeSearchRecord& record)
{
    record.G = 0.0f;
    record.Penalty = 0.0f;
    record.Parent = -1;
    record.HeapIndex = -1;
    record.Open = 0;
    record.Closed = 0;
}

class Node
{
public:
    explicit Node(int id = -1) : m_Id(id) {}

    // The node's index in its slot's records.
    int GetId() const { return m_Id; }
    void SetId(int id) { m_Id = id; }

private:
    int m_Id;
};
