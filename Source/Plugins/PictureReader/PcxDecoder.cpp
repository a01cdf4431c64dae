/*
 * Decodes PCX data into 32-bit pixels. PcxDecode checks the header, loads the rest of the source
 * into memory and refuses sizes the data cannot fill before it allocates the picture.
 * ScanLineReader then unpacks one line with all its planes at a time, and DecodeLine turns it into
 * pixels. Pictures with one plane of 8 bits take a second pass: their pixels hold bare indices
 * until ApplyIndexColours runs, because their palette lies behind the pixel data, where the
 * reader's final position helps to find it.
 */
#include "PcxDecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "PictureSource.h"

namespace {

constexpr uint8_t Manufacturer = 10;
constexpr int64_t MaximumSide = 32768;
// The side limit alone would let 32768 x 32768 = 0x40000000 pixels through; staying below this
// count keeps four bytes a pixel under 2 GiB.
constexpr uint64_t MaximumPixels = 0x20000000;
constexpr uint16_t GreyscalePalette = 2;
constexpr uint8_t PaletteMarker = 12;
constexpr int64_t TrailingPaletteBytes = 768;
constexpr uint32_t OpaqueBlack = 0xFF000000u;
// The most pixels the data can make: eight a byte in raw lines of one bit a
// pixel; a run-length pair of two bytes repeats a byte at most 63 times.
constexpr uint64_t PixelsPerByte = 8;
constexpr uint64_t LongestRun = 63;
constexpr uint64_t RunPairBytes = 2;

// The colours of a picture whose header holds no palette.
constexpr uint8_t DefaultPalette[16][3] = {
    { 0, 0, 0 },      { 0, 0, 170 },    { 0, 170, 0 },    { 0, 170, 170 },  { 170, 0, 0 },    { 170, 0, 170 },
    { 170, 85, 0 },   { 170, 170, 170 }, { 85, 85, 85 },  { 85, 85, 255 },  { 85, 255, 85 },  { 85, 255, 255 },
    { 255, 85, 85 },  { 255, 85, 255 }, { 255, 255, 85 }, { 255, 255, 255 },
};

// Little-endian: the bytes 0x2C 0x01 give 300.
uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// Stored as a little-endian 32-bit value, this lands in memory as blue, green, red, alpha, the
// order DecodedPicture asks for.
uint32_t FromRgb(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha = 0xFF)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

struct PcxHeader
{
    uint8_t Version = 0;
    uint8_t Encoding = 0;
    uint8_t BitsPerPixel = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    uint8_t Palette[48] = {};
    uint8_t Planes = 0;
    int64_t BytesPerLine = 0;
    uint16_t PaletteInfo = 0;
};

// Reads exactly 128 bytes, so that what remains in the source is pixel data and perhaps a palette.
// DecodeLine relies on the checks made here and does not repeat them.
int ReadHeader(PictureSource& source, PcxHeader& header)
{
    uint8_t bytes[128];
    if (!source.Read(bytes, sizeof(bytes)))
        return PictureReadError;
    if (bytes[0] != Manufacturer || bytes[2] > 1)
        return PictureUnsupported;
    header.Version = bytes[1];
    header.Encoding = bytes[2];
    header.BitsPerPixel = bytes[3];
    // Both edges belong to the picture, so 0 to 639 is 640 pixels wide. Swapped edges such as 10
    // to 5 give -4, which the range check below refuses.
    header.Width = static_cast<int64_t>(Read16(bytes + 8)) - Read16(bytes + 4) + 1;
    header.Height = static_cast<int64_t>(Read16(bytes + 10)) - Read16(bytes + 6) + 1;
    std::memcpy(header.Palette, bytes + 16, sizeof(header.Palette));
    header.Planes = bytes[65];
    header.BytesPerLine = Read16(bytes + 66);
    header.PaletteInfo = Read16(bytes + 68);
    if (header.Width < 1 || header.Width > MaximumSide || header.Height < 1 || header.Height > MaximumSide)
        return PictureCorrupt;
    if (header.BitsPerPixel == 0 || header.Planes == 0 || header.BytesPerLine == 0)
        return PictureCorrupt;
    const uint8_t bits = header.BitsPerPixel;
    const uint8_t planes = header.Planes;
    // One-bit planes combine into at most 16 colours, 2 and 4 bits are packed indices in a single
    // plane, and 8 bits are either an index or separate colour planes. DecodeLine's default case
    // treats whatever is not 1, 2 or 4 bits as 8, so a new depth here needs a case there.
    const bool supported = (bits == 1 && planes <= 4) || ((bits == 2 || bits == 4) && planes == 1) ||
                           (bits == 8 && (planes == 1 || planes == 3 || planes == 4));
    return supported ? PictureOk : PictureUnsupported;
}

// The built-in colours stand in for versions 0 and 3 and for a header palette that is all zero,
// which would otherwise paint everything black.
void SixteenColours(const PcxHeader& header, uint32_t colours[16])
{
    bool empty = true;
    for (const uint8_t byte : header.Palette)
        empty = empty && byte == 0;
    const bool useDefault = header.Version == 0 || header.Version == 3 || empty;
    for (int index = 0; index < 16; ++index) {
        const uint8_t* entry = useDefault ? DefaultPalette[index] : header.Palette + 3 * index;
        colours[index] = FromRgb(entry[0], entry[1], entry[2]);
    }
}

// Scan lines one after the other; run-length counts are cut at the end of
// a line, and bytes the data cannot give are 0.
class ScanLineReader
{
public:
    ScanLineReader(const std::vector<uint8_t>& data, bool runLength) : m_Data(data), m_RunLength(runLength) {}

