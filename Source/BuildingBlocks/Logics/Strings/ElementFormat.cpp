/*
 * Decides whether an author's printf-style format may be handed to the C formatting, and with
 * which kind of value. The constructor scans the format once and keeps the verdict; each Format
 * overload then prints only if its own kind equals that verdict, and otherwise returns false so
 * that the caller can fall back to the plain text.
 */
#include "ElementFormat.h"

#include <cstring>

#include "XString.h"

namespace {

// A width or precision beyond four digits lays out no real text and would
// have the formatting pad at will.
constexpr int LongestNumber = 4;

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

// Skips a run of digits; false when it is too long.
bool SkipNumber(const char*& position)
{
    // "%1234d" passes, while "%12345d" fails at the fifth digit. No digits at all is also fine, as
    // in "%d" or "%.f".
    for (int digits = 0; IsDigit(*position); ++position)
        if (++digits > LongestNumber)
            return false;
    return true;
}

ElementFormat::Kind KindOfConversion(char conversion)
{
    // strchr also finds the terminating null, so without the first test a format ending in a lone
    // "%" would count as an integer conversion.
    if (conversion && std::strchr("diuxXoc", conversion))
        return ElementFormat::Kind::Integer;
    if (conversion && std::strchr("eEfFgGaA", conversion))
        return ElementFormat::Kind::Float;
    if (conversion == 's')
        return ElementFormat::Kind::Text;
    return ElementFormat::Kind::Unusable;
}

ElementFormat::Kind Classify(const char* format)
{
    ElementFormat::Kind kind = ElementFormat::Kind::Unusable;
    int conversions = 0;
    for (const char* position = format; *position; ++position) {
        if (*position != '%')
            continue;
        ++position;
        if (*position == '%')
            continue;
        if (++conversions > 1)
            return ElementFormat::Kind::Unusable;
        while (*position && std::strchr("-+ #0", *position))
            ++position;
        if (!SkipNumber(position))
            return ElementFormat::Kind::Unusable;
        if (*position == '.') {
            ++position;
            if (!SkipNumber(position))
                return ElementFormat::Kind::Unusable;
        }
        // A format that stops early has the null here and is refused at once, so the loop never
        // steps past the end.
        kind = KindOfConversion(*position);
        if (kind == ElementFormat::Kind::Unusable)
            return kind;
    }
    return conversions == 1 ? kind : ElementFormat::Kind::Unusable;
}

} // namespace

// Only the pointer is kept, so the format's characters must outlive this object.
ElementFormat::ElementFormat(const char* format) : m_Format(format ? format : "")
{
    m_Kind = Classify(m_Format);
    const size_t length = std::strlen(m_Format);
    // This looks at the last character, not at the conversion: "%d items" ends with "s", "%s!"
    // does not.
    m_EndsWithS = length > 0 && m_Format[length - 1] == 's';
}

template <class T>
bool ElementFormat::Print(Kind kind, T value, std::string& text) const
{
    if (m_Kind != kind)
        return false;
    XString formatted;
    // The format has been checked to take exactly this one value.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    formatted.Format(m_Format, value);
#pragma GCC diagnostic pop
    text.assign(formatted.CStr(), static_cast<size_t>(formatted.Length()));
    return true;
}

bool ElementFormat::Format(int value, std::string& text) const { return Print(Kind::Integer, value, text); }

bool ElementFormat::Format(double value, std::string& text) const { return Print(Kind::Float, value, text); }

bool ElementFormat::Format(const char* value, std::string& text) const
{
    return Print(Kind::Text, value ? value : "", text);
}
