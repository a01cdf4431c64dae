// The vector variant of the image kernel table: 128-bit loops (SSE2, which
// every x86-64 processor has, so no per-file instruction-set flags).
#include "NuImageKernels.h"
#include "NuImageKernelsCommon.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

using namespace NuImageKernelsCommon;

namespace {

// x counts pixels, not bytes, and no alignment is required. Pixels x to x + 3 are all read, so the
// callers' loop bounds must keep them inside the row.
__m128i Load4(const uint8_t* row, int64_t x) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x)); }

void Store4(uint8_t* row, int64_t x, __m128i pixels)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4 * x), pixels);
}

uint8_t* RowOf(const NuImageDescEx& desc, int64_t y)
{
    return desc.Image + static_cast<ptrdiff_t>(y * desc.BytesPerLine);
}

// Per-channel floor((a + b) / 2) and floor((a + b + c + d) / 4) of packed
// pixels, in 16-bit lanes.
uint32_t Average2(uint32_t a, uint32_t b)
{
    const __m128i zero = _mm_setzero_si128();
    // Widening to 16 bits leaves room for the sum, at most 510, which would not fit in a byte.
    const __m128i sum = _mm_add_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(a)), zero),
                                      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(b)), zero));
    const __m128i mean = _mm_srli_epi16(sum, 1);
    // The pack takes two registers and only the low four bytes are used, so mean simply fills both
    // places. No mean exceeds 255, so saturation changes nothing.
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mean, mean)));
}

// Two destination pixels from four source pixels of each of two rows.
__m128i AverageQuads(__m128i top, __m128i bottom)
{
    const __m128i zero = _mm_setzero_si128();
    // Each 16-bit lane now holds a vertical sum: low covers source columns 0 and 1, high covers
    // columns 2 and 3.
    const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    // Shifting by 8 bytes moves the second column onto the first, so the lower half holds the sum
    // of a whole 2 x 2 block, at most 1020. The upper half is left over and is dropped by the
    // 64-bit unpack below.
    const __m128i first = _mm_add_epi16(low, _mm_srli_si128(low, 8));
    const __m128i second = _mm_add_epi16(high, _mm_srli_si128(high, 8));
    const __m128i mean = _mm_srli_epi16(_mm_unpacklo_epi64(first, second), 2);
    return _mm_packus_epi16(mean, mean);
}

// Two destination pixels from four source pixels of one row.
__m128i AveragePairs(__m128i pixels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(pixels, zero);
    const __m128i high = _mm_unpackhi_epi8(pixels, zero);
    const __m128i first = _mm_add_epi16(low, _mm_srli_si128(low, 8));
    const __m128i second = _mm_add_epi16(high, _mm_srli_si128(high, 8));
    // Each sum has two terms here, hence a shift by 1, where AverageQuads shifts by 2.
    const __m128i mean = _mm_srli_epi16(_mm_unpacklo_epi64(first, second), 1);
    return _mm_packus_epi16(mean, mean);
}

// Writes exactly 8 bytes. A 16-byte store would run past the end of the destination buffer on the
// last pixels.
void StoreTwo(uint8_t* row, int64_t x, __m128i pixels)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + 4 * x), pixels);
}

// Splits the work into the same three cases as the reference kernel and gives the same bytes, as
// integer sums and shifts round identically.
void GenerateMipMapVector(const NuImageDescEx& source, uint8_t* destination)
{
    const int halfWidth = source.Width / 2;
    const int halfHeight = source.Height / 2;
    if (halfWidth >= 1 && halfHeight >= 1) {
        const __m128i zero = _mm_setzero_si128();
        for (int y = 0; y < halfHeight; ++y) {
            const uint8_t* top = RowOf(source, 2 * static_cast<int64_t>(y));
            const uint8_t* bottom = RowOf(source, 2 * static_cast<int64_t>(y) + 1);
            uint8_t* out = destination + static_cast<ptrdiff_t>(y) * halfWidth * 4;
            int x = 0;
            // Two destination pixels use source pixels 2x to 2x + 3, which the bound keeps inside
            // the row. With halfWidth 3, this loop makes pixels 0 and 1 and the next one makes
            // pixel 2.
            for (; x + 2 <= halfWidth; x += 2)
                StoreTwo(out, x, AverageQuads(Load4(top, 2 * x), Load4(bottom, 2 * x)));
            // The odd last pixel needs just two source pixels per row, so 8 bytes are loaded; a
            // full load could read past the row. The offset is 8 * x because each destination
            // pixel spans two source pixels of 4 bytes.
            for (; x < halfWidth; ++x) {
                const __m128i quad = _mm_add_epi16(
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(top + 8 * x)), zero),
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bottom + 8 * x)), zero));
                const __m128i mean = _mm_srli_epi16(_mm_add_epi16(quad, _mm_srli_si128(quad, 8)), 2);
                StorePixel(out, x, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(mean, mean))));
            }
        }
    } else if (halfWidth >= 1 && source.Height == 1) {
        int x = 0;
        for (; x + 2 <= halfWidth; x += 2)
            StoreTwo(destination, x, AveragePairs(Load4(source.Image, 2 * x)));
        for (; x < halfWidth; ++x)
            StorePixel(destination, x, Average2(LoadPixel(source.Image, 2 * x), LoadPixel(source.Image, 2 * x + 1)));
    } else if (source.Width == 1 && halfHeight >= 1) {
        // Vertical neighbours lie a whole pitch apart, so one load cannot gather them and this
        // case stays scalar.
        for (int y = 0; y < halfHeight; ++y)
            StorePixel(destination, y,
                       Average2(LoadPixel(RowOf(source, 2 * static_cast<int64_t>(y)), 0),
                                LoadPixel(RowOf(source, 2 * static_cast<int64_t>(y) + 1), 0)));
    }
}