    // Fills the whole line, whose size the caller sets to planes times bytes per line, so a run
    // may cross from one plane into the next. The position carries over between calls, so lines
    // must be read in order.
    void Next(std::vector<uint8_t>& line)
    {
        const size_t size = line.size();
        const size_t available = m_Data.size();
        size_t filled = 0;
        if (!m_RunLength) {
            const size_t copied = m_Position < available ? std::min(size, available - m_Position) : 0;
            if (copied > 0)
                std::memcpy(line.data(), m_Data.data() + m_Position, copied);
            m_Position += copied;
            filled = copied;
        }
        while (m_RunLength && filled < size && m_Position < available) {
            const uint8_t byte = m_Data[m_Position++];
            // Bytes below 0xC0 stand for themselves; others hold a count in the low six bits, and
            // the value follows. 0xC5 0x20 gives five bytes of 0x20.
            if (byte < 0xC0) {
                line[filled++] = byte;
                continue;
            }
            size_t count = byte & 0x3F;
            // A count of zero still takes its value byte and writes it once.
            if (count == 0)
                count = 1;
            const uint8_t value = m_Position < available ? m_Data[m_Position++] : 0;
            // Keeps the fill inside the line; the rest of the run is dropped, not carried into the
            // next line.
            count = std::min(count, size - filled);
            std::memset(line.data() + filled, value, count);
            filled += count;
        }
        std::memset(line.data() + filled, 0, size - filled);
    }

    size_t Position() const { return m_Position; }

private:
    const std::vector<uint8_t>& m_Data;
    bool m_RunLength;
    size_t m_Position = 0;
};

// Each case stops at the width or at the pixels a line really holds, whichever is less. Pixels
// beyond that keep the opaque black that PcxDecode put there.
void DecodeLine(const PcxHeader& header, const std::vector<uint8_t>& line, const uint32_t colours[16], uint32_t* out)
{
    const int64_t bytesPerLine = header.BytesPerLine;
    const int64_t width = header.Width;
    switch (header.BitsPerPixel) {
    case 1: {
        const int64_t limit = std::min(width, bytesPerLine * 8);
        for (int64_t x = 0; x < limit; ++x) {
            uint32_t index = 0;
            // Plane 0 supplies the lowest index bit, and the highest bit of a byte is its leftmost
            // pixel. Plane bits 1, 0, 1, 0 make index 5.
            for (int plane = 0; plane < header.Planes; ++plane)
                index |= ((line[plane * bytesPerLine + x / 8] >> (7 - x % 8)) & 1u) << plane;
            if (header.Planes == 1 && header.PaletteInfo == GreyscalePalette)
                out[x] = index ? 0xFFFFFFFFu : OpaqueBlack;
            else
                out[x] = colours[index % 16];
        }
        break;
    }
    case 2: {
        const int64_t limit = std::min(width, bytesPerLine * 4);
        // The leftmost pixel sits in the top two bits: 0x1B gives the indices 0, 1, 2, 3.
        for (int64_t x = 0; x < limit; ++x)
            out[x] = colours[(line[x / 4] >> (2 * (3 - x % 4))) & 3];
        break;
    }
    case 4: {
        const int64_t limit = std::min(width, bytesPerLine * 2);
        // The high half comes first: 0xA3 gives index 10, then 3.
        for (int64_t x = 0; x < limit; ++x)
            out[x] = colours[x % 2 == 0 ? line[x / 2] >> 4 : line[x / 2] & 0xF];
        break;
    }
    default: {
        const int64_t limit = std::min(width, bytesPerLine);
        if (header.Planes == 1) {
            // The index waits for the palette at the end of the file.
            for (int64_t x = 0; x < limit; ++x)
                out[x] = line[x];
            break;
        }
        for (int64_t x = 0; x < limit; ++x) {
            const uint32_t alpha = header.Planes == 4 ? line[3 * bytesPerLine + x] : 0xFF;
            // The planes lie one after another in the line: all reds, then greens, then blues,
            // then alpha if there is a fourth.
            out[x] = FromRgb(line[x], line[bytesPerLine + x], line[2 * bytesPerLine + x], alpha);
        }
        break;
    }
    }
}

// The 256-colour palette after a marker byte, where decoding stopped or
// 769 bytes before the end; null when neither holds one.
const uint8_t* TrailingPalette(const std::vector<uint8_t>& data, size_t stopped)
{
    const size_t size = data.size();
    // From here on there are at least 769 bytes, so the marker lookup counted from the end stays
    // inside the data.
    if (size <= static_cast<size_t>(TrailingPaletteBytes))
        return nullptr;
    if (stopped + 1 + TrailingPaletteBytes <= size && data[stopped] == PaletteMarker)
        return data.data() + stopped + 1;
    if (data[size - TrailingPaletteBytes - 1] == PaletteMarker)
        return data.data() + size - TrailingPaletteBytes;
    return nullptr;
}

// Replaces each index in place, so it must run once only. The mask also turns pixels that
// DecodeLine left opaque black into index 0. Without a palette the index itself serves as the grey
// level.
void ApplyIndexColours(const PcxHeader& header, const uint8_t* palette, uint32_t* pixels, int64_t count)
{
    const bool grey = !palette || header.PaletteInfo == GreyscalePalette;
    for (int64_t pixel = 0; pixel < count; ++pixel) {
        const uint32_t index = pixels[pixel] & 0xFF;
        pixels[pixel] = grey ? FromRgb(index, index, index)
                             : FromRgb(palette[3 * index], palette[3 * index + 1], palette[3 * index + 2]);
    }
}

} // namespace

