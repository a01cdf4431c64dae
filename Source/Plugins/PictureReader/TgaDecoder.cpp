/*
 * Decodes TGA pictures, raw or run-length, into 32-bit pixels with the top row first. TgaDecode
 * reads the parts in file order: header, identification field, colour map, then all the remaining
 * bytes as pixel data. Layout and size are checked before the output is allocated, and the later
 * steps rely on those checks. DecodeRaw and DecodeRunLength only walk the data; TgaPixelWriter
 * turns stored pixels into colours and finds their place in the picture. The caller's picture is
 * filled in only after everything has succeeded.
 */
#include "TgaDecoder.h"

#include <cstring>
#include <vector>

#include "PictureSource.h"

namespace {

constexpr uint8_t ColourMapped = 1;
constexpr uint8_t TrueColour = 2;
constexpr uint8_t Greyscale = 3;
// Added to a base type: image type 10 is 8 + 2, run-length true colour, and BaseType gets the 2
// back with 10 & 7.
constexpr uint8_t RunLengthFlag = 8;
constexpr uint8_t RightToLeftBit = 0x10;
constexpr uint8_t TopDownBit = 0x20;
constexpr uint32_t OpaqueBlack = 0xFF000000u;
// A run-length packet repeats one pixel at most this many times.
constexpr uint64_t LongestRun = 128;

// The low byte comes first: 0x40, 0x01 gives 0x0140, which is 320.
uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

// On a little-endian machine the word lies in memory as blue, green, red, alpha, the order
// PictureView describes.
uint32_t Bgra(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

struct TgaHeader
{
    uint8_t IdLength = 0;
    uint8_t ColourMapType = 0;
    uint8_t ImageType = 0;
    uint16_t FirstEntry = 0;
    uint16_t MapLength = 0;
    uint8_t EntryBits = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    uint8_t PixelDepth = 0;
    uint8_t Descriptor = 0;

    uint8_t BaseType() const { return ImageType & 7; }
    bool RunLength() const { return (ImageType & RunLengthFlag) != 0; }
    uint32_t AlphaBits() const { return Descriptor & 0xF; }
    uint32_t Interleave() const { return Descriptor >> 6; }
};

// Bytes 8 to 11 are read but not used. Types other than 1 to 3 and 9 to 11 are refused here, so
// later code can tell the kinds apart by BaseType and RunLength alone.
int ReadHeader(PictureSource& source, TgaHeader& header)
{
    uint8_t bytes[18];
    if (!source.Read(bytes, sizeof(bytes)))
        return PictureReadError;
    header.IdLength = bytes[0];
    header.ColourMapType = bytes[1];
    header.ImageType = bytes[2];
    header.FirstEntry = Read16(bytes + 3);
    header.MapLength = Read16(bytes + 5);
    header.EntryBits = bytes[7];
    header.Width = Read16(bytes + 12);
    header.Height = Read16(bytes + 14);
    header.PixelDepth = bytes[16];
    header.Descriptor = bytes[17];
    switch (header.ImageType) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11:
        break;
    default:
        return PictureUnsupported;
    }
    if (header.Width == 0 || header.Height == 0)
        return PictureCorrupt;
    if (header.Interleave() == 3)
        return PictureUnsupported;
    return PictureOk;
}

// 15- and 16-bit words are 5-5-5; only a 16-bit word of an image with alpha
// bits has its top bit as alpha.
uint32_t DecodeWord(uint32_t value, bool alphaBit)
{
    const uint32_t alpha = alphaBit ? ((value & 0x8000) ? 0xFF : 0) : 0xFF;
    // Scales 0 to 31 up to 0 to 255, rounding down: 31 gives 255 and 16 gives 131.
    return Bgra((value & 0x1F) * 255 / 31, ((value >> 5) & 0x1F) * 255 / 31, ((value >> 10) & 0x1F) * 255 / 31, alpha);
}

// Serves both pixels and colour map entries. Only 15- and 16-bit values go through alphaBit; a
// 32-bit value keeps its fourth byte as alpha whatever the descriptor says.
uint32_t DecodeTrueColour(const uint8_t* bytes, uint32_t bits, bool alphaBit)
{
    switch (bits) {
    case 15:
    case 16:
        return DecodeWord(Read16(bytes), bits == 16 && alphaBit);
    case 24:
        return Bgra(bytes[0], bytes[1], bytes[2], 0xFF);
    case 32:
        return Bgra(bytes[0], bytes[1], bytes[2], bytes[3]);
    default:
        return OpaqueBlack;
    }
}

struct TgaColourMap
{
    std::vector<uint32_t> Colours;
};

// A map is read even for images that do not use it, because the pixel data starts after it. With
// no map the colours stay empty, which CheckLayout refuses for colour-mapped images.
int ReadColourMap(PictureSource& source, const TgaHeader& header, TgaColourMap& map)
{
    if (header.ColourMapType != 1 || header.MapLength == 0)
        return PictureOk;
    if (header.EntryBits == 0)
        return PictureCorrupt;
    // Rounds up to whole bytes: 15 bits take 2 bytes, 24 bits take 3.
    const uint32_t entryBytes = (header.EntryBits + 7u) / 8u;
    std::vector<uint8_t> bytes(static_cast<size_t>(header.MapLength) * entryBytes);
    if (!source.Read(bytes.data(), static_cast<int64_t>(bytes.size())))
        return PictureReadError;
    map.Colours.resize(header.MapLength);
    const bool alphaBit = header.AlphaBits() != 0;
    for (uint32_t entry = 0; entry < header.MapLength; ++entry)
        map.Colours[entry] = DecodeTrueColour(bytes.data() + entry * entryBytes, header.EntryBits, alphaBit);
    return PictureOk;
}

// Entry sizes matter only to colour-mapped images, so an odd entry size in an unused map is no
// error. The depths let through are the ones TgaPixelWriter::Colour can decode.
int CheckLayout(const TgaHeader& header, const TgaColourMap& map)
{
    switch (header.BaseType()) {
    case ColourMapped:
        if (map.Colours.empty())
            return PictureCorrupt;
        if (header.PixelDepth != 8 && header.PixelDepth != 16)
            return PictureUnsupported;
        if (header.EntryBits != 15 && header.EntryBits != 16 && header.EntryBits != 24 && header.EntryBits != 32)
            return PictureUnsupported;
        return PictureOk;
    case Greyscale:
        return header.PixelDepth == 8 || header.PixelDepth == 16 ? PictureOk : PictureUnsupported;
    default:
        return header.PixelDepth == 15 || header.PixelDepth == 16 || header.PixelDepth == 24 || header.PixelDepth == 32
                   ? PictureOk
                   : PictureUnsupported;
    }
}

bool CarriesAlpha(const TgaHeader& header)
{
    const bool alphaBits = header.AlphaBits() != 0;
    switch (header.BaseType()) {
    case ColourMapped:
        return header.EntryBits == 32 || (header.EntryBits == 16 && alphaBits);
    case Greyscale:
        return header.PixelDepth == 16;
    default:
        return header.PixelDepth == 32 || (header.PixelDepth == 16 && alphaBits);
    }
}

// Output row of stored row a: interleaved files store every second (or
// fourth) row first; bottom-up files store the bottom row first.
int64_t OutputRow(const TgaHeader& header, int64_t stored)
{
    const int64_t height = header.Height;
    int64_t row = stored;
    if (header.Interleave() == 1) {
        // The even rows come first, and an odd height has one more of them. With height 5, stored
        // rows 0, 1, 2 go to rows 0, 2, 4 and stored rows 3, 4 go to rows 1, 3.
        const int64_t first = (height + 1) / 2;
        row = stored < first ? 2 * stored : 2 * (stored - first) + 1;
    } else if (header.Interleave() == 2) {
        // Counts the rows of each pass. Height 6 gives 2, 2, 1, 1; stored row 3 is past the first
        // 2, leaving rest 1 in group 1, so it goes to row 4 * 1 + 1 = 5.
        const int64_t groups[4] = { (height + 3) / 4, (height + 2) / 4, (height + 1) / 4, height / 4 };
        int64_t rest = stored;
        int group = 0;
        while (group < 3 && rest >= groups[group])
            rest -= groups[group++];
        row = 4 * rest + group;
    }
    return (header.Descriptor & TopDownBit) ? row : height - 1 - row;
}

// Takes pixels in stored order and keeps count of the column and row, so the decoders need not
// know about row order or direction. It holds references to the header and map, which must outlive
// it.
class TgaPixelWriter
{
public:
    TgaPixelWriter(const TgaHeader& header, const TgaColourMap& map, uint32_t* pixels)
        : m_Header(header), m_Map(map), m_Pixels(pixels), m_Total(header.Width * header.Height),
          m_AlphaBit(header.AlphaBits() != 0), m_BytesPerPixel((header.PixelDepth + 7) / 8)
    {
        m_RowStart = RowStart(0);
    }

