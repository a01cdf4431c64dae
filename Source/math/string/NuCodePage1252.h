/*
 * Converts between Windows-1252 bytes and Unicode, one character at a time or for whole
 * zero-terminated strings. Both directions share one table for 0x80-0x9F, and other bytes equal
 * their code points. The string functions decode each byte through that table, then store it as
 * UTF-32 or encode it as UTF-8; a null pointer gives an empty string.
 */
#pragma once
// Text of the engine is in the Windows-1252 code page: ISO 8859-1 but for
// the printable characters it places in 0x80-0x9F.
#include <string>

// Indexed by byte minus 0x80: 0x99 is entry 25, 0x2122. Bytes without a printable character, such
// as 0x81, map to their own value, so they survive a round trip.
inline constexpr char32_t codePage1252High[32] = { 0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178 };

constexpr char32_t NuCodePage1252ToUnicode(unsigned char character)
{
    return character >= 0x80 && character < 0xA0 ? codePage1252High[character - 0x80] : character;
}

// The code page's byte for a character, or 0 when it has none.
constexpr unsigned char NuUnicodeToCodePage1252(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character < 0x100))
        return static_cast<unsigned char>(character);
    for (unsigned index = 0; index < 32; ++index)
        if (codePage1252High[index] == character)
            return static_cast<unsigned char>(0x80 + index);
    // U+0080 also ends here, since byte 0x80 stands for 0x20AC.
    return 0;
}

inline std::u32string NuCodePage1252ToUTF32(const char* text)
{
    std::u32string converted;
    for (; text && *text; ++text)
        converted += NuCodePage1252ToUnicode(static_cast<unsigned char>(*text));
    return converted;
}

inline std::string NuCodePage1252ToUTF8(const char* text)
{
    std::string converted;
    for (; text && *text; ++text) {
        const char32_t character = NuCodePage1252ToUnicode(static_cast<unsigned char>(*text));
        if (character < 0x80) {
            converted += static_cast<char>(character);
        } else if (character < 0x800) {
            converted += static_cast<char>(0xC0 | (character >> 6));
            converted += static_cast<char>(0x80 | (character & 0x3F));
        } else {
            // Three bytes are enough, as the table's largest value is 0x2122: 0x20AC becomes E2 82
            // AC.
            converted += static_cast<char>(0xE0 | (character >> 12));
            converted += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
            converted += static_cast<char>(0x80 | (character & 0x3F));
        }
    }
    return converted;
}
