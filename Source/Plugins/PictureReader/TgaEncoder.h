#pragma once
// The TGA writer: 24 or 32 bits, bottom-up, raw or run-length encoded in
// one stream across rows.
#include <cstdint>
#include <vector>

#include "PictureView.h"

// The whole file; empty when there is nothing to write. Bit depths other
// than 32 write 24 bits.
std::vector<uint8_t> TgaEncode(const PictureView& picture, int bitDepth, bool runLength);
