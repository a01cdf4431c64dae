/*
 * Builds a complete BMP file in memory. BmpEncode has EncodePixels make the pixel block first,
 * because the headers hold its size and the size of an RLE8 block is known only once it is packed;
 * headers, grey palette and pixels then follow in file order. Depths 8 and 9 both turn each row
 * into grey levels in one reused buffer, and depth 9 packs that row into runs and literals.
 * ByteWriter appends little-endian values to a vector its caller owns.
 */
#include "BmpEncoder.h"

#include <cstring>

namespace {

constexpr int64_t FileHeaderBytes = 14;
constexpr int64_t InfoHeaderBytes = 40;
constexpr int64_t GreyPaletteBytes = 256 * 4;
constexpr uint32_t PixelsPerMetre = 2835;
constexpr int64_t MaximumFileBytes = 0xFFFFFFFFll;
constexpr int MaximumRun = 255;

class ByteWriter
{
public:
    explicit ByteWriter(std::vector<uint8_t>& bytes) : m_Bytes(bytes) {}
    void Put8(uint32_t value) { m_Bytes.push_back(static_cast<uint8_t>(value)); }
    void Put16(uint32_t value)
    {
        Put8(value);
        Put8(value >> 8);
    }
    void Put32(uint32_t value)
    {
        Put16(value);
        Put16(value >> 16);
    }

private:
    std::vector<uint8_t>& m_Bytes;
};

// The weights add up to 1000, so white stays 255. The division rounds down: pure red gives 255 *
// 299 / 1000 = 76.
uint8_t Grey(const uint8_t* pixel)
{
    return static_cast<uint8_t>((pixel[1] * 587u + pixel[2] * 299u + pixel[0] * 114u) / 1000u);
}

void GreyRow(const PictureView& picture, int64_t row, std::vector<uint8_t>& greys)
{
    const uint8_t* pixel = picture.Row(row);
    for (int64_t x = 0; x < picture.Width; ++x, pixel += 4)
        greys[x] = Grey(pixel);
}

// Needs start inside the row and returns at least 1. A count must fit one byte, so 300 equal
// levels become runs of 255 and 45.
int64_t RunAt(const std::vector<uint8_t>& greys, int64_t start)
{
    const int64_t width = static_cast<int64_t>(greys.size());
    int64_t run = 1;
    while (start + run < width && run < MaximumRun && greys[start + run] == greys[start])
        ++run;
    return run;
}

// Bytes up to the next pair of equal bytes.
int64_t LiteralAt(const std::vector<uint8_t>& greys, int64_t start)
{
    const int64_t width = static_cast<int64_t>(greys.size());
    int64_t length = 0;
    while (start + length < width && length < MaximumRun) {
        if (start + length + 1 < width && greys[start + length] == greys[start + length + 1])
            break;
        ++length;
    }
    return length;
}

void EncodeRle8Row(const std::vector<uint8_t>& greys, ByteWriter& out)
{
    const int64_t width = static_cast<int64_t>(greys.size());
    int64_t x = 0;
    while (x < width) {
        const int64_t run = RunAt(greys, x);
        if (run >= 2) {
            out.Put8(static_cast<uint32_t>(run));
            out.Put8(greys[x]);
            x += run;
            continue;
        }
        const int64_t literal = LiteralAt(greys, x);
        // After a 0 byte the values 0, 1 and 2 are RLE8 escape codes, so a literal block needs
        // three bytes or more; one or two go out as runs of one.
        if (literal > 2) {
            out.Put8(0);
            out.Put8(static_cast<uint32_t>(literal));
            for (int64_t index = 0; index < literal; ++index)
                out.Put8(greys[x + index]);
            // Literal blocks are padded to an even length: 0 3 a b c 0.
            if (literal % 2 != 0)
                out.Put8(0);
        } else {
            for (int64_t index = 0; index < literal; ++index) {
                out.Put8(1);
                out.Put8(greys[x + index]);
            }
        }
        x += literal;
    }
    out.Put8(0);
    out.Put8(0);
}

void EncodePixels(const PictureView& picture, int bitDepth, std::vector<uint8_t>& pixels)
{
    ByteWriter out(pixels);
    std::vector<uint8_t> greys(static_cast<size_t>(bitDepth <= 9 ? picture.Width : 0));
    const int bytesPerPixel = bitDepth <= 9 ? 1 : bitDepth / 8;
    const int64_t rowBytes = picture.Width * bytesPerPixel;
    // Uncompressed rows fill whole groups of four bytes: 5 pixels at 24 bits make 15 bytes and 1
    // of padding.
    const int64_t padding = (4 - rowBytes % 4) % 4;
    for (int64_t row = picture.Height - 1; row >= 0; --row) {
        if (bitDepth == 9) {
            GreyRow(picture, row, greys);
            EncodeRle8Row(greys, out);
            continue;
        }
        if (bitDepth == 8) {
            GreyRow(picture, row, greys);
            pixels.insert(pixels.end(), greys.begin(), greys.end());
        } else if (bitDepth == 32) {
            pixels.insert(pixels.end(), picture.Row(row), picture.Row(row) + rowBytes);
        } else {
            const uint8_t* pixel = picture.Row(row);
            const size_t start = pixels.size();
            pixels.resize(start + static_cast<size_t>(rowBytes));
            uint8_t* written = pixels.data() + start;
            for (int64_t x = 0; x < picture.Width; ++x, pixel += 4, written += 3)
                std::memcpy(written, pixel, 3);
        }
        pixels.insert(pixels.end(), static_cast<size_t>(padding), 0);
    }
    if (bitDepth == 9) {
        out.Put8(0);
        out.Put8(1);
    }
}

} // namespace

