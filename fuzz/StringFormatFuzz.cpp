// The formats authors give "Create String" elements, checked and then used
// with an integer, a float and a text; and the pieces "Scan String" cuts a
// text into. Input: a byte choosing the value, four bytes of it, then the
// format, a NUL, the text to cut, a NUL and the delimiter.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "Strings/ElementFormat.h"
#include "Strings/StringPieces.h"

namespace {

// Each piece is non-empty, holds no whole delimiter and follows the previous one.
void CheckPieces(std::string_view text, std::string_view delimiter)
{
    const std::string_view cut = delimiter.empty() ? DefaultPieceDelimiter : delimiter;
    size_t searched = 0;
    ForEachPiece(text, delimiter, [&](std::string_view piece) {
        const size_t at = static_cast<size_t>(piece.data() - text.data());
        if (piece.empty() || piece.find(cut) != std::string_view::npos || at < searched ||
            at + piece.size() > text.size())
            __builtin_trap();
        searched = at + piece.size();
        return true;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 5)
        return 0;
    const uint8_t choice = data[0];
    uint32_t bits = 0;
    std::memcpy(&bits, data + 1, sizeof(bits));
    const std::string rest(reinterpret_cast<const char*>(data + 5), size - 5);
    const std::string format = rest.substr(0, rest.find('\0'));
    const size_t textStart = format.size() + 1;
    const std::string_view after =
        textStart < rest.size() ? std::string_view(rest).substr(textStart) : std::string_view();
    const std::string_view text = after.substr(0, after.find('\0'));
    const std::string_view delimiter =
        text.size() < after.size() ? after.substr(text.size() + 1) : std::string_view();

    const ElementFormat element(format.c_str());
    std::string formatted;
    float number = 0.0f;
    std::memcpy(&number, &bits, sizeof(number));
    switch (choice % 3) {
    case 0: element.Format(static_cast<int>(bits), formatted); break;
    case 1: element.Format(static_cast<double>(number), formatted); break;
    default: element.Format(std::string(text).c_str(), formatted); break;
    }
    CheckPieces(text, delimiter.substr(0, delimiter.find('\0')));
    return 0;
}
