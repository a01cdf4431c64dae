#pragma once
// Growable array of plain values. Storage is a block of default-constructed
// elements from the global array allocation; elements move between blocks by
// raw memory copy, so the element type must be safely copyable bytewise.
#include "XGrowableArray.h"

template <class T>
class XArray : public XGrowableArray<T, XCopyElementBytes<T>>
{
    using Storage = XGrowableArray<T, XCopyElementBytes<T>>;
    using Storage::m_AllocatedEnd;
    using Storage::m_Begin;
    using Storage::m_End;

public:
    using Storage::Capacity;
    using Storage::Find;
    using Storage::IsHere;
    using Storage::Size;

    XArray() = default;

    // Storage and size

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
        if (count > Capacity())
            Reallocate(count);
        m_End = m_Begin + count;
    }

    void Swap(XArray& other) noexcept { Storage::SwapStorage(other); }

    // Insertion

    void PushBack(const T& value)
    {
        if (m_End == m_AllocatedEnd) {
            // The value may live in the block that growth releases.
            const T copy = value;
            Grow();
            *m_End++ = copy;
            return;
        }
        *m_End++ = value;
    }

    void PushFront(const T& value) { Insert(m_Begin, value); }

    void Insert(T* position, const T& value)
    {
        if (m_End == m_AllocatedEnd) {
            const T copy = value;
            const int before = static_cast<int>(position - m_Begin);
            const int after = Size() - before;
            const int newCapacity = GrownCapacity();
            T* block = new T[newCapacity];
            XCopyElementBytes(block, m_Begin, before);
            block[before] = copy;
            XCopyElementBytes(block + before + 1, position, after);
            delete[] m_Begin;
            m_Begin = block;
            m_End = block + before + 1 + after;
            m_AllocatedEnd = block + newCapacity;
            return;
        }
        const T copy = value;
        XMoveElementBytes(position + 1, position, static_cast<int>(m_End - position));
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
        XMoveElementBytes(position, position + 1, static_cast<int>(m_End - position - 1));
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

    void PopBack() { --m_End; }
    void PopFront() { RemoveAt(m_Begin); }

private:
    int GrownCapacity() const
    {
        const int size = Size();
        return size == 0 ? 2 : size * 2;
    }

    void Grow() { Reallocate(GrownCapacity()); }

    void Reallocate(int newCapacity)
    {
        const int kept = Size() < newCapacity ? Size() : (newCapacity > 0 ? newCapacity : 0);
        T* block = newCapacity > 0 ? new T[newCapacity] : nullptr;
        XCopyElementBytes(block, m_Begin, kept);
        delete[] m_Begin;
        m_Begin = block;
        m_End = block ? block + kept : nullptr;
        m_AllocatedEnd = block ? block + newCapacity : nullptr;
    }
};