    bool Full() const { return m_Placed >= m_Total; }
    int64_t Placed() const { return m_Placed; }
    int BytesPerPixel() const { return m_BytesPerPixel; }

    void Place(uint32_t colour)
    {
        // Drops the surplus when a run-length packet goes on past the last pixel.
        if (Full())
            return;
        int64_t column = m_Column;
        if (m_Header.Descriptor & RightToLeftBit)
            column = m_Header.Width - 1 - column;
        m_RowStart[column] = colour;
        ++m_Placed;
        // Rows change by pixel count, not by packet, so one packet may run across the end of a
        // row.
        if (++m_Column == m_Header.Width) {
            m_Column = 0;
            // After the last pixel the next stored row would equal the height, and RowStart would
            // point outside the picture.
            if (!Full())
                m_RowStart = RowStart(m_Placed / m_Header.Width);
        }
    }

    uint32_t Colour(const uint8_t* bytes) const
    {
        switch (m_Header.BaseType()) {
        case ColourMapped: {
            const int64_t index = m_Header.PixelDepth == 8 ? bytes[0] : Read16(bytes);
            // The map holds only the entries from FirstEntry on. With FirstEntry 16, index 18
            // takes entry 2, while index 10 gives -6 and becomes opaque black.
            const int64_t entry = index - m_Header.FirstEntry;
            return entry >= 0 && entry < static_cast<int64_t>(m_Map.Colours.size()) ? m_Map.Colours[entry]
                                                                                     : OpaqueBlack;
        }
        case Greyscale:
            return Bgra(bytes[0], bytes[0], bytes[0], m_Header.PixelDepth == 16 ? bytes[1] : 0xFF);
        default:
            return DecodeTrueColour(bytes, m_Header.PixelDepth, m_AlphaBit);
        }
    }

private:
    uint32_t* RowStart(int64_t stored) const { return m_Pixels + OutputRow(m_Header, stored) * m_Header.Width; }

