// The AVX2 kernel set of the blitter (256-bit registers). Its kernels are
// built for AVX2 one function at a time (the target attribute), so no shared
// inline code is, and the set is installed only on processors that report
// AVX2. Each kernel gives the bytes of the scalar kernel it replaces and
// hands the pixels after its last full block to the scalar range form.
#include "NuBlitAlphaKernels.h"
#include "NuBlitConvertKernels.h"
#include "NuBlitEngine.h"
#include "NuSIMDFeatures.h"

#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace {

// Rows may start at any byte address, so the unaligned load is the general form. Only Map32Aligned
// uses the aligned instructions, after its caller has tested the addresses.
[[gnu::target("avx2")]] __m256i Load(const uint8_t* address)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(address));
}

[[gnu::target("avx2")]] void Store(uint8_t* address, __m256i value)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(address), value);
}

[[gnu::target("avx2")]] __m256i Repeat(uint32_t value) { return _mm256_set1_epi32(static_cast<int>(value)); }

// The 16-bit counterpart of Repeat, for code that works on sixteen pixels at once. The cast to
// short keeps the bit pattern, so 0xFC00 arrives as a negative number with the same bits.
[[gnu::target("avx2")]] __m256i Repeat16(uint32_t value) { return _mm256_set1_epi16(static_cast<short>(value)); }

[[gnu::target("avx2")]] __m256i And(__m256i value, uint32_t mask) { return _mm256_and_si256(value, Repeat(mask)); }

// Eight 16-bit pixels widened to 32-bit lanes.
[[gnu::target("avx2")]] __m256i Load8Narrow(const uint8_t* address)
{
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(address)));
}

// Eight lanes of at most 0xFFFF stored as 16-bit pixels. Unsigned saturation
// never changes such a value.
[[gnu::target("avx2")]] void Store8Narrow(uint8_t* address, __m256i lanes)
{
    // Packing the two 128-bit halves as separate operands keeps the eight pixels in order, so no
    // permute is needed afterwards, unlike in Store16Narrow.
    const __m128i packed = _mm_packus_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(address), packed);
}

// Sixteen lanes in two registers stored as 16-bit pixels; the pack works
// within 128-bit halves, so the quarters are put back in order.
[[gnu::target("avx2")]] void Store16Narrow(uint8_t* address, __m256i first, __m256i second)
{
    // After the pack the 64-bit quarters hold first low, second low, first high, second high. 0xD8
    // selects quarters 0, 2, 1, 3, which swaps the middle two and restores pixel order.
    Store(address, _mm256_permute4x64_epi64(_mm256_packus_epi32(first, second), 0xD8));
}

// Lane operations. Each is a type so that the walkers below inline it into
// code built for AVX2.
struct ClearAlphaLanes
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const { return And(v, 0x00FFFFFF); }
};

struct SetFullAlphaLanes
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const { return _mm256_or_si256(v, Repeat(0xFF000000)); }
};

struct InvertLanes
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const { return _mm256_xor_si256(v, Repeat(0x00FFFFFF)); }
};

// Each template argument names the source byte that goes to that place in the result pixel, byte 0
// being the lowest in memory. With 2, 1, 0, 3 the result takes bytes 2, 1, 0 and 3 of the source,
// which swaps red and blue.
template <int Byte0, int Byte1, int Byte2, int Byte3>
struct PermuteLanes
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // The byte shuffle works within each 128-bit half and its indices count from the start of
        // that half. The sixteen indices are therefore written twice, and the offsets 4, 8 and 12
        // move on by one pixel each.
        const __m256i order =
            _mm256_setr_epi8(Byte0, Byte1, Byte2, Byte3, Byte0 + 4, Byte1 + 4, Byte2 + 4, Byte3 + 4, Byte0 + 8,
                             Byte1 + 8, Byte2 + 8, Byte3 + 8, Byte0 + 12, Byte1 + 12, Byte2 + 12, Byte3 + 12, Byte0,
                             Byte1, Byte2, Byte3, Byte0 + 4, Byte1 + 4, Byte2 + 4, Byte3 + 4, Byte0 + 8, Byte1 + 8,
                             Byte2 + 8, Byte3 + 8, Byte0 + 12, Byte1 + 12, Byte2 + 12, Byte3 + 12);
        return _mm256_shuffle_epi8(v, order);
    }
};

struct ToRGB565
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // The shifts drop the low bits of each colour and the masks drop what the neighbouring
        // bytes shift in. 0xFF8040C0 gives red 0x8000, green 0x0200 and blue 0x0018, so 0x8218.
        // The masks also keep the lane within 0xFFFF, which the saturating packs in the narrow
        // stores depend on.
        return _mm256_or_si256(
            _mm256_or_si256(And(_mm256_srli_epi32(v, 8), 0xF800), And(_mm256_srli_epi32(v, 5), 0x07E0)),
            And(_mm256_srli_epi32(v, 3), 0x001F));
    }
};

