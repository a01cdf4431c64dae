/*
 * Keeps a doubly linked list of object ids together with one cursor, held as a node pointer and
 * that node's index. Lookups by id go through FindNode, which leaves the cursor alone, while the
 * seeks, Sort, Append and Check move or clear it. Insertions and removals adjust the index so that
 * it still matches the node the cursor is on. Objects are stored by id and resolved through a
 * context when needed, so the list neither owns them nor keeps them alive.
 */
#include "OXObjectArray.h"

#include "OXContext.h"
#include "OXObject.h"

namespace {

// A null object becomes id 0, which FindNode refuses, so the pointer forms of find and remove
// simply fail on null.
OX_ID IdOf(OXObject* object) { return object ? object->GetID() : 0; }

OXObject* ObjectOf(OXContext* context, OX_ID id) { return context ? context->GetObjectA(id) : nullptr; }

} // namespace

OXObjectArray* CreateOXObjectArray() { return new OXObjectArray(); }

void DeleteOXObjectArray(OXObjectArray* array)
{
    if (!array)
        return;
    array->Clear();
    delete array;
}

// Ids of 0 are left out of the copy, so it can be shorter than its source. Walking the source uses
// its own cursor, which ends up past the end.
OXObjectArray::OXObjectArray(OXObjectArray* other)
{
    if (!other || other->ListEmpty())
        return;
    for (other->Reset(); !other->EndOfList(); other->Next())
        if (const OX_ID id = other->GetDataId())
            InsertRear(id);
    Reset();
    if (!m_Current)
        m_Position = -1;
}

OXObjectArray::~OXObjectArray() { Clear(); }

// On an empty list the position still reads 0 although no entry is current, so test EndOfList
// rather than the position.
void OXObjectArray::Reset()
{
    m_Current = m_Head;
    m_Position = 0;
}

// Stepping past the tail leaves no current entry. Previous cannot come back from there; Reset or a
// seek has to place the cursor again.
void OXObjectArray::Next()
{
    if (!m_Current)
        return;
    m_Current = m_Current->m_Next;
    m_Position = m_Current ? m_Position + 1 : -1;
}

void OXObjectArray::Previous()
{
    if (!m_Current)
        return;
    m_Current = m_Current->m_Previous;
    m_Position = m_Current ? m_Position - 1 : -1;
}

OX_ID OXObjectArray::GetDataId() const { return m_Current ? m_Current->m_Id : 0; }

OXObject* OXObjectArray::GetData(OXContext* context) const
{
    return m_Current ? ObjectOf(context, m_Current->m_Id) : nullptr;
}

OX_ID OXObjectArray::SetDataId(OX_ID id)
{
    if (!m_Current)
        return 0;
    const OX_ID replaced = m_Current->m_Id;
    m_Current->m_Id = id;
    return replaced;
}

OX_ID OXObjectArray::SetData(OXObject* object) { return SetDataId(IdOf(object)); }

// Returns 0 and leaves the cursor where it was when the index is out of range. Otherwise it takes
// the tail or head directly, or walks from the present position: at 6, seeking 4 takes two steps
// back.
int OXObjectArray::PositionSeek(int index)
{
    if (index < 0 || index >= m_Count)
        return 0;
    // The range check has shown the list is not empty, so the head exists and the walks below
    // start from a real node.
    if (!m_Current || m_Position < 0) {
        m_Current = m_Head;
        m_Position = 0;
    }
    if (index == m_Position)
        return 1;
    if (index == m_Count - 1) {
        m_Current = m_Tail;
        m_Position = index;
        return 1;
    }
    if (index == 0) {
        m_Current = m_Head;
        m_Position = 0;
        return 1;
    }
    while (m_Position < index) {
        m_Current = m_Current->m_Next;
        ++m_Position;
    }
    while (m_Position > index) {
        m_Current = m_Current->m_Previous;
        --m_Position;
    }
    return 1;
}

OX_ID OXObjectArray::Seek(int index) { return PositionSeek(index) ? m_Current->m_Id : 0; }

// Id 0 names no object, so it never matches; entries holding 0 are passed
// over rather than taken for the end of the list.
OXObjectArray::Node* OXObjectArray::FindNode(OX_ID id, int* index) const
{
    if (id == 0)
        return nullptr;
    int position = 0;
    for (Node* node = m_Head; node; node = node->m_Next, ++position) {
        if (node->m_Id == id) {
            if (index)
                *index = position;
            return node;
        }
    }
    return nullptr;
}

// Unlike PositionSeek, a failed search loses the cursor: it ends with no current entry and
// position -1.
int OXObjectArray::IDSeek(OX_ID id)
{
    int index = -1;
    m_Current = FindNode(id, &index);
    m_Position = m_Current ? index : -1;
    return m_Current ? 1 : 0;
}

int OXObjectArray::PtrSeek(OXObject* object) { return IDSeek(IdOf(object)); }

