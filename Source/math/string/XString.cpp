/*
 * Implements a growable, length-counted byte string that owns one zero-terminated heap block.
 * Length and allocation are kept in 16 bits, so lengths are capped before they are stored. Copying
 * assignments go through Assign and AppendGrowing adds text at the end; both rely on Grow to make
 * room, and keep the old text when it gets no memory. Text searches, comparisons and replacements
 * use helpers that take a pointer and a count, so embedded zeros count as characters. Source text
 * may lie in the string's own buffer, which Assign, AppendGrowing, ReplaceText and FormatArguments
 * allow for.
 */
#include "XString.h"

#include "CLocaleFormat.h"
#include "NuMemory.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

int CappedLength(size_t length)
{
    return length > XBaseString::MaximumLength ? XBaseString::MaximumLength : static_cast<int>(length);
}

int CappedLength(int length)
{
    if (length <= 0)
        return 0;
    return length > XBaseString::MaximumLength ? XBaseString::MaximumLength : length;
}

// The cast matters: std::tolower is undefined for negative values other than EOF, and plain char
// may be signed.
char Lowered(char character) { return static_cast<char>(std::tolower(static_cast<unsigned char>(character))); }

bool IsSpace(char character) { return std::isspace(static_cast<unsigned char>(character)) != 0; }

// Lowered characters compare as signed bytes, so bytes of 128 and above sort
// before the ASCII range.
int SignedLowered(char character) { return static_cast<signed char>(Lowered(character)); }

// Needs at least one length to be zero. The empty text sorts first: 0 against 3 gives -3, 5
// against 0 gives 5, and two empty texts give 0.
int EmptyComparison(uint16_t leftLength, uint16_t rightLength)
{
    if (leftLength == 0)
        return -static_cast<int>(rightLength);
    return leftLength;
}

} // namespace

// A count of zero or less takes the whole text. XString("ab", 5) has length 5: two letters and
// three zeros, then the terminator. When the text is empty or no memory is left, no buffer is set.
XString::XString(const char* text, int count)
{
    if (!text || text[0] == 0)
        return;
    const int length = count <= 0 ? CappedLength(std::strlen(text)) : CappedLength(count);
    char* buffer = static_cast<char*>(mynew(static_cast<size_t>(length) + 1));
    if (!buffer)
        return;
    // A count past the end of the text takes zeros, as a bounded string copy does.
    const size_t copied = strnlen(text, static_cast<size_t>(length));
    std::memcpy(buffer, text, copied);
    std::memset(buffer + copied, 0, static_cast<size_t>(length) + 1 - copied);
    m_Buffer = buffer;
    m_Length = static_cast<uint16_t>(length);
    m_Allocated = static_cast<uint16_t>(length + 1);
}

// Only sets room aside: the length stays 0. A size of 10 allocates 11 bytes, one for the
// terminator, and the largest sizes stop at MaximumAllocation.
XString::XString(int size)
{
    if (size <= 0)
        return;
    const int allocation = size >= MaximumAllocation - 1 ? MaximumAllocation : size + 1;
    char* buffer = static_cast<char*>(mynew(static_cast<size_t>(allocation)));
    if (!buffer)
        return;
    std::memset(buffer, 0, static_cast<size_t>(allocation));
    m_Buffer = buffer;
    m_Allocated = static_cast<uint16_t>(allocation);
}

XString::XString(const XBaseString& other) { Assign(other.CStr(), other.Length(), false); }

XString::XString(const XString& other) : XBaseString() { Assign(other.CStr(), other.Length(), false); }

XString::XString(XString&& other) noexcept
{
    m_Buffer = other.m_Buffer;
    m_Length = other.m_Length;
    m_Allocated = other.m_Allocated;
    other.m_Buffer = nullptr;
    other.m_Length = 0;
    other.m_Allocated = 0;
}

XString::~XString() { mydelete(m_Buffer); }

XString& XString::operator=(const XBaseString& other)
{
    if (&other != this)
        Assign(other.CStr(), other.Length(), false);
    return *this;
}

XString& XString::operator=(const XString& other) { return operator=(static_cast<const XBaseString&>(other)); }

