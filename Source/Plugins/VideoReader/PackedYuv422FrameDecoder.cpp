#include "PackedYuv422FrameDecoder.h"

#include "NuSIMDBackend.h"

#include <immintrin.h>

namespace {

uint32_t Clamp(int value) { return static_cast<uint32_t>(value < 0 ? 0 : value > 255 ? 255 : value); }

// The terms of the conversion, by component value.
struct YuvTerms
{
    YuvTerms()
    {
        for (int value = 0; value < 256; ++value) {
            Luma[value] = 298 * value;
            BlueU[value] = 516 * value - 70688;
            GreenUV[value] = -100 * value + 34784;
            GreenV[value] = -208 * value;
            RedV[value] = 409 * value - 56992;
        }
    }
    int Luma[256];
    int BlueU[256];
    int GreenUV[256];
    int GreenV[256];
    int RedV[256];
};

const YuvTerms& Terms()
{
    static const YuvTerms terms;
    return terms;
}

uint32_t YuvToBgra(int luma, int blue, int green, int red)
{
    return Clamp((luma + blue) >> 8) | Clamp((luma + green) >> 8) << 8 | Clamp((luma + red) >> 8) << 16 | 0xFF000000u;
}

// A shuffle giving each pixel's luma and one chroma byte as a pair of 16-bit
// values in its 32-bit lane: pixels 0-3 from the low 8 bytes, 4-7 from the
// high 8 bytes of a 16-byte block loaded into both halves.
[[gnu::target("avx2")]] __m256i PairShuffle(int first, int chroma)
{
    alignas(32) int8_t order[32];
    for (int pixel = 0; pixel < 8; ++pixel) {
        const int base = 4 * (pixel / 2);
        int8_t* lane = order + 4 * pixel;
        lane[0] = static_cast<int8_t>(base + first + 2 * (pixel % 2));
        lane[1] = -1;
        lane[2] = static_cast<int8_t>(base + chroma);
        lane[3] = -1;
    }
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(order));
}

// Two 16-bit factors in a 32-bit lane, the luma's low.
constexpr int TermPair(int luma, int chroma)
{
    return static_cast<int>(static_cast<uint32_t>(chroma) << 16 | (static_cast<uint32_t>(luma) & 0xFFFFu));
}

// The same arithmetic eight pixels at a time: the terms by 16-bit pair
// products, then the arithmetic shift and saturating packs, which clamp as
// Clamp does. Returns the first pixel left.
[[gnu::target("avx2")]] int ConvertRowAVX2(const uint8_t* in, uint32_t* out, int width, int first, int chroma)
{
    const __m256i lumaU = PairShuffle(first, chroma);
    const __m256i lumaV = PairShuffle(first, chroma + 2);
    const __m256i blueTerms = _mm256_set1_epi32(TermPair(298, 516));
    const __m256i greenTermsU = _mm256_set1_epi32(TermPair(298, -100));
    const __m256i greenTermsV = _mm256_set1_epi32(TermPair(0, -208));
    const __m256i redTerms = _mm256_set1_epi32(TermPair(298, 409));
    const __m256i blueBias = _mm256_set1_epi32(-70688);
    const __m256i greenBias = _mm256_set1_epi32(34784);
    const __m256i redBias = _mm256_set1_epi32(-56992);
    const __m256i opaque = _mm256_set1_epi32(255);
    // Bytes B0-3 G0-3 R0-3 A0-3 of each half to B G R A a pixel.
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1,
                                                5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    int x = 0;
    for (; width - x >= 8; x += 8) {
        const __m256i bytes =
            _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * x)));
        const __m256i yu = _mm256_shuffle_epi8(bytes, lumaU);
        const __m256i yv = _mm256_shuffle_epi8(bytes, lumaV);
        const __m256i blue = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yu, blueTerms), blueBias), 8);
        const __m256i green = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_add_epi32(_mm256_madd_epi16(yu, greenTermsU), _mm256_madd_epi16(yv, greenTermsV)),
                             greenBias),
            8);
        const __m256i red = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(yv, redTerms), redBias), 8);
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(blue, green), _mm256_packs_epi32(red, opaque));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_shuffle_epi8(packed, interleave));
    }
    return x;
}

} // namespace

PackedYuv422FrameDecoder::PackedYuv422FrameDecoder(bool topDown, ByteOrder order) : m_TopDown(topDown), m_Order(order)
{
}

bool PackedYuv422FrameDecoder::DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                                           int64_t stride)
{
    if (!data || !output || width <= 0 || height <= 0 || stride < 4 * static_cast<int64_t>(width) || width % 2 != 0)
        return false;
    const int64_t rowSize = 2 * static_cast<int64_t>(width);
    if (size < rowSize * height)
        return false;
    const int first = m_Order == Yuy2 ? 0 : 1;
    const int chroma = m_Order == Yuy2 ? 1 : 0;
    const YuvTerms& terms = Terms();
    const bool wide = NuGetSIMDEffectiveBackend() >= NU_SIMD_BACKEND_AVX2;
    for (int row = 0; row < height; ++row) {
        const int64_t stored = m_TopDown ? height - 1 - row : row;
        const uint8_t* in = data + stored * rowSize;
        auto* out = reinterpret_cast<uint32_t*>(output + row * stride);
        const int done = wide ? ConvertRowAVX2(in, out, width, first, chroma) : 0;
        in += 2 * static_cast<int64_t>(done);
        for (int x = done; x < width; x += 2, in += 4) {
            const int blue = terms.BlueU[in[chroma]];
            const int green = terms.GreenUV[in[chroma]] + terms.GreenV[in[chroma + 2]];
            const int red = terms.RedV[in[chroma + 2]];
            out[x] = YuvToBgra(terms.Luma[in[first]], blue, green, red);
            out[x + 1] = YuvToBgra(terms.Luma[in[first + 2]], blue, green, red);
        }
    }
    return true;
}
