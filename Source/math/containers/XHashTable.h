#pragma once
// Chained hash table whose entries live in one pooled array: no allocation
// per entry. The bucket count is a power of two (at least 4) and the pool
// holds three quarters of it, so the load never exceeds 0.75. Iteration runs
// through the buckets in ascending index, each chain from its head; managers,
// declarations and configuration files are walked in that order.
#include "XArray.h"
#include "XClassArray.h"
#include "XHashFun.h"

#include <utility>

template <class T, class K>
struct XHashTableEntry
{
    K m_Key{};
    T m_Data{};
    XHashTableEntry* m_Next = nullptr;
};

template <class T, class K, class H = XHashFun<K>, class Eq = XEqual<K>>
class XHashTable;

template <class T, class K, class H = XHashFun<K>, class Eq = XEqual<K>>
class XHashTableIt
{
public:
    using Table = XHashTable<T, K, H, Eq>;
    using Entry = XHashTableEntry<T, K>;

    XHashTableIt() = default;
    XHashTableIt(Entry* entry, const Table* table) : m_Node(entry), m_Table(table) {}

    T& operator*() const { return m_Node->m_Data; }
    T* operator->() const { return &m_Node->m_Data; }
    const K& GetKey() const { return m_Node->m_Key; }
    Entry* GetEntry() const { return m_Node; }
    const Table* GetTable() const { return m_Table; }

    XHashTableIt& operator++()
    {
        m_Node = m_Table->NextEntry(m_Node);
        return *this;
    }

    XHashTableIt operator++(int)
    {
        XHashTableIt previous = *this;
        ++*this;
        return previous;
    }

    friend bool operator==(const XHashTableIt& left, const XHashTableIt& right) { return left.m_Node == right.m_Node; }
    friend bool operator!=(const XHashTableIt& left, const XHashTableIt& right) { return left.m_Node != right.m_Node; }

private:
    Entry* m_Node = nullptr;
    const Table* m_Table = nullptr;
};

template <class T, class K, class H = XHashFun<K>, class Eq = XEqual<K>>
class XHashTableConstIt
{
public:
    using Table = XHashTable<T, K, H, Eq>;
    using Entry = XHashTableEntry<T, K>;

    XHashTableConstIt() = default;
    XHashTableConstIt(const Entry* entry, const Table* table) : m_Node(entry), m_Table(table) {}
    XHashTableConstIt(const XHashTableIt<T, K, H, Eq>& iterator)
        : m_Node(iterator.GetEntry()), m_Table(iterator.GetTable())
    {}

    const T& operator*() const { return m_Node->m_Data; }
    const T* operator->() const { return &m_Node->m_Data; }
    const K& GetKey() const { return m_Node->m_Key; }
    const Entry* GetEntry() const { return m_Node; }

    XHashTableConstIt& operator++()
    {
        m_Node = m_Table->NextEntry(m_Node);
        return *this;
    }

    XHashTableConstIt operator++(int)
    {
        XHashTableConstIt previous = *this;
        ++*this;
        return previous;
    }

    friend bool operator==(const XHashTableConstIt& left, const XHashTableConstIt& right)
    {
        return left.m_Node == right.m_Node;
    }
    friend bool operator!=(const XHashTableConstIt& left, const XHashTableConstIt& right)
    {
        return left.m_Node != right.m_Node;
    }

private:
    const Entry* m_Node = nullptr;
    const Table* m_Table = nullptr;
};

template <class T, class K, class H, class Eq>
class XHashTable
{
public:
    using Entry = XHashTableEntry<T, K>;
    using Iterator = XHashTableIt<T, K, H, Eq>;
    using ConstIterator = XHashTableConstIt<T, K, H, Eq>;

    explicit XHashTable(int initialSize = 16)
    {
        int bucketCount = 4;
        while (bucketCount < initialSize && bucketCount < (1 << 30))
            bucketCount <<= 1;
        m_Table.Resize(bucketCount);
        ClearBuckets();
        m_Pool.Reserve(PoolCapacityFor(bucketCount));
    }

