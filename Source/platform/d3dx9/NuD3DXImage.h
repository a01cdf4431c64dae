#pragma once
// The working image of the D3DX stand-in: 32-bit A8R8G8B8 pixels, top row
// first, and its conversions from and to the Direct3D formats (through the
// engine's blitter, or the DXT codec), colour keying and resampling.
#include "NuD3D9Records.h"

#include <vector>

struct NuD3DXImage {
    UINT Width = 0;
    UINT Height = 0;
    std::vector<uint32_t> Pixels;
};

// The pixels of a rectangle of memory in a Direct3D format; false for a
// format without a conversion.
bool NuD3DXDecode(D3DFORMAT format, const void* memory, UINT pitch, const RECT& rect, NuD3DXImage& image);
// Writes the image into memory in a Direct3D format (rows of pitch bytes).
bool NuD3DXEncode(D3DFORMAT format, const NuD3DXImage& image, void* memory, UINT pitch);
// Pixels equal to the key (as A8R8G8B8) become transparent black; a key of 0 keys nothing.
void NuD3DXApplyColorKey(NuD3DXImage& image, D3DCOLOR colorKey);
// To a new size: D3DX_FILTER_NONE keeps the top-left pixels (black where
// the source ends), POINT takes the nearest, the others average the source
// area when shrinking and interpolate linearly when growing.
NuD3DXImage NuD3DXResample(const NuD3DXImage& image, UINT width, UINT height, DWORD filter);
// One mip level smaller, each pixel the average of its 2x2 (or 2x1) parents.
NuD3DXImage NuD3DXHalve(const NuD3DXImage& image);
