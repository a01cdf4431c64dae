#pragma once
// The text a "String" parameter holds, up to its terminator or the end of
// its value, whichever comes first: a file may hold a text without one.
#include <cstring>
#include <string_view>

#include "OXParameter.h"

inline std::string_view ParameterText(OXParameter* parameter)
{
    const char* text = parameter ? static_cast<const char*>(parameter->GetReadDataPtr(1)) : nullptr;
    if (!text || parameter->GetDataSize() <= 0)
        return std::string_view();
    const size_t size = static_cast<size_t>(parameter->GetDataSize());
    const void* end = std::memchr(text, '\0', size);
    return std::string_view(text, end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size);
}
