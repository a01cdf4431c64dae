#pragma once
// Image files as D3DX reads them: whatever stb_image decodes (PNG, BMP,
// TGA, JPEG and its other formats), to 32-bit pixels.
#include "NuD3DX9.h"
#include "NuD3DXImage.h"

#include <cstddef>

struct NuD3DXImageFile {
    NuD3DXImage Image;
    D3DXIMAGE_INFO Info{};
    bool HasAlpha = false;
};

// False for data stb_image does not decode, or an image above 16384 pixels
// a side; the file is then left untouched.
bool NuD3DXDecodeImageFile(const uint8_t* bytes, size_t size, NuD3DXImageFile& file);
