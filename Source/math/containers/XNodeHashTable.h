/*
 * Keys are spread over a power-of-two array of chain heads by masking their hash, and lookups walk
 * one chain comparing keys with Eq. Insert and InsertUnique search first and pass only absent keys
 * to AddNode, which enlarges the array when the count has reached the threshold and then links the
 * new node. Iterators hold a node and its table and ask the table for the successor, so advancing
 * hashes the current key again. Equal keys must therefore hash equally, and a linked key must keep
 * its hash.
 */
#pragma once
// Chained hash table with one allocation per node and an explicit load
// factor. Nodes never move, so pointers to them stay valid until their own
// removal. Iteration runs through the buckets in ascending index, each chain
// from its head.
#include "XArray.h"
#include "XHashFun.h"

#include <climits>
#include <utility>

// AddNode and CopyChains build a node empty and then assign both members, so K and T need default
// construction and copy assignment.
template <class T, class K>
struct XNodeHashTableNode
{
    K m_Key{};
    T m_Data{};
    XNodeHashTableNode* m_Next = nullptr;
};

// The default arguments stand here because the iterator names the table before its definition,
// which may not repeat them.
template <class T, class K, class H = XHashFun<K>, class Eq = XEqual<K>>
class XNodeHashTable;

template <class T, class K, class H = XHashFun<K>, class Eq = XEqual<K>>
class XNodeHashTableIt
{
public:
    using Table = XNodeHashTable<T, K, H, Eq>;
    using Node = XNodeHashTableNode<T, K>;

    XNodeHashTableIt() = default;
    XNodeHashTableIt(Node* node, const Table* table) : m_Node(node), m_Table(table) {}

    // Not for End(), whose node is null; the same holds for the other accessors that read the node
    // and for both increments.
    T& operator*() const { return m_Node->m_Data; }
    T* operator->() const { return &m_Node->m_Data; }
    const K& GetKey() const { return m_Node->m_Key; }
    Node* GetNode() const { return m_Node; }

    XNodeHashTableIt& operator++()
    {
        m_Node = m_Table->NextNode(m_Node);
        return *this;
    }

    // Stepping before a removal keeps a loop going: once the current node is deleted, its link and
    // key can no longer lead to the next one.
    XNodeHashTableIt operator++(int)
    {
        XNodeHashTableIt previous = *this;
        ++*this;
        return previous;
    }

    // Only nodes are compared, so a failed Find equals End(), and so does a default-built
    // iterator.
    friend bool operator==(const XNodeHashTableIt& left, const XNodeHashTableIt& right)
    {
        return left.m_Node == right.m_Node;
    }
    friend bool operator!=(const XNodeHashTableIt& left, const XNodeHashTableIt& right)
    {
        return left.m_Node != right.m_Node;
    }

private:
    Node* m_Node = nullptr;
    const Table* m_Table = nullptr;
};

template <class T, class K, class H, class Eq>
class XNodeHashTable
{
public:
    using Node = XNodeHashTableNode<T, K>;
    using Iterator = XNodeHashTableIt<T, K, H, Eq>;

    // The bucket count is the power of two not above the initial size (1 for
    // 0); a load factor of 0 or less means 0.75.
    explicit XNodeHashTable(int initialSize = 16, float loadFactor = 0.75f)
        : m_LoadFactor(loadFactor > 0.0f ? loadFactor : 0.75f)
    {
        int bucketCount = 1;
        // Comparing with half the size stops before overshooting: 100 gives 64 buckets, 16 gives
        // 16. Negative sizes skip the loop and leave 1.
        while (initialSize > 0 && bucketCount <= initialSize / 2)
            bucketCount <<= 1;
        m_Table.Resize(bucketCount);
        for (int bucket = 0; bucket < bucketCount; ++bucket)
            m_Table[bucket] = nullptr;
        m_Threshold = ThresholdFor(bucketCount);
    }

    // The threshold can be copied as it stands because CopyChains reproduces the bucket count it
    // was computed from.
    XNodeHashTable(const XNodeHashTable& source)
        : m_Count(source.m_Count), m_Threshold(source.m_Threshold), m_LoadFactor(source.m_LoadFactor)
    {
        CopyChains(source);
    }

    ~XNodeHashTable() { FreeNodes(); }

    XNodeHashTable& operator=(const XNodeHashTable& source)
    {
        if (&source != this) {
            // The old nodes must go while the old bucket array still leads to them.
            FreeNodes();
            m_Count = source.m_Count;
            m_Threshold = source.m_Threshold;
            m_LoadFactor = source.m_LoadFactor;
            m_Table.Clear();
            CopyChains(source);
        }
        return *this;
    }

    // An existing key gets the new value.
    Iterator Insert(const K& key, const T& value)
    {
        if (Node* node = FindNode(key)) {
            node->m_Data = value;
            return Iterator(node, this);
        }
        return Iterator(AddNode(key, value), this);
    }

    // An existing node is returned unchanged.
    Iterator InsertUnique(const K& key, const T& value)
    {
        if (Node* node = FindNode(key))
            return Iterator(node, this);
        return Iterator(AddNode(key, value), this);
    }

    // An absent key yields an iterator equal to End().
    Iterator Find(const K& key) const { return Iterator(FindNode(key), this); }

    // The table being const does not extend to the data, which the caller may modify through the
    // pointer.
    T* FindPtr(const K& key) const
    {
        Node* node = FindNode(key);
        return node ? &node->m_Data : nullptr;
    }

