// The SSE2 kernel set of the blitter (128-bit registers). Each kernel takes
// the entry of a scalar kernel and gives its bytes exactly: it walks the row
// in blocks and hands the pixels after its last full block to the scalar
// range form. SSE2 belongs to every x86-64 processor, so this file needs no
// instruction-set flags.
#include "NuBlitAlphaKernels.h"
#include "NuBlitConvertKernels.h"
#include "NuBlitEngine.h"

#include <emmintrin.h>

#include <cstring>

namespace {

__m128i Load(const uint8_t* address) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(address)); }

void Store(uint8_t* address, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(address), value); }

__m128i Repeat(uint32_t value) { return _mm_set1_epi32(static_cast<int>(value)); }

// Four 16-bit pixels widened to 32-bit lanes.
__m128i Load4Narrow(const uint8_t* address)
{
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(address)), _mm_setzero_si128());
}

// Four 32-bit lanes holding values up to 0xFFFF, stored as 16-bit pixels.
// SSE2 packs with signed saturation only, so the lanes are sign-extended
// from bit 15 first; the packed halves are then the lanes' low 16 bits.
void Store4Narrow(uint8_t* address, __m128i lanes)
{
    const __m128i signExtended = _mm_srai_epi32(_mm_slli_epi32(lanes, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(address), _mm_packs_epi32(signExtended, signExtended));
}

// Runs a 32-bit to 32-bit lane operation over blocks of Block pixels from
// pixel x on and returns the first pixel left. The whole block is loaded
// before any of it is stored, so the rows may be the same memory.
template <int Block, class Operation>
int Map32(const uint8_t* source, uint8_t* destination, int x, int width, Operation operation)
{
    constexpr int Vectors = Block / 4;
    for (; width - x >= Block; x += Block) {
        __m128i pixels[Vectors];
        for (int k = 0; k < Vectors; ++k)
            pixels[k] = Load(source + 4 * (x + 4 * k));
        for (int k = 0; k < Vectors; ++k)
            Store(destination + 4 * (x + 4 * k), operation(pixels[k]));
    }
    return x;
}

// 32-bit pixels to 16-bit pixels, four at a time.
template <class Operation>
int Reduce32To16(const uint8_t* source, uint8_t* destination, int x, int width, Operation operation)
{
    for (; width - x >= 4; x += 4)
        Store4Narrow(destination + 2 * x, operation(Load(source + 4 * x)));
    return x;
}

// 16-bit pixels to 32-bit pixels, four at a time.
template <class Operation>
int Expand16To32(const uint8_t* source, uint8_t* destination, int x, int width, Operation operation)
{
    for (; width - x >= 4; x += 4)
        Store(destination + 4 * x, operation(Load4Narrow(source + 2 * x)));
    return x;
}

__m128i And(__m128i value, uint32_t mask) { return _mm_and_si128(value, Repeat(mask)); }

__m128i ToRGB565(__m128i v)
{
    return _mm_or_si128(_mm_or_si128(And(_mm_srli_epi32(v, 8), 0xF800), And(_mm_srli_epi32(v, 5), 0x07E0)),
                        And(_mm_srli_epi32(v, 3), 0x001F));
}

__m128i ToRGB555(__m128i v)
{
    return _mm_or_si128(_mm_or_si128(And(_mm_srli_epi32(v, 9), 0x7C00), And(_mm_srli_epi32(v, 6), 0x03E0)),
                        And(_mm_srli_epi32(v, 3), 0x001F));
}

__m128i ToARGB1555(__m128i v) { return _mm_or_si128(ToRGB555(v), And(_mm_srli_epi32(v, 16), 0x8000)); }

__m128i ToARGB4444(__m128i v)
{
    return _mm_or_si128(_mm_or_si128(And(_mm_srli_epi32(v, 16), 0xF000), And(_mm_srli_epi32(v, 12), 0x0F00)),
                        _mm_or_si128(And(_mm_srli_epi32(v, 8), 0x00F0), And(_mm_srli_epi32(v, 4), 0x000F)));
}

// Expansions: each field moved to the top of its byte, ORed with its own
// top bits moved to the bottom (c << 3 | c >> 2 for 5 bits, c << 2 | c >> 4
// for 6 bits).
__m128i ExpandRGB555Colours(__m128i v)
{
    const __m128i red = _mm_or_si128(_mm_slli_epi32(And(v, 0x7C00), 9), _mm_slli_epi32(And(v, 0x7000), 4));
    const __m128i green = _mm_or_si128(_mm_slli_epi32(And(v, 0x03E0), 6), _mm_slli_epi32(And(v, 0x0380), 1));
    const __m128i blue = _mm_or_si128(_mm_slli_epi32(And(v, 0x001F), 3), _mm_srli_epi32(And(v, 0x001C), 2));
    return _mm_or_si128(_mm_or_si128(red, green), blue);
}

__m128i FromRGB565(__m128i v)
{
    // The fields at the top of their bytes, then each byte ORed with its own
    // top bits.
    const __m128i redBlue = _mm_or_si128(And(_mm_slli_epi32(v, 8), 0x00F80000), And(_mm_slli_epi32(v, 3), 0x000000F8));
    const __m128i green = And(_mm_slli_epi32(v, 5), 0x0000FC00);
    const __m128i fields = _mm_or_si128(redBlue, green);
    const __m128i low =
        _mm_or_si128(And(_mm_srli_epi32(redBlue, 5), 0x00070007), And(_mm_srli_epi32(green, 6), 0x00000300));
    return _mm_or_si128(_mm_or_si128(fields, low), Repeat(0xFF000000));
}

__m128i FromRGB555(__m128i v) { return _mm_or_si128(ExpandRGB555Colours(v), Repeat(0xFF000000)); }

__m128i FromARGB1555(__m128i v)
{
    const __m128i alpha = And(_mm_srai_epi32(_mm_slli_epi32(v, 16), 31), 0xFF000000);
    return _mm_or_si128(ExpandRGB555Colours(v), alpha);
}

__m128i FromARGB4444(__m128i v)
{
    // Each nibble to the bottom of its byte, then times 17 (n << 4 | n).
    const __m128i nibbles =
        _mm_or_si128(_mm_or_si128(_mm_slli_epi32(And(v, 0xF000), 12), _mm_slli_epi32(And(v, 0x0F00), 8)),
                     _mm_or_si128(_mm_slli_epi32(And(v, 0x00F0), 4), And(v, 0x000F)));
    return _mm_or_si128(nibbles, _mm_slli_epi32(nibbles, 4));
}

void ARGB8888ToRGB888(const NuBlitInfo& info)
{
    const auto operation = [](__m128i v) { return And(v, 0x00FFFFFF); };
    int x = Map32<16>(info.SourceRow, info.DestinationRow, 0, info.Width, operation);
    x = Map32<4>(info.SourceRow, info.DestinationRow, x, info.Width, operation);
    NuBlitARGB8888ToRGB888Range(info, x);
}

void RGB888ToARGB8888(const NuBlitInfo& info)
{
    const auto operation = [](__m128i v) { return _mm_or_si128(v, Repeat(0xFF000000)); };
    int x = Map32<16>(info.SourceRow, info.DestinationRow, 0, info.Width, operation);
    x = Map32<4>(info.SourceRow, info.DestinationRow, x, info.Width, operation);
    NuBlitRGB888ToARGB8888Range(info, x);
}

void ARGB8888ToRGB565(const NuBlitInfo& info)
{
    NuBlitARGB8888ToRGB565Range(info, Reduce32To16(info.SourceRow, info.DestinationRow, 0, info.Width, ToRGB565));
}

void ARGB8888ToRGB555(const NuBlitInfo& info)
{
    NuBlitARGB8888ToRGB555Range(info, Reduce32To16(info.SourceRow, info.DestinationRow, 0, info.Width, ToRGB555));
}

void ARGB8888ToARGB1555(const NuBlitInfo& info)
{
    NuBlitARGB8888ToARGB1555Range(info, Reduce32To16(info.SourceRow, info.DestinationRow, 0, info.Width, ToARGB1555));
}

void ARGB8888ToARGB4444(const NuBlitInfo& info)
{
    NuBlitARGB8888ToARGB4444Range(info, Reduce32To16(info.SourceRow, info.DestinationRow, 0, info.Width, ToARGB4444));
}

void RGB565ToARGB8888(const NuBlitInfo& info)
{
    NuBlitRGB565ToARGB8888Range(info, Expand16To32(info.SourceRow, info.DestinationRow, 0, info.Width, FromRGB565));
}

void RGB555ToARGB8888(const NuBlitInfo& info)
{
    NuBlitRGB555ToARGB8888Range(info, Expand16To32(info.SourceRow, info.DestinationRow, 0, info.Width, FromRGB555));
}

void ARGB1555ToARGB8888(const NuBlitInfo& info)
{
    NuBlitARGB1555ToARGB8888Range(info, Expand16To32(info.SourceRow, info.DestinationRow, 0, info.Width, FromARGB1555));
}

void ARGB4444ToARGB8888(const NuBlitInfo& info)
{
    NuBlitARGB4444ToARGB8888Range(info, Expand16To32(info.SourceRow, info.DestinationRow, 0, info.Width, FromARGB4444));
}

void SetAlpha32(const NuBlitInfo& info)
{
    const uint32_t placed = info.PlacedAlphaValue & info.DestinationAlphaMask;
    const __m128i placedLanes = Repeat(placed);
    const __m128i inverse = Repeat(info.InverseDestinationAlphaMask);
    const int x = Map32<4>(info.DestinationRow, info.DestinationRow, 0, info.Width,
                           [&](__m128i v) { return _mm_or_si128(_mm_and_si128(v, inverse), placedLanes); });
    NuBlitSetAlpha32Range(info.DestinationRow, x, info.Width, placed, info.InverseDestinationAlphaMask);
}

void CopyAlpha32(const NuBlitInfo& info)
{
    const __m128i shift = _mm_cvtsi32_si128(info.DestinationAlphaShift);
    const __m128i mask = Repeat(info.DestinationAlphaMask);
    const __m128i inverse = Repeat(info.InverseDestinationAlphaMask);
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; info.Width - x >= 4; x += 4) {
        int32_t alphaBytes;
        std::memcpy(&alphaBytes, info.SourceRow + x, 4);
        const __m128i alpha = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(alphaBytes), zero), zero);
        const __m128i placed = _mm_and_si128(_mm_sll_epi32(alpha, shift), mask);
        uint8_t* pixels = info.DestinationRow + 4 * x;
        Store(pixels, _mm_or_si128(_mm_and_si128(Load(pixels), inverse), placed));
    }
    NuBlitCopyAlpha32Range(info.SourceRow, info.DestinationRow, x, info.Width, info.DestinationAlphaShift,
                           info.DestinationAlphaMask, info.InverseDestinationAlphaMask);
}

