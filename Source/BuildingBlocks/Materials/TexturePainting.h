#pragma once
// Painting into a 32-bit ARGB image: the four pixel writes of "Write Mode",
// the wrap of texture coordinates onto the image, single pixels, squares
// and pen images, all clipped to the image.
#include <cstdint>

enum class WriteMode : uint32_t {
    Replace = 0,
    // Each channel (d + s) / 2, rounded down.
    Blend = 1,
    // Each channel min(d + s, 255).
    AddSaturate = 2,
    // The four channel sums ORed in their places: a sum above 255 sets the
    // lowest bit of the next channel, the alpha's carry is lost.
    AddUnsaturated = 3,
};

// A value outside the four is Replace.
WriteMode WriteModeOf(uint32_t value);

// The destination pixel after writing the source onto it.
uint32_t WritePixel(uint32_t destination, uint32_t source, WriteMode mode);

// Rows of Width pixels.
struct PixelImage
{
    uint32_t* Pixels = nullptr;
    int Width = 0;
    int Height = 0;

    bool IsEmpty() const { return !Pixels || Width <= 0 || Height <= 0; }
    uint32_t& At(int x, int y) const { return Pixels[static_cast<int64_t>(y) * Width + x]; }
};

// The pixel a coordinate falls on along a side of the given length: the
// coordinate wrapped into [0, 1), its share of the side truncated and kept
// on the side. False for a coordinate that is not a finite number.
bool PixelOfCoordinate(float coordinate, int side, int& pixel);

// The pixel alone.
void PaintPixel(const PixelImage& image, int x, int y, uint32_t color, WriteMode mode);

// Columns x - size to x + size and rows y - size to y + size, clipped; a
// negative size paints nothing.
void PaintSquare(const PixelImage& image, int x, int y, int size, uint32_t color, WriteMode mode);

// The pen's pixels over columns x - width / 2 to x + width / 2 - 1 and rows
// y - height / 2 to y + height / 2 - 1 (halves toward zero), clipped: a part
// cut off on the left or top skips the pen pixels it covered.
void PaintPen(const PixelImage& image, int x, int y, const PixelImage& pen, WriteMode mode);
