/*
 * Keeps objects in one heap block described by three pointers: its start, the end of the elements
 * in use and the end of the block. Insertions all pass through Insert, which shifts the tail up
 * into a spare slot or, when none is left, hands over to InsertGrowing for a larger block. Lookups
 * scan with == and report a miss as the end pointer, which the removal, position and membership
 * methods test for. T needs a default constructor and assignment. Whatever replaces the block
 * leaves earlier pointers and iterators dangling.
 */
#pragma once
// Growable array of objects. Every slot of the block holds a constructed
// object from allocation until release, the slots past Size too; elements
// move between blocks by assignment, and later insertions assign into the
// objects left in the spare slots.
#include <utility>

template <class T>
class XClassArray
{
public:
    using Iterator = T*;
    using ConstIterator = const T*;

    XClassArray() = default;

    // The copy gets no spare slots: copying 3 elements out of a block of 8 allocates 3, so the
    // first insertion into the copy reallocates.
    XClassArray(const XClassArray& source)
    {
        const int count = source.Size();
        if (count > 0) {
            m_Begin = new T[count];
            AssignElements(m_Begin, source.m_Begin, count);
            m_End = m_Begin + count;
            m_AllocatedEnd = m_End;
        }
    }

    XClassArray(XClassArray&& source) noexcept
        : m_Begin(source.m_Begin), m_End(source.m_End), m_AllocatedEnd(source.m_AllocatedEnd)
    {
        source.m_Begin = source.m_End = source.m_AllocatedEnd = nullptr;
    }

    ~XClassArray() { delete[] m_Begin; }

    XClassArray& operator=(const XClassArray& source)
    {
        if (&source == this)
            return *this;
        const int count = source.Size();
        // An empty source only moves the end back, so the block and its capacity stay for later
        // insertions.
        if (count == 0) {
            m_End = m_Begin;
            return *this;
        }
        // A block that is large enough is reused: 3 elements assigned into a capacity of 8 leave
        // the capacity at 8.
        if (count > Capacity()) {
            delete[] m_Begin;
            m_Begin = new T[count];
            m_AllocatedEnd = m_Begin + count;
        }
        AssignElements(m_Begin, source.m_Begin, count);
        m_End = m_Begin + count;
        return *this;
    }

    XClassArray& operator=(XClassArray&& source) noexcept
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

    int Size() const { return static_cast<int>(m_End - m_Begin); }
    int Capacity() const { return static_cast<int>(m_AllocatedEnd - m_Begin); }
    bool IsEmpty() const { return m_End == m_Begin; }

    // Always a new block of exactly `count` slots, so it can shrink too.
    void Reserve(int count)
    {
        // The contents are cut as well: with 5 elements, Reserve(3) keeps the first 3, while zero
        // or a negative count keeps none and leaves the array without a block.
        const int kept = count < Size() ? (count > 0 ? count : 0) : Size();
        T* block = count > 0 ? new T[count] : nullptr;
        AssignElements(block, m_Begin, kept);
        delete[] m_Begin;
        m_Begin = block;
        m_End = block ? block + kept : nullptr;
        m_AllocatedEnd = block ? block + count : nullptr;
    }

    // Growing within the capacity exposes the objects left in the spare slots;
    // shrinking destroys nothing.
    void Resize(int count)
    {
        if (count < 0)
            count = 0;
        if (count > Capacity())
            Reserve(count);
        // Without a block, count can only be 0 here, since a larger one went through Reserve; the
        // end then stays null.
        if (m_Begin)
            m_End = m_Begin + count;
    }

    // Gives the block back, unlike Resize(0), which keeps the capacity.
    void Clear()
    {
        delete[] m_Begin;
        m_Begin = m_End = m_AllocatedEnd = nullptr;
    }

    void Swap(XClassArray& other) noexcept
    {
        std::swap(m_Begin, other.m_Begin);
        std::swap(m_End, other.m_End);
        std::swap(m_AllocatedEnd, other.m_AllocatedEnd);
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
    // Like Front, needs at least one element; neither checks.
    T& Back() { return *(m_End - 1); }
    const T& Back() const { return *(m_End - 1); }

    void PushBack(const T& value) { Insert(m_End, value); }
    void PushFront(const T& value) { Insert(m_Begin, value); }

    void Insert(T* position, const T& value)
    {
        if (m_End == m_AllocatedEnd) {
            // Passed as an index, because the pointer belongs to the block about to be released.
            InsertGrowing(static_cast<int>(position - m_Begin), value);
            return;
        }
        // Inserting element 1 of [a, b] at the front first moves b to slot 2 and a to slot 1, so
        // the reference would then read a. The slot at m_End counts too, since the shift writes
        // it.
        if (&value >= position && &value <= m_End) {
            // The shift would overwrite the value before it is assigned.
            const T copy(value);
            ShiftUpAndAssign(position, copy);
            return;
        }
        ShiftUpAndAssign(position, value);
    }

    void Insert(int index, const T& value) { Insert(m_Begin + index, value); }

    int AddIfNotHere(const T& value)
    {
        if (IsHere(value))
            return 0;
        PushBack(value);
        return 1;
    }

    // The tail moves down by assignment; the last slot keeps its object.
    T* RemoveAt(T* position)
    {
        for (T* element = position; element + 1 < m_End; ++element)
            *element = *(element + 1);
        --m_End;
        return position;
    }

    T* RemoveAt(int index) { return RemoveAt(m_Begin + index); }

    int Remove(const T& value)
    {
        // The value is not read again after the search, so it may refer to an element of this
        // array.
        T* position = Find(value);
        if (position == m_End)
            return 0;
        RemoveAt(position);
        return 1;
    }

    void PopBack() { --m_End; }

    T* Find(const T& value)
    {
        for (T* element = m_Begin; element != m_End; ++element)
            if (*element == value)
                return element;
        return m_End;
    }

    const T* Find(const T& value) const { return const_cast<XClassArray*>(this)->Find(value); }

    int GetPosition(const T& value) const
    {
        const T* position = Find(value);
        return position == m_End ? -1 : static_cast<int>(position - m_Begin);
    }

    bool IsHere(const T& value) const { return Find(value) != m_End; }

private:
    static void AssignElements(T* destination, const T* source, int count)
    {
        for (int i = 0; i < count; ++i)
            destination[i] = source[i];
    }

    void ShiftUpAndAssign(T* position, const T& value)
    {
        // Runs from the top down so that each element is read before its slot is overwritten.
        // Needs one spare slot, at m_End.
        for (T* element = m_End; element > position; --element)
            *element = *(element - 1);
        *position = value;
        ++m_End;
    }

    // The old block is released only after the value was assigned, so a
    // value taken from this array is safe.
    void InsertGrowing(int before, const T& value)
    {
        const int size = Size();
        const int capacity = Capacity();
        // The array is full here, so doubling always leaves room for one more: 0, 1, 2, 4, 8, or 3
        // to 6 after Reserve(3).
        const int newCapacity = capacity == 0 ? 1 : capacity * 2;
        T* block = new T[newCapacity];
        AssignElements(block, m_Begin, before);
        block[before] = value;
        AssignElements(block + before + 1, m_Begin + before, size - before);
        delete[] m_Begin;
        m_Begin = block;
        m_End = block + size + 1;
        m_AllocatedEnd = block + newCapacity;
    }

    // All three are null together, or m_Begin <= m_End <= m_AllocatedEnd within one block.
    T* m_Begin = nullptr;
    T* m_End = nullptr;
    T* m_AllocatedEnd = nullptr;
};