void PaletteTo32(const NuBlitInfo& info)
{
    // The scalar kernel's guard: no palette or entries of fewer than 3 bytes.
    if (info.SourcePalette == nullptr || info.SourcePaletteEntrySize < 3)
        return;
    uint32_t table[256];
    NuBlitBuildPaletteTable32(info, table);
    const uint8_t* indices = info.SourceRow;
    int x = 0;
    for (; info.Width - x >= 4; x += 4) {
        const auto entry = [&](int k) { return static_cast<int>(table[indices[x + k]]); };
        const __m128i pixels = _mm_set_epi32(entry(3), entry(2), entry(1), entry(0));
        Store(info.DestinationRow + 4 * x, pixels);
    }
    for (; x < info.Width; ++x)
        std::memcpy(info.DestinationRow + 4 * x, &table[indices[x]], 4);
}

void Fill32(uint32_t* pixels, unsigned count, uint32_t value)
{
    uint8_t* row = reinterpret_cast<uint8_t*>(pixels);
    const int width = static_cast<int>(count);
    const __m128i lanes = Repeat(value);
    int x = 0;
    for (; width - x >= 16; x += 16)
        for (int k = 0; k < 4; ++k)
            Store(row + 4 * (x + 4 * k), lanes);
    for (; width - x >= 4; x += 4)
        Store(row + 4 * x, lanes);
    NuBlitFill32Range(row, x, width, value);
}