    const TgaHeader& m_Header;
    const TgaColourMap& m_Map;
    uint32_t* m_Pixels;
    uint32_t* m_RowStart = nullptr;
    int64_t m_Total;
    int64_t m_Placed = 0;
    int64_t m_Column = 0;
    bool m_AlphaBit;
    int m_BytesPerPixel;
};

// The data holds every pixel (PixelDataSuffices).
int DecodeRaw(const std::vector<uint8_t>& data, TgaPixelWriter& writer, int64_t total)
{
    const int bytesPerPixel = writer.BytesPerPixel();
    for (int64_t pixel = 0; pixel < total; ++pixel)
        writer.Place(writer.Colour(data.data() + pixel * bytesPerPixel));
    return PictureOk;
}

// Walks packets until the picture is full or the data ends. Bytes left over after the last pixel
// are ignored; a cut-off packet ends the loop, and the unfilled picture counts as corrupt.
int DecodeRunLength(const std::vector<uint8_t>& data, TgaPixelWriter& writer)
{
    const int64_t size = static_cast<int64_t>(data.size());
    const int bytesPerPixel = writer.BytesPerPixel();
    int64_t position = 0;
    while (!writer.Full() && position < size) {
        const uint8_t packet = data[position++];
        // The low seven bits hold the count less one: 0x83 repeats one pixel 4 times, 0x02 is
        // followed by 3 separate pixels.
        const int count = (packet & 0x7F) + 1;
        if (packet & 0x80) {
            if (position + bytesPerPixel > size)
                break;
            const uint32_t colour = writer.Colour(data.data() + position);
            position += bytesPerPixel;
            for (int pixel = 0; pixel < count; ++pixel)
                writer.Place(colour);
            continue;
        }
        if (position + static_cast<int64_t>(count) * bytesPerPixel > size)
            break;
        for (int pixel = 0; pixel < count; ++pixel, position += bytesPerPixel)
            writer.Place(writer.Colour(data.data() + position));
    }
    return writer.Full() ? PictureOk : PictureCorrupt;
}

// Raw data must hold every pixel; a run-length packet of a header byte and
// one pixel makes at most LongestRun pixels. Checked before the picture is
// allocated, so a small file cannot claim a large one.
bool PixelDataSuffices(const TgaHeader& header, const std::vector<uint8_t>& data)
{
    const uint64_t pixels = static_cast<uint64_t>(header.Width) * static_cast<uint64_t>(header.Height);
    const uint64_t bytesPerPixel = (header.PixelDepth + 7u) / 8u;
    const int64_t size = static_cast<int64_t>(data.size());
    if (header.RunLength())
        return PixelsFitData(pixels, size, LongestRun, 1 + bytesPerPixel);
    // Data may be longer than needed: 10 by 10 pixels of 24 bits need 300 bytes, and whatever
    // follows is not looked at.
    return pixels * bytesPerPixel <= static_cast<uint64_t>(size);
}

} // namespace