std::vector<uint8_t> BmpEncode(const PictureView& picture, int bitDepth)
{
    if (picture.IsEmpty() || picture.Width > INT32_MAX || picture.Height > INT32_MAX)
        return {};
    if (bitDepth != 8 && bitDepth != 9 && bitDepth != 24 && bitDepth != 32)
        bitDepth = 24;
    const bool grey = bitDepth <= 9;
    const int64_t dataOffset = FileHeaderBytes + InfoHeaderBytes + (grey ? GreyPaletteBytes : 0);

    std::vector<uint8_t> pixels;
    EncodePixels(picture, bitDepth, pixels);
    const int64_t fileBytes = dataOffset + static_cast<int64_t>(pixels.size());
    // The size field in the file header has 32 bits, so a larger file cannot be described.
    if (fileBytes > MaximumFileBytes)
        return {};

    std::vector<uint8_t> file;
    file.reserve(static_cast<size_t>(fileBytes));
    ByteWriter out(file);
    out.Put8('B');
    out.Put8('M');
    out.Put32(static_cast<uint32_t>(fileBytes));
    out.Put32(0);
    out.Put32(static_cast<uint32_t>(dataOffset));
    out.Put32(InfoHeaderBytes);
    out.Put32(static_cast<uint32_t>(picture.Width));
    out.Put32(static_cast<uint32_t>(picture.Height));
    out.Put16(1);
    // Depth 9 exists only as a setting; the header states 8 bits with compression 1, which is
    // RLE8.
    out.Put16(grey ? 8 : static_cast<uint32_t>(bitDepth));
    out.Put32(bitDepth == 9 ? 1 : 0);
    out.Put32(static_cast<uint32_t>(pixels.size()));
    out.Put32(PixelsPerMetre);
    out.Put32(PixelsPerMetre);
    out.Put32(grey ? 256 : 0);
    out.Put32(0);
    if (grey) {
        // Each entry repeats its index in blue, green and red, so a pixel byte is its own grey
        // level: entry 128 is 0x00808080.
        for (uint32_t level = 0; level < 256; ++level)
            out.Put32(level | level << 8 | level << 16);
    }
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}