int PcxDecode(PictureSource& source, DecodedPicture& picture, uint64_t maximumBytes)
{
    if (!source.IsOpen())
        return PictureReadError;
    PcxHeader header;
    if (const int result = ReadHeader(source, header); result != PictureOk)
        return result;
    // The whole rest is loaded because a palette may be looked up from the end of the data.
    std::vector<uint8_t> data(static_cast<size_t>(source.Remaining()));
    if (!data.empty() && !source.Read(data.data(), static_cast<int64_t>(data.size())))
        return PictureReadError;
    // 100 bytes of raw data allow 100 * 8 = 800 pixels; run-length data allows 50 pairs of 63 * 8
    // pixels, 25200 in all.
    const uint64_t pixelCount = static_cast<uint64_t>(header.Width) * static_cast<uint64_t>(header.Height);
    // Bytes the data lacks read as 0, so only this bound keeps a small file
    // from claiming a huge picture.
    const bool fits = header.Encoding == 1
                          ? PixelsFitData(pixelCount, static_cast<int64_t>(data.size()), LongestRun * PixelsPerByte,
                                          RunPairBytes)
                          : PixelsFitData(pixelCount, static_cast<int64_t>(data.size()), PixelsPerByte, 1);
    if (pixelCount >= MaximumPixels || 4 * pixelCount > maximumBytes || !fits)
        return PictureCorrupt;
    PictureBuffer buffer = AllocatePictureBuffer(4 * pixelCount, 0);
    if (!buffer)
        return PictureCorrupt;
    auto* pixels = reinterpret_cast<uint32_t*>(buffer.get());
    // Lines shorter than the width leave pixels unwritten, and the zeros from the allocation would
    // make those transparent.
    for (uint64_t pixel = 0; pixel < pixelCount; ++pixel)
        pixels[pixel] = OpaqueBlack;

    uint32_t colours[16];
    SixteenColours(header, colours);
    std::vector<uint8_t> line(static_cast<size_t>(header.Planes * header.BytesPerLine));
    ScanLineReader reader(data, header.Encoding == 1);
    for (int64_t row = 0; row < header.Height; ++row) {
        reader.Next(line);
        DecodeLine(header, line, colours, pixels + row * header.Width);
    }
    // Must wait for the last line: only then does the position mark the end of the pixel data.
    if (header.BitsPerPixel == 8 && header.Planes == 1)
        ApplyIndexColours(header, TrailingPalette(data, reader.Position()), pixels,
                          static_cast<int64_t>(pixelCount));

    // The caller's picture is first touched here, so each earlier failure leaves it as it was.
    picture.Width = static_cast<int32_t>(header.Width);
    picture.Height = static_cast<int32_t>(header.Height);
    picture.Pixels = std::move(buffer);
    picture.HasAlpha = false;
    return PictureOk;
}
