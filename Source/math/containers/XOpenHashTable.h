#pragma once
// Open-addressing table with linear probing for small maps of plain values;
// no allocation between rehashes. Keys are 32-bit integers (hashed as
// themselves) or, where a manager keys by object, pointers. The slot count is
// a power of two and the table doubles when the used-or-removed count reaches
// three quarters of it, so an empty slot always ends a probe.
#include "XClassArray.h"
#include "XHashFun.h"

template <class T, class K>
struct XOpenHashTableSlot
{
    enum State : int { Empty = 0, Used = 1, Removed = 2 };

    K m_Key{};
    T m_Value{};
    int m_State = Empty;
};

template <class T, class K = int, class H = XHashFun<K>, class Eq = XEqual<K>>
class XOpenHashTable;

template <class T, class K = int, class H = XHashFun<K>, class Eq = XEqual<K>>
class XOpenHashTableIt
{
public:
    using Table = XOpenHashTable<T, K, H, Eq>;

    XOpenHashTableIt() = default;
    XOpenHashTableIt(int slot, Table* table) : m_Slot(slot), m_Table(table) {}

    T& operator*() const { return m_Table->GetValue(m_Slot); }
    T* operator->() const { return &m_Table->GetValue(m_Slot); }
    const K& GetKey() const { return m_Table->GetKey(m_Slot); }
    int GetSlot() const { return m_Slot; }

    XOpenHashTableIt& operator++()
    {
        m_Slot = m_Table->NextUsedSlot(m_Slot + 1);
        return *this;
    }

    friend bool operator==(const XOpenHashTableIt& left, const XOpenHashTableIt& right)
    {
        return left.m_Slot == right.m_Slot;
    }
    friend bool operator!=(const XOpenHashTableIt& left, const XOpenHashTableIt& right)
    {
        return left.m_Slot != right.m_Slot;
    }

private:
    int m_Slot = -1;
    Table* m_Table = nullptr;
};

template <class T, class K, class H, class Eq>
class XOpenHashTable
{
public:
    using Slot = XOpenHashTableSlot<T, K>;
    using Iterator = XOpenHashTableIt<T, K, H, Eq>;

    static constexpr float LoadFactor = 0.75f;

    // The slot count is the power of two not above the initial size, and at
    // least 1 so that a table built with 0 works.
    explicit XOpenHashTable(int initialSize = 8)
    {
        int slotCount = 1;
        while (initialSize > 0 && slotCount <= initialSize / 2)
            slotCount <<= 1;
        Allocate(slotCount);
    }

    // Index of the used slot holding the key or, when the key is absent, of
    // the slot an insertion takes: the first removed slot met on the probe,
    // else the empty slot that ended it. The probe steps over removed slots,
    // so a key stored past one stays reachable. -1 after a full turn with
    // neither.
    int FindSlot(const K& key) const
    {
        const int mask = SlotCount() - 1;
        const int start = static_cast<int>(H()(key) & static_cast<uint32_t>(mask));
        int firstRemoved = -1;
        int index = start;
        do {
            const Slot& slot = m_Slots[index];
            if (slot.m_State == Slot::Empty)
                return firstRemoved >= 0 ? firstRemoved : index;
            if (slot.m_State == Slot::Used) {
                if (Eq()(slot.m_Key, key))
                    return index;
            } else if (firstRemoved < 0) {
                firstRemoved = index;
            }
            index = (index + 1) & mask;
        } while (index != start);
        return firstRemoved;
    }

    // Used slot of the key, or -1.
    int Find(const K& key) const
    {
        const int index = FindSlot(key);
        return index >= 0 && m_Slots[index].m_State == Slot::Used ? index : -1;
    }

    T* FindPtr(const K& key)
    {
        const int index = Find(key);
        return index >= 0 ? &m_Slots[index].m_Value : nullptr;
    }

    const T* FindPtr(const K& key) const
    {
        const int index = Find(key);
        return index >= 0 ? &m_Slots[index].m_Value : nullptr;
    }

