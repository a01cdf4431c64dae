// The SSSE3 kernel set of the blitter (byte permutations). Each kernel takes
// the entry of a scalar kernel and gives its bytes exactly. Every function
// that uses SSSE3 is built for it on its own (the target attribute), so no
// code shared with other callers is; the set is installed only on processors
// that report SSSE3.
#include "NuBlitConvertKernels.h"
#include "NuBlitEngine.h"
#include "NuSIMDFeatures.h"

#include <tmmintrin.h>

#include <cstring>

namespace {

[[gnu::target("ssse3")]] __m128i Load(const uint8_t* address)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(address));
}

[[gnu::target("ssse3")]] void Store(uint8_t* address, __m128i value)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(address), value);
}

// A fixed permutation of the four bytes of every pixel, four pixels at a
// time; the block is loaded before it is stored, so it may run in place.
template <int Byte0, int Byte1, int Byte2, int Byte3>
[[gnu::target("ssse3")]] int PermuteBytes(const uint8_t* source, uint8_t* destination, int width)
{
    const __m128i order =
        _mm_setr_epi8(Byte0, Byte1, Byte2, Byte3, Byte0 + 4, Byte1 + 4, Byte2 + 4, Byte3 + 4, Byte0 + 8, Byte1 + 8,
                      Byte2 + 8, Byte3 + 8, Byte0 + 12, Byte1 + 12, Byte2 + 12, Byte3 + 12);
    int x = 0;
    for (; width - x >= 4; x += 4)
        Store(destination + 4 * x, _mm_shuffle_epi8(Load(source + 4 * x), order));
    return x;
}

[[gnu::target("ssse3")]] void SwapRedBlueKernel(const NuBlitInfo& info)
{
    NuBlitSwapRedBlue32Range(info, PermuteBytes<2, 1, 0, 3>(info.SourceRow, info.DestinationRow, info.Width));
}

// Rotation left by 8 bits: the top byte (alpha) becomes byte 0.
[[gnu::target("ssse3")]] void ARGB8888ToRGBA8888(const NuBlitInfo& info)
{
    NuBlitARGB8888ToRGBA8888Range(info, PermuteBytes<3, 0, 1, 2>(info.SourceRow, info.DestinationRow, info.Width));
}

[[gnu::target("ssse3")]] void RGBA8888ToARGB8888(const NuBlitInfo& info)
{
    NuBlitRGBA8888ToARGB8888Range(info, PermuteBytes<1, 2, 3, 0>(info.SourceRow, info.DestinationRow, info.Width));
}

[[gnu::target("ssse3")]] void ReverseBytes(const NuBlitInfo& info)
{
    NuBlitReverseBytes32Range(info, PermuteBytes<3, 2, 1, 0>(info.SourceRow, info.DestinationRow, info.Width));
}

// Sixteen 4-byte pixels (four loads) become 48 bytes (three stores): each
// load is packed to its 12 colour bytes, and neighbours are joined by byte
// shifts.
[[gnu::target("ssse3")]] void ARGB8888ToRGB24(const NuBlitInfo& info)
{
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const uint8_t* source = info.SourceRow;
    uint8_t* destination = info.DestinationRow;
    int x = 0;
    for (; info.Width - x >= 16; x += 16) {
        const uint8_t* in = source + 4 * x;
        const __m128i a = _mm_shuffle_epi8(Load(in), pack);
        const __m128i b = _mm_shuffle_epi8(Load(in + 16), pack);
        const __m128i c = _mm_shuffle_epi8(Load(in + 32), pack);
        const __m128i d = _mm_shuffle_epi8(Load(in + 48), pack);
        uint8_t* out = destination + 3 * x;
        Store(out, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        Store(out + 16, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        Store(out + 32, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    NuBlitARGB8888ToRGB24Range(info, x);
}

// Three pixel bytes spread to four with an alpha byte of 0xFF.
[[gnu::target("ssse3")]] __m128i SpreadRGB24(__m128i twelveBytes)
{
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm_or_si128(_mm_shuffle_epi8(twelveBytes, spread), _mm_set1_epi32(static_cast<int>(0xFF000000)));
}

[[gnu::target("ssse3")]] void RGB24ToARGB8888(const NuBlitInfo& info)
{
    const uint8_t* source = info.SourceRow;
    uint8_t* destination = info.DestinationRow;
    int x = 0;
    for (; info.Width - x >= 16; x += 16) {
        const uint8_t* in = source + 3 * x;
        const __m128i first = Load(in);
        const __m128i second = Load(in + 16);
        const __m128i third = Load(in + 32);
        uint8_t* out = destination + 4 * x;
        Store(out, SpreadRGB24(first));
        Store(out + 16, SpreadRGB24(_mm_alignr_epi8(second, first, 12)));
        Store(out + 32, SpreadRGB24(_mm_alignr_epi8(third, second, 8)));
        Store(out + 48, SpreadRGB24(_mm_srli_si128(third, 4)));
    }
    // Four pixels are 12 bytes: read as 8 + 4 so as not to read past the row.
    for (; info.Width - x >= 4; x += 4) {
        const uint8_t* in = source + 3 * x;
        int32_t tail;
        std::memcpy(&tail, in + 8, 4);
        const __m128i twelveBytes =
            _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in)), _mm_cvtsi32_si128(tail));
        Store(destination + 4 * x, SpreadRGB24(twelveBytes));
    }
    NuBlitRGB24ToARGB8888Range(info, x);
}

} // namespace

void NuBlitEngine::ApplySSSE3Overrides()
{
    if ((m_Mode != 3 && m_Mode != 6) || !NuGetSIMDFeatures().SSSE3)
        return;
    auto& fromARGB = m_FormatTable[_32_ARGB8888];
    fromARGB[_24_RGB888] = ARGB8888ToRGB24;
    fromARGB[_32_ABGR8888] = SwapRedBlueKernel;
    fromARGB[_32_RGBA8888] = ARGB8888ToRGBA8888;
    fromARGB[_32_BGRA8888] = ReverseBytes;
    m_FormatTable[_24_RGB888][_32_ARGB8888] = RGB24ToARGB8888;
    m_FormatTable[_32_ABGR8888][_32_ARGB8888] = SwapRedBlueKernel;
    m_FormatTable[_32_RGBA8888][_32_ARGB8888] = RGBA8888ToARGB8888;
    m_FormatTable[_32_BGRA8888][_32_ARGB8888] = ReverseBytes;
    m_SwapRedBlue = SwapRedBlueKernel;
}
