/*
 * Keeps elements in one owned block described by three pointers: its start, the end of the used
 * part and the end of the allocation. Size and capacity are differences of these, and all three
 * are null while there is no block. Appending and inserting double a full block, while Reserve and
 * Resize allocate exactly what is asked. Any growth replaces the block, so element pointers and
 * references taken earlier then dangle.
 */
#pragma once
// Growable array of plain values. Storage is a block of default-constructed
// elements from the global array allocation; elements move between blocks by
// raw memory copy, so the element type must be safely copyable bytewise.
#include <cstring>
#include <utility>

template <class T>
class XArray
{
public:
    using Iterator = T*;
    using ConstIterator = const T*;

    XArray() = default;

    // Allocates for the source's size, not its capacity, so the copy has no spare room; an empty
    // source allocates nothing.
    XArray(const XArray& source)
    {
        const int count = source.Size();
        if (count > 0) {
            m_Begin = new T[count];
            CopyElements(m_Begin, source.m_Begin, count);
            m_End = m_Begin + count;
            m_AllocatedEnd = m_End;
        }
    }

    XArray(XArray&& source) noexcept
        : m_Begin(source.m_Begin), m_End(source.m_End), m_AllocatedEnd(source.m_AllocatedEnd)
    {
        // Without this both arrays would delete the same block.
        source.m_Begin = source.m_End = source.m_AllocatedEnd = nullptr;
    }

    ~XArray() { delete[] m_Begin; }

    XArray& operator=(const XArray& source)
    {
        if (&source == this)
            return *this;
        const int count = source.Size();
        if (count == 0) {
            // Copying an empty array keeps this one's block for reuse.
            m_End = m_Begin;
            return *this;
        }
        if (count > Capacity()) {
            // The old elements are about to be overwritten, so they are not carried over as
            // Reallocate would do.
            delete[] m_Begin;
            m_Begin = new T[count];
            m_AllocatedEnd = m_Begin + count;
        }
        CopyElements(m_Begin, source.m_Begin, count);
        m_End = m_Begin + count;
        return *this;
    }

    XArray& operator=(XArray&& source) noexcept
    {
        if (&source != this) {
            delete[] m_Begin;
            m_Begin = source.m_Begin;
            m_End = source.m_End;
            m_AllocatedEnd = source.m_AllocatedEnd;
            source.m_Begin = source.m_End = source.m_AllocatedEnd = nullptr;
        }
        return *this;
    }

    // Storage and size

    int Size() const { return static_cast<int>(m_End - m_Begin); }
    int Capacity() const { return static_cast<int>(m_AllocatedEnd - m_Begin); }
    bool IsEmpty() const { return m_End == m_Begin; }

    // Never shrinks the block and leaves the size alone.
    void Reserve(int count)
    {
        if (count > Capacity())
            Reallocate(count);
    }

    // New elements are left uninitialised; shrinking keeps the storage.
    void Resize(int count)
    {
        if (count < 0)
            count = 0;
        if (count == 0 && m_Begin == nullptr)
            return;
        // Grows to exactly count, so a PushBack right after such a growth reallocates again.
        if (count > Capacity())
            Reallocate(count);
        m_End = m_Begin + count;
    }

    // Gives the block back, unlike Resize(0), which keeps it.
    void Clear()
    {
        delete[] m_Begin;
        m_Begin = m_End = m_AllocatedEnd = nullptr;
    }

    // Exchanges just the pointers; element addresses stay valid but belong to the other array.
    void Swap(XArray& other) noexcept
    {
        std::swap(m_Begin, other.m_Begin);
        std::swap(m_End, other.m_End);
        std::swap(m_AllocatedEnd, other.m_AllocatedEnd);
    }

    // Access (indices are not checked)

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
    // Front and Back need a non-empty array.
    T& Front() { return *m_Begin; }
    const T& Front() const { return *m_Begin; }
    T& Back() { return *(m_End - 1); }
    const T& Back() const { return *(m_End - 1); }

    // Insertion

    void PushBack(const T& value)
    {
        if (m_End == m_AllocatedEnd) {
            // The value may live in the block that growth releases.
            const T copy = value;
            // Grow moves m_End into the new block, so the element is written after it.
            Grow();
            *m_End++ = copy;
            return;
        }
        *m_End++ = value;
    }

    void PushFront(const T& value) { Insert(m_Begin, value); }