XString& XString::operator=(XString&& other) noexcept
{
    // Without this test a self-move would release the block and then lose the text.
    if (&other != this) {
        mydelete(m_Buffer);
        m_Buffer = other.m_Buffer;
        m_Length = other.m_Length;
        m_Allocated = other.m_Allocated;
        other.m_Buffer = nullptr;
        other.m_Length = 0;
        other.m_Allocated = 0;
    }
    return *this;
}

XString& XString::operator=(const char* text)
{
    if (!text)
        SetEmpty();
    else
        Assign(text, CappedLength(std::strlen(text)), false);
    return *this;
}

// Passes true for stopAtZero, so copying ends at a zero in the text. The length is still the count
// asked for, with zeros behind the copied part.
XString& XString::Create(const char* text, int count)
{
    if (!text) {
        SetEmpty();
        return *this;
    }
    const int length = count <= 0 ? CappedLength(std::strlen(text)) : CappedLength(count);
    Assign(text, length, true);
    return *this;
}

// The size leaves out the terminator: Reserve(12) makes room for 13 bytes. It allocates exactly
// that, where Grow doubles, and does not shrink. After a failed allocation the string is
// unchanged; NuEscapeURL notices this through Allocated().
XString& XString::Reserve(int size)
{
    int need = 1;
    if (size >= MaximumAllocation)
        need = MaximumAllocation;
    else if (size > 0)
        need = size + 1;
    if (m_Allocated >= need)
        return *this;
    char* buffer = static_cast<char*>(mynew(static_cast<size_t>(need)));
    if (!buffer)
        return *this;
    if (m_Buffer)
        std::memcpy(buffer, m_Buffer, static_cast<size_t>(m_Length) + 1);
    else
        buffer[0] = 0;
    mydelete(m_Buffer);
    m_Buffer = buffer;
    m_Allocated = static_cast<uint16_t>(need);
    return *this;
}

// Hands out a writable pointer, so a string without a buffer first gets a block of one byte. The
// pointer holds until an operation replaces the block.
char* XString::CStr()
{
    if (!m_Buffer) {
        char* buffer = static_cast<char*>(mynew(1));
        if (!buffer) {
            // Shared by the strings that get here and cleared on each such call, so what one
            // caller writes is not left as text for the next.
            static char emptyText[1];
            emptyText[0] = 0;
            return emptyText;
        }
        buffer[0] = 0;
        m_Buffer = buffer;
        m_Allocated = 1;
    }
    return m_Buffer;
}

XString& XString::operator<<(int value)
{
    AppendFormatted("%d", value);
    return *this;
}

XString& XString::operator<<(unsigned int value)
{
    AppendFormatted("%u", value);
    return *this;
}

XString& XString::operator<<(long value)
{
    // long has 32 bits on Windows and 64 on most 64-bit Unix systems; widening it lets one format
    // serve both.
    AppendFormatted("%lld", static_cast<long long>(value));
    return *this;
}

XString& XString::operator<<(unsigned long value)
{
    AppendFormatted("%llu", static_cast<unsigned long long>(value));
    return *this;
}

XString& XString::operator<<(long long value)
{
    AppendFormatted("%lld", value);
    return *this;
}

XString& XString::operator<<(unsigned long long value)
{
    AppendFormatted("%llu", value);
    return *this;
}

XString& XString::operator<<(float value)
{
    // Writes six decimals: 1.5f gives "1.500000". The double overload uses up to 15 significant
    // digits without trailing zeros, so 1.5 gives "1.5".
    AppendFormatted("%f", static_cast<double>(value));
    return *this;
}

XString& XString::operator<<(double value)
{
    AppendFormatted("%.15g", value);
    return *this;
}

XString& XString::operator<<(const void* pointer)
{
    AppendFormatted("%p", pointer);
    return *this;
}

XString& XString::operator<<(bool value) { return operator<<(value ? "true" : "false"); }

uint16_t XString::Find(char character, uint16_t start) const
{
    // A string of length 0 may have no buffer, so this test must come before the pointer is used.
    if (m_Length == 0 || start >= m_Length)
        return NotFound;
    const void* found = std::memchr(m_Buffer + start, character, static_cast<size_t>(m_Length - start));
    return found ? static_cast<uint16_t>(static_cast<const char*>(found) - m_Buffer) : NotFound;
}

