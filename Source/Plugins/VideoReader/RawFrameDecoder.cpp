/*
 * Converts uncompressed rows to 32-bit pixels. The constructor prepares what DecodeRow needs, the
 * channel shifts and, for 16 bits, a full lookup table, so that DecodeFrame only checks sizes,
 * picks each stored row and hands it on.
 */
#include "RawFrameDecoder.h"

#include <bit>
#include <cstring>

#include "AviStream.h"

// Members initialise in declaration order, so Shift is ready when Bits uses it. Mask 0x03E0 gives
// Shift 5 and Bits 5; a zero mask gives 0 for both.
RawFrameDecoder::Channel::Channel(uint32_t mask)
    : Mask(mask), Shift(mask ? std::countr_zero(mask) : 0), Bits(mask ? std::countr_one(mask >> Shift) : 0)
{
}

// Scaling maps the largest value to 255: with 5 bits, 31 gives 255 and 16 gives 16 * 255 / 31 =
// 131. A 10-bit value drops its low 2 bits instead.
uint32_t RawFrameDecoder::Channel::Value(uint32_t pixel) const
{
    if (!Mask)
        return 0;
    const uint32_t value = (pixel & Mask) >> Shift;
    if (Bits < 8)
        return value * 255 / ((1u << Bits) - 1);
    return (value >> (Bits - 8)) & 0xFF;
}

RawFrameDecoder::RawFrameDecoder(const AviStream& stream)
    : m_BitCount(static_cast<int>(stream.BitCount)), m_TopDown(stream.TopDown), m_Red(stream.RedMask),
      m_Green(stream.GreenMask), m_Blue(stream.BlueMask), m_Alpha(stream.AlphaMask),
      m_PlainThirtyTwo(stream.RedMask == 0x00FF0000 && stream.GreenMask == 0x0000FF00 && stream.BlueMask == 0xFF &&
                       stream.AlphaMask == 0),
      m_Palette(stream.Palette)
{
    // Every possible pixel value is converted once here, which saves three or four divisions a
    // pixel later. Without an alpha mask pixels are opaque.
    if (m_BitCount == 16) {
        m_SixteenBitColours.resize(65536);
        for (uint32_t value = 0; value < 65536; ++value)
            m_SixteenBitColours[value] = m_Blue.Value(value) | m_Green.Value(value) << 8 | m_Red.Value(value) << 16 |
                                         (m_Alpha.Mask ? m_Alpha.Value(value) : 0xFF) << 24;
    }
}

void RawFrameDecoder::DecodeRow(const uint8_t* row, int width, uint32_t* out) const
{
    switch (m_BitCount) {
    case 32:
        for (int x = 0; x < width; ++x) {
            uint32_t value;
            std::memcpy(&value, row + 4 * x, 4);
            out[x] = m_PlainThirtyTwo ? value | 0xFF000000u
                                      : m_Blue.Value(value) | m_Green.Value(value) << 8 | m_Red.Value(value) << 16 |
                                            (m_Alpha.Mask ? m_Alpha.Value(value) : 0xFF) << 24;
        }
        break;
    case 24: {
        // Four bytes at a time but for the row's last pixel, whose fourth
        // byte may lie past the frame.
        int x = 0;
        // The fourth byte belongs to the next pixel; setting the top 8 bits overwrites it with
        // alpha.
        for (; x + 1 < width; ++x, row += 3) {
            uint32_t value;
            std::memcpy(&value, row, 4);
            out[x] = value | 0xFF000000u;
        }
        out[x] = row[0] | row[1] << 8 | row[2] << 16 | 0xFF000000u;
        break;
    }
    case 16:
        for (int x = 0; x < width; ++x)
            out[x] = m_SixteenBitColours[row[2 * x] | row[2 * x + 1] << 8];
        break;
    default:
        // Indices past the palette's end become opaque grey: 0x40 gives 0xFF404040.
        for (int x = 0; x < width; ++x) {
            const uint32_t index = row[x];
            out[x] = index < m_Palette.size() ? m_Palette[index] : 0xFF000000u | index * 0x010101u;
        }
        break;
    }
}

bool RawFrameDecoder::DecodeFrame(const uint8_t* data, int64_t size, int width, int height, uint8_t* output,
                                  int64_t stride)
{
    if (!data || !output || width <= 0 || height <= 0 || stride < 4 * static_cast<int64_t>(width) || m_BitCount <= 0)
        return false;
    if (m_BitCount != 8 && m_BitCount != 16 && m_BitCount != 24 && m_BitCount != 32)
        return false;
    // Stored rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, giving 103
    // / 32 * 4 = 12 bytes.
    const int64_t rowSize = (static_cast<int64_t>(width) * m_BitCount + 31) / 32 * 4;
    if (size < rowSize * height)
        return false;
    for (int row = 0; row < height; ++row) {
        // Output row 0 is the bottom one, which a top-down stream stores last.
        const int64_t stored = m_TopDown ? height - 1 - row : row;
        DecodeRow(data + stored * rowSize, width, reinterpret_cast<uint32_t*>(output + row * stride));
    }
    return true;
}
