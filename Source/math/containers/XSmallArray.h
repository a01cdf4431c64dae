#pragma once
// An array of which the first InlineCount entries live in the array itself;
// a longer list moves to a block that doubles as it grows. For the
// per-object lists that nearly always hold one or two entries, so that
// making or loading such an object allocates nothing for them. Where the
// entries are is found from the array's own fields, so the object holding
// it may be moved bytewise; a pointer into the entries, as with every array,
// holds only until the next change. Entries move by raw memory copy.
#include <cstring>
#include <type_traits>

template <class T, int InlineCount>
class XSmallArray
{
    static_assert(std::is_trivially_copyable_v<T> && InlineCount > 0);

public:
    XSmallArray() = default;
    XSmallArray(const XSmallArray& source) { CopyFrom(source); }
    XSmallArray& operator=(const XSmallArray& source)
    {
        if (&source != this) {
            Clear();
            CopyFrom(source);
        }
        return *this;
    }
    ~XSmallArray() { Release(); }

    int Size() const { return m_Size; }
    bool IsEmpty() const { return m_Size == 0; }

    T* Begin() { return Data(); }
    T* End() { return Data() + m_Size; }
    const T* Begin() const { return Data(); }
    const T* End() const { return Data() + m_Size; }
    T* begin() { return Begin(); }
    T* end() { return End(); }
    const T* begin() const { return Begin(); }
    const T* end() const { return End(); }
    T& operator[](int index) { return Data()[index]; }
    const T& operator[](int index) const { return Data()[index]; }

    // Index of the first equal entry, or -1.
    int GetPosition(const T& value) const
    {
        const T* entries = Data();
        for (int index = 0; index < m_Size; ++index)
            if (entries[index] == value)
                return index;
        return -1;
    }
    bool IsHere(const T& value) const { return GetPosition(value) >= 0; }

    // Keeps the first min(Size, count) entries; new entries are not set. A
    // block is kept for the entries to come.
    void Resize(int count)
    {
        if (count < 0)
            count = 0;
        Reserve(count);
        m_Size = count;
    }
    // Empties the array and releases its block.
    void Clear()
    {
        Release();
        m_Capacity = 0;
        m_Size = 0;
        for (T& entry : m_Inline)
            entry = T();
    }

    void PushBack(const T& value) { Insert(m_Size, value); }
    // index in [0, Size].
    void Insert(int index, const T& value)
    {
        if (m_Size == Capacity())
            Reserve(m_Size * 2);
        T* entries = Data();
        std::memmove(static_cast<void*>(entries + index + 1), entries + index,
                     static_cast<size_t>(m_Size - index) * sizeof(T));
        entries[index] = value;
        ++m_Size;
    }
    // index in [0, Size); the entries after it move up one.
    void RemoveAt(int index)
    {
        T* entries = Data();
        std::memmove(static_cast<void*>(entries + index), entries + index + 1,
                     static_cast<size_t>(m_Size - index - 1) * sizeof(T));
        --m_Size;
    }

private:
    T* Data() { return const_cast<T*>(static_cast<const XSmallArray*>(this)->Data()); }
    // The block while there is one, the entries themselves otherwise. On
    // x86-64 a conditional move of the block's address over the entries',
    // both in this object: no branch, where the compiler's own form tests
    // and branches before every access to the entries.
    const T* Data() const
    {
#if defined(__GNUC__) && defined(__x86_64__)
        const T* data = m_Inline;
        asm("cmpl $0, %[capacity]\n\tcmovne %[block], %[data]"
            : [data] "+r"(data)
            : [capacity] "m"(m_Capacity), [block] "m"(m_Block)
            : "cc");
        return data;
#else
        return m_Capacity ? m_Block : m_Inline;
#endif
    }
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
        const int capacity = count > 2 * InlineCount ? count : 2 * InlineCount;
        T* block = new T[capacity];
        std::memcpy(static_cast<void*>(block), Data(), static_cast<size_t>(m_Size) * sizeof(T));
        Release();
        m_Block = block;
        m_Capacity = capacity;
    }
    void CopyFrom(const XSmallArray& source)
    {
        Reserve(source.m_Size);
        std::memcpy(static_cast<void*>(Data()), source.Data(), static_cast<size_t>(source.m_Size) * sizeof(T));
        m_Size = source.m_Size;
    }

    // The block while m_Capacity is not 0, the entries themselves otherwise.
    union
    {
        T* m_Block;
        T m_Inline[InlineCount] = {};
    };
    int m_Size = 0;
    int m_Capacity = 0;
};