int TgaDecode(PictureSource& source, DecodedPicture& picture, uint64_t maximumBytes)
{
    if (!source.IsOpen())
        return PictureReadError;
    TgaHeader header;
    if (const int result = ReadHeader(source, header); result != PictureOk)
        return result;
    // Skip can move past the end without failing, so the position has to be compared with the
    // size.
    if (!source.Skip(header.IdLength) || source.Tell() > source.Size())
        return PictureReadError;
    TgaColourMap map;
    if (const int result = ReadColourMap(source, header, map); result != PictureOk)
        return result;
    // Needs the map already read, since a colour-mapped image without colours is refused.
    if (const int result = CheckLayout(header, map); result != PictureOk)
        return result;

    std::vector<uint8_t> data(static_cast<size_t>(source.Remaining()));
    if (!data.empty() && !source.Read(data.data(), static_cast<int64_t>(data.size())))
        return PictureReadError;
    // Worked out in 64 bits, because 65535 by 65535 pixels at 4 bytes each do not fit in 32.
    const uint64_t outputBytes = 4 * static_cast<uint64_t>(header.Width) * static_cast<uint64_t>(header.Height);
    if (outputBytes > PictureMaximumBytes || outputBytes > maximumBytes || !PixelDataSuffices(header, data))
        return PictureCorrupt;
    PictureBuffer pixels = AllocatePictureBuffer(outputBytes, 0xFF);
    if (!pixels)
        return PictureCorrupt;

    TgaPixelWriter writer(header, map, reinterpret_cast<uint32_t*>(pixels.get()));
    const int result = header.RunLength() ? DecodeRunLength(data, writer)
                                          : DecodeRaw(data, writer, header.Width * header.Height);
    if (result != PictureOk)
        return result;
    // Until here a failure has left the caller's picture untouched, and the buffer frees itself on
    // an early return.
    picture.Width = static_cast<int32_t>(header.Width);
    picture.Height = static_cast<int32_t>(header.Height);
    picture.Pixels = std::move(pixels);
    picture.HasAlpha = CarriesAlpha(header);
    return PictureOk;
}