struct ToRGB555
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // Green loses three bits here instead of two, so red and green shift one place further
        // than in ToRGB565. Bit 15 stays zero, which lets ToARGB1555 OR its alpha bit into this
        // result.
        return _mm256_or_si256(
            _mm256_or_si256(And(_mm256_srli_epi32(v, 9), 0x7C00), And(_mm256_srli_epi32(v, 6), 0x03E0)),
            And(_mm256_srli_epi32(v, 3), 0x001F));
    }
};

struct ToARGB1555
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // Bit 31, the top bit of alpha, lands in bit 15. An alpha of 128 or more therefore sets
        // the bit, and 127 or less leaves it clear.
        return _mm256_or_si256(ToRGB555{}(v), And(_mm256_srli_epi32(v, 16), 0x8000));
    }
};

struct ToARGB4444
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // Each byte keeps its upper four bits, and the four results close up to 16 bits:
        // 0x12345678 becomes 0x1357.
        return _mm256_or_si256(
            _mm256_or_si256(And(_mm256_srli_epi32(v, 16), 0xF000), And(_mm256_srli_epi32(v, 12), 0x0F00)),
            _mm256_or_si256(And(_mm256_srli_epi32(v, 8), 0x00F0), And(_mm256_srli_epi32(v, 4), 0x000F)));
    }
};

// Expansions: each field moved to the top of its byte and ORed with its own
// top bits moved to the bottom.
[[gnu::target("avx2")]] __m256i ExpandRGB555Colours(__m256i v)
{
    // Red's five bits move from bits 10-14 to 19-23, and its top three bits also fill 16-18. Green
    // and blue follow the same pattern. A field of 31 becomes 0xF8 | 7 = 255 and a field of 16
    // becomes 0x80 | 4 = 132, so the full range is reached. The alpha byte is left zero for the
    // caller to fill.
    const __m256i red = _mm256_or_si256(_mm256_slli_epi32(And(v, 0x7C00), 9), _mm256_slli_epi32(And(v, 0x7000), 4));
    const __m256i green = _mm256_or_si256(_mm256_slli_epi32(And(v, 0x03E0), 6), _mm256_slli_epi32(And(v, 0x0380), 1));
    const __m256i blue = _mm256_or_si256(_mm256_slli_epi32(And(v, 0x001F), 3), _mm256_srli_epi32(And(v, 0x001C), 2));
    return _mm256_or_si256(_mm256_or_si256(red, green), blue);
}

struct FromRGB565
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // The fields at the top of their bytes, then each byte ORed with its
        // own top bits (5 bits: c << 3 | c >> 2; 6 bits: c << 2 | c >> 4).
        const __m256i redBlue =
            _mm256_or_si256(And(_mm256_slli_epi32(v, 8), 0x00F80000), And(_mm256_slli_epi32(v, 3), 0x000000F8));
        // Green has six bits, so it needs only two fill bits while red and blue need three. That
        // is why it is kept apart from redBlue until the fill bits are made.
        const __m256i green = And(_mm256_slli_epi32(v, 5), 0x0000FC00);
        const __m256i fields = _mm256_or_si256(redBlue, green);
        // One shift by 5 serves red and blue together. It also moves low red bits down into the
        // green byte, and the mask 0x00070007 removes them.
        const __m256i low = _mm256_or_si256(And(_mm256_srli_epi32(redBlue, 5), 0x00070007),
                                            And(_mm256_srli_epi32(green, 6), 0x00000300));
        return _mm256_or_si256(_mm256_or_si256(fields, low), Repeat(0xFF000000));
    }
};

// Sixteen 16-bit pixels at once: the two halves of each result (green and
// blue; alpha and red) are formed in 16-bit lanes and then interleaved,
// which takes fewer operations than widening first.
[[gnu::target("avx2")]] void ExpandRGB565Block16(const uint8_t* source, uint8_t* destination)
{
    const __m256i v = Load(source);
    // Blue goes to the low byte and green to the high byte of each 16-bit lane. Bits shifted out
    // at the top of a lane are lost, not carried into the next pixel, so red simply falls away
    // here.
    const __m256i fields = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(v, 3), Repeat16(0x00F8)),
                                           _mm256_and_si256(_mm256_slli_epi16(v, 5), Repeat16(0xFC00)));
    // The right shifts bring the top three blue bits to bits 0-2 and the top two green bits to
    // bits 8-9. The masks are needed because green bits also slide down into the blue byte.
    const __m256i greenBlue =
        _mm256_or_si256(fields, _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(fields, 5), Repeat16(0x0007)),
                                                _mm256_and_si256(_mm256_srli_epi16(fields, 6), Repeat16(0x0300))));
    // Red sits in the top five bits, so a shift by 13 leaves just its top three bits at the bottom
    // with zeros above, and that term needs no mask. Alpha is 0xFF in the high byte.
    const __m256i alphaRed = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi16(v, 8), Repeat16(0x00F8)), _mm256_srli_epi16(v, 13)),
        Repeat16(0xFF00));
    // The interleave works within 128-bit halves: pixels 0-3 and 8-11 in
    // one register, 4-7 and 12-15 in the other.
    const __m256i low = _mm256_unpacklo_epi16(greenBlue, alphaRed);
    // With greenBlue as the first operand its word becomes the low half of each 32-bit pixel and
    // alphaRed the high half, which gives blue, green, red, alpha in memory.
    const __m256i high = _mm256_unpackhi_epi16(greenBlue, alphaRed);
    // 0x20 joins the lower halves of both registers, pixels 0-7, and 0x31 joins the upper halves,
    // pixels 8-15. Storing low and high directly would put pixels 8-11 before 4-7.
    Store(destination, _mm256_permute2x128_si256(low, high, 0x20));
    Store(destination + 32, _mm256_permute2x128_si256(low, high, 0x31));
}

