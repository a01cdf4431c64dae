/*
 * Stores one value as text and turns it to and from numbers. The numeric setters print into the
 * stored string; the getters hand that string to ScanSigned, ScanUnsigned or ScanFloat, the first
 * two sharing ScanInteger. Integers are scanned at 64 bits and then narrowed to the requested
 * type, so saturation happens at the 64-bit limits. A scanner writes its result only when it found
 * a number, which is what lets a getter leave its output alone on failure.
 */
#include "NuConfigurationEntry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

// Tab to carriage return also spans newline, vertical tab and form feed. Spelled out like this,
// the test does not depend on the locale.
bool IsScanSpace(char character) { return character == ' ' || (character >= '\t' && character <= '\r'); }

const char* SkipSpaces(const char* text)
{
    while (IsScanSpace(*text))
        ++text;
    return text;
}

// The integer conversions of scanf, which work as strtol and strtoul do: a
// signed result saturates, an unsigned one takes a minus sign modulo 2^64.
struct ScannedInteger
{
    bool found = false;
    bool negative = false;
    bool overflow = false;
    // Meaningless once overflow is set, since digits that do not fit are dropped; both callers
    // test overflow first.
    uint64_t magnitude = 0;
};

ScannedInteger ScanInteger(const char* text)
{
    ScannedInteger result;
    text = SkipSpaces(text);
    // A sign must touch the first digit: "- 5" leaves found false.
    if (*text == '+' || *text == '-')
        result.negative = *text++ == '-';
    for (; *text >= '0' && *text <= '9'; ++text) {
        result.found = true;
        const uint64_t digit = static_cast<uint64_t>(*text - '0');
        // Tests before multiplying, as the product itself could wrap. With 1844674407370955161
        // read so far, a next digit of 5 gives exactly the 64-bit maximum and passes, while 6 sets
        // overflow.
        if (result.magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            result.overflow = true;
        else
            result.magnitude = result.magnitude * 10 + digit;
    }
    return result;
}

bool ScanSigned(const char* text, int64_t& value)
{
    const ScannedInteger scanned = ScanInteger(text);
    if (!scanned.found)
        return false;
    constexpr uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // The negative range reaches one further than the positive, so "-9223372036854775808" converts
    // exactly and anything lower saturates. Negating in unsigned arithmetic avoids signed
    // overflow: for "-5", 0 - 5 wraps to 2^64 - 5, which casts to -5.
    if (scanned.negative)
        value = (scanned.overflow || scanned.magnitude > largest + 1) ? std::numeric_limits<int64_t>::min()
                                                                      : static_cast<int64_t>(0 - scanned.magnitude);
    else
        value = (scanned.overflow || scanned.magnitude > largest) ? std::numeric_limits<int64_t>::max()
                                                                  : static_cast<int64_t>(scanned.magnitude);
    return true;
}

bool ScanUnsigned(const char* text, uint64_t& value)
{
    const ScannedInteger scanned = ScanInteger(text);
    if (!scanned.found)
        return false;
    // Overflow is settled before the sign, so an oversized negative number also gives the maximum.
    if (scanned.overflow)
        value = std::numeric_limits<uint64_t>::max();
    else
        value = scanned.negative ? 0 - scanned.magnitude : scanned.magnitude;
    return true;
}

// For a number beyond the float range: whether it is too large (rather than
// too small), from the place of its first significant digit and its exponent.
bool IsBeyondLargest(const char* text, const char* end, bool hexadecimal)
{
    const auto isDigit = [hexadecimal](char character) {
        return (character >= '0' && character <= '9') ||
               (hexadecimal && ((character >= 'a' && character <= 'f') || (character >= 'A' && character <= 'F')));
    };
    // Counts the digits before the point from the first nonzero one, or goes down by one for each
    // zero between the point and the first nonzero digit. Decimal "250" gives 3 and "0.004" gives
    // -2. With the exponent added, "1e39" sums to 40 and is too large, "1e-50" to -49 and is too
    // small.
    long magnitude = 0;
    bool significant = false;
    const char* position = text;
    for (; position < end && isDigit(*position); ++position) {
        significant = significant || *position != '0';
        if (significant)
            ++magnitude;
    }
    if (position < end && *position == '.') {
        for (++position; position < end && isDigit(*position); ++position) {
            if (!significant && *position == '0')
                --magnitude;
            else
                significant = true;
        }
    }
    long exponent = 0;
    if (position < end && (*position == 'e' || *position == 'E' || *position == 'p' || *position == 'P')) {
        ++position;
        const bool negative = position < end && *position == '-';
        if (position < end && (*position == '+' || *position == '-'))
            ++position;
        // The cap keeps a long run of exponent digits from overflowing the variable.
        for (; position < end && *position >= '0' && *position <= '9'; ++position)
            exponent = std::min(exponent * 10 + (*position - '0'), 100000000L);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent > 0;
}

bool ScanFloat(const char* text, float& value)
{
    text = SkipSpaces(text);
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    const char* end = text;
    while (*end)
        ++end;
    bool hexadecimal = false;
    // from_chars takes hexadecimal digits without their prefix, so it is stepped over. If a sign
    // follows, "0x-1" reads as the zero before the x, whereas "--1" is no number.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        hexadecimal = true;
        text += 2;
    }
    // The sign has been taken; from_chars would accept a second minus.
    if (*text == '+' || *text == '-')
        return hexadecimal ? (value = negative ? -0.0f : 0.0f, true) : false;
    float number = 0;
    const std::from_chars_result result =
        std::from_chars(text, end, number, hexadecimal ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) {
        // "0x" without hexadecimal digits is read as the 0 before the x.
        if (!hexadecimal)
            return false;
        number = 0;
    } else if (result.ec == std::errc::result_out_of_range) {
        // Overflow gives infinity and underflow zero, as strtof does.
        number = IsBeyondLargest(text, result.ptr, hexadecimal) ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    value = negative ? -number : number;
    return true;
}

} // namespace

NuConfigurationEntry::NuConfigurationEntry(const char* name, NuConfigurationSection* parent, const char* value)
    : m_Name(name), m_Parent(parent), m_Value(value)
{}

void NuConfigurationEntry::SetValue(const char* value) { m_Value = value ? value : ""; }

void NuConfigurationEntry::SetValue(int value) { m_Value.Format("%d", value); }

void NuConfigurationEntry::SetValue(unsigned int value) { m_Value.Format("%u", value); }

void NuConfigurationEntry::SetValue(long value) { m_Value.Format("%ld", value); }

void NuConfigurationEntry::SetValue(unsigned long value) { m_Value.Format("%lu", value); }

// Six decimals are kept, so 0.0000001 is stored as "0.000000" and reads back as zero.
void NuConfigurationEntry::SetValue(float value) { m_Value.Format("%f", static_cast<double>(value)); }

int NuConfigurationEntry::GetValueAsFloat(float& value) const { return ScanFloat(GetValue(), value) ? 1 : 0; }

int NuConfigurationEntry::GetValueAsInteger(int& value) const
{
    int64_t number = 0;
    if (!ScanSigned(GetValue(), number))
        return 0;
    // With a 32-bit int the low 32 bits remain: "4294967297" gives 1.
    value = static_cast<int>(number);
    return 1;
}

int NuConfigurationEntry::GetValueAsLong(long& value) const
{
    int64_t number = 0;
    if (!ScanSigned(GetValue(), number))
        return 0;
    value = static_cast<long>(number);
    return 1;
}

int NuConfigurationEntry::GetValueAsUnsignedInteger(unsigned int& value) const
{
    uint64_t number = 0;
    if (!ScanUnsigned(GetValue(), number))
        return 0;
    // "-1" arrives as 2^64 - 1 and becomes 4294967295 in a 32-bit type.
    value = static_cast<unsigned int>(number);
    return 1;
}

int NuConfigurationEntry::GetValueAsUnsignedLong(unsigned long& value) const
{
    uint64_t number = 0;
    if (!ScanUnsigned(GetValue(), number))
        return 0;
    value = static_cast<unsigned long>(number);
    return 1;
}
