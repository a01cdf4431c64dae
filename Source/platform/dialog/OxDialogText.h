#pragma once
// Dialog texts: UTF-8 outside, code points inside.
#include <string>

namespace OxPlatform {

// A malformed sequence reads as U+FFFD.
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);

} // namespace OxPlatform