struct FromRGB555
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        return _mm256_or_si256(ExpandRGB555Colours(v), Repeat(0xFF000000));
    }
};

struct FromARGB1555
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // Bit 15 is moved up to the sign bit and the arithmetic shift copies it over the whole
        // lane, so the mask leaves an alpha of either 0 or 255.
        const __m256i alpha = And(_mm256_srai_epi32(_mm256_slli_epi32(v, 16), 31), 0xFF000000);
        return _mm256_or_si256(ExpandRGB555Colours(v), alpha);
    }
};

struct FromARGB4444
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // Each nibble to the bottom of its byte, then times 17 (n << 4 | n).
        const __m256i nibbles = _mm256_or_si256(
            _mm256_or_si256(_mm256_slli_epi32(And(v, 0xF000), 12), _mm256_slli_epi32(And(v, 0x0F00), 8)),
            _mm256_or_si256(_mm256_slli_epi32(And(v, 0x00F0), 4), And(v, 0x000F)));
        // The upper half of each byte is still empty, so the shifted copy cannot collide with its
        // neighbour. 0xF08A spreads to 0x0F00080A and ends as 0xFF0088AA.
        return _mm256_or_si256(nibbles, _mm256_slli_epi32(nibbles, 4));
    }
};

struct GrayscaleLanes
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // The weights 29, 150 and 77 add up to 256, so dividing by 256 with a shift keeps white at
        // 255 and y always fits a byte. Pure red gives 77 x 255 >> 8 = 76. NuBlitGrayscaleRange
        // uses the same weights and must change together with these.
        const __m256i blue = _mm256_mullo_epi32(And(v, 0xFF), Repeat(29));
        const __m256i green = _mm256_mullo_epi32(And(_mm256_srli_epi32(v, 8), 0xFF), Repeat(150));
        const __m256i red = _mm256_mullo_epi32(And(_mm256_srli_epi32(v, 16), 0xFF), Repeat(77));
        const __m256i y = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(blue, green), red), 8);
        // Since y is at most 255, its three copies do not overlap and plain ORs are enough.
        const __m256i gray = _mm256_or_si256(_mm256_or_si256(y, _mm256_slli_epi32(y, 8)), _mm256_slli_epi32(y, 16));
        return _mm256_or_si256(And(v, 0xFF000000), gray);
    }
};

// c x a / 255 rounded down for each colour byte, as (t + (t >> 8)) >> 8 with
// t = c x a + 1; the alpha byte is the pixel's own.
struct PremultiplyLanes
{
    [[gnu::target("avx2")]] __m256i operator()(__m256i v) const
    {
        // The pixel's alpha byte is copied over all four of its bytes, so that one 16-bit multiply
        // per byte scales every channel by its own pixel's alpha.
        const __m256i alphaEverywhere =
            _mm256_shuffle_epi8(v, _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, 3, 3, 3, 3,
                                                    7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15));
        const __m256i zero = _mm256_setzero_si256();
        const __m256i one = _mm256_set1_epi16(1);
        // The largest t is 255 x 255 + 1 = 65026, and adding t >> 8 gives 65280, so neither step
        // overflows an unsigned 16-bit lane. With c = 200 and a = 128, t is 25601 and the result
        // (25601 + 100) >> 8 = 100, the same as 25600 / 255 rounded down.
        const __m256i lowProduct = _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), _mm256_unpacklo_epi8(alphaEverywhere, zero)), one);
        const __m256i highProduct = _mm256_add_epi16(
            _mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), _mm256_unpackhi_epi8(alphaEverywhere, zero)), one);
        const __m256i low = _mm256_srli_epi16(_mm256_add_epi16(lowProduct, _mm256_srli_epi16(lowProduct, 8)), 8);
        const __m256i high = _mm256_srli_epi16(_mm256_add_epi16(highProduct, _mm256_srli_epi16(highProduct, 8)), 8);
        // The unpacks and the pack both work within 128-bit halves, so the pixels come back in
        // order without a permute. The alpha byte was multiplied by itself along the way, so it is
        // masked out and taken from v again.
        return _mm256_or_si256(And(_mm256_packus_epi16(low, high), 0x00FFFFFF), And(v, 0xFF000000));
    }
};