uint16_t XString::Find(const XBaseString& text, uint16_t start) const
{
    return FindText(text.CStr(), text.Length(), start);
}

uint16_t XString::Find(const char* text, uint16_t start) const
{
    return FindText(text, text ? CappedLength(std::strlen(text)) : 0, start);
}

uint16_t XString::FindText(const char* text, int count, uint16_t start) const
{
    if (count == 0 || m_Length == 0 || start >= m_Length)
        return NotFound;
    const std::string_view haystack(m_Buffer, m_Length);
    const size_t found = haystack.find(std::string_view(text, static_cast<size_t>(count)), start);
    return found == std::string_view::npos ? NotFound : static_cast<uint16_t>(found);
}

uint16_t XString::RFind(char character, uint16_t start) const
{
    if (m_Length == 0)
        return NotFound;
    // NotFound or a start past the end means the last character; otherwise the search goes back
    // from start itself. In "abcabc", 'b' from 3 is found at 1.
    int position = (start == NotFound || start >= m_Length) ? m_Length - 1 : start;
    for (; position >= 0; --position) {
        if (m_Buffer[position] == character)
            return static_cast<uint16_t>(position);
    }
    return NotFound;
}

uint16_t XString::IFind(const XBaseString& text, uint16_t start) const
{
    return IFindText(text.CStr(), text.Length(), start);
}

uint16_t XString::IFind(const char* text, uint16_t start) const
{
    return IFindText(text, text ? CappedLength(std::strlen(text)) : 0, start);
}

uint16_t XString::IFindText(const char* text, int count, uint16_t start) const
{
    // The sum is an int, so a start and count that together exceed 16 bits do not wrap round.
    if (count == 0 || m_Length == 0 || start >= m_Length || start + count > m_Length)
        return NotFound;
    for (int position = start; position + count <= m_Length; ++position) {
        int matched = 0;
        while (matched < count && Lowered(m_Buffer[position + matched]) == Lowered(text[matched]))
            ++matched;
        if (matched == count)
            return static_cast<uint16_t>(position);
    }
    return NotFound;
}

int XString::Compare(const XBaseString& other) const { return CompareText(other.CStr(), other.Length()); }

int XString::Compare(const char* text) const
{
    return CompareText(text ? text : "", text ? CappedLength(std::strlen(text)) : 0);
}

// The texts compare by their bytes over their whole lengths, so characters
// after an embedded zero still count.
int XString::CompareText(const char* text, int count) const
{
    if (m_Length == 0 || count == 0)
        return EmptyComparison(m_Length, static_cast<uint16_t>(count));
    const size_t common = m_Length < count ? m_Length : static_cast<size_t>(count);
    const int bytes = std::memcmp(m_Buffer, text, common);
    if (bytes != 0)
        return bytes;
    // The common part is equal, so the longer text sorts last: "abc" against "abcde" gives 3 - 5 =
    // -2.
    return static_cast<int>(m_Length) - count;
}

int XString::ICompare(const XBaseString& other) const { return ICompareText(other.CStr(), other.Length()); }

int XString::ICompare(const char* text) const
{
    return ICompareText(text ? text : "", text ? CappedLength(std::strlen(text)) : 0);
}

int XString::ICompareText(const char* text, int count) const
{
    if (m_Length == 0 || count == 0)
        return EmptyComparison(m_Length, static_cast<uint16_t>(count));
    const int common = m_Length < count ? m_Length : count;
    for (int position = 0; position < common; ++position) {
        const int difference = SignedLowered(m_Buffer[position]) - SignedLowered(text[position]);
        if (difference != 0)
            return difference;
    }
    // The shorter text ends with its terminator, which is compared like a character.
    const int left = common < m_Length ? SignedLowered(m_Buffer[common]) : 0;
    // "ab" against "abc" compares 0 with 99 and gives -99. A byte that stays 0xE9 when lowered
    // counts as -23, so "ab" sorts after "ab" followed by that byte.
    const int right = common < count ? SignedLowered(text[common]) : 0;
    if (left != right)
        return left - right;
    // Reached when the lengths are equal, or when the next character of the longer text is itself
    // a zero.
    return static_cast<int>(m_Length) - count;
}

