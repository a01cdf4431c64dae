#pragma once
// Bitmaps laid out as Windows DIB sections without palette: rows padded to
// 4 bytes, bottom-up for a positive height, top-down for a negative one,
// 24-bit pixels blue, green, red and 32-bit pixels blue, green, red, unused.

namespace OxPlatform {

struct BitmapLayout {
    int width = 0;
    int height = 0; // signed as created
    int bitsPerPixel = 0;
    int pitch = 0;
    unsigned char* bits = nullptr; // the first row in memory
};

// Pixels start at zero. Null for a width or height of 0 or less than
// -0x7FFFFFFF, a depth other than 24 or 32, or more than 2 GiB of pixels.
void* CreateDibSection(int width, int height, int bitsPerPixel);
bool DescribeBitmap(void* bitmap, BitmapLayout& layout);
bool DeleteBitmap(void* bitmap);

} // namespace OxPlatform
