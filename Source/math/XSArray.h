/*
 * Stores elements in a heap block known only by its start and end, so the size is the distance
 * between them and an empty array has no block. Insert, RemoveAt and Resize follow one pattern:
 * allocate a block of the new size, copy the kept parts with CopyElements, then let Replace
 * release the old block and install the new one. Each such change leaves earlier pointers and
 * iterators dangling. T must be trivially copyable, because a byte copy of an owning object would
 * leave two owners of the same resource.
 */
#pragma once
// Compact array without spare capacity: the block always holds exactly Size
// elements, and every insertion or removal reallocates it. Kept for the many
// small lists stored per object. Elements move by raw memory copy.
#include <cstring>
#include <utility>

template <class T>
class XSArray
{
public:
    using Iterator = T*;
    using ConstIterator = const T*;

    XSArray() = default;

    XSArray(const XSArray& source) { CopyFrom(source); }

    XSArray(XSArray&& source) noexcept : m_Begin(source.m_Begin), m_End(source.m_End)
    {
        source.m_Begin = source.m_End = nullptr;
    }

    ~XSArray() { delete[] m_Begin; }

    XSArray& operator=(const XSArray& source)
    {
        if (&source != this) {
            // Clear also prepares for CopyFrom, which expects null pointers. The self test above
            // matters because Clear would otherwise destroy the source.
            Clear();
            CopyFrom(source);
        }
        return *this;
    }

    XSArray& operator=(XSArray&& source) noexcept
    {
        if (&source != this) {
            delete[] m_Begin;
            m_Begin = source.m_Begin;
            m_End = source.m_End;
            source.m_Begin = source.m_End = nullptr;
        }
        return *this;
    }

    int Size() const { return static_cast<int>(m_End - m_Begin); }
    bool IsEmpty() const { return m_End == m_Begin; }

    // Keeps the first min(Size, count) elements; new elements are uninitialised.
    void Resize(int count)
    {
        if (count == Size())
            return;
        T* block = count > 0 ? new T[count] : nullptr;
        // A negative count makes kept negative too; CopyElements then copies nothing and the array
        // ends up empty.
        const int kept = count < Size() ? count : Size();
        CopyElements(block, m_Begin, kept);
        Replace(block, count > 0 ? count : 0);
    }

    void Clear()
    {
        delete[] m_Begin;
        m_Begin = m_End = nullptr;
    }

    void Swap(XSArray& other) noexcept
    {
        std::swap(m_Begin, other.m_Begin);
        std::swap(m_End, other.m_End);
    }

    T* Begin() { return m_Begin; }
    T* End() { return m_End; }
    const T* Begin() const { return m_Begin; }
    const T* End() const { return m_End; }
    T* begin() { return m_Begin; }
    T* end() { return m_End; }
    const T* begin() const { return m_Begin; }
    const T* end() const { return m_End; }

    T& operator[](int index) { return m_Begin[index]; }
    const T& operator[](int index) const { return m_Begin[index]; }
    T& Front() { return *m_Begin; }
    const T& Front() const { return *m_Begin; }
    T& Back() { return *(m_End - 1); }
    const T& Back() const { return *(m_End - 1); }

    // The old block is released only after the value is copied, so a value
    // taken from this array is safe.
    void Insert(T* position, const T& value)
    {
        // With 3 elements and index 1, a block of 4 receives one element, the value at slot 1,
        // then the other two from slot 2 on.
        const int size = Size();
        const int before = static_cast<int>(position - m_Begin);
        T* block = new T[size + 1];
        CopyElements(block, m_Begin, before);
        block[before] = value;
        CopyElements(block + before + 1, position, size - before);
        Replace(block, size + 1);
    }

    void Insert(int index, const T& value) { Insert(m_Begin + index, value); }
    // Costs a full copy each time: filling an array with 100 single pushes copies 4950 elements.
    // Resize followed by indexing allocates once.
    void PushBack(const T& value) { Insert(m_End, value); }
    void PushFront(const T& value) { Insert(m_Begin, value); }

    int AddIfNotHere(const T& value)
    {
        if (IsHere(value))
            return 0;
        PushBack(value);
        return 1;
    }

    // Returns the position of the element that followed, in the new block.
    T* RemoveAt(T* position)
    {
        const int size = Size();
        const int before = static_cast<int>(position - m_Begin);
        // Removing the only element leaves no block, so null is returned, which equals End().
        // Removing the last of several returns End() as well. The position must be an element, not
        // End().
        T* block = size > 1 ? new T[size - 1] : nullptr;
        CopyElements(block, m_Begin, before);
        CopyElements(block + before, position + 1, size - before - 1);
        Replace(block, size - 1);
        return m_Begin ? m_Begin + before : nullptr;
    }

    T* RemoveAt(int index) { return RemoveAt(m_Begin + index); }

    int Remove(const T& value)
    {
        // Stops at the first match, so equal elements further on remain.
        T* position = Find(value);
        if (position == m_End)
            return 0;
        RemoveAt(position);
        return 1;
    }

    T* Find(const T& value)
    {
        for (T* element = m_Begin; element != m_End; ++element)
            if (*element == value)
                return element;
        return m_End;
    }

    // The cast only shares the search loop; nothing is modified through it.
    const T* Find(const T& value) const { return const_cast<XSArray*>(this)->Find(value); }

    int GetPosition(const T& value) const
    {
        const T* position = Find(value);
        return position == m_End ? -1 : static_cast<int>(position - m_Begin);
    }

    bool IsHere(const T& value) const { return Find(value) != m_End; }

private:
    static void CopyElements(T* destination, const T* source, int count)
    {
        // An empty array passes null pointers here, which memcpy does not accept even for zero
        // bytes.
        if (count > 0 && destination && source)
            std::memcpy(static_cast<void*>(destination), static_cast<const void*>(source),
                        static_cast<size_t>(count) * sizeof(T));
    }

    void CopyFrom(const XSArray& source)
    {
        // Overwrites the pointers without releasing anything, so it may run only on an array
        // without a block. An empty source leaves them null.
        const int count = source.Size();
        if (count > 0) {
            m_Begin = new T[count];
            CopyElements(m_Begin, source.m_Begin, count);
            m_End = m_Begin + count;
        }
    }

    void Replace(T* block, int count)
    {
        // Takes ownership of the block. Whatever is needed from the old one must be copied before
        // this call.
        delete[] m_Begin;
        m_Begin = block;
        m_End = block ? block + count : nullptr;
    }

    // Both are null when the array is empty; otherwise they enclose the whole block.
    T* m_Begin = nullptr;
    T* m_End = nullptr;
};