// Keeps only the given range: Crop(2, 3) turns "abcdef" into "cde". A count of 0 empties the
// string, while for Substring it means everything up to the end.
XString& XString::Crop(uint16_t start, uint16_t count)
{
    if (start >= m_Length || count == 0) {
        SetEmpty();
        return *this;
    }
    const int kept = count < m_Length - start ? count : m_Length - start;
    std::memmove(m_Buffer, m_Buffer + start, static_cast<size_t>(kept));
    m_Length = static_cast<uint16_t>(kept);
    m_Buffer[m_Length] = 0;
    return *this;
}

XString& XString::Cut(uint16_t start, uint16_t count)
{
    if (start >= m_Length)
        return *this;
    const int removed = count < m_Length - start ? count : m_Length - start;
    // The extra byte takes the terminator along. For Cut(1, 2) on "abcdef", four bytes move to
    // offset 1 and leave "adef".
    std::memmove(m_Buffer + start, m_Buffer + start + removed, static_cast<size_t>(m_Length - start - removed) + 1);
    m_Length = static_cast<uint16_t>(m_Length - removed);
    return *this;
}

XString XString::Substring(uint16_t start, uint16_t count) const
{
    XString result;
    if (start >= m_Length)
        return result;
    const int taken = (count == 0 || start + count > m_Length) ? m_Length - start : count;
    result.Assign(m_Buffer + start, taken, false);
    return result;
}

int XString::Replace(char from, char to)
{
    int replaced = 0;
    for (int position = 0; position < m_Length; ++position) {
        if (m_Buffer[position] == from) {
            m_Buffer[position] = to;
            ++replaced;
        }
    }
    return replaced;
}

int XString::Replace(const XBaseString& from, const XBaseString& to)
{
    return ReplaceText(from.CStr(), from.Length(), to.CStr(), to.Length());
}

int XString::Replace(const char* from, const char* to)
{
    return ReplaceText(from ? from : "", from ? CappedLength(std::strlen(from)) : 0, to ? to : "",
                       to ? CappedLength(std::strlen(to)) : 0);
}

// Continues behind the previous match, so matches do not overlap: "aaa" holds "aa" once. The sum
// is an int and is checked before the cast, which could otherwise wrap to the front.
uint16_t XString::NextOccurrence(const char* text, int count, uint16_t previous) const
{
    const int start = previous + count;
    return start >= m_Length ? NotFound : FindText(text, count, static_cast<uint16_t>(start));
}

// Returns the number of replacements. Matches of equal length are overwritten in place; otherwise
// one pass counts them and a second builds a new block of the exact size. When the result would
// exceed MaximumLength or that block cannot be had, it returns 0 and leaves the text unchanged.
int XString::ReplaceText(const char* from, int fromCount, const char* to, int toCount)
{
    if (fromCount == 0 || m_Length == 0)
        return 0;

    // The texts may lie in this string's own buffer; they are read from
    // copies, since the buffer is overwritten or released below.
    XString searched;
    if (IsInsideBuffer(from)) {
        searched.Assign(from, fromCount, false);
        from = searched.CStr();
    }
    XString replacement;
    if (IsInsideBuffer(to)) {
        replacement.Assign(to, toCount, false);
        to = replacement.CStr();
    }

    if (toCount == fromCount) {
        int occurrences = 0;
        for (uint16_t position = FindText(from, fromCount, 0); position != NotFound;
             position = NextOccurrence(from, fromCount, position)) {
            // The search goes on behind the written text, so a replacement that contains the
            // searched text is not replaced again.
            std::memcpy(m_Buffer + position, to, static_cast<size_t>(toCount));
            ++occurrences;
        }
        return occurrences;
    }

    int occurrences = 0;
    for (uint16_t position = FindText(from, fromCount, 0); position != NotFound;
         position = NextOccurrence(from, fromCount, position))
        ++occurrences;
    if (occurrences == 0)
        return 0;
    // Replacing "-" by "--" in "a-b-c" gives 5 + 2 * (2 - 1) = 7.
    const int newLength = m_Length + occurrences * (toCount - fromCount);
    if (newLength > MaximumLength)
        return 0;

    char* buffer = static_cast<char*>(mynew(static_cast<size_t>(newLength) + 1));
    if (!buffer)
        return 0;
    int read = 0;
    int written = 0;
    // The old buffer is still unchanged, so this finds the same matches as the counting pass. In
    // the example the first round copies "a", writes "--" and moves read to 2.
    for (uint16_t position = FindText(from, fromCount, 0); position != NotFound;
         position = NextOccurrence(from, fromCount, position)) {
        std::memcpy(buffer + written, m_Buffer + read, static_cast<size_t>(position - read));
        written += position - read;
        std::memcpy(buffer + written, to, static_cast<size_t>(toCount));
        written += toCount;
        read = position + fromCount;
    }
    std::memcpy(buffer + written, m_Buffer + read, static_cast<size_t>(m_Length - read));
    buffer[newLength] = 0;
    mydelete(m_Buffer);
    m_Buffer = buffer;
    m_Length = static_cast<uint16_t>(newLength);
    m_Allocated = static_cast<uint16_t>(newLength + 1);
    return occurrences;
}

