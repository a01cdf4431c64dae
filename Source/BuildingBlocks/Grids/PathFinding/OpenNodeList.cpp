/*
 * Keeps open nodes in a binary heap with the next one to expand at the root. Each node's record
 * mirrors its heap position, so Move finds it without a scan. Priorities live in the records, so F
 * must be set before Insert or Move is called.
 */
#include "OpenNodeList.h"

void OpenNodeList::Attach(NodeSearchRecord* records)
{
    // Clearing comes first because it resets heap positions through the old records.
    Clear();
    m_Records = records;
}

void OpenNodeList::Clear()
{
    for (int id : m_Heap)
        m_Records[id].HeapIndex = -1;
    m_Heap.clear();
    m_NextEntering = FirstRank;
    m_NextLowered = FirstRank - 1;
}

void OpenNodeList::Release()
{
    Clear();
    std::vector<int>().swap(m_Heap);
}

void OpenNodeList::Insert(int id)
{
    m_Records[id].Order = m_NextEntering++;
    m_Heap.push_back(id);
    Place(Size() - 1, id);
    SiftUp(Size() - 1);
}

void OpenNodeList::Move(int id)
{
    const int position = m_Records[id].HeapIndex;
    if (position < 0) {
        Insert(id);
        return;
    }
    // Lowered ranks count down from 0x7FFFFFFF and entering ones up from 0x80000000, so at equal
    // priority a lowered node wins.
    m_Records[id].Order = m_NextLowered--;
    SiftUp(position);
    // SiftUp may have moved the node, so its position is read again.
    SiftDown(m_Records[id].HeapIndex);
}

int OpenNodeList::TakeLast()
{
    // The list must not be empty here.
    const int first = m_Heap.front();
    const int last = m_Heap.back();
    m_Heap.pop_back();
    m_Records[first].HeapIndex = -1;
    // When the node taken was the only one, there is no root to refill.
    if (!m_Heap.empty()) {
        Place(0, last);
        SiftDown(0);
    }
    return first;
}

void OpenNodeList::SiftUp(int position)
{
    const int id = m_Heap[static_cast<size_t>(position)];
    while (position > 0) {
        const int parent = (position - 1) / 2;
        const int parentId = m_Heap[static_cast<size_t>(parent)];
        if (!ExpandsBefore(id, parentId))
            break;
        Place(position, parentId);
        position = parent;
    }
    Place(position, id);
}

void OpenNodeList::SiftDown(int position)
{
    const int count = Size();
    const int id = m_Heap[static_cast<size_t>(position)];
    for (;;) {
        int child = 2 * position + 1;
        if (child >= count)
            break;
        if (child + 1 < count && ExpandsBefore(m_Heap[static_cast<size_t>(child + 1)], m_Heap[static_cast<size_t>(child)]))
            ++child;
        const int childId = m_Heap[static_cast<size_t>(child)];
        if (!ExpandsBefore(childId, id))
            break;
        Place(position, childId);
        position = child;
    }
    Place(position, id);
}
