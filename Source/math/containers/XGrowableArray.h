/*
 * Owns one new[] block through three pointers: live elements run from m_Begin to m_End, spare
 * slots from there to m_AllocatedEnd, and all three are null without a block. Copies duplicate the
 * live elements through CopyElements, while moves and swaps only exchange pointers.
 */
#pragma once
// Storage shared by the arrays that keep spare slots past Size: a block of
// default-constructed elements with its end of allocation. CopyElements is
// how the owning array moves elements between blocks.
#include "XArrayBase.h"

#include <utility>

template <class T, void (*CopyElements)(T*, const T*, int)>
class XGrowableArray : public XArrayBase<T>
{
public:
    int Capacity() const { return static_cast<int>(m_AllocatedEnd - m_Begin); }

    // Gives the block back, so Capacity() drops to 0 as well as Size().
    void Clear()
    {
        delete[] m_Begin;
        m_Begin = m_End = m_AllocatedEnd = nullptr;
    }

protected:
    using XArrayBase<T>::m_Begin;
    using XArrayBase<T>::m_End;

    XGrowableArray() = default;

    XGrowableArray(const XGrowableArray& source) : XArrayBase<T>()
    {
        const int count = source.Size();
        if (count > 0) {
            m_Begin = new T[count];
            CopyElements(m_Begin, source.m_Begin, count);
            m_End = m_Begin + count;
            // A copy has no spare slots: a source of size 3 and capacity 8 yields capacity 3.
            m_AllocatedEnd = m_End;
        }
    }

    XGrowableArray(XGrowableArray&& source) noexcept
        : XArrayBase<T>(source.m_Begin, source.m_End), m_AllocatedEnd(source.m_AllocatedEnd)
    {
        // Otherwise both destructors would delete[] the same block.
        source.m_Begin = source.m_End = source.m_AllocatedEnd = nullptr;
    }

    ~XGrowableArray() { delete[] m_Begin; }

    XGrowableArray& operator=(const XGrowableArray& source)
    {
        if (&source == this)
            return *this;
        const int count = source.Size();
        if (count == 0) {
            // The block is kept for reuse, its elements still constructed.
            m_End = m_Begin;
            return *this;
        }
        // Assigning 3 elements into a capacity of 8 reuses the block and keeps all 8 slots.
        if (count > Capacity()) {
            delete[] m_Begin;
            m_Begin = new T[count];
            m_AllocatedEnd = m_Begin + count;
        }
        CopyElements(m_Begin, source.m_Begin, count);
        m_End = m_Begin + count;
        return *this;
    }

    XGrowableArray& operator=(XGrowableArray&& source) noexcept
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

    // Elements stay at their addresses, so pointers to them now refer into the other array.
    void SwapStorage(XGrowableArray& other) noexcept
    {
        std::swap(m_Begin, other.m_Begin);
        std::swap(m_End, other.m_End);
        std::swap(m_AllocatedEnd, other.m_AllocatedEnd);
    }

    T* m_AllocatedEnd = nullptr;
};
