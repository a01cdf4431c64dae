#pragma once
// Bitmaps of the platform, laid out as DIB sections without palette (rows
// padded to 4 bytes, bottom-up, channel masks red 0xFF0000, green 0xFF00,
// blue 0xFF), and their exchange with images. Bitmaps are opaque handles.
#include "NuImageDescEx.h"

#include <cstdint>

// A new 24-bit bitmap of the image's size whose top row is the image's first
// row; an image without pixels gives a bitmap whose pixels are all 0. Null
// for an empty image.
void* NuCreateBitmap(const NuImageDescEx& image);
void NuDeleteBitmap(void* bitmap);

// A new 32-bit copy of the bitmap, first row at the top, every alpha byte
// 0xFF, described in desc. The caller frees it with mydelete. Null for a
// null or unknown bitmap.
uint8_t* NuConvertBitmap(void* bitmap, NuImageDescEx& desc);

// The bitmap itself when it is 24-bit, else a new 24-bit copy that the
// caller deletes.
void* NuConvertBitmapTo24(void* bitmap);

// Copies the bitmap's pixels into the image (the bitmap's top row becoming
// the image's first row), so that text drawn into a bitmap made from an
// image reaches the image. 1 on success; 0 for a null bitmap, an image
// without pixels, or sizes that differ.
int NuCopyBitmap(void* bitmap, const NuImageDescEx& image);

// The bitmap's own pixels, as GDI's GetObject describes a DIB section:
// desc.Image is the first row in memory, which for a bottom-up bitmap
// (*bottomUp 1) is the picture's bottom row. 0 for a null or unknown bitmap.
int NuDescribeBitmap(void* bitmap, NuImageDescEx& desc, int* bottomUp = nullptr);
