#include "PackedYuv422FrameDecoder.h"

namespace {

uint32_t Clamp(int value) { return value < 0 ? 0 : value > 255 ? 255 : static_cast<uint32_t>(value); }

uint32_t YuvToBgra(int y, int u, int v)
{
    const int c = 298 * y;
    return Clamp((c + 516 * u - 70688) >> 8) | Clamp((c - 100 * u - 208 * v + 34784) >> 8) << 8 |
           Clamp((c + 409 * v - 56992) >> 8) << 16 | 0xFF000000u;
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
    for (int row = 0; row < height; ++row) {
        const int64_t stored = m_TopDown ? height - 1 - row : row;
        const uint8_t* in = data + stored * rowSize;
        auto* out = reinterpret_cast<uint32_t*>(output + row * stride);
        for (int x = 0; x < width; x += 2, in += 4) {
            const int u = in[chroma];
            const int v = in[chroma + 2];
            out[x] = YuvToBgra(in[first], u, v);
            out[x + 1] = YuvToBgra(in[first + 2], u, v);
        }
    }
    return true;
}