    // The position must lie between Begin and End; End appends. After growth the caller's position
    // points into the released block.
    void Insert(T* position, const T& value)
    {
        if (m_End == m_AllocatedEnd) {
            const T copy = value;
            // Taken while the old block still exists. Inserting at index 1 of a full array of 4
            // gives before 1, after 3 and capacity 8; the tail lands at index 2 and the size
            // becomes 5.
            const int before = static_cast<int>(position - m_Begin);
            const int after = Size() - before;
            const int newCapacity = GrownCapacity();
            T* block = new T[newCapacity];
            CopyElements(block, m_Begin, before);
            block[before] = copy;
            CopyElements(block + before + 1, position, after);
            delete[] m_Begin;
            m_Begin = block;
            m_End = block + before + 1 + after;
            m_AllocatedEnd = block + newCapacity;
            return;
        }
        // The value may be an element of this array, which the shift would overwrite or move.
        const T copy = value;
        MoveElements(position + 1, position, static_cast<int>(m_End - position));
        *position = copy;
        ++m_End;
    }

    void Insert(int index, const T& value) { Insert(m_Begin + index, value); }

    // 1 when appended, 0 when an equal element was already present.
    int AddIfNotHere(const T& value)
    {
        if (IsHere(value))
            return 0;
        PushBack(value);
        return 1;
    }

    // Removal

    // Returns the position, which now holds the element that followed.
    T* RemoveAt(T* position)
    {
        // The position must be an existing element, not End. For the last element nothing moves
        // and just the end steps back.
        MoveElements(position, position + 1, static_cast<int>(m_End - position - 1));
        --m_End;
        return position;
    }

    T* RemoveAt(int index) { return RemoveAt(m_Begin + index); }

    // Removes the first equal element; 1 when found, 0 otherwise.
    int Remove(const T& value)
    {
        T* position = Find(value);
        if (position == m_End)
            return 0;
        RemoveAt(position);
        return 1;
    }

    // Needs a non-empty array. The capacity stays, and the element's destructor runs when the
    // block is deleted.
    void PopBack() { --m_End; }
    void PopFront() { RemoveAt(m_Begin); }

    // Search

    // Position of the first equal element, or End.
    T* Find(const T& value)
    {
        for (T* element = m_Begin; element != m_End; ++element)
            if (*element == value)
                return element;
        return m_End;
    }

    // The cast is sound because the non-const Find modifies nothing.
    const T* Find(const T& value) const { return const_cast<XArray*>(this)->Find(value); }

    // Index of the first equal element, or -1.
    int GetPosition(const T& value) const
    {
        const T* position = Find(value);
        return position == m_End ? -1 : static_cast<int>(position - m_Begin);
    }

    bool IsHere(const T& value) const { return Find(value) != m_End; }

private:
    // For separate blocks; MoveElements handles overlapping ranges. The null tests let callers
    // pass the pointers of an array without a block.
    static void CopyElements(T* destination, const T* source, int count)
    {
        if (count > 0 && destination && source)
            std::memcpy(static_cast<void*>(destination), static_cast<const void*>(source),
                        static_cast<size_t>(count) * sizeof(T));
    }

    static void MoveElements(T* destination, const T* source, int count)
    {
        if (count > 0 && destination && source)
            std::memmove(static_cast<void*>(destination), static_cast<const void*>(source),
                         static_cast<size_t>(count) * sizeof(T));
    }

    // Called on a full array, where size equals capacity: it goes 2, 4, 8 and so on, which keeps
    // the average cost of PushBack constant.
    int GrownCapacity() const
    {
        const int size = Size();
        return size == 0 ? 2 : size * 2;
    }

    void Grow() { Reallocate(GrownCapacity()); }

    void Reallocate(int newCapacity)
    {
        // Keeps as many elements as fit; a capacity of 0 or less keeps none and leaves all three
        // pointers null.
        const int kept = Size() < newCapacity ? Size() : (newCapacity > 0 ? newCapacity : 0);
        T* block = newCapacity > 0 ? new T[newCapacity] : nullptr;
        // The copy must come before the delete, which releases its source.
        CopyElements(block, m_Begin, kept);
        delete[] m_Begin;
        m_Begin = block;
        m_End = block ? block + kept : nullptr;
        m_AllocatedEnd = block ? block + newCapacity : nullptr;
    }

    T* m_Begin = nullptr;
    T* m_End = nullptr;
    T* m_AllocatedEnd = nullptr;
};
