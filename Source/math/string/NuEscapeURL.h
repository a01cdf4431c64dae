#pragma once
// Escaped URLs for file paths and URLs, and the reverse decoding.
#include "XString.h"

#include <cstdint>

// Escapes the characters " #$%&\+,:;=?@[]^{}" as "%XX". A file path becomes a
// "file://" URL. A URL keeps its "scheme://" and every '/' as written.
// Returns 0, or 0xFFFFFFFF (with an empty result) for a null source or when
// no memory is left.
uint32_t NuEscapeURL(const char* source, XString& result);

// Decodes "%XX" sequences in place; a '%' not followed by two hexadecimal
// digits is kept as it is.
void NuUnEscapeUrl(XString& text);
