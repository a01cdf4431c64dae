#pragma once
// List of object ids with a cursor: the engine's way of handing sets of
// objects to load, save or return. Nodes are allocated one by one; an entry
// may hold an id whose object is gone, or 0.
#include "OXDefines.h"

class OXObject;
class OXContext;

// Answers a negative value when the first object must come before the second.
typedef int (*OBJECTARRAYCMPFCT)(OXObject* first, OXObject* second);

class OXObjectArray
{
public:
    explicit OXObjectArray(OXObjectArray* other = nullptr);
    OXObjectArray(const OXObjectArray&) = delete;
    OXObjectArray& operator=(const OXObjectArray&) = delete;
    ~OXObjectArray();

    // Cursor.
    void Reset();
    void Next();
    void Previous();
    int EndOfList() const { return m_Current == nullptr ? 1 : 0; }
    int ListEmpty() const { return m_Count == 0 ? 1 : 0; }
    int GetCurrentPos() const { return m_Position; }
    int GetCount() const { return m_Count; }
    OX_ID GetDataId() const;
    OXObject* GetData(OXContext* context) const;
    OX_ID SetDataId(OX_ID id);
    OX_ID SetData(OXObject* object);
    int PositionSeek(int index);
    OX_ID Seek(int index);
    int IDSeek(OX_ID id);
    int PtrSeek(OXObject* object);

    // Finding without moving the cursor.
    OX_ID IDFind(OX_ID id);
    OX_ID PtrFind(OXObject* object);
    int GetPosition(OX_ID id);
    int GetPosition(OXObject* object);
    OX_ID PositionFind(int index);

    // Inserting.
    void InsertRear(OX_ID id);
    void InsertFront(OX_ID id);
    void InsertAt(OX_ID id);
    void InsertRear(OXObject* object);
    void InsertFront(OXObject* object);
    void InsertAt(OXObject* object);
    void InsertSorted(OX_ID id, OBJECTARRAYCMPFCT compare, OXContext* context);
    void InsertSorted(OXObject* object, OBJECTARRAYCMPFCT compare, OXContext* context);
    int AddIfNotHere(OX_ID id);
    int AddIfNotHere(OXObject* object);
    int AddIfNotHereSorted(OX_ID id, OBJECTARRAYCMPFCT compare, OXContext* context);
    int AddIfNotHereSorted(OXObject* object, OBJECTARRAYCMPFCT compare, OXContext* context);
    int Append(OXObjectArray* other);

    // Removing.
    OX_ID RemoveAt();
    OX_ID RemoveFront();
    OX_ID RemoveRear();
    int Remove(OX_ID id);
    int Remove(OXObject* object);
    void Clear();
    int Check(OXContext* context);

    // Reordering.
    void SwapCurrentWithNext();
    void SwapCurrentWithPrevious();
    void Sort(OBJECTARRAYCMPFCT compare, OXContext* context);

private:
    struct Node
    {
        Node* m_Previous = nullptr;
        Node* m_Next = nullptr;
        OX_ID m_Id = 0;
    };

    Node* FindNode(OX_ID id, int* index) const;
    void Unlink(Node* node);

    Node* m_Current = nullptr;
    Node* m_Head = nullptr;
    Node* m_Tail = nullptr;
    int m_Count = 0;
    int m_Position = -1;
};

OXObjectArray* CreateOXObjectArray();
void DeleteOXObjectArray(OXObjectArray* array);
