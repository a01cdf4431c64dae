#pragma once
// Helpers shared by the two quantizers of NuBlitEngine (neural network and
// median cut): the conditions both place on their images, and the layout
// they write.
#include "NuImageDescEx.h"

#include <cstdint>

// True when source can be quantized into destination: a 256-entry palette of
// 3 bytes or more per entry, a 24- or 32-bit source, pixels on both sides and
// equal positive sizes. A destination row must also hold its Width index
// bytes: rows closer together would overlap, and the upside-down blit sizes
// its work buffer from the pitch.
inline bool NuCanQuantize(const NuImageDescEx& source, const NuImageDescEx& destination)
{
    if (destination.PaletteEntries != 256 || !destination.Palette || destination.BytesPerPaletteEntry < 3)
        return false;
    const int sourceBytesPerPixel = source.BitsPerPixel / 8;
    if (sourceBytesPerPixel != 3 && sourceBytesPerPixel != 4)
        return false;
    if (!source.Image || !destination.Image)
        return false;
    if (source.Width <= 0 || source.Height <= 0 || source.Width != destination.Width ||
        source.Height != destination.Height)
        return false;
    const int64_t pitch = destination.BytesPerLine;
    return (pitch < 0 ? -pitch : pitch) >= destination.Width;
}

// Writes palette entry index as blue, green, red, with alpha 255 in byte 3
// when the entries have 4 bytes or more.
inline void NuWriteQuantizedPaletteEntry(const NuImageDescEx& destination, int index, int red, int green, int blue)
{
    uint8_t* entry = destination.Palette + index * destination.BytesPerPaletteEntry;
    entry[0] = static_cast<uint8_t>(blue);
    entry[1] = static_cast<uint8_t>(green);
    entry[2] = static_cast<uint8_t>(red);
    if (destination.BytesPerPaletteEntry >= 4)
        entry[3] = 255;
}

// Destination row y: one index byte per pixel.
inline uint8_t* NuQuantizedRow(const NuImageDescEx& destination, int y)
{
    return destination.Image + static_cast<int64_t>(y) * destination.BytesPerLine;
}

inline const uint8_t* NuQuantizeSourceRow(const NuImageDescEx& source, int y)
{
    return source.Image + static_cast<int64_t>(y) * source.BytesPerLine;
}