// (s x d + 127) / 255 per byte, as (t + (t >> 8)) >> 8 with t = s x d + 128.
[[gnu::target("avx2")]] __m256i MultiplyBytes(__m256i first, __m256i second)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i bias = _mm256_set1_epi16(128);
    // The bias of 128 gives the rounding of the scalar (product + 127) / 255. For 1 x 127, t is
    // 255 and the result 0; for 1 x 128, t is 256 and the result 1. The largest sum, 65153 + 254,
    // still fits 16 bits.
    const __m256i lowProduct = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpacklo_epi8(first, zero), _mm256_unpacklo_epi8(second, zero)), bias);
    const __m256i highProduct = _mm256_add_epi16(
        _mm256_mullo_epi16(_mm256_unpackhi_epi8(first, zero), _mm256_unpackhi_epi8(second, zero)), bias);
    const __m256i low = _mm256_srli_epi16(_mm256_add_epi16(lowProduct, _mm256_srli_epi16(lowProduct, 8)), 8);
    const __m256i high = _mm256_srli_epi16(_mm256_add_epi16(highProduct, _mm256_srli_epi16(highProduct, 8)), 8);
    return _mm256_packus_epi16(low, high);
}

// Runs a lane operation over blocks of Block 32-bit pixels from pixel x on
// and returns the first pixel left. The whole block is loaded before any of
// it is stored, so the rows may be the same memory.
template <int Block, class Operation>
[[gnu::target("avx2")]] int Map32(const uint8_t* source, uint8_t* destination, int x, int width)
{
    constexpr int Vectors = Block / 8;
    const Operation operation{};
    // Comparing the pixels that remain with Block keeps loads and stores inside the row. If fewer
    // than Block remain, x comes back unchanged, so calls with smaller blocks can be chained
    // before the scalar tail.
    for (; width - x >= Block; x += Block) {
        __m256i pixels[Vectors];
        for (int k = 0; k < Vectors; ++k)
            pixels[k] = Load(source + 4 * (x + 8 * k));
        for (int k = 0; k < Vectors; ++k)
            Store(destination + 4 * (x + 8 * k), operation(pixels[k]));
    }
    return x;
}

// The same with aligned loads and stores, for rows that are 32-byte aligned.
template <int Block, class Operation>
[[gnu::target("avx2")]] int Map32Aligned(const uint8_t* source, uint8_t* destination, int x, int width)
{
    // The aligned instructions fault on an address that is not a multiple of 32. Both rows must be
    // aligned, and x must start at a multiple of 8 so that the byte offset 4 * x keeps the
    // alignment.
    constexpr int Vectors = Block / 8;
    const Operation operation{};
    for (; width - x >= Block; x += Block) {
        __m256i pixels[Vectors];
        for (int k = 0; k < Vectors; ++k)
            pixels[k] = _mm256_load_si256(reinterpret_cast<const __m256i*>(source + 4 * (x + 8 * k)));
        for (int k = 0; k < Vectors; ++k)
            _mm256_store_si256(reinterpret_cast<__m256i*>(destination + 4 * (x + 8 * k)), operation(pixels[k]));
    }
    return x;
}

// 32-bit pixels to 16-bit pixels in blocks of 16 or 8.
template <int Block, class Operation>
[[gnu::target("avx2")]] int Reduce32To16(const uint8_t* source, uint8_t* destination, int x, int width)
{
    const Operation operation{};
    for (; width - x >= Block; x += Block) {
        // Block must be 16 or 8. The wide form packs two loads into one 32-byte store, the other
        // packs one load into 16 bytes; a different value would take the second branch while x
        // moved on by the wrong amount.
        if constexpr (Block == 16)
            Store16Narrow(destination + 2 * x, operation(Load(source + 4 * x)), operation(Load(source + 4 * x + 32)));
        else
            Store8Narrow(destination + 2 * x, operation(Load(source + 4 * x)));
    }
    return x;
}

// 16-bit pixels to 32-bit pixels in blocks of 16 or 8.
template <int Block, class Operation>
[[gnu::target("avx2")]] int Expand16To32(const uint8_t* source, uint8_t* destination, int x, int width)
{
    constexpr int Vectors = Block / 8;
    const Operation operation{};
    // Each vector is stored before the next is loaded, and eight pixels grow from 16 to 32 bytes.
    // Unlike Map32, this needs separate rows: in place, the first store would overwrite pixels
    // 8-15 before they were read.
    for (; width - x >= Block; x += Block)
        for (int k = 0; k < Vectors; ++k)
            Store(destination + 4 * (x + 8 * k), operation(Load8Narrow(source + 2 * (x + 8 * k))));
    return x;
}

[[gnu::target("avx2")]] void ARGB8888ToRGB888(const NuBlitInfo& info)
{
    const uint8_t* source = info.SourceRow;
    uint8_t* destination = info.DestinationRow;
    // ORing the two addresses tests both at once: the low five bits are zero only if each address
    // is a multiple of 32.
    const bool aligned = ((reinterpret_cast<uintptr_t>(source) | reinterpret_cast<uintptr_t>(destination)) & 31) == 0;
    // Both paths give the same bytes and differ only in block size and instructions. For 61
    // aligned pixels the first call stops at 32, the blocks of eight go on to 56 and the scalar
    // form does the last five.
    int x = aligned ? Map32Aligned<32, ClearAlphaLanes>(source, destination, 0, info.Width)
                    : Map32<16, ClearAlphaLanes>(source, destination, 0, info.Width);
    x = Map32<8, ClearAlphaLanes>(source, destination, x, info.Width);
    NuBlitARGB8888ToRGB888Range(info, x);
}

