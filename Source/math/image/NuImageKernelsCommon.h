#pragma once
// Pixel access and the per-pixel bump arithmetic that both image kernel
// variants share, so that they give the same bytes.
#include "NuImageDescEx.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace NuImageKernelsCommon {

inline uint32_t LoadPixel(const uint8_t* row, int64_t x)
{
    uint32_t value;
    std::memcpy(&value, row + 4 * x, 4);
    return value;
}

inline void StorePixel(uint8_t* row, int64_t x, uint32_t value) { std::memcpy(row + 4 * x, &value, 4); }

inline int ColourSum(uint32_t pixel)
{
    return static_cast<int>((pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF));
}

// Rows of the bump map source around row y. Neighbours wrap around: the row
// above the first is the last, the row below the last is itself.
struct BumpRows
{
    const uint8_t* row;
    const uint8_t* up;
    const uint8_t* down;
};

inline BumpRows BumpRowsAt(const NuImageDescEx& image, const uint8_t* copy, int y)
{
    const int up = y == 0 ? image.Height - 1 : y - 1;
    const int down = y + 1 < image.Height ? y + 1 : y;
    return { copy + static_cast<ptrdiff_t>(static_cast<int64_t>(y) * image.BytesPerLine),
             copy + static_cast<ptrdiff_t>(static_cast<int64_t>(up) * image.BytesPerLine),
             copy + static_cast<ptrdiff_t>(static_cast<int64_t>(down) * image.BytesPerLine) };
}

// Columns wrap around the row as well.
inline uint32_t BumpPixel(const BumpRows& rows, int x, int width)
{
    const int left = x == 0 ? width - 1 : x - 1;
    const int right = x + 1 < width ? x + 1 : 0;
    const uint32_t flat = ColourSum(LoadPixel(rows.row, x)) <= 1 ? 127 : 63;
    const uint32_t vertical =
        static_cast<uint32_t>(ColourSum(LoadPixel(rows.up, x)) - ColourSum(LoadPixel(rows.down, x))) & 0xFF;
    const uint32_t horizontal =
        static_cast<uint32_t>(ColourSum(LoadPixel(rows.row, left)) - ColourSum(LoadPixel(rows.row, right))) & 0xFF;
    return flat | vertical << 8 | horizontal << 16;
}

} // namespace NuImageKernelsCommon
