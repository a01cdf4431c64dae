#pragma once
// Helpers shared by the two quantizers of NuBlitEngine (neural network and
// median cut): the conditions both place on their images, and the palette
// entry layout they write.
#include "NuImageDescEx.h"

#include <cstdint>

// True when source can be quantized into destination: a 256-entry palette of
// 3 bytes or more per entry, a 24- or 32-bit source, pixels on both sides and
// equal positive sizes.
bool NuCanQuantize(const NuImageDescEx& source, const NuImageDescEx& destination);

// Writes palette entry index as blue, green, red, with alpha 255 in byte 3
// when the entries have 4 bytes or more.
void NuWriteQuantizedPaletteEntry(const NuImageDescEx& destination, int index, int red, int green, int blue);

// Destination row y: one index byte per pixel.
inline uint8_t* NuQuantizedRow(const NuImageDescEx& destination, int y)
{
    return destination.Image + static_cast<int64_t>(y) * destination.BytesPerLine;
}

inline const uint8_t* NuQuantizeSourceRow(const NuImageDescEx& source, int y)
{
    return source.Image + static_cast<int64_t>(y) * source.BytesPerLine;
}