void Fill16(uint16_t* pixels, unsigned count, uint16_t value)
{
    uint8_t* row = reinterpret_cast<uint8_t*>(pixels);
    const int width = static_cast<int>(count);
    const __m128i lanes = _mm_set1_epi16(static_cast<short>(value));
    int x = 0;
    for (; width - x >= 32; x += 32)
        for (int k = 0; k < 4; ++k)
            Store(row + 2 * (x + 8 * k), lanes);
    for (; width - x >= 8; x += 8)
        Store(row + 2 * x, lanes);
    NuBlitFill16Range(row, x, width, value);
}

void ClearAlphaKernel(const NuBlitInfo& info)
{
    const int x =
        Map32<4>(info.DestinationRow, info.DestinationRow, 0, info.Width, [](__m128i v) { return And(v, 0x00FFFFFF); });
    NuBlitClearAlphaRange(info.DestinationRow, x, info.Width);
}

void SetFullAlphaKernel(const NuBlitInfo& info)
{
    const int x = Map32<4>(info.DestinationRow, info.DestinationRow, 0, info.Width,
                           [](__m128i v) { return _mm_or_si128(v, Repeat(0xFF000000)); });
    NuBlitSetFullAlphaRange(info.DestinationRow, x, info.Width);
}

void InvertColorsKernel(const NuBlitInfo& info)
{
    const int x = Map32<4>(info.DestinationRow, info.DestinationRow, 0, info.Width,
                           [](__m128i v) { return _mm_xor_si128(v, Repeat(0x00FFFFFF)); });
    NuBlitInvertRange(info.DestinationRow, x, info.Width);
}

