#pragma once
// Scalar alpha, fill and colour kernels of the blitter. The range forms work
// on pixels first to end - 1 (nothing when first >= end); the engine runs
// them over whole rows where a hot-path entry is empty, and the vector
// kernels finish their rows with them.
#include "NuBlitEngine.h"

#include <cstdint>

// Set alpha: p = (p & inverse mask) | placed value.
void NuBlitSetAlpha8(const NuBlitInfo& info);
void NuBlitSetAlpha16(const NuBlitInfo& info);
void NuBlitSetAlpha32(const NuBlitInfo& info);
void NuBlitSetAlpha32Range(uint8_t* row, int first, int end, uint32_t placedValue, uint32_t inverseMask);

// Copy alpha from one byte per pixel (the source row).
void NuBlitCopyAlpha8(const NuBlitInfo& info);
void NuBlitCopyAlpha16(const NuBlitInfo& info);
void NuBlitCopyAlpha32(const NuBlitInfo& info);
void NuBlitCopyAlpha32Range(const uint8_t* alphaValues, uint8_t* row, int first, int end, int shift, uint32_t mask,
                            uint32_t inverseMask);

void NuBlitFill32Range(uint8_t* row, int first, int end, uint32_t value);
void NuBlitFill16Range(uint8_t* row, int first, int end, uint16_t value);

// 32-bit colour operations; a, r, g, b are the bytes of a pixel from the top.
void NuBlitPremultiply(const NuBlitInfo& info);
void NuBlitPremultiplyRange(const NuBlitInfo& info, int first);
void NuBlitUnpremultiply(const NuBlitInfo& info);
void NuBlitUnpremultiplyRange(const NuBlitInfo& info, int first);
void NuBlitClearAlphaRange(uint8_t* row, int first, int end);
void NuBlitSetFullAlphaRange(uint8_t* row, int first, int end);
void NuBlitInvertRange(uint8_t* row, int first, int end);
void NuBlitGrayscaleRange(const uint8_t* source, uint8_t* destination, int first, int end);
void NuBlitMultiplyBlendRange(const uint8_t* source, uint8_t* destination, int first, int end);
