#pragma once
// Mipmaps, normal maps and bump maps of 32-bit images (blue, green, red,
// alpha in memory), and the image kernel table behind them: a reference
// variant of scalar loops and a vector variant of 128-bit loops, switched
// with the effective SIMD back end.
#include "NuImageDescEx.h"

#include <cstdint>

// Writes the next smaller level of a 32-bit image into destination, rows of
// max(Width / 2, 1) pixels packed without gaps. Checks nothing: the source
// has at least one row and one column, the buffer max(w, 1) x max(h, 1) pixels.
void NuGenerateMipMap(const NuImageDescEx& source, uint8_t* destination);
// Rewrites a 32-bit height image in place as a normal map; 1, or 0 when refused.
int NuConvertToNormalMap(const NuImageDescEx& image, unsigned channelMask);
// Rewrites a 32-bit image in place as a bump map of signed slopes; 1, or 0 when refused.
int NuConvertToBumpMap(const NuImageDescEx& image);

struct NuImageKernelTable
{
    void (*GenerateMipMap)(const NuImageDescEx& source, uint8_t* destination);
    // The image is 32-bit with pixels and non-zero sizes.
    void (*ConvertToNormalMap)(const NuImageDescEx& image, unsigned channelMask);
    // copy: the image's Height x BytesPerLine bytes before the call.
    void (*ConvertToBumpMap)(const NuImageDescEx& image, const uint8_t* copy);
};

extern const NuImageKernelTable NuImageKernelsReference;
extern const NuImageKernelTable NuImageKernelsVector;

const NuImageKernelTable& NuImageKernels();

// Selector of NuKernelModule::Image: reference for back end 1, vector otherwise.
void NuSelectImageKernels(int effectiveBackend);

// Per-pixel pieces that both variants share, so that their results agree.
float NuNormalMapHeight(uint32_t pixel, unsigned channelMask, unsigned maskShift);
uint32_t NuNormalMapPixel(float height, float dx, float dy);