XString& XString::Trim()
{
    if (m_Length == 0)
        return *this;
    // Trailing whitespace goes first; if there is nothing else, end reaches 0, begin stays 0 and
    // the length becomes 0.
    int end = m_Length;
    while (end > 0 && IsSpace(m_Buffer[end - 1]))
        --end;
    int begin = 0;
    while (begin < end && IsSpace(m_Buffer[begin]))
        ++begin;
    std::memmove(m_Buffer, m_Buffer + begin, static_cast<size_t>(end - begin));
    m_Length = static_cast<uint16_t>(end - begin);
    m_Buffer[m_Length] = 0;
    return *this;
}

// Turns each run of whitespace into one space, at both ends as well: " a \t b " becomes " a b ".
// Writing in place works because written never passes position.
XString& XString::Strip()
{
    int written = 0;
    bool inWhitespace = false;
    for (int position = 0; position < m_Length; ++position) {
        const char character = m_Buffer[position];
        if (IsSpace(character)) {
            if (!inWhitespace)
                m_Buffer[written++] = ' ';
            inWhitespace = true;
        } else {
            m_Buffer[written++] = character;
            inWhitespace = false;
        }
    }
    if (m_Buffer)
        m_Buffer[written] = 0;
    m_Length = static_cast<uint16_t>(written);
    return *this;
}

XString& XString::ToLower()
{
    for (int position = 0; position < m_Length; ++position)
        m_Buffer[position] = Lowered(m_Buffer[position]);
    return *this;
}

XString& XString::ToUpper()
{
    for (int position = 0; position < m_Length; ++position)
        m_Buffer[position] = static_cast<char>(std::toupper(static_cast<unsigned char>(m_Buffer[position])));
    return *this;
}

XString& XString::Format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    FormatArguments(format, arguments);
    va_end(arguments);
    return *this;
}

XString& XString::FormatArguments(const char* format, va_list arguments)
{
    if (!format) {
        SetEmpty();
        return *this;
    }
    va_list measured;
    // The measuring pass uses up its argument list, so it works on a copy and leaves the original
    // for the writing pass.
    va_copy(measured, arguments);
    const int needed = FormatInCLocale(nullptr, 0, format, measured);
    va_end(measured);
    if (needed <= 0) {
        SetEmpty();
        return *this;
    }
    const int length = CappedLength(needed);

    // The text is formatted aside, so arguments that point into this string's
    // own buffer are read before it changes.
    char localText[512];
    char* text = localText;
    // Up to 511 characters fit on the stack with their terminator; from 512 on, a heap block is
    // used and released below.
    if (length >= static_cast<int>(sizeof(localText))) {
        text = static_cast<char*>(mynew(static_cast<size_t>(length) + 1));
        if (!text) {
            SetEmpty();
            return *this;
        }
    }
    if (FormatInCLocale(text, static_cast<size_t>(length) + 1, format, arguments) < 0)
        SetEmpty();
    else
        Assign(text, length, false);
    if (text != localText)
        mydelete(text);
    return *this;
}

