/*
 * Writes colours into images of 32-bit pixels. WriteModeOf and PixelOfCoordinate turn raw input
 * values into a mode and a pixel index; the painters then cover one pixel, a square, or the area
 * of a pen image. Each painter stays inside the image and sends the pixels it covers through
 * WritePixel, so a mode behaves alike in all of them. Nothing is kept between calls.
 */
#include "TexturePainting.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int ChannelShifts[4] = { 0, 8, 16, 24 };

uint32_t Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

uint32_t PerChannel(uint32_t destination, uint32_t source, uint32_t (*combine)(uint32_t d, uint32_t s))
{
    uint32_t result = 0;
    for (int shift : ChannelShifts)
        result |= combine(Channel(destination, shift), Channel(source, shift)) << shift;
    return result;
}

// The span [first, last] of a side of the given length that a span starting
// at start and of the given extent covers; empty when first > last.
struct Span
{
    int64_t First;
    int64_t Last;
};

// On a side of 10, the span -2 to 3 becomes 0 to 3. One wholly outside, such as 12 to 14, becomes
// 12 to 9, which the loops skip.
Span Clip(int64_t start, int64_t last, int side) { return { std::max<int64_t>(start, 0), std::min<int64_t>(last, side - 1) }; }

} // namespace

WriteMode WriteModeOf(uint32_t value) { return value > 3 ? WriteMode::Replace : static_cast<WriteMode>(value); }

uint32_t WritePixel(uint32_t destination, uint32_t source, WriteMode mode)
{
    switch (mode) {
    case WriteMode::Blend:
        return PerChannel(destination, source, [](uint32_t d, uint32_t s) { return (d + s) >> 1; });
    case WriteMode::AddSaturate:
        return PerChannel(destination, source, [](uint32_t d, uint32_t s) { return std::min(d + s, 255u); });
    case WriteMode::AddUnsaturated: {
        // The sums are neither clipped nor masked: 200 + 100 = 300 leaves 44 in the channel and
        // sets the lowest bit of the next one up. The top channel's carry drops out of the 32
        // bits.
        uint32_t result = 0;
        for (int shift : ChannelShifts)
            result |= (Channel(destination, shift) + Channel(source, shift)) << shift;
        return result;
    }
    case WriteMode::Replace:
        break;
    }
    return source;
}

bool PixelOfCoordinate(float coordinate, int side, int& pixel)
{
    if (!std::isfinite(coordinate) || side <= 0)
        return false;
    float unit = coordinate - std::floor(coordinate);
    // A tiny negative value rounds up to 1: it wraps to 0, as adding 1 to
    // it until it is not negative and then taking 1 off would.
    if (unit >= 1.0f)
        unit = 0.0f;
    // A coordinate of -0.25 has the unit 0.75, which on a side of 64 gives pixel 48.
    const int64_t truncated = static_cast<int64_t>(static_cast<double>(side) * unit);
    pixel = static_cast<int>(std::clamp<int64_t>(truncated, 0, side - 1));
    return true;
}

void PaintPixel(const PixelImage& image, int x, int y, uint32_t color, WriteMode mode)
{
    if (image.IsEmpty() || x < 0 || y < 0 || x >= image.Width || y >= image.Height)
        return;
    uint32_t& pixel = image.At(x, y);
    pixel = WritePixel(pixel, color, mode);
}

void PaintSquare(const PixelImage& image, int x, int y, int size, uint32_t color, WriteMode mode)
{
    if (image.IsEmpty() || size < 0)
        return;
    // Widened before the arithmetic, since x plus or minus a large size could overflow an int.
    const Span columns = Clip(static_cast<int64_t>(x) - size, static_cast<int64_t>(x) + size, image.Width);
    const Span rows = Clip(static_cast<int64_t>(y) - size, static_cast<int64_t>(y) + size, image.Height);
    for (int64_t row = rows.First; row <= rows.Last; ++row)
        for (int64_t column = columns.First; column <= columns.Last; ++column) {
            uint32_t& pixel = image.At(static_cast<int>(column), static_cast<int>(row));
            pixel = WritePixel(pixel, color, mode);
        }
}

void PaintPen(const PixelImage& image, int x, int y, const PixelImage& pen, WriteMode mode)
{
    if (image.IsEmpty() || pen.IsEmpty())
        return;
    const int64_t left = static_cast<int64_t>(x) - pen.Width / 2;
    const int64_t top = static_cast<int64_t>(y) - pen.Height / 2;
    const Span columns = Clip(left, static_cast<int64_t>(x) + pen.Width / 2 - 1, image.Width);
    const Span rows = Clip(top, static_cast<int64_t>(y) + pen.Height / 2 - 1, image.Height);
    for (int64_t row = rows.First; row <= rows.Last; ++row)
        for (int64_t column = columns.First; column <= columns.Last; ++column) {
            // Subtracting the unclipped corner keeps a cut pen aligned: a pen 4 wide at x = 1 has
            // left = -1, so image column 0 takes pen column 1.
            const uint32_t color = pen.At(static_cast<int>(column - left), static_cast<int>(row - top));
            uint32_t& pixel = image.At(static_cast<int>(column), static_cast<int>(row));
            pixel = WritePixel(pixel, color, mode);
        }
}
