#pragma once
// The BMP writer: 8-bit grey, 8-bit grey in RLE8 (bit depth 9), 24 and 32
// bits, rows bottom-up, with a 40-byte info header.
#include <cstdint>
#include <vector>

#include "PictureView.h"

// The whole file; empty when there is nothing to write. Bit depths other
// than 8, 9, 24 and 32 write 24 bits.
std::vector<uint8_t> BmpEncode(const PictureView& picture, int bitDepth);