// Keeps the block, so later text can reuse it.
void XString::SetEmpty()
{
    m_Length = 0;
    if (m_Buffer)
        m_Buffer[0] = 0;
}

// Compares addresses as integers, because the order of pointers into different objects is
// unspecified in C++. It covers the whole allocation, including spare bytes behind the text.
bool XString::IsInsideBuffer(const char* text) const
{
    if (!m_Buffer || !text)
        return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(text);
    const uintptr_t begin = reinterpret_cast<uintptr_t>(m_Buffer);
    return address >= begin && address < begin + m_Allocated;
}

// Makes room for the capped length and its terminator. Doubling keeps moves rare when text is
// appended piece by piece: from 11 bytes, a need of 30 leads to 22 and then 44. False means that
// nothing changed.
bool XString::Grow(int requestedLength)
{
    const int need = CappedLength(requestedLength) + 1;
    if (m_Allocated >= need)
        return true;
    // An int, because 40000 doubled would not fit in the 16 bits of m_Allocated.
    int allocation = m_Buffer ? m_Allocated : 1;
    while (allocation < need)
        allocation *= 2;
    if (allocation > MaximumAllocation)
        allocation = MaximumAllocation;
    char* buffer = static_cast<char*>(mynew(static_cast<size_t>(allocation)));
    if (!buffer)
        return false;
    // The whole old block moves, so a source that pointed into it can be
    // found again at the same offset.
    if (m_Buffer)
        std::memcpy(buffer, m_Buffer, m_Allocated);
    else
        buffer[0] = 0;
    mydelete(m_Buffer);
    m_Buffer = buffer;
    m_Allocated = static_cast<uint16_t>(allocation);
    return true;
}

// Sets the length to the capped count, even if fewer bytes are copied. A source in the own buffer
// is remembered by its offset, since Grow may release the block it points into.
void XString::Assign(const char* text, int count, bool stopAtZero)
{
    if (!text || count <= 0) {
        SetEmpty();
        return;
    }
    count = CappedLength(count);
    const bool inside = IsInsideBuffer(text);
    const size_t offset = inside ? static_cast<size_t>(text - m_Buffer) : 0;
    // For text from the own buffer, reading must stop where the old block ended.
    const size_t available = inside ? m_Allocated - offset : static_cast<size_t>(count);
    if (!Grow(count))
        return;
    if (inside)
        text = m_Buffer + offset;
    size_t copied = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    if (stopAtZero)
        copied = strnlen(text, copied);
    std::memmove(m_Buffer, text, copied);
    // Fills up to the count and adds the terminator: with count 5 and 2 bytes copied, four zeros
    // are written.
    std::memset(m_Buffer + copied, 0, static_cast<size_t>(count) + 1 - copied);
    m_Length = static_cast<uint16_t>(count);
}

void XString::AppendGrowing(const char* text, int count)
{
    if (m_Length >= MaximumLength)
        return;
    // What does not fit under MaximumLength is cut off without notice.
    if (count > MaximumLength - m_Length)
        count = MaximumLength - m_Length;
    const bool inside = IsInsideBuffer(text);
    // Kept as an offset, so that appending a string to itself still works after Grow has moved the
    // text.
    const size_t offset = inside ? static_cast<size_t>(text - m_Buffer) : 0;
    if (!Grow(m_Length + count))
        return;
    if (inside)
        text = m_Buffer + offset;
    std::memmove(m_Buffer + m_Length, text, static_cast<size_t>(count));
    m_Length = static_cast<uint16_t>(m_Length + count);
    m_Buffer[m_Length] = 0;
}

void XString::AppendFormatted(const char* format, ...)
{
    // Wide enough for any float in "%f" (up to 39 integer digits), so a
    // number is never cut.
    char scratch[64];
    va_list arguments;
    va_start(arguments, format);
    const int written = FormatInCLocale(scratch, sizeof(scratch), format, arguments);
    va_end(arguments);
    if (written <= 0)
        return;
    // A result of 64 or more is limited to the 63 characters that the buffer can hold beside its
    // terminator.
    Append(scratch, written < static_cast<int>(sizeof(scratch)) ? written : static_cast<int>(sizeof(scratch)) - 1);
}
