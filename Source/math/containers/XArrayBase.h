#pragma once
// What the array templates share: the element range [Begin, End), element
// access and linear search, and the ways elements move between blocks.
// Storage, growth and the choice of move stay with each array.
#include <cstring>

// For element types that are safely copyable bytewise.
template <class T>
void XCopyElementBytes(T* destination, const T* source, int count)
{
    if (count > 0 && destination && source)
        std::memcpy(static_cast<void*>(destination), static_cast<const void*>(source),
                    static_cast<size_t>(count) * sizeof(T));
}

template <class T>
void XMoveElementBytes(T* destination, const T* source, int count)
{
    if (count > 0 && destination && source)
        std::memmove(static_cast<void*>(destination), static_cast<const void*>(source),
                     static_cast<size_t>(count) * sizeof(T));
}

// For element types that must be copied by assignment into constructed slots.
template <class T>
void XAssignElements(T* destination, const T* source, int count)
{
    for (int i = 0; i < count; ++i)
        destination[i] = source[i];
}

template <class T>
class XArrayBase
{
public:
    using Iterator = T*;
    using ConstIterator = const T*;

    int Size() const { return static_cast<int>(m_End - m_Begin); }
    bool IsEmpty() const { return m_End == m_Begin; }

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
    T& Front() { return *m_Begin; }
    const T& Front() const { return *m_Begin; }
    T& Back() { return *(m_End - 1); }
    const T& Back() const { return *(m_End - 1); }

    // Search

    // Position of the first equal element, or End.
    T* Find(const T& value)
    {
        for (T* element = m_Begin; element != m_End; ++element)
            if (*element == value)
                return element;
        return m_End;
    }

    const T* Find(const T& value) const { return const_cast<XArrayBase*>(this)->Find(value); }

    // Index of the first equal element, or -1.
    int GetPosition(const T& value) const
    {
        const T* position = Find(value);
        return position == m_End ? -1 : static_cast<int>(position - m_Begin);
    }

    bool IsHere(const T& value) const { return Find(value) != m_End; }

protected:
    XArrayBase() = default;
    XArrayBase(T* begin, T* end) : m_Begin(begin), m_End(end) {}
    XArrayBase(const XArrayBase&) = default;
    XArrayBase& operator=(const XArrayBase&) = default;
    ~XArrayBase() = default;

    T* m_Begin = nullptr;
    T* m_End = nullptr;
};
