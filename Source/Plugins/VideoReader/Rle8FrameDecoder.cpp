/*
 * Plays a stream of byte pairs over the previous frame, which the base class has already copied to
 * the output. A cursor x, y moves with each run, line end or delta, and pixels it passes over keep
 * their old colour.
 */
#include "Rle8FrameDecoder.h"


Rle8FrameDecoder::Rle8FrameDecoder(bool topDown, const std::vector<uint32_t>& palette)
    : m_TopDown(topDown), m_Palette(palette)
{
}

bool Rle8FrameDecoder::Accepts(int, int, int64_t) const { return true; }

uint32_t Rle8FrameDecoder::Colour(uint8_t index) const
{
    return index < m_Palette.size() ? m_Palette[index] : 0xFF000000u | index * 0x010101u;
}

bool Rle8FrameDecoder::Draw(const uint8_t* data, int64_t size, int width, int height, uint8_t* output, int64_t stride)
{
    // Output rows count from the bottom; a top-down stream starts at the top.
    int64_t x = 0;
    int64_t y = m_TopDown ? height - 1 : 0;
    const int64_t step = m_TopDown ? -1 : 1;
    // Checked before row() is used to write, so no run leaves the picture or wraps to the next
    // line. After a full line x equals width, and only a line end or the end code may follow.
    auto fits = [&](int64_t count) { return y >= 0 && y < height && x >= 0 && x + count <= width; };
    auto row = [&] { return reinterpret_cast<uint32_t*>(output + y * stride); };
    int64_t position = 0;
    while (size - position >= 2) {
        const uint8_t count = data[position];
        const uint8_t value = data[position + 1];
        position += 2;
        if (count > 0) {
            if (!fits(count))
                return false;
            const uint32_t colour = Colour(value);
            uint32_t* pixels = row() + x;
            for (int pixel = 0; pixel < count; ++pixel)
                pixels[pixel] = colour;
            x += count;
            continue;
        }
        // Stepping off the last line counts as a finished frame, even without an end code.
        if (value == 0) {
            y += step;
            x = 0;
            if (y < 0 || y >= height)
                return true;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            // A delta moves the cursor right and onward in the stream's row direction without
            // drawing; landing outside the picture fails.
            if (size - position < 2)
                return false;
            x += data[position];
            y += step * data[position + 1];
            position += 2;
            if (x >= width || y < 0 || y >= height)
                return false;
        } else {
            if (size - position < value || !fits(value))
                return false;
            uint32_t* pixels = row() + x;
            for (int pixel = 0; pixel < value; ++pixel)
                pixels[pixel] = Colour(data[position + pixel]);
            x += value;
            position += value;
            // Literal runs are padded to an even length: 5 indices take 6 bytes.
            if (value % 2 != 0) {
                if (position >= size)
                    return false;
                ++position;
            }
        }
    }
    // Data may stop without an end code, but a lone leftover byte means a cut pair.
    return size - position != 1;
}