// Eight 4-byte pixels packed to 12 colour bytes in each 128-bit half: dwords
// 0-2 and 4-6 hold the 24 bytes, dwords 3 and 7 are zero.
[[gnu::target("avx2")]] __m256i PackRGB24Halves(__m256i pixels)
{
    // An index of -1 writes a zero byte. Bytes 3, 7, 11 and 15, the alphas, are not selected, so
    // the twelve colour bytes of each half close up.
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                          9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_shuffle_epi8(pixels, pack);
}

// Unlike the byte shuffle, this permutation can move dwords across the 128-bit halves. The first
// index chooses the lowest dword of the result.
[[gnu::target("avx2")]] __m256i Dwords(__m256i value, int d0, int d1, int d2, int d3, int d4, int d5, int d6, int d7)
{
    return _mm256_permutevar8x32_epi32(value, _mm256_setr_epi32(d0, d1, d2, d3, d4, d5, d6, d7));
}

// Thirty-two 4-byte pixels (four loads) become 96 bytes (three stores). The
// packed halves of each load give six dwords of the output stream, which
// dword permutations and blends lay out across the three stores.
[[gnu::target("avx2")]] void ARGB8888ToRGB24(const NuBlitInfo& info)
{
    const uint8_t* source = info.SourceRow;
    uint8_t* destination = info.DestinationRow;
    int x = 0;
    for (; info.Width - x >= 32; x += 32) {
        const uint8_t* in = source + 4 * x;
        const __m256i a = PackRGB24Halves(Load(in));
        const __m256i b = PackRGB24Halves(Load(in + 32));
        const __m256i c = PackRGB24Halves(Load(in + 64));
        const __m256i d = PackRGB24Halves(Load(in + 96));
        uint8_t* out = destination + 3 * x;
        // The useful dwords of each packed register are 0, 1, 2, 4, 5 and 6; index 3 only fills
        // places that the blend discards. A set bit in the blend mask takes that dword from the
        // second operand. The first store is thus six dwords of a and two of b, the next four of b
        // and four of c, the last two of c and six of d.
        Store(out, _mm256_blend_epi32(Dwords(a, 0, 1, 2, 4, 5, 6, 3, 3), Dwords(b, 3, 3, 3, 3, 3, 3, 0, 1), 0xC0));
        Store(out + 32,
              _mm256_blend_epi32(Dwords(b, 2, 4, 5, 6, 3, 3, 3, 3), Dwords(c, 3, 3, 3, 3, 0, 1, 2, 4), 0xF0));
        Store(out + 64, _mm256_blend_epi32(Dwords(c, 5, 6, 3, 3, 3, 3, 3, 3), Dwords(d, 3, 3, 0, 1, 2, 4, 5, 6), 0xFC));
    }
    for (; info.Width - x >= 8; x += 8) {
        const __m256i packed = Dwords(PackRGB24Halves(Load(source + 4 * x)), 0, 1, 2, 4, 5, 6, 3, 3);
        uint8_t* out = destination + 3 * x;
        // Eight pixels make 24 bytes, written as 16 and then 8. One 32-byte store would run eight
        // bytes past the block and could pass the end of the row.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(packed, 1));
    }
    NuBlitARGB8888ToRGB24Range(info, x);
}

// Eight 3-byte pixels spread to 4-byte pixels with an alpha byte of 0xFF. The
// low half is read from byte 0 and the high half from byte 8 of the 24, so no
// byte past them is read; each half has its own spreading mask.
[[gnu::target("avx2")]] __m256i SpreadRGB24Block8(const uint8_t* in)
{
    // In the upper half, which starts at byte 8 of the input, pixel 4 begins at input byte 12, so
    // its indices start at 4. The -1 entries leave zero alpha bytes that the OR below turns into
    // 0xFF.
    const __m256i spread = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 4, 5, 6, -1, 7, 8, 9,
                                            -1, 10, 11, 12, -1, 13, 14, 15, -1);
    const __m256i bytes = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8)), 1);
    return _mm256_or_si256(_mm256_shuffle_epi8(bytes, spread), Repeat(0xFF000000));
}

