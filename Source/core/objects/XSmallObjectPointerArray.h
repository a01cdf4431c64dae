#pragma once
// Object pointers of which the first two live in the array itself; a longer
// list moves to a block that doubles as it grows. Made for the per-object
// lists that nearly always hold one or two entries (a behaviour's pins and
// parameters), so that making or loading such an object allocates nothing
// for them. Answers as XSObjectPointerArray does, entry for entry. Where the
// entries are is found from the array's own fields, so the object holding
// it may be moved bytewise; a pointer into the entries, as with every array,
// holds only until the next change.
#include <cstring>

#include "OXDefines.h"

class OXObject;
class OXStateChunk;
class OXDependenciesContext;

class XSmallObjectPointerArray
{
public:
    XSmallObjectPointerArray() = default;
    XSmallObjectPointerArray(const XSmallObjectPointerArray& source) { CopyFrom(source); }
    XSmallObjectPointerArray& operator=(const XSmallObjectPointerArray& source)
    {
        if (&source != this) {
            Clear();
            CopyFrom(source);
        }
        return *this;
    }
    ~XSmallObjectPointerArray() { Release(); }

    int Size() const { return m_Size; }
    bool IsEmpty() const { return m_Size == 0; }

    OXObject** Begin() { return Data(); }
    OXObject** End() { return Data() + m_Size; }
    OXObject* const* Begin() const { return Data(); }
    OXObject* const* End() const { return Data() + m_Size; }
    OXObject** begin() { return Begin(); }
    OXObject** end() { return End(); }
    OXObject* const* begin() const { return Begin(); }
    OXObject* const* end() const { return End(); }
    OXObject*& operator[](int index) { return Data()[index]; }
    OXObject* const& operator[](int index) const { return Data()[index]; }

    // Index of the first equal entry, or -1.
    int GetPosition(const OXObject* value) const
    {
        OXObject* const* entries = Data();
        for (int index = 0; index < m_Size; ++index)
            if (entries[index] == value)
                return index;
        return -1;
    }
    bool IsHere(const OXObject* value) const { return GetPosition(value) >= 0; }

    // Keeps the first min(Size, count) entries; new entries are not set.
    void Resize(int count)
    {
        if (count < 0)
            count = 0;
        Reserve(count);
        m_Size = count;
    }
    void Clear()
    {
        Release();
        m_Block = nullptr;
        m_Size = 0;
        m_Capacity = 0;
    }

    void PushBack(OXObject* value) { Insert(m_Size, value); }
    // index in [0, Size].
    void Insert(int index, OXObject* value)
    {
        if (m_Size == Capacity())
            Reserve(m_Size * 2);
        OXObject** entries = Data();
        std::memmove(entries + index + 1, entries + index, static_cast<size_t>(m_Size - index) * sizeof(OXObject*));
        entries[index] = value;
        ++m_Size;
    }
    // index in [0, Size); the entries after it move up one.
    void RemoveAt(int index)
    {
        OXObject** entries = Data();
        std::memmove(entries + index, entries + index + 1, static_cast<size_t>(m_Size - index - 1) * sizeof(OXObject*));
        --m_Size;
    }

    void Save(OXStateChunk* chunk) const;
    void Prepare(OXDependenciesContext& context) const;
    void Remap(OXDependenciesContext& context);

private:
    static constexpr int InlineCount = 2;

    OXObject** Data() { return m_Capacity ? m_Block : m_Inline; }
    OXObject* const* Data() const { return m_Capacity ? m_Block : m_Inline; }
    int Capacity() const { return m_Capacity ? m_Capacity : InlineCount; }
    void Release()
    {
        if (m_Capacity)
            delete[] m_Block;
    }
    // Room for at least count entries; the entries held stay.
    void Reserve(int count)
    {
        if (count <= Capacity())
            return;
        const int capacity = count > 4 ? count : 4;
        auto** block = new OXObject*[capacity];
        std::memcpy(block, Data(), static_cast<size_t>(m_Size) * sizeof(OXObject*));
        Release();
        m_Block = block;
        m_Capacity = capacity;
    }
    void CopyFrom(const XSmallObjectPointerArray& source)
    {
        Reserve(source.m_Size);
        std::memcpy(Data(), source.Data(), static_cast<size_t>(source.m_Size) * sizeof(OXObject*));
        m_Size = source.m_Size;
    }

    // The block while m_Capacity is not 0, the entries themselves otherwise.
    union
    {
        OXObject** m_Block;
        OXObject* m_Inline[InlineCount] = {};
    };
    int m_Size = 0;
    int m_Capacity = 0;
};