OX_ID OXObjectArray::IDFind(OX_ID id) { return FindNode(id, nullptr) ? id : 0; }

OX_ID OXObjectArray::PtrFind(OXObject* object) { return IDFind(IdOf(object)); }

int OXObjectArray::GetPosition(OX_ID id)
{
    int index = -1;
    return FindNode(id, &index) ? index : -1;
}

int OXObjectArray::GetPosition(OXObject* object) { return GetPosition(IdOf(object)); }

OX_ID OXObjectArray::PositionFind(int index)
{
    if (index < 0 || index >= m_Count)
        return 0;
    Node* node = m_Head;
    for (int position = 0; position < index; ++position)
        node = node->m_Next;
    return node->m_Id;
}

// The first entry of an empty list becomes current. Later appends leave the cursor alone, even
// when it has run off the list.
void OXObjectArray::InsertRear(OX_ID id)
{
    Node* node = new Node;
    node->m_Id = id;
    node->m_Previous = m_Tail;
    if (m_Tail)
        m_Tail->m_Next = node;
    else
        m_Head = node;
    m_Tail = node;
    if (++m_Count == 1) {
        m_Current = node;
        m_Position = 0;
    }
}

void OXObjectArray::InsertFront(OX_ID id)
{
    Node* node = new Node;
    node->m_Id = id;
    node->m_Next = m_Head;
    if (m_Head)
        m_Head->m_Previous = node;
    else
        m_Tail = node;
    m_Head = node;
    if (++m_Count == 1) {
        m_Current = node;
        m_Position = 0;
    } else if (m_Current) {
        // The current entry is the same node, but one more entry now stands before it.
        ++m_Position;
    }
}

// Places the new entry just before the current one and keeps the cursor on the old entry, whose
// index grows by one. Without a current entry the id goes to the front.
void OXObjectArray::InsertAt(OX_ID id)
{
    if (!m_Current || m_Current == m_Head) {
        InsertFront(id);
        return;
    }
    Node* node = new Node;
    node->m_Id = id;
    node->m_Previous = m_Current->m_Previous;
    node->m_Next = m_Current;
    m_Current->m_Previous->m_Next = node;
    m_Current->m_Previous = node;
    ++m_Count;
    ++m_Position;
}

void OXObjectArray::InsertRear(OXObject* object)
{
    if (object)
        InsertRear(object->GetID());
}

void OXObjectArray::InsertFront(OXObject* object)
{
    if (object)
        InsertFront(object->GetID());
}

void OXObjectArray::InsertAt(OXObject* object)
{
    if (object)
        InsertAt(object->GetID());
}

// Appends and then sorts the whole list, so earlier entries may move too. With a null compare the
// id simply stays at the rear.
void OXObjectArray::InsertSorted(OX_ID id, OBJECTARRAYCMPFCT compare, OXContext* context)
{
    InsertRear(id);
    Sort(compare, context);
}

void OXObjectArray::InsertSorted(OXObject* object, OBJECTARRAYCMPFCT compare, OXContext* context)
{
    InsertRear(object);
    Sort(compare, context);
}

// FindNode does not match id 0, so adding 0 appends another entry even when the list already holds
// one.
int OXObjectArray::AddIfNotHere(OX_ID id)
{
    if (FindNode(id, nullptr))
        return 0;
    InsertRear(id);
    return 1;
}

int OXObjectArray::AddIfNotHere(OXObject* object) { return object ? AddIfNotHere(object->GetID()) : 0; }

int OXObjectArray::AddIfNotHereSorted(OX_ID id, OBJECTARRAYCMPFCT compare, OXContext* context)
{
    if (!AddIfNotHere(id))
        return 0;
    Sort(compare, context);
    return 1;
}

int OXObjectArray::AddIfNotHereSorted(OXObject* object, OBJECTARRAYCMPFCT compare, OXContext* context)
{
    if (!object) {
        Sort(compare, context);
        return 0;
    }
    return AddIfNotHereSorted(object->GetID(), compare, context);
}

// Entries holding 0 are copied as well, unlike in the copying constructor. The other list is left
// without a current entry.
int OXObjectArray::Append(OXObjectArray* other)
{
    if (!other)
        return -1;
    // Counted beforehand, so a list appended to itself is doubled once.
    int remaining = other->m_Count;
    for (other->Reset(); remaining > 0 && !other->EndOfList(); other->Next(), --remaining)
        InsertRear(other->GetDataId());
    other->m_Current = nullptr;
    other->m_Position = -1;
    return 0;
}

// Does not look at the cursor, so a caller must first move it off the node, and must read the
// node's id and next link before calling, because the node is freed here.
void OXObjectArray::Unlink(Node* node)
{
    if (node->m_Previous)
        node->m_Previous->m_Next = node->m_Next;
    else
        m_Head = node->m_Next;
    if (node->m_Next)
        node->m_Next->m_Previous = node->m_Previous;
    else
        m_Tail = node->m_Previous;
    --m_Count;
    delete node;
}