[[gnu::target("avx2")]] void RGB24ToARGB8888(const NuBlitInfo& info)
{
    const uint8_t* source = info.SourceRow;
    uint8_t* destination = info.DestinationRow;
    int x = 0;
    // The input advances 96 bytes and the output 128 for each block, so the two rows must be
    // separate memory. A width of 45 takes one block of 32, one of eight, and leaves five pixels
    // to the scalar form.
    for (; info.Width - x >= 32; x += 32) {
        const uint8_t* in = source + 3 * x;
        uint8_t* out = destination + 4 * x;
        const __m256i first = SpreadRGB24Block8(in);
        const __m256i second = SpreadRGB24Block8(in + 24);
        const __m256i third = SpreadRGB24Block8(in + 48);
        const __m256i fourth = SpreadRGB24Block8(in + 72);
        Store(out, first);
        Store(out + 32, second);
        Store(out + 64, third);
        Store(out + 96, fourth);
    }
    for (; info.Width - x >= 8; x += 8)
        Store(destination + 4 * x, SpreadRGB24Block8(source + 3 * x));
    NuBlitRGB24ToARGB8888Range(info, x);
}

[[gnu::target("avx2")]] void ARGB8888ToRGB565(const NuBlitInfo& info)
{
    int x = Reduce32To16<16, ToRGB565>(info.SourceRow, info.DestinationRow, 0, info.Width);
    x = Reduce32To16<8, ToRGB565>(info.SourceRow, info.DestinationRow, x, info.Width);
    NuBlitARGB8888ToRGB565Range(info, x);
}

