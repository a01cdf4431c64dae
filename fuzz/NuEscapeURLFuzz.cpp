// Escaping then decoding gives back the text (after "file://" for a path);
// decoding any text never reads or writes out of bounds.
#include "NuEscapeURL.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const std::string text = raw.substr(0, raw.find('\0'));

    XString decoded(raw.c_str(), static_cast<int>(raw.size()));
    NuUnEscapeUrl(decoded);
    if (decoded.Length() > raw.size())
        std::abort();

    XString escaped;
    if (NuEscapeURL(text.c_str(), escaped) != 0)
        std::abort();
    NuUnEscapeUrl(escaped);
    const std::string roundTrip(escaped.CStr(), escaped.Length());
    if (roundTrip != text && roundTrip != "file://" + text)
        std::abort();
    return 0;
}
