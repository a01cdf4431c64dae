/*
 * Takes a text apart from left to right. The reads share one cursor, which a successful read moves
 * past what it took. A number read that fails leaves the caller's variable untouched, so callers
 * set defaults first and stop at the first false.
 */
#include "OXParameterTextScanner.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace {

bool IsSpace(char character) { return character == ' ' || (character >= '\t' && character <= '\r'); }

bool IsDigit(char character) { return character >= '0' && character <= '9'; }

} // namespace

void OXParameterTextScanner::SkipSpace()
{
    while (IsSpace(*m_Text))
        ++m_Text;
}

bool OXParameterTextScanner::Int(int& value)
{
    SkipSpace();
    const char* cursor = m_Text;
    bool negative = false;
    // Works on a copy of the cursor, so a sign without a digit after it is not consumed.
    if (*cursor == '+' || *cursor == '-')
        negative = *cursor++ == '-';
    if (!IsDigit(*cursor))
        return false;
    // Unsigned arithmetic makes overflow wrap instead of being undefined: "4294967297" gives 1.
    uint32_t magnitude = 0;
    for (; IsDigit(*cursor); ++cursor)
        magnitude = magnitude * 10u + static_cast<uint32_t>(*cursor - '0');
    value = static_cast<int>(negative ? 0u - magnitude : magnitude);
    m_Text = cursor;
    return true;
}

bool OXParameterTextScanner::Float(float& value)
{
    SkipSpace();
    const char* cursor = m_Text;
    bool negative = false;
    if (*cursor == '+' || *cursor == '-')
        negative = *cursor++ == '-';
    // from_chars refuses a leading sign and never looks at the locale.
    const char* end = cursor;
    while (*end)
        ++end;
    double number = 0.0;
    const std::from_chars_result result = std::from_chars(cursor, end, number, std::chars_format::general);
    if (result.ptr == cursor)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        // As strtod: overflow gives infinity, underflow zero.
        bool smallExponent = false;
        // "1e-400" has a minus after its "e" and becomes 0; "1e400" becomes infinity.
        for (const char* scan = cursor; scan < result.ptr; ++scan)
            if ((*scan == 'e' || *scan == 'E') && scan[1] == '-')
                smallExponent = true;
        number = smallExponent ? 0.0 : std::numeric_limits<double>::infinity();
    }
    // Converting a finite double beyond the float range is undefined, so 1e39 becomes infinity
    // first. The sign is applied afterwards.
    if (number > std::numeric_limits<float>::max())
        number = std::numeric_limits<double>::infinity();
    value = static_cast<float>(negative ? -number : number);
    m_Text = result.ptr;
    return true;
}

bool OXParameterTextScanner::Literal(char character)
{
    if (IsSpace(character)) {
        SkipSpace();
        return true;
    }
    if (*m_Text != character)
        return false;
    ++m_Text;
    return true;
}

bool OXParameterTextScanner::Literals(const char* characters)
{
    // Characters matched before a mismatch stay consumed.
    for (; *characters; ++characters)
        if (!Literal(*characters))
            return false;
    return true;
}