// Removing a middle entry moves the cursor to the next one, which takes over the same index: in a,
// b, c with b current at 1, c becomes current at 1. At the tail the cursor steps back instead.
OX_ID OXObjectArray::RemoveAt()
{
    if (!m_Current)
        return 0;
    if (m_Current == m_Tail)
        return RemoveRear();
    if (m_Current == m_Head)
        return RemoveFront();
    Node* removed = m_Current;
    const OX_ID id = removed->m_Id;
    m_Current = removed->m_Next;
    Unlink(removed);
    return id;
}

OX_ID OXObjectArray::RemoveFront()
{
    if (!m_Head)
        return 0;
    Node* removed = m_Head;
    const OX_ID id = removed->m_Id;
    if (m_Current == removed)
        m_Current = removed->m_Next;
    else if (m_Current)
        --m_Position;
    Unlink(removed);
    if (!m_Current)
        m_Position = -1;
    return id;
}

OX_ID OXObjectArray::RemoveRear()
{
    if (!m_Tail)
        return 0;
    Node* removed = m_Tail;
    const OX_ID id = removed->m_Id;
    if (m_Current == removed) {
        m_Current = removed->m_Previous;
        --m_Position;
    }
    Unlink(removed);
    if (!m_Current)
        m_Position = -1;
    return id;
}

// Removes the first match by lending the cursor to RemoveAt, then puts it back. With 5, 7, 9 and
// the cursor on 9 at position 2, removing 5 leaves it on 9 at position 1. If the removed entry was
// itself current, the place chosen by RemoveAt stands.
int OXObjectArray::Remove(OX_ID id)
{
    int index = -1;
    Node* found = FindNode(id, &index);
    if (!found)
        return 0;
    Node* previousCurrent = m_Current;
    const int previousPosition = m_Position;
    m_Current = found;
    m_Position = index;
    RemoveAt();
    if (previousCurrent != found) {
        m_Current = previousCurrent;
        m_Position = previousCurrent && index < previousPosition ? previousPosition - 1 : previousPosition;
    }
    return 1;
}

int OXObjectArray::Remove(OXObject* object) { return Remove(IdOf(object)); }

void OXObjectArray::Clear()
{
    Node* node = m_Head;
    while (node) {
        Node* next = node->m_Next;
        delete node;
        node = next;
    }
    m_Head = m_Tail = m_Current = nullptr;
    m_Count = 0;
    m_Position = -1;
}

// Drops the entries whose id no longer resolves and returns 1 if something went. The cursor is
// cleared because its node may be among those freed.
int OXObjectArray::Check(OXContext* context)
{
    if (!context)
        return 0;
    int removed = 0;
    Node* node = m_Head;
    while (node) {
        Node* next = node->m_Next;
        if (!ObjectOf(context, node->m_Id)) {
            Unlink(node);
            removed = 1;
        }
        node = next;
    }
    m_Current = nullptr;
    m_Position = -1;
    return removed;
}

// The ids change places, not the nodes, so the cursor keeps its index but now stands on the other
// id.
void OXObjectArray::SwapCurrentWithNext()
{
    if (m_Current && m_Current->m_Next) {
        const OX_ID id = m_Current->m_Id;
        m_Current->m_Id = m_Current->m_Next->m_Id;
        m_Current->m_Next->m_Id = id;
    }
}

void OXObjectArray::SwapCurrentWithPrevious()
{
    if (m_Current && m_Current->m_Previous) {
        const OX_ID id = m_Current->m_Id;
        m_Current->m_Id = m_Current->m_Previous->m_Id;
        m_Current->m_Previous->m_Id = id;
    }
}

// Bubble sort from the tail: pass k carries the smallest remaining entry to
// index k - 1; only strictly negative answers exchange, so equal entries
// keep their order.
void OXObjectArray::Sort(OBJECTARRAYCMPFCT compare, OXContext* context)
{
    if (!compare)
        return;
    for (int pass = 1; pass < m_Count; ++pass) {
        m_Current = m_Tail;
        m_Position = m_Count - 1;
        bool exchanged = false;
        for (int step = 0; step < m_Count - pass; ++step) {
            Node* before = m_Current->m_Previous;
            // The comparison receives null for an id that does not resolve, and for both sides
            // when the context is null, so it must accept null. Sorting 3, 1, 2 by value gives 1,
            // 3, 2 after the first pass and 1, 2, 3 after the second.
            if (compare(ObjectOf(context, m_Current->m_Id), ObjectOf(context, before->m_Id)) < 0) {
                const OX_ID id = m_Current->m_Id;
                m_Current->m_Id = before->m_Id;
                before->m_Id = id;
                exchanged = true;
            }
            m_Current = before;
            --m_Position;
        }
        if (!exchanged)
            break;
    }
}
