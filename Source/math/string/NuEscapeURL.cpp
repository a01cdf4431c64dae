/*
 * Turns a file path or URL into an escaped URL, and decodes such text again. Escaping first finds
 * the length of a leading scheme, counts the characters to escape behind it, reserves the size
 * needed and then writes the text in one pass. Decoding makes a single pass as well. Both build
 * their output in a separate string and store it in the caller's at the end, so the input stays
 * readable until then.
 */
#include "NuEscapeURL.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view FilePrefix = "file://";
constexpr std::string_view SchemeSeparator = "://";
constexpr uint32_t EscapeFailed = 0xFFFFFFFF;

bool IsAsciiLetter(char character)
{
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

bool IsAsciiDigit(char character) { return character >= '0' && character <= '9'; }

char AsciiLowered(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a') : character;
}

// Gives 0 to 15 for a digit of either case, or -1, on which the decoder keeps the '%' as plain
// text.
int HexadecimalValue(char character)
{
    if (IsAsciiDigit(character))
        return character - '0';
    const char lowered = AsciiLowered(character);
    if (lowered >= 'a' && lowered <= 'f')
        return lowered - 'a' + 10;
    return -1;
}

// '/' is left out on purpose: it separates the path segments of the URL.
bool IsEscaped(char character)
{
    // '%' is in the set, so text that is already escaped is escaped again: "%20" becomes "%2520".
    constexpr std::string_view escapedCharacters = " #$%&\\+,:;=?@[]^{}";
    return escapedCharacters.find(character) != std::string_view::npos;
}

// Length of the "scheme://" prefix when the text is a URL, 0 otherwise. An
// empty scheme before "://" still counts as one.
size_t SchemePrefixLength(std::string_view text)
{
    const size_t separator = text.find(SchemeSeparator);
    if (separator == std::string_view::npos)
        return 0;
    if (separator > 0) {
        if (!IsAsciiLetter(text[0]))
            return 0;
        for (size_t position = 1; position < separator; ++position) {
            const char character = text[position];
            if (!IsAsciiLetter(character) && !IsAsciiDigit(character) && character != '+' && character != '-' &&
                character != '.')
                return 0;
        }
    }
    return separator + SchemeSeparator.size();
}

} // namespace

uint32_t NuEscapeURL(const char* source, XString& result)
{
    if (!source) {
        result = "";
        return EscapeFailed;
    }
    const std::string_view text(source);
    if (text.empty()) {
        result = "file://";
        return 0;
    }

    const size_t prefixLength = SchemePrefixLength(text);
    const bool isURL = prefixLength > 0;
    size_t escapedCount = 0;
    for (size_t position = prefixLength; position < text.size(); ++position) {
        if (IsEscaped(text[position]))
            ++escapedCount;
    }

    // Built aside: the source may be the result's own text.
    XString escaped;
    const size_t workSize = text.size() + 2 * escapedCount + (isURL ? 1 : FilePrefix.size() + 1);
    escaped.Reserve(workSize > XBaseString::MaximumAllocation ? XBaseString::MaximumAllocation
                                                              : static_cast<int>(workSize) - 1);
    // A fresh string still without a block means that the reservation failed.
    if (escaped.Allocated() == 0) {
        result = "";
        return EscapeFailed;
    }
    if (!isURL)
        escaped << FilePrefix.data();
    constexpr char hexadecimalDigits[] = "0123456789ABCDEF";
    for (size_t position = 0; position < text.size(); ++position) {
        const char character = text[position];
        if (position >= prefixLength && IsEscaped(character)) {
            const unsigned char byte = static_cast<unsigned char>(character);
            escaped << '%' << hexadecimalDigits[byte >> 4] << hexadecimalDigits[byte & 0x0F];
        } else {
            escaped << character;
        }
    }
    // The move releases the result's old block, which the source may point into, so it comes after
    // the last read.
    result = static_cast<XString&&>(escaped);
    return 0;
}

void NuUnEscapeUrl(XString& text)
{
    const int length = text.Length();
    if (length == 0)
        return;
    const char* characters = text.CStr();
    XString decoded;
    decoded.Reserve(length);
    for (int position = 0; position < length; ++position) {
        const char character = characters[position];
        if (character == '%' && position + 2 < length) {
            const int high = HexadecimalValue(characters[position + 1]);
            const int low = HexadecimalValue(characters[position + 2]);
            if (high >= 0 && low >= 0) {
                decoded << static_cast<char>(high * 16 + low);
                // Skips both digits, so a decoded '%' is not read again: "%2541" gives "%41".
                position += 2;
                continue;
            }
        }
        decoded << character;
    }
    text = decoded;
}
