#pragma once
// Compact array without spare capacity: the block always holds exactly Size
// elements, and every insertion or removal reallocates it. Kept for the many
// small lists stored per object. Elements move by raw memory copy.
#include "XArrayBase.h"

#include <utility>

template <class T>
class XSArray : public XArrayBase<T>
{
    using XArrayBase<T>::m_Begin;
    using XArrayBase<T>::m_End;

public:
    using XArrayBase<T>::Find;
    using XArrayBase<T>::IsHere;
    using XArrayBase<T>::Size;

    XSArray() = default;

    XSArray(const XSArray& source) : XArrayBase<T>() { CopyFrom(source); }

    XSArray(XSArray&& source) noexcept : XArrayBase<T>(source.m_Begin, source.m_End)
    {
        source.m_Begin = source.m_End = nullptr;
    }

    ~XSArray() { delete[] m_Begin; }

    XSArray& operator=(const XSArray& source)
    {
        if (&source != this) {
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

    // Keeps the first min(Size, count) elements; new elements are uninitialised.
    void Resize(int count)
    {
        if (count == Size())
            return;
        T* block = count > 0 ? new T[count] : nullptr;
        const int kept = count < Size() ? count : Size();
        XCopyElementBytes(block, m_Begin, kept);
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

    // The old block is released only after the value is copied, so a value
    // taken from this array is safe.
    void Insert(T* position, const T& value)
    {
        const int size = Size();
        const int before = static_cast<int>(position - m_Begin);
        T* block = new T[size + 1];
        XCopyElementBytes(block, m_Begin, before);
        block[before] = value;
        XCopyElementBytes(block + before + 1, position, size - before);
        Replace(block, size + 1);
    }

    void Insert(int index, const T& value) { Insert(m_Begin + index, value); }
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
        T* block = size > 1 ? new T[size - 1] : nullptr;
        XCopyElementBytes(block, m_Begin, before);
        XCopyElementBytes(block + before, position + 1, size - before - 1);
        Replace(block, size - 1);
        return m_Begin ? m_Begin + before : nullptr;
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

private:
    void CopyFrom(const XSArray& source)
    {
        const int count = source.Size();
        if (count > 0) {
            m_Begin = new T[count];
            XCopyElementBytes(m_Begin, source.m_Begin, count);
            m_End = m_Begin + count;
        }
    }

    void Replace(T* block, int count)
    {
        delete[] m_Begin;
        m_Begin = block;
        m_End = block ? block + count : nullptr;
    }
};