__m128i Grayscale(__m128i v)
{
    // Bytes widened to 16 bits and summed in pairs with the weights in the
    // order blue, green, red, alpha; the two halves of each pixel are then
    // gathered from the even and odd lanes and added.
    const __m128i weights = _mm_set_epi16(0, 77, 150, 29, 0, 77, 150, 29);
    const __m128i zero = _mm_setzero_si128();
    const __m128 low = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights));
    const __m128 high = _mm_castsi128_ps(_mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights));
    const __m128i blueGreen = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i redAlpha = _mm_castps_si128(_mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    const __m128i y = _mm_srli_epi32(_mm_add_epi32(blueGreen, redAlpha), 8);
    const __m128i gray = _mm_or_si128(_mm_or_si128(y, _mm_slli_epi32(y, 8)), _mm_slli_epi32(y, 16));
    return _mm_or_si128(And(v, 0xFF000000), gray);
}

void ConvertToGrayscaleKernel(const NuBlitInfo& info)
{
    const int x = Map32<4>(info.SourceRow, info.DestinationRow, 0, info.Width, Grayscale);
    NuBlitGrayscaleRange(info.SourceRow, info.DestinationRow, x, info.Width);
}

// (s x d + 127) / 255 per byte, as (t + (t >> 8)) >> 8 with t = s x d + 128.
__m128i MultiplyBytes(__m128i first, __m128i second)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i bias = _mm_set1_epi16(128);
    const auto half = [&](__m128i s, __m128i d) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(s, d), bias);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i low = half(_mm_unpacklo_epi8(first, zero), _mm_unpacklo_epi8(second, zero));
    const __m128i high = half(_mm_unpackhi_epi8(first, zero), _mm_unpackhi_epi8(second, zero));
    return _mm_packus_epi16(low, high);
}

void MultiplyBlendKernel(const NuBlitInfo& info)
{
    int x = 0;
    for (; info.Width - x >= 4; x += 4) {
        uint8_t* destination = info.DestinationRow + 4 * x;
        Store(destination, MultiplyBytes(Load(info.SourceRow + 4 * x), Load(destination)));
    }
    NuBlitMultiplyBlendRange(info.SourceRow, info.DestinationRow, x, info.Width);
}

} // namespace

void NuBlitEngine::ApplySSE2Overrides()
{
    if (m_Mode == 1)
        return;
    auto& fromARGB = m_FormatTable[_32_ARGB8888];
    fromARGB[_32_RGB888] = ARGB8888ToRGB888;
    fromARGB[_16_RGB565] = ARGB8888ToRGB565;
    fromARGB[_16_RGB555] = ARGB8888ToRGB555;
    fromARGB[_16_ARGB1555] = ARGB8888ToARGB1555;
    fromARGB[_16_ARGB4444] = ARGB8888ToARGB4444;
    m_FormatTable[_32_RGB888][_32_ARGB8888] = RGB888ToARGB8888;
    m_FormatTable[_16_RGB565][_32_ARGB8888] = RGB565ToARGB8888;
    m_FormatTable[_16_RGB555][_32_ARGB8888] = RGB555ToARGB8888;
    m_FormatTable[_16_ARGB1555][_32_ARGB8888] = ARGB1555ToARGB8888;
    m_FormatTable[_16_ARGB4444][_32_ARGB8888] = ARGB4444ToARGB8888;

    m_SetAlphaTable[3] = SetAlpha32;
    m_CopyAlphaTable[3] = CopyAlpha32;
    m_PaletteTable[3] = PaletteTo32;

    m_Fill32 = Fill32;
    m_Fill16 = Fill16;
    m_Premultiply = NuBlitPremultiply;
    m_Unpremultiply = NuBlitUnpremultiply;
    m_ClearAlpha = ClearAlphaKernel;
    m_SetFullAlpha = SetFullAlphaKernel;
    m_Invert = InvertColorsKernel;
    m_Grayscale = ConvertToGrayscaleKernel;
    m_MultiplyBlend = MultiplyBlendKernel;
}
