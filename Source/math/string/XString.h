/*
 * Holds text as one pointer plus a 16-bit length and buffer size, split into a base that only
 * reads and a derived class that allocates and edits. The stream operators for text and single
 * characters lead into Append, which writes in place while the result and its closing zero fit the
 * buffer and otherwise hands over to AppendGrowing. The comparison operators rest on the sign of
 * Compare. A string may have no buffer at all, so code that reads the text should go through CStr.
 */
#pragma once
// The engine's string: 8-bit text of at most 65534 characters, a 16-bit
// length and a 16-bit buffer size. Every deliverable passes it across library
// boundaries, so the layout and the results of its operations are fixed.
#include <cstdarg>
#include <cstdint>
#include <cstring>

class XBaseString
{
public:
    // Positions are 16-bit; this one means "not found".
    static constexpr uint16_t NotFound = 0xFFFF;
    // With at most 65534 characters the last valid position is 65533, so NotFound can never be
    // mistaken for a real position.
    static constexpr uint16_t MaximumLength = 0xFFFE;
    // The longest text and its closing zero take 65534 + 1 = 65535 bytes, the largest size
    // m_Allocated can hold.
    static constexpr uint16_t MaximumAllocation = 0xFFFF;

    // Read-only view: "" for a string that has never held storage.
    const char* CStr() const { return m_Buffer ? m_Buffer : ""; }
    uint16_t Length() const { return m_Length; }
    uint16_t Allocated() const { return m_Allocated; }
    bool IsEmpty() const { return m_Length == 0; }
    // Unlike CStr this has no fallback for a null buffer and no range check: the string must have
    // storage and the position must lie inside it.
    char operator[](uint16_t position) const { return m_Buffer[position]; }

protected:
    XBaseString() = default;
    // Protected and not virtual: a string cannot be deleted through the base, and no table pointer
    // is added to the layout. It does not free m_Buffer.
    ~XBaseString() = default;

    char* m_Buffer = nullptr;
    uint16_t m_Length = 0;
    uint16_t m_Allocated = 0;
};

// With 8-byte pointers, 8 + 2 + 2 is padded to 16; with 4-byte pointers, 4 + 2 + 2 is 8. A new
// member or a virtual method would break this.
static_assert(sizeof(XBaseString) == 2 * sizeof(char*), "XBaseString is one pointer and two 16-bit counts");

// Declaring a writable CStr here hides the base's read-only one, hence the using line below;
// operator[] is likewise declared in both forms.
class XString : public XBaseString
{
public:
    XString() = default;
    XString(const char* text, int count = 0);
    explicit XString(int size);
    XString(const XBaseString& other);
    // Needed beside the XBaseString form, which does not count as a copy constructor; since a move
    // constructor is declared, the implicit copy would be deleted.
    XString(const XString& other);
    XString(XString&& other) noexcept;
    ~XString();

    XString& operator=(const XBaseString& other);
    XString& operator=(const XString& other);
    XString& operator=(XString&& other) noexcept;
    XString& operator=(const char* text);

    XString& Create(const char* text, int count = 0);
    XString& Reserve(int size);

    using XBaseString::CStr;
    // Gives a string without storage a 1-byte buffer, so the pointer is writable.
    char* CStr();
    // Writing through the reference leaves m_Length as it is, even when a zero is stored.
    char& operator[](uint16_t position) { return m_Buffer[position]; }
    char operator[](uint16_t position) const { return m_Buffer[position]; }

    XString& operator<<(const XBaseString& other)
    {
        Append(other.CStr(), other.Length());
        return *this;
    }
    XString& operator<<(const char* text)
    {
        if (text && text[0]) {
            // The length is cut while still a size_t, so a huge one cannot turn negative in the
            // conversion to int.
            const size_t length = std::strlen(text);
            Append(text, length > MaximumLength ? MaximumLength : static_cast<int>(length));
        }
        return *this;
    }
    XString& operator<<(char character)
    {
        Append(&character, 1);
        return *this;
    }
    XString& operator<<(int value);
    XString& operator<<(unsigned int value);
    XString& operator<<(long value);
    XString& operator<<(unsigned long value);
    XString& operator<<(long long value);
    XString& operator<<(unsigned long long value);
    XString& operator<<(float value);
    XString& operator<<(double value);
    // Pointers to types other than char land here, because a conversion to void pointer ranks
    // above one to bool.
    XString& operator<<(const void* pointer);
    XString& operator<<(bool value);

    uint16_t Find(char character, uint16_t start = 0) const;
    uint16_t Find(const XBaseString& text, uint16_t start = 0) const;
    uint16_t Find(const char* text, uint16_t start = 0) const;
    uint16_t RFind(char character, uint16_t start = NotFound) const;
    uint16_t IFind(const XBaseString& text, uint16_t start = 0) const;
    uint16_t IFind(const char* text, uint16_t start = 0) const;

    int Compare(const XBaseString& other) const;
    int Compare(const char* text) const;
    int ICompare(const XBaseString& other) const;
    int ICompare(const char* text) const;

    XString& Crop(uint16_t start, uint16_t count);
    XString& Cut(uint16_t start, uint16_t count);
    XString Substring(uint16_t start, uint16_t count = 0) const;
    int Replace(char from, char to);
    int Replace(const XBaseString& from, const XBaseString& to);
    int Replace(const char* from, const char* to);
    XString& Trim();
    XString& Strip();
    XString& ToLower();
    XString& ToUpper();

    // Numbers are written in the C locale whatever the process's locale.
    XString& Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    XString& FormatArguments(const char* format, va_list arguments);

    friend bool operator==(const XString& left, const XString& right) { return left.Compare(right) == 0; }
    // Compares with plain text directly, without building a temporary XString.
    friend bool operator==(const XString& left, const char* right) { return left.Compare(right) == 0; }
    friend bool operator<(const XString& left, const XString& right) { return left.Compare(right) < 0; }

private:
    bool Grow(int requestedLength);
    void SetEmpty();
    void Assign(const char* text, int count, bool stopAtZero);
    // Appends up to the limit; the text may lie in this string's own buffer.
    void Append(const char* text, int count)
    {
        if (count <= 0)
            return;
        // The first test comes first so that the sum in the second cannot overflow. The second
        // keeps a byte for the closing zero: with length 10 and buffer 16, 5 characters fit in
        // place, while 6 give 16 >= 16 and must grow.
        if (count > MaximumLength - m_Length || m_Length + count >= m_Allocated) {
            AppendGrowing(text, count);
            return;
        }
        // memmove, not memcpy, because the source may overlap the destination in this same buffer.
        std::memmove(m_Buffer + m_Length, text, static_cast<size_t>(count));
        m_Length = static_cast<uint16_t>(m_Length + count);
        m_Buffer[m_Length] = 0;
    }
    void AppendGrowing(const char* text, int count); // also cuts at the limit
    // The implicit object is argument 1, so the format is argument 2 and its values start at 3.
    void AppendFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool IsInsideBuffer(const char* text) const;
    uint16_t FindText(const char* text, int count, uint16_t start) const;
    uint16_t IFindText(const char* text, int count, uint16_t start) const;
    int CompareText(const char* text, int count) const;
    int ICompareText(const char* text, int count) const;
    uint16_t NextOccurrence(const char* text, int count, uint16_t previous) const;
    int ReplaceText(const char* from, int fromCount, const char* to, int toCount);
};