// b + g + r of four pixels, in 32-bit lanes.
__m128i ColourSums(__m128i pixels)
{
    // Masking after each shift isolates one byte per lane. Alpha is left out, so a sum is at most
    // 765.
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    return _mm_add_epi32(
        _mm_add_epi32(_mm_and_si128(pixels, byteMask), _mm_and_si128(_mm_srli_epi32(pixels, 8), byteMask)),
        _mm_and_si128(_mm_srli_epi32(pixels, 16), byteMask));
}

// Uses the factor that NuNormalMapHeight applies for the full mask, so it is valid for that mask
// only.
__m128 Heights(__m128i pixels) { return _mm_mul_ps(_mm_cvtepi32_ps(ColourSums(pixels)), _mm_set1_ps(0.0013071896f)); }

// Four byte lanes per channel interleaved into four pixels; the packs
// saturate to 0..255.
__m128i InterleaveChannels(__m128i byte0, __m128i byte1, __m128i byte2, __m128i byte3)
{
    // After both packs the register holds four bytes of channel 0, then four each of channels 1, 2
    // and 3.
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(byte0, byte1), _mm_packs_epi32(byte2, byte3));
    // low starts with the pairs of channels 0 and 1, high with those of channels 2 and 3. Joining
    // their lower halves by 16-bit units puts the four bytes of each pixel side by side.
    const __m128i low = _mm_unpacklo_epi8(bytes, _mm_srli_si128(bytes, 4));
    const __m128i high = _mm_unpacklo_epi8(_mm_srli_si128(bytes, 8), _mm_srli_si128(bytes, 12));
    return _mm_unpacklo_epi16(low, high);
}

// Finishes a row from column first, or does all of it when first is 0. Pixels from first onward
// must still hold source heights, since they are read as such before being replaced.
void NormalMapRowScalar(uint8_t* row, const uint8_t* below, int first, int width, unsigned mask, unsigned shift)
{
    for (int x = first; x < width; ++x) {
        const float height = NuNormalMapHeight(LoadPixel(row, x), mask, shift);
        const float right = x + 1 < width ? NuNormalMapHeight(LoadPixel(row, x + 1), mask, shift) : height;
        const float under = NuNormalMapHeight(LoadPixel(below, x), mask, shift);
        StorePixel(row, x, NuNormalMapPixel(height, right - height, under - height));
    }
}

// k from the reciprocal-square-root estimate and one Newton-Raphson step;
// a byte may differ by one from the reference variant.
int NormalMapRowVector(uint8_t* row, const uint8_t* below, int width)
{
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 threeHalves = _mm_set1_ps(1.5f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 scale = _mm_set1_ps(127.0f);
    const __m128 bias = _mm_set1_ps(128.0f);
    const __m128 full = _mm_set1_ps(255.0f);
    int x = 0;
    // Each block reads its right neighbours before they are rewritten.
    for (; x + 4 < width; x += 4) {
        const __m128 height = Heights(Load4(row, x));
        const __m128 dx = _mm_sub_ps(Heights(Load4(row, x + 1)), height);
        const __m128 dy = _mm_sub_ps(Heights(Load4(below, x)), height);
        const __m128 lengthSquared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), one);
        __m128 k = _mm_rsqrt_ps(lengthSquared);
        // The Newton-Raphson step is k * (1.5 - 0.5 * L * k * k), with L the squared length. For L
        // = 1 an estimate of 0.9998 becomes about 0.99999994. The small error that remains matters
        // where truncation falls on a whole number: a k just under 1 can turn 255 into 254.
        k = _mm_mul_ps(k, _mm_sub_ps(threeHalves, _mm_mul_ps(_mm_mul_ps(half, lengthSquared), _mm_mul_ps(k, k))));
        // Truncates toward zero as the reference does; rounding to nearest would shift many bytes
        // by one.
        const __m128i byte0 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(k, scale), bias));
        const __m128i byte1 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(k, dy), scale), bias));
        const __m128i byte2 = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_mul_ps(k, dx), scale), bias));
        const __m128i byte3 = _mm_cvttps_epi32(_mm_mul_ps(height, full));
        Store4(row, x, InterleaveChannels(byte0, byte1, byte2, byte3));
    }
    // The first column not yet written, where NormalMapRowScalar has to continue.
    return x;
}

