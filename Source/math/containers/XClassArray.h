#pragma once
// Growable array of objects. Every slot of the block holds a constructed
// object from allocation until release, the slots past Size too; elements
// move between blocks by assignment, and later insertions assign into the
// objects left in the spare slots.
#include "XGrowableArray.h"

template <class T>
class XClassArray : public XGrowableArray<T, XAssignElements<T>>
{
    using Storage = XGrowableArray<T, XAssignElements<T>>;
    using Storage::m_AllocatedEnd;
    using Storage::m_Begin;
    using Storage::m_End;

public:
    using Storage::Capacity;
    using Storage::Find;
    using Storage::IsHere;
    using Storage::Size;

    XClassArray() = default;

    // Always a new block of exactly `count` slots, so it can shrink too.
    void Reserve(int count)
    {
        const int kept = count < Size() ? (count > 0 ? count : 0) : Size();
        T* block = count > 0 ? new T[count] : nullptr;
        XAssignElements(block, m_Begin, kept);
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
        if (m_Begin)
            m_End = m_Begin + count;
    }

    void Swap(XClassArray& other) noexcept { Storage::SwapStorage(other); }

    void PushBack(const T& value) { Insert(m_End, value); }
    void PushFront(const T& value) { Insert(m_Begin, value); }

    void Insert(T* position, const T& value)
    {
        if (m_End == m_AllocatedEnd) {
            InsertGrowing(static_cast<int>(position - m_Begin), value);
            return;
        }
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
        T* position = Find(value);
        if (position == m_End)
            return 0;
        RemoveAt(position);
        return 1;
    }

    void PopBack() { --m_End; }

private:
    void ShiftUpAndAssign(T* position, const T& value)
    {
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
        const int newCapacity = capacity == 0 ? 1 : capacity * 2;
        T* block = new T[newCapacity];
        XAssignElements(block, m_Begin, before);
        block[before] = value;
        XAssignElements(block + before + 1, m_Begin + before, size - before);
        delete[] m_Begin;
        m_Begin = block;
        m_End = block + size + 1;
        m_AllocatedEnd = block + newCapacity;
    }
};