    bool IsHere(const K& key) const { return Find(key) >= 0; }

    // 0 when the key is present and `replace` is false; otherwise 1.
    int Insert(const K& key, const T& value, bool replace = true)
    {
        int index = FindSlot(key);
        while (index < 0) {
            Rehash(SlotCount() * 2);
            index = FindSlot(key);
        }
        Slot& slot = m_Slots[index];
        if (slot.m_State == Slot::Used) {
            if (!replace)
                return 0;
        } else {
            if (slot.m_State == Slot::Empty)
                ++m_Filled;
            ++m_Live;
        }
        slot.m_Key = key;
        slot.m_Value = value;
        slot.m_State = Slot::Used;
        while (m_Filled >= m_Threshold)
            Rehash(SlotCount() * 2);
        return 1;
    }

    // The slot becomes removed; filled is unchanged until the next rehash.
    void RemoveSlot(int index)
    {
        if (index >= 0 && index < SlotCount() && m_Slots[index].m_State == Slot::Used) {
            m_Slots[index].m_State = Slot::Removed;
            --m_Live;
        }
    }

    int Remove(const K& key)
    {
        const int index = Find(key);
        if (index < 0)
            return 0;
        RemoveSlot(index);
        return 1;
    }

    void Clear()
    {
        for (Slot& slot : m_Slots)
            slot.m_State = Slot::Empty;
        m_Live = 0;
        m_Filled = 0;
    }

    // Used slots are inserted again in old slot order; removed ones vanish.
    void Rehash(int slotCount)
    {
        int count = 1;
        while (count < slotCount && count < (1 << 30))
            count <<= 1;
        while (ThresholdFor(count) <= m_Live)
            count <<= 1;

        XClassArray<Slot> old;
        old.Swap(m_Slots);
        Allocate(count);
        const int mask = count - 1;
        for (Slot& slot : old) {
            if (slot.m_State != Slot::Used)
                continue;
            int index = static_cast<int>(H()(slot.m_Key) & static_cast<uint32_t>(mask));
            while (m_Slots[index].m_State != Slot::Empty)
                index = (index + 1) & mask;
            m_Slots[index] = slot;
            ++m_Live;
            ++m_Filled;
        }
    }

    int Size() const { return m_Live; }
    bool IsEmpty() const { return m_Live == 0; }
    int SlotCount() const { return m_Slots.Size(); }
    int GetFilledCount() const { return m_Filled; }
    int GetThreshold() const { return m_Threshold; }

    bool IsUsed(int index) const { return m_Slots[index].m_State == Slot::Used; }
    const Slot& GetSlot(int index) const { return m_Slots[index]; }
    const K& GetKey(int index) const { return m_Slots[index].m_Key; }
    T& GetValue(int index) { return m_Slots[index].m_Value; }
    const T& GetValue(int index) const { return m_Slots[index].m_Value; }

    Iterator Begin() { return Iterator(NextUsedSlot(0), this); }
    Iterator End() { return Iterator(-1, this); }
    Iterator begin() { return Begin(); }
    Iterator end() { return End(); }

private:
    friend class XOpenHashTableIt<T, K, H, Eq>;

    static int ThresholdFor(int slotCount) { return static_cast<int>(static_cast<float>(slotCount) * LoadFactor); }

    void Allocate(int slotCount)
    {
        m_Slots.Clear();
        m_Slots.Resize(slotCount);
        for (Slot& slot : m_Slots)
            slot.m_State = Slot::Empty;
        m_Live = 0;
        m_Filled = 0;
        m_Threshold = ThresholdFor(slotCount);
    }

    int NextUsedSlot(int index) const
    {
        for (; index < SlotCount(); ++index)
            if (m_Slots[index].m_State == Slot::Used)
                return index;
        return -1;
    }

    XClassArray<Slot> m_Slots;
    int m_Live = 0;
    int m_Filled = 0;
    int m_Threshold = 0;
};
