#pragma once
// The blocks that rewrite a texture's texels in system memory, once per
// activation: "Blend Textures", "Combine Texture", "Filter Texture" (a 3x3
// integer matrix in 8.8 fixed point over the image with its edges
// repeated) and "Water Texture" (one step of a ripple simulation kept in
// the texture's slots 0 and 1). Texels are 32-bit ARGB, each byte a channel
// of its own.
#include <cstdint>
#include <vector>

#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXTexture;

constexpr OXGUID BlendTexturesGuid(0x53EE4292, 0x7D932BB1);
constexpr OXGUID CombineTextureGuid(0x84BE2329, 0xAED66CE1);
constexpr OXGUID FilterTextureGuid(0x52DF323C, 0x39DC1211);
constexpr OXGUID WaterTextureGuid(0x3DF93DDC, 0x9C89C141);

OXERROR CreateBlendTexturesPrototype(OXBehaviorPrototype** result);
OXERROR CreateCombineTexturePrototype(OXBehaviorPrototype** result);
OXERROR CreateFilterTexturePrototype(OXBehaviorPrototype** result);
OXERROR CreateWaterTexturePrototype(OXBehaviorPrototype** result);

// The 8.8 fixed-point coefficients of a matrix over a scale: a scale of 0
// becomes the sum of the entries, or 1 when that is 0; each is
// (m x 256) / scale truncated towards zero. They are kept in 32 bits, so
// large entries over small scales do not wrap.
struct FilterKernel
{
    int32_t K[3][3] = {};
};
FilterKernel MakeFilterKernel(const int (&matrix)[3][3], int scale);

// Filters width x height packed texels in place: each channel becomes the
// sum of the coefficients times the channels of its 3x3 neighbourhood,
// the image's edge texels repeated beyond it, divided by 256 rounded down
// and limited to 0..255. The bordered copy is kept in the scratch, grown
// and never shrunk.
void FilterTexels(uint32_t* texels, int width, int height, const FilterKernel& kernel,
                  std::vector<uint32_t>& scratch);

// The texture's current slot filtered in place, through the library's own
// scratch image; nothing without a texture, an image or a lockable slot.
void ApplyTextureFilter(OXTexture* texture, const int (&matrix)[3][3], int scale);

// The next state of the ripple surface into other: for each channel, half
// the sum of the four neighbours in current (the border texel's channel
// outside the image) rounded down to an even number, minus the channel of
// other, limited to 0..255, then less itself shifted right by the damping
// when the damping is 1..30.
void WaterTextureStep(const uint32_t* current, uint32_t* other, int width, int height, uint32_t border,
                      int damping);
