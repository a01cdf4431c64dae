#include "PackedYuv422FrameDecoder.h"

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
    for (int row = 0; row < height; ++row) {
        const int64_t stored = m_TopDown ? height - 1 - row : row;
        const uint8_t* in = data + stored * rowSize;
        auto* out = reinterpret_cast<uint32_t*>(output + row * stride);
        for (int x = 0; x < width; x += 2, in += 4) {
            const int blue = terms.BlueU[in[chroma]];
            const int green = terms.GreenUV[in[chroma]] + terms.GreenV[in[chroma + 2]];
            const int red = terms.RedV[in[chroma + 2]];
            out[x] = YuvToBgra(terms.Luma[in[first]], blue, green, red);
            out[x + 1] = YuvToBgra(terms.Luma[in[first + 2]], blue, green, red);
        }
    }
    return true;
}