    bool IsHere(const K& key) const { return FindNode(key) != nullptr; }

    int Remove(const K& key)
    {
        // Following the address of the link, not the node, lets a chain head and a later node be
        // unlinked by the same assignment.
        Node** link = &m_Table[BucketOf(key)];
        while (*link && !Eq()((*link)->m_Key, key))
            link = &(*link)->m_Next;
        Node* removed = *link;
        if (!removed)
            return 0;
        *link = removed->m_Next;
        // The key may be a reference into this very node, so it must not be read after this point.
        delete removed;
        --m_Count;
        return 1;
    }

    // The bucket count is kept.
    void Clear()
    {
        FreeNodes();
        m_Count = 0;
    }

    int Size() const { return m_Count; }
    bool IsEmpty() const { return m_Count == 0; }
    int GetBucketCount() const { return m_Table.Size(); }
    int GetThreshold() const { return m_Threshold; }
    float GetLoadFactor() const { return m_LoadFactor; }

    Iterator Begin() const { return Iterator(FirstNode(), this); }
    Iterator End() const { return Iterator(nullptr, this); }
    Iterator begin() const { return Begin(); }
    Iterator end() const { return End(); }

private:
    friend class XNodeHashTableIt<T, K, H, Eq>;

    // Truncates: 16 buckets at 0.75 give 12, so the thirteenth distinct key triggers growth. The
    // clamp avoids converting a float too large for int, which is undefined.
    int ThresholdFor(int bucketCount) const
    {
        const float threshold = static_cast<float>(bucketCount) * m_LoadFactor;
        return threshold >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(threshold);
    }

    // The mask equals a modulo only because the size is a power of two: with 16 buckets, hash 37 &
    // 15 is bucket 5.
    int BucketOf(const K& key) const { return static_cast<int>(H()(key) & static_cast<uint32_t>(m_Table.Size() - 1)); }

    Node* FindNode(const K& key) const
    {
        for (Node* node = m_Table[BucketOf(key)]; node; node = node->m_Next)
            if (Eq()(node->m_Key, key))
                return node;
        return nullptr;
    }

    // The key is known to be absent. A new node heads its chain.
    Node* AddNode(const K& key, const T& value)
    {
        // One doubling may not suffice, since small tables can have threshold 0: at load factor
        // 0.1, one bucket grows to 16 before the threshold reaches 1. At 2^30 buckets doubling
        // would overflow int, so the chains just lengthen.
        while (m_Count >= m_Threshold && m_Table.Size() < (1 << 30))
            Grow();
        Node* node = new Node;
        node->m_Key = key;
        node->m_Data = value;
        // Computed after any growth, because the bucket depends on the current size.
        const int bucket = BucketOf(key);
        node->m_Next = m_Table[bucket];
        m_Table[bucket] = node;
        ++m_Count;
        return node;
    }

    // Relinks the existing nodes without allocating any. Hashes 5 and 21 share bucket 5 of 16 but
    // separate into 5 and 21 of 32. Iteration order changes, so a traversal continued across an
    // insertion may skip or repeat entries.
    void Grow()
    {
        const int bucketCount = m_Table.Size() * 2;
        XArray<Node*> table;
        table.Resize(bucketCount);
        for (int bucket = 0; bucket < bucketCount; ++bucket)
            table[bucket] = nullptr;
        const uint32_t mask = static_cast<uint32_t>(bucketCount - 1);
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket) {
            while (Node* node = m_Table[bucket]) {
                // The old chain must advance before m_Next is overwritten by the new one.
                m_Table[bucket] = node->m_Next;
                const uint32_t newBucket = H()(node->m_Key) & mask;
                node->m_Next = table[newBucket];
                table[newBucket] = node;
            }
        }
        m_Table.Swap(table);
        m_Threshold = ThresholdFor(bucketCount);
    }

    void CopyChains(const XNodeHashTable& source)
    {
        m_Table.Resize(source.m_Table.Size());
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket) {
            // Appending at the tail keeps each chain's order, so the copy iterates like its
            // source.
            Node** link = &m_Table[bucket];
            for (const Node* node = source.m_Table[bucket]; node; node = node->m_Next) {
                Node* copy = new Node;
                copy->m_Key = node->m_Key;
                copy->m_Data = node->m_Data;
                *link = copy;
                link = &copy->m_Next;
            }
            *link = nullptr;
        }
    }

    // Leaves the heads null and the array usable, but not m_Count, which the caller must reset if
    // the table lives on.
    void FreeNodes()
    {
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket) {
            Node* node = m_Table[bucket];
            while (node) {
                Node* next = node->m_Next;
                delete node;
                node = next;
            }
            m_Table[bucket] = nullptr;
        }
    }

    Node* FirstNode() const
    {
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket)
            if (m_Table[bucket])
                return m_Table[bucket];
        return nullptr;
    }

    Node* NextNode(const Node* node) const
    {
        if (node->m_Next)
            return node->m_Next;
        // At a chain's end the node's own key tells which bucket to continue from.
        for (int bucket = BucketOf(node->m_Key) + 1; bucket < m_Table.Size(); ++bucket)
            if (m_Table[bucket])
                return m_Table[bucket];
        return nullptr;
    }

    XArray<Node*> m_Table;
    int m_Count = 0;
    // Count at which the next new key makes the table grow; must be recomputed whenever the bucket
    // count or load factor changes.
    int m_Threshold = 0;
    float m_LoadFactor = 0.75f;
};