    // Chains are re-pointed to the slots of the same index, so the copy
    // iterates exactly as the source does.
    XHashTable(const XHashTable& source)
    {
        m_Table.Resize(source.m_Table.Size());
        m_Pool.Reserve(source.m_Pool.Capacity());
        m_Pool.Resize(source.m_Pool.Size());
        const Entry* sourceBegin = source.m_Pool.Begin();
        for (int i = 0; i < m_Pool.Size(); ++i) {
            m_Pool[i].m_Key = source.m_Pool[i].m_Key;
            m_Pool[i].m_Data = source.m_Pool[i].m_Data;
            const Entry* next = source.m_Pool[i].m_Next;
            m_Pool[i].m_Next = next ? m_Pool.Begin() + (next - sourceBegin) : nullptr;
        }
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket) {
            const Entry* head = source.m_Table[bucket];
            m_Table[bucket] = head ? m_Pool.Begin() + (head - sourceBegin) : nullptr;
        }
    }

    // The source is left a valid empty table.
    XHashTable(XHashTable&& source) : XHashTable(4) { Swap(source); }

    XHashTable& operator=(const XHashTable& source)
    {
        if (&source != this) {
            XHashTable copy(source);
            Swap(copy);
        }
        return *this;
    }

    XHashTable& operator=(XHashTable&& source) noexcept
    {
        Swap(source);
        return *this;
    }

    void Swap(XHashTable& other) noexcept
    {
        m_Table.Swap(other.m_Table);
        m_Pool.Swap(other.m_Pool);
    }

    // An existing key gets the new value.
    Iterator Insert(const K& key, const T& value)
    {
        if (Entry* entry = FindEntry(key)) {
            entry->m_Data = value;
            return Iterator(entry, this);
        }
        return Iterator(AddEntry(key, value), this);
    }

    // An existing key keeps its value; the flag tells whether the entry is new.
    std::pair<Iterator, bool> TestInsert(const K& key, const T& value)
    {
        if (Entry* entry = FindEntry(key))
            return { Iterator(entry, this), false };
        return { Iterator(AddEntry(key, value), this), true };
    }

    // The value of the key, a default value being inserted when it is absent.
    T& operator[](const K& key)
    {
        if (Entry* entry = FindEntry(key))
            return entry->m_Data;
        return AddEntry(key, T())->m_Data;
    }

    Iterator Find(const K& key) { return Iterator(FindEntry(key), this); }
    ConstIterator Find(const K& key) const { return ConstIterator(FindEntry(key), this); }

    T* FindPtr(const K& key)
    {
        Entry* entry = FindEntry(key);
        return entry ? &entry->m_Data : nullptr;
    }

    const T* FindPtr(const K& key) const
    {
        const Entry* entry = FindEntry(key);
        return entry ? &entry->m_Data : nullptr;
    }

    bool LookUp(const K& key, T& value) const
    {
        const Entry* entry = FindEntry(key);
        if (!entry)
            return false;
        value = entry->m_Data;
        return true;
    }

    bool IsHere(const K& key) const { return FindEntry(key) != nullptr; }

    // The last entry of the pool moves into the freed slot, keeping its place
    // in its chain; iterators and entry pointers are invalidated.
    int Remove(const K& key)
    {
        Entry** link = &m_Table[BucketOf(key)];
        while (*link && !Eq()((*link)->m_Key, key))
            link = &(*link)->m_Next;
        Entry* removed = *link;
        if (!removed)
            return 0;
        *link = removed->m_Next;

        Entry* last = &m_Pool.Back();
        if (removed != last) {
            Entry** lastLink = &m_Table[BucketOf(last->m_Key)];
            while (*lastLink != last)
                lastLink = &(*lastLink)->m_Next;
            *lastLink = removed;
            removed->m_Key = std::move(last->m_Key);
            removed->m_Data = std::move(last->m_Data);
            removed->m_Next = last->m_Next;
        }
        m_Pool.PopBack();
        return 1;
    }

    // Bucket count and pool capacity are kept.
    void Clear()
    {
        m_Pool.Resize(0);
        ClearBuckets();
    }

    // Entries that share a chain in the new buckets come out in reverse order
    // of the old walk.
    void Rehash(int bucketCount)
    {
        int count = 4;
        while (count < bucketCount && count < (1 << 30))
            count <<= 1;
        while (PoolCapacityFor(count) < m_Pool.Size())
            count <<= 1;

        XClassArray<Entry> pool;
        pool.Reserve(PoolCapacityFor(count));
        pool.Resize(m_Pool.Size());
        for (int i = 0; i < m_Pool.Size(); ++i) {
            pool[i].m_Key = std::move(m_Pool[i].m_Key);
            pool[i].m_Data = std::move(m_Pool[i].m_Data);
        }

        XArray<Entry*> table;
        table.Resize(count);
        for (int bucket = 0; bucket < count; ++bucket)
            table[bucket] = nullptr;
        const uint32_t mask = static_cast<uint32_t>(count - 1);
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket) {
            for (Entry* entry = m_Table[bucket]; entry; entry = entry->m_Next) {
                Entry* copy = pool.Begin() + (entry - m_Pool.Begin());
                const uint32_t newBucket = H()(copy->m_Key) & mask;
                copy->m_Next = table[newBucket];
                table[newBucket] = copy;
            }
        }
        m_Pool.Swap(pool);
        m_Table.Swap(table);
    }

    int Size() const { return m_Pool.Size(); }
    bool IsEmpty() const { return m_Pool.Size() == 0; }
    int GetBucketCount() const { return m_Table.Size(); }
    // Entries that fit before the table grows.
    int GetPoolCapacity() const { return m_Pool.Capacity(); }

    Iterator Begin() { return Iterator(FirstEntry(), this); }
    Iterator End() { return Iterator(nullptr, this); }
    ConstIterator Begin() const { return ConstIterator(FirstEntry(), this); }
    ConstIterator End() const { return ConstIterator(nullptr, this); }
    Iterator begin() { return Begin(); }
    Iterator end() { return End(); }
    ConstIterator begin() const { return Begin(); }
    ConstIterator end() const { return End(); }

