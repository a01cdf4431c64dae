#pragma once
// Block compression of 32-bit images (A8R8G8B8, rows of any pitch) into
// DXT1, DXT3 and DXT5 and back. Encoding goes through stb_dxt; DXT1 is
// encoded opaque.
#include "NuD3D9Types.h"

#include <cstdint>

// Writes the blocks covering width by height pixels (edges repeated into
// partial blocks), block rows destinationPitch bytes apart.
void NuEncodeDXT(D3DFORMAT format, const uint32_t* pixels, UINT pixelPitch, UINT width, UINT height,
                 uint8_t* destination, UINT destinationPitch);
// Decodes width by height pixels from the blocks.
void NuDecodeDXT(D3DFORMAT format, const uint8_t* blocks, UINT blockPitch, UINT width, UINT height, uint32_t* pixels,
                 UINT pixelPitch);
