/*
 * Builds a text piece by piece in a buffer whose size is fixed at construction. Text, Int and
 * General all go through Append, which cuts what does not fit and keeps the buffer terminated, so
 * Deliver can copy it at any point.
 */
#include "OXParameterTextWriter.h"

#include <charconv>
#include <climits>
#include <cstring>

OXParameterTextWriter::OXParameterTextWriter(int capacity)
{
    m_Buffer.Resize(capacity > 1 ? capacity : 1);
    m_Buffer[0] = '\0';
}

void OXParameterTextWriter::Append(const char* text, int count)
{
    // One byte stays reserved for the terminator.
    const int room = m_Buffer.Size() - 1 - m_Length;
    if (count > room)
        count = room;
    if (count <= 0)
        return;
    std::memcpy(m_Buffer.Begin() + m_Length, text, static_cast<size_t>(count));
    m_Length += count;
    m_Buffer[m_Length] = '\0';
}

void OXParameterTextWriter::Text(const char* text)
{
    if (text)
        Append(text, static_cast<int>(std::strlen(text)));
}

void OXParameterTextWriter::Int(int value, int minimumDigits)
{
    char digits[16];
    // Widened first, because negating the smallest int would overflow.
    const long long wide = value;
    const unsigned long long magnitude = static_cast<unsigned long long>(wide < 0 ? -wide : wide);
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), magnitude);
    const int count = static_cast<int>(result.ptr - digits);
    if (value < 0)
        Append("-", 1);
    // Zeros go after the sign and are not counted with it: -5 with three digits gives "-005".
    for (int padding = count; padding < minimumDigits; ++padding)
        Append("0", 1);
    Append(digits, count);
}

void OXParameterTextWriter::General(double value)
{
    // to_chars with a precision is specified as printf's "%.6g" in the C locale.
    char digits[64];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof(digits), value,
                                                      std::chars_format::general, 6);
    Append(digits, static_cast<int>(result.ptr - digits));
}

int OXParameterTextWriter::Deliver(char* destination) const
{
    if (destination)
        std::memcpy(destination, m_Buffer.Begin(), static_cast<size_t>(m_Length) + 1);
    return m_Length + 1;
}

int OXParameterTextWriter::TruncateToInt(double value)
{
    // Written as a negated range test so that NaN also ends here; converting it or an out-of-range
    // number to int is undefined.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(value);
}