private:
    friend class XHashTableIt<T, K, H, Eq>;
    friend class XHashTableConstIt<T, K, H, Eq>;

    static int PoolCapacityFor(int bucketCount) { return static_cast<int>(static_cast<float>(bucketCount) * 0.75f); }

    int BucketOf(const K& key) const { return static_cast<int>(H()(key) & static_cast<uint32_t>(m_Table.Size() - 1)); }

    void ClearBuckets()
    {
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket)
            m_Table[bucket] = nullptr;
    }

    Entry* FindEntry(const K& key) const
    {
        for (Entry* entry = m_Table[BucketOf(key)]; entry; entry = entry->m_Next)
            if (Eq()(entry->m_Key, key))
                return entry;
        return nullptr;
    }

    // The key is known to be absent. A new entry heads its chain.
    Entry* AddEntry(const K& key, const T& value)
    {
        if (m_Pool.Size() == m_Pool.Capacity()) {
            // The key or value may live in the pool that the rehash releases.
            const K keyCopy(key);
            const T valueCopy(value);
            Rehash(m_Table.Size() * 2);
            return PlaceEntry(keyCopy, valueCopy);
        }
        return PlaceEntry(key, value);
    }

    Entry* PlaceEntry(const K& key, const T& value)
    {
        const int bucket = BucketOf(key);
        m_Pool.Resize(m_Pool.Size() + 1);
        Entry* entry = &m_Pool.Back();
        entry->m_Key = key;
        entry->m_Data = value;
        entry->m_Next = m_Table[bucket];
        m_Table[bucket] = entry;
        return entry;
    }

    Entry* FirstEntry() const
    {
        for (int bucket = 0; bucket < m_Table.Size(); ++bucket)
            if (m_Table[bucket])
                return m_Table[bucket];
        return nullptr;
    }

    // After the last entry of a chain, the next non-empty bucket.
    Entry* NextEntry(const Entry* entry) const
    {
        if (entry->m_Next)
            return entry->m_Next;
        for (int bucket = BucketOf(entry->m_Key) + 1; bucket < m_Table.Size(); ++bucket)
            if (m_Table[bucket])
                return m_Table[bucket];
        return nullptr;
    }

    XArray<Entry*> m_Table;
    XClassArray<Entry> m_Pool;
};