[[gnu::target("avx2")]] void ARGB8888ToRGB555(const NuBlitInfo& info)
{
    // The inner call runs first, as an argument, and returns the first pixel not yet converted;
    // the scalar form then starts there. The one-statement kernels below rely on the same order.
    NuBlitARGB8888ToRGB555Range(info, Reduce32To16<8, ToRGB555>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

[[gnu::target("avx2")]] void ARGB8888ToARGB1555(const NuBlitInfo& info)
{
    int x = Reduce32To16<16, ToARGB1555>(info.SourceRow, info.DestinationRow, 0, info.Width);
    x = Reduce32To16<8, ToARGB1555>(info.SourceRow, info.DestinationRow, x, info.Width);
    NuBlitARGB8888ToARGB1555Range(info, x);
}

[[gnu::target("avx2")]] void ARGB8888ToARGB4444(const NuBlitInfo& info)
{
    NuBlitARGB8888ToARGB4444Range(info,
                                  Reduce32To16<8, ToARGB4444>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

// Swapping bytes 0 and 2 undoes itself, so this one kernel serves both directions between the two
// formats and the in-place swap as well.
[[gnu::target("avx2")]] void SwapRedBlueKernel(const NuBlitInfo& info)
{
    NuBlitSwapRedBlue32Range(info,
                             Map32<8, PermuteLanes<2, 1, 0, 3>>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

// The pixel is rotated left by one byte: 0xAARRGGBB becomes 0xRRGGBBAA. RGBA8888ToARGB8888 rotates
// the other way with the order 1, 2, 3, 0, so the two undo each other.
[[gnu::target("avx2")]] void ARGB8888ToRGBA8888(const NuBlitInfo& info)
{
    NuBlitARGB8888ToRGBA8888Range(
        info, Map32<8, PermuteLanes<3, 0, 1, 2>>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

[[gnu::target("avx2")]] void RGBA8888ToARGB8888(const NuBlitInfo& info)
{
    NuBlitRGBA8888ToARGB8888Range(
        info, Map32<8, PermuteLanes<1, 2, 3, 0>>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

// Reversing four bytes is its own inverse, so the table uses this kernel for both directions.
[[gnu::target("avx2")]] void ReverseBytes(const NuBlitInfo& info)
{
    NuBlitReverseBytes32Range(info,
                              Map32<8, PermuteLanes<3, 2, 1, 0>>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

[[gnu::target("avx2")]] void RGB565ToARGB8888(const NuBlitInfo& info)
{
    int x = 0;
    // Full blocks of 16 take the interleaving form, and at most one block of eight follows through
    // the widening form. Both must give the same bytes, or the colours would shift near the end of
    // a row.
    for (; info.Width - x >= 16; x += 16)
        ExpandRGB565Block16(info.SourceRow + 2 * x, info.DestinationRow + 4 * x);
    x = Expand16To32<8, FromRGB565>(info.SourceRow, info.DestinationRow, x, info.Width);
    NuBlitRGB565ToARGB8888Range(info, x);
}

[[gnu::target("avx2")]] void RGB555ToARGB8888(const NuBlitInfo& info)
{
    NuBlitRGB555ToARGB8888Range(info, Expand16To32<8, FromRGB555>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

[[gnu::target("avx2")]] void ARGB1555ToARGB8888(const NuBlitInfo& info)
{
    NuBlitARGB1555ToARGB8888Range(info,
                                  Expand16To32<8, FromARGB1555>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

[[gnu::target("avx2")]] void ARGB4444ToARGB8888(const NuBlitInfo& info)
{
    NuBlitARGB4444ToARGB8888Range(info,
                                  Expand16To32<8, FromARGB4444>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

[[gnu::target("avx2")]] void SetAlpha32(const NuBlitInfo& info)
{
    // Masking the value first keeps stray bits out of the colour fields, since it is ORed in
    // without another check. The scalar tail receives the value already masked.
    const uint32_t placed = info.PlacedAlphaValue & info.DestinationAlphaMask;
    const __m256i placedLanes = Repeat(placed);
    const __m256i inverse = Repeat(info.InverseDestinationAlphaMask);
    int x = 0;
    for (; info.Width - x >= 8; x += 8) {
        uint8_t* pixels = info.DestinationRow + 4 * x;
        Store(pixels, _mm256_or_si256(_mm256_and_si256(Load(pixels), inverse), placedLanes));
    }
    NuBlitSetAlpha32Range(info.DestinationRow, x, info.Width, placed, info.InverseDestinationAlphaMask);
}

[[gnu::target("avx2")]] void CopyAlpha32(const NuBlitInfo& info)
{
    // The shift count is known only at run time, so it goes into a register whose single count
    // applies to all lanes.
    const __m128i shift = _mm_cvtsi32_si128(info.DestinationAlphaShift);
    const __m256i mask = Repeat(info.DestinationAlphaMask);
    const __m256i inverse = Repeat(info.InverseDestinationAlphaMask);
    int x = 0;
    for (; info.Width - x >= 8; x += 8) {
        // The source row holds one alpha byte per pixel, so exactly eight bytes are loaded and
        // widened. A 16-byte load could read past the end of the row.
        const __m256i alpha =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(info.SourceRow + x)));
        const __m256i placed = _mm256_and_si256(_mm256_sll_epi32(alpha, shift), mask);
        uint8_t* pixels = info.DestinationRow + 4 * x;
        Store(pixels, _mm256_or_si256(_mm256_and_si256(Load(pixels), inverse), placed));
    }
    NuBlitCopyAlpha32Range(info.SourceRow, info.DestinationRow, x, info.Width, info.DestinationAlphaShift,
                           info.DestinationAlphaMask, info.InverseDestinationAlphaMask);
}

[[gnu::target("avx2")]] void PaletteTo32(const NuBlitInfo& info)
{
    // The scalar kernel's guard: no palette or entries of fewer than 3 bytes.
    if (info.SourcePalette == nullptr || info.SourcePaletteEntrySize < 3)
        return;
    // There are 256 entries and the indices are bytes, so no index can reach outside the table and
    // neither loop needs a range check.
    uint32_t table[256];
    NuBlitBuildPaletteTable32(info, table);
    const uint8_t* indices = info.SourceRow;
    const int* entries = reinterpret_cast<const int*>(table);
    int x = 0;
    for (; info.Width - x >= 8; x += 8) {
        const __m256i lanes = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + x)));
        // The gather scales each index by 4, the size of an entry, and fetches eight colours in
        // one instruction.
        Store(info.DestinationRow + 4 * x, _mm256_i32gather_epi32(entries, lanes, 4));
    }
    // The remaining pixels read the same table, so they match the vector part. The copy goes
    // through memcpy because the row need not be aligned to four bytes.
    for (; x < info.Width; ++x)
        std::memcpy(info.DestinationRow + 4 * x, &table[indices[x]], 4);
}

[[gnu::target("avx2")]] void Fill32(uint32_t* pixels, unsigned count, uint32_t value)
{
    uint8_t* row = reinterpret_cast<uint8_t*>(pixels);
    // Pixel counts and byte offsets are held in int, so 4 * x must stay in range, which limits
    // count to fewer than 2^29 pixels. A count of zero skips both loops and writes nothing.
    const int width = static_cast<int>(count);
    const __m256i lanes = Repeat(value);
    int x = 0;
    for (; width - x >= 32; x += 32)
        for (int k = 0; k < 4; ++k)
            Store(row + 4 * (x + 8 * k), lanes);
    for (; width - x >= 8; x += 8)
        Store(row + 4 * x, lanes);
    NuBlitFill32Range(row, x, width, value);
}

[[gnu::target("avx2")]] void Fill16(uint16_t* pixels, unsigned count, uint16_t value)
{
    uint8_t* row = reinterpret_cast<uint8_t*>(pixels);
    const int width = static_cast<int>(count);
    const __m256i lanes = _mm256_set1_epi16(static_cast<short>(value));
    int x = 0;
    // Sixteen pixels fill a register, so a block of 64 is four stores, or 128 bytes. For 90 pixels
    // the loops stop at 64 and 80, and the scalar form writes the last ten.
    for (; width - x >= 64; x += 64)
        for (int k = 0; k < 4; ++k)
            Store(row + 2 * (x + 16 * k), lanes);
    for (; width - x >= 16; x += 16)
        Store(row + 2 * x, lanes);
    NuBlitFill16Range(row, x, width, value);
}

[[gnu::target("avx2")]] void PremultiplyAlphaKernel(const NuBlitInfo& info)
{
    NuBlitPremultiplyRange(info, Map32<8, PremultiplyLanes>(info.SourceRow, info.DestinationRow, 0, info.Width));
}

// Works in place: the destination row is both input and output and the source row is not read.
// SetFullAlphaKernel and InvertColorsKernel do the same.
[[gnu::target("avx2")]] void ClearAlphaKernel(const NuBlitInfo& info)
{
    NuBlitClearAlphaRange(info.DestinationRow,
                          Map32<8, ClearAlphaLanes>(info.DestinationRow, info.DestinationRow, 0, info.Width),
                          info.Width);
}

[[gnu::target("avx2")]] void SetFullAlphaKernel(const NuBlitInfo& info)
{
    NuBlitSetFullAlphaRange(info.DestinationRow,
                            Map32<8, SetFullAlphaLanes>(info.DestinationRow, info.DestinationRow, 0, info.Width),
                            info.Width);
}

[[gnu::target("avx2")]] void InvertColorsKernel(const NuBlitInfo& info)
{
    NuBlitInvertRange(info.DestinationRow,
                      Map32<8, InvertLanes>(info.DestinationRow, info.DestinationRow, 0, info.Width), info.Width);
}

[[gnu::target("avx2")]] void ConvertToGrayscaleKernel(const NuBlitInfo& info)
{
    NuBlitGrayscaleRange(info.SourceRow, info.DestinationRow,
                         Map32<8, GrayscaleLanes>(info.SourceRow, info.DestinationRow, 0, info.Width), info.Width);
}

[[gnu::target("avx2")]] void MultiplyBlendKernel(const NuBlitInfo& info)
{
    int x = 0;
    for (; info.Width - x >= 8; x += 8) {
        uint8_t* destination = info.DestinationRow + 4 * x;
        // The destination pixel is one of the two factors, so it must be read before the store
        // replaces it. Alpha is multiplied like the colours, as in the scalar form.
        Store(destination, MultiplyBytes(Load(info.SourceRow + 4 * x), Load(destination)));
    }
    NuBlitMultiplyBlendRange(info.SourceRow, info.DestinationRow, x, info.Width);
}

} // namespace

// Replaces chosen entries of tables that are already filled, so it must run after the kernels it
// overrides have been installed; installing those later would undo it. Entries not named here stay
// as they were.
void NuBlitEngine::ApplyAVX2Overrides()
{
    // This test is the only guard for the AVX2 kernels, which do not check the processor
    // themselves. Calling one without AVX2 would stop the program with an illegal instruction.
    if (m_Mode != 6 || !NuGetSIMDFeatures().AVX2)
        return;
    // _32_RGB888 to _32_ARGB8888 keeps the SSE2 kernel installed before.
    auto& fromARGB = m_FormatTable[_32_ARGB8888];
    // The first index of the table is the source format and the second the destination; fromARGB
    // is the row of conversions that start from _32_ARGB8888.
    fromARGB[_32_RGB888] = ARGB8888ToRGB888;
    fromARGB[_24_RGB888] = ARGB8888ToRGB24;
    fromARGB[_16_RGB565] = ARGB8888ToRGB565;
    fromARGB[_16_RGB555] = ARGB8888ToRGB555;
    fromARGB[_16_ARGB1555] = ARGB8888ToARGB1555;
    fromARGB[_16_ARGB4444] = ARGB8888ToARGB4444;
    fromARGB[_32_ABGR8888] = SwapRedBlueKernel;
    fromARGB[_32_RGBA8888] = ARGB8888ToRGBA8888;
    fromARGB[_32_BGRA8888] = ReverseBytes;
    m_FormatTable[_32_ABGR8888][_32_ARGB8888] = SwapRedBlueKernel;
    m_FormatTable[_32_RGBA8888][_32_ARGB8888] = RGBA8888ToARGB8888;
    m_FormatTable[_32_BGRA8888][_32_ARGB8888] = ReverseBytes;
    m_FormatTable[_24_RGB888][_32_ARGB8888] = RGB24ToARGB8888;
    m_FormatTable[_16_RGB565][_32_ARGB8888] = RGB565ToARGB8888;
    m_FormatTable[_16_RGB555][_32_ARGB8888] = RGB555ToARGB8888;
    m_FormatTable[_16_ARGB1555][_32_ARGB8888] = ARGB1555ToARGB8888;
    m_FormatTable[_16_ARGB4444][_32_ARGB8888] = ARGB4444ToARGB8888;

    // Index 3 of these three tables receives the kernels that write 4-byte pixels.
    m_SetAlphaTable[3] = SetAlpha32;
    m_CopyAlphaTable[3] = CopyAlpha32;
    m_PaletteTable[3] = PaletteTo32;

    m_Fill32 = Fill32;
    m_Fill16 = Fill16;
    m_Premultiply = PremultiplyAlphaKernel;
    // The one scalar function in this group: it divides by each pixel's own alpha, and no vector
    // kernel is defined for that here.
    m_Unpremultiply = NuBlitUnpremultiply;
    m_SwapRedBlue = SwapRedBlueKernel;
    m_ClearAlpha = ClearAlphaKernel;
    m_SetFullAlpha = SetFullAlphaKernel;
    m_Invert = InvertColorsKernel;
    m_Grayscale = ConvertToGrayscaleKernel;
    m_MultiplyBlend = MultiplyBlendKernel;
}