void ConvertToNormalMapVector(const NuImageDescEx& image, unsigned channelMask)
{
    const unsigned shift = GetBitShift(channelMask);
    // The vector loop computes heights from the colour sum alone, so a mask for a single channel
    // must take the scalar path for the whole row.
    const bool vectorRows = channelMask == 0xFFFFFFFF && image.Width >= 8;
    for (int y = 0; y + 1 < image.Height; ++y) {
        uint8_t* row = RowOf(image, y);
        const uint8_t* below = RowOf(image, static_cast<int64_t>(y) + 1);
        // The vector part must come first: it leaves the pixels from first onward untouched for
        // the scalar part.
        const int first = vectorRows ? NormalMapRowVector(row, below, image.Width) : 0;
        NormalMapRowScalar(row, below, first, image.Width, channelMask, shift);
    }
    if (image.Height >= 2 && image.Width > 0)
        std::memmove(RowOf(image, image.Height - 1), RowOf(image, image.Height - 2),
                     static_cast<size_t>(image.Width) * 4);
}

// Works in integers throughout, so its bytes equal those of BumpPixel. Sources are read from copy
// and results go to the image, so the order of rows does not matter.
void ConvertToBumpMapVector(const NuImageDescEx& image, const uint8_t* copy)
{
    const int width = image.Width;
    const __m128i one = _mm_set1_epi32(1);
    const __m128i flatBase = _mm_set1_epi32(127);
    // 127 ^ 63 is 64, a single bit. Toggling it where the colour sum exceeds 1 turns 127 into 63
    // without a branch.
    const __m128i flatToggle = _mm_set1_epi32(127 ^ 63);
    const __m128i byteMask = _mm_set1_epi32(0xFF);
    for (int y = 0; y < image.Height; ++y) {
        const BumpRows rows = BumpRowsAt(image, copy, y);
        const uint8_t* row = rows.row;
        const uint8_t* rowUp = rows.up;
        const uint8_t* rowDown = rows.down;
        uint8_t* out = RowOf(image, y);
        int x = 0;
        // Six is the smallest width that holds both wrapping end pixels and one block of four
        // between them.
        if (width >= 6) {
            // The wrapping first and last pixels go through the scalar form.
            StorePixel(out, 0, BumpPixel(rows, 0, width));
            // Starting at 1 keeps the load at x - 1 inside the row, and the upper bound does the
            // same for the load at x + 1, which ends at pixel x + 4. The last pixel is left out
            // because its right neighbour is column 0.
            for (x = 1; x + 4 <= width - 1; x += 4) {
                const __m128i sums = ColourSums(Load4(row, x));
                const __m128i flat = _mm_xor_si128(flatBase, _mm_and_si128(_mm_cmpgt_epi32(sums, one), flatToggle));
                // The difference is cut to its low byte, not clamped: 10 - 30 = -20 becomes 0xEC,
                // and 765 - 0 becomes 0xFD.
                const __m128i vertical =
                    _mm_and_si128(_mm_sub_epi32(ColourSums(Load4(rowUp, x)), ColourSums(Load4(rowDown, x))), byteMask);
                const __m128i horizontal = _mm_and_si128(
                    _mm_sub_epi32(ColourSums(Load4(row, x - 1)), ColourSums(Load4(row, x + 1))), byteMask);
                // The slopes go to bytes 1 and 2, and byte 3 becomes 0, so the source alpha is not
                // kept.
                Store4(out, x,
                       _mm_or_si128(flat, _mm_or_si128(_mm_slli_epi32(vertical, 8), _mm_slli_epi32(horizontal, 16))));
            }
        }
        // Continues after the last block, or covers the whole row from column 0 when the width is
        // below 6.
        for (; x < width; ++x)
            StorePixel(out, x, BumpPixel(rows, x, width));
    }
}

} // namespace

// The entries are matched by position, so they must follow the field order of NuImageKernelTable.
const NuImageKernelTable NuImageKernelsVector = {
    GenerateMipMapVector,
    ConvertToNormalMapVector,
    ConvertToBumpMapVector,
};
