/*
 * Converts between UTF-8 bytes and code points, putting U+FFFD in place of whatever is no valid
 * character, in both directions.
 */
#include "OxDialogText.h"

namespace OxPlatform {

namespace {

constexpr char32_t Replacement = 0xFFFD;

// Reads the sequence length from the lead byte and puts that byte's payload bits in value. Returns
// 0 for a byte that cannot start a sequence, such as a stray continuation byte.
int SequenceLength(unsigned char lead, char32_t& value)
{
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        value = lead & 0x1F;
        return 2;
    }
    if ((lead & 0xF0) == 0xE0) {
        value = lead & 0x0F;
        return 3;
    }
    if ((lead & 0xF8) == 0xF0) {
        value = lead & 0x07;
        return 4;
    }
    return 0;
}

} // namespace

std::u32string DecodeUtf8(const std::string& text)
{
    // Indexed by length: the least value that needs that many bytes. C0 80 decodes to 0, below
    // 0x80, and is refused.
    static const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    std::u32string decoded;
    decoded.reserve(text.size());
    for (size_t index = 0; index < text.size();) {
        char32_t value = 0;
        const int length = SequenceLength(static_cast<unsigned char>(text[index]), value);
        // A sequence cut off by the end of the text is invalid, which also keeps the loop below
        // from reading past it.
        bool valid = length > 0 && index + static_cast<size_t>(length) <= text.size();
        for (int part = 1; valid && part < length; ++part) {
            const unsigned char next = static_cast<unsigned char>(text[index + static_cast<size_t>(part)]);
            valid = (next & 0xC0) == 0x80;
            value = (value << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are no characters.
        valid = valid && value >= smallest[length] && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
        decoded.push_back(valid ? value : Replacement);
        // After a bad sequence only one byte is skipped, so what follows is still read: E2 41
        // gives U+FFFD and then A.
        index += valid ? static_cast<size_t>(length) : 1;
    }
    return decoded;
}

std::string EncodeUtf8(const std::u32string& text)
{
    std::string encoded;
    encoded.reserve(text.size());
    for (char32_t value : text) {
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            value = Replacement;
        if (value < 0x80) {
            encoded.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            encoded.push_back(static_cast<char>(0xC0 | (value >> 6)));
            encoded.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            encoded.push_back(static_cast<char>(0xE0 | (value >> 12)));
            encoded.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            encoded.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            encoded.push_back(static_cast<char>(0xF0 | (value >> 18)));
            encoded.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            encoded.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            encoded.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return encoded;
}

} // namespace OxPlatform
