/*
 * Turns a BMP from a file or a memory block into 32-bit pixels, blue in the lowest byte and the
 * top row first. Both entry points wrap their input in a PictureSource and call BmpDecode, which
 * reads the headers, the palette or masks and the pixel data in file order, with a shared
 * BmpHeader carrying what the later steps need. Sizes are checked before the large buffers are
 * allocated. The pixels then come from RunLengthDecoder or from DecodeUncompressed, and the
 * caller's picture is filled in only at the very end.
 */
#include "BmpDecoder.h"

#include <bit>
#include <cstring>

#include "PictureSource.h"

namespace {

constexpr uint16_t BmpSignature = 0x4D42; // "BM"
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
// Headers of this size and more hold the red, green and blue masks, and of
// the second size the alpha mask, at fixed file positions.
constexpr uint32_t ColourMaskHeaderSize = 52;
constexpr uint32_t AlphaMaskHeaderSize = 56;
// The 14 bytes of the file header plus the 40 of the basic info header.
constexpr int64_t MaskFilePosition = 54;

constexpr uint32_t BiRgb = 0;
constexpr uint32_t BiRle8 = 1;
constexpr uint32_t BiRle4 = 2;
constexpr uint32_t BiBitfields = 3;
constexpr uint32_t BiAlphaBitfields = 6;

constexpr uint64_t MaximumBlockBytes = 0xFFFFFFFEull;
// The most pixels a byte of pixel data can make: eight in uncompressed rows
// of one bit a pixel, 255 for a run-length pair of two bytes.
constexpr uint64_t PixelsPerRawByte = 8;
constexpr uint64_t LongestRun = 255;
constexpr uint64_t RunPairBytes = 2;
constexpr uint32_t Opaque = 0xFF000000u;

// Built from single bytes, so neither the alignment of the pointer nor the byte order of the
// machine matters: the bytes 0x42 0x4D give 0x4D42.
uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }
uint32_t Read32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// Each channel must be below 256, or it would spill into its neighbour.
uint32_t Bgra(uint32_t blue, uint32_t green, uint32_t red, uint32_t alpha)
{
    return blue | green << 8 | red << 16 | alpha << 24;
}

// Width and height are held in 64 bits, so negating the height and multiplying the two cannot
// overflow. The defaults describe what the short core header leaves out: no compression, rows from
// the bottom up and no count of colours.
struct BmpHeader
{
    uint32_t DataOffset = 0;
    uint32_t HeaderSize = 0;
    int64_t Width = 0;
    int64_t Height = 0;
    bool TopDown = false;
    uint32_t Planes = 0;
    uint32_t BitCount = 0;
    uint32_t Compression = BiRgb;
    uint32_t ColoursUsed = 0;
    int PaletteEntrySize = 4;
    uint32_t Masks[4] = {}; // red, green, blue, alpha
};

int ReadFileHeader(PictureSource& source, BmpHeader& header)
{
    uint8_t bytes[14];
    if (!source.Read(bytes, sizeof(bytes)))
        return PictureReadError;
    if (Read16(bytes) != BmpSignature)
        return PictureUnsupported;
    header.DataOffset = Read32(bytes + 10);
    return PictureOk;
}

bool ReadMasksAtFixedPositions(PictureSource& source, BmpHeader& header)
{
    // With three masks the alpha mask stays 0, which BitfieldChannels takes as no alpha.
    const int maskCount = header.HeaderSize >= AlphaMaskHeaderSize ? 4 : 3;
    uint8_t bytes[16];
    if (!source.ReadAt(MaskFilePosition, bytes, 4 * maskCount))
        return false;
    for (int mask = 0; mask < maskCount; ++mask)
        header.Masks[mask] = Read32(bytes + 4 * mask);
    return true;
}

int ReadInfoHeader(PictureSource& source, BmpHeader& header)
{
    // The 40-byte header without its size field, which has been read already. Offsets here are
    // therefore 4 less than in the header: the bit count at 10 is at 14 there.
    uint8_t bytes[36];
    if (!source.Read(bytes, sizeof(bytes)))
        return PictureReadError;
    header.Width = static_cast<int32_t>(Read32(bytes));
    const int64_t height = static_cast<int32_t>(Read32(bytes + 4));
    // A negative height marks rows stored from the top down: -480 becomes 480 with TopDown set.
    // The value was widened to 64 bits first, so the negation holds for the smallest 32-bit number
    // too.
    header.TopDown = height < 0;
    header.Height = height < 0 ? -height : height;
    header.Planes = Read16(bytes + 8);
    header.BitCount = Read16(bytes + 10);
    header.Compression = Read32(bytes + 12);
    header.ColoursUsed = Read32(bytes + 28);
    // Passes over the rest of a longer header, so that the source stands at the palette: a header
    // of 124 bytes skips 84.
    if (header.HeaderSize > InfoHeaderSize && !source.Skip(header.HeaderSize - InfoHeaderSize))
        return PictureReadError;
    switch (header.Compression) {
    case BiRgb:
    case BiRle8:
    case BiRle4:
        return PictureOk;
    case BiBitfields:
    case BiAlphaBitfields:
        // For a shorter header the masks follow it, and ReadPalette picks them up.
        if (header.HeaderSize >= ColourMaskHeaderSize && !ReadMasksAtFixedPositions(source, header))
            return PictureReadError;
        return PictureOk;
    default:
        return PictureUnsupported;
    }
}

int ReadBitmapHeader(PictureSource& source, BmpHeader& header)
{
    uint8_t size[4];
    if (!source.Read(size, sizeof(size)))
        return PictureReadError;
    header.HeaderSize = Read32(size);
    if (header.HeaderSize == CoreHeaderSize) {
        uint8_t bytes[8];
        if (!source.Read(bytes, sizeof(bytes)))
            return PictureReadError;
        // Sizes are unsigned 16-bit numbers in this header, so a height is never negative and the
        // rows always run from the bottom up.
        header.Width = Read16(bytes);
        header.Height = Read16(bytes + 2);
        header.Planes = Read16(bytes + 4);
        header.BitCount = Read16(bytes + 6);
        header.PaletteEntrySize = 3;
        return PictureOk;
    }
    if (header.HeaderSize < InfoHeaderSize)
        return PictureUnsupported;
    return ReadInfoHeader(source, header);
}

int CheckHeader(const BmpHeader& header)
{
    // A height of -2147483648 has no positive magnitude in 32 bits.
    if (header.Width < 1 || header.Height < 1 || header.Height > INT32_MAX || header.Planes != 1)
        return PictureCorrupt;
    // Later code relies on this list: ReadPalette shifts by the bit count, and DecodeIndexedRow
    // divides 8 by it, which only works out for 1, 4 and 8.
    switch (header.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return PictureUnsupported;
    }
    // Each run-length form is tied to one depth, since RunLengthDecoder decides from the
    // compression alone whether a byte holds one index or two.
    if ((header.Compression == BiRle8 && header.BitCount != 8) || (header.Compression == BiRle4 && header.BitCount != 4))
        return PictureUnsupported;
    return PictureOk;
}

// Every index maps to a colour: indices past the file's colours take entry 0.
struct BmpPalette
{
    uint32_t Colours[256] = {};
};

int ReadPalette(PictureSource& source, BmpHeader& header, BmpPalette& palette)
{
    if (header.BitCount <= 8) {
        const uint32_t possible = 1u << header.BitCount;
        // A count of 0 stands for the full palette, 16 colours at 4 bits.
        const uint32_t colours = header.ColoursUsed ? header.ColoursUsed : possible;
        // Also keeps the read below inside its buffer: at most 256 entries of at most 4 bytes.
        if (colours > possible)
            return PictureCorrupt;
        uint8_t bytes[256 * 4];
        if (!source.Read(bytes, static_cast<int64_t>(colours) * header.PaletteEntrySize))
            return PictureReadError;
        for (uint32_t index = 0; index < 256; ++index) {
            const uint8_t* entry = bytes + (index < colours ? index : 0) * header.PaletteEntrySize;
            // Entries are stored as blue, green, red. A fourth byte, where there is one, is
            // ignored and the colour made opaque.
            palette.Colours[index] = Bgra(entry[0], entry[1], entry[2], 0xFF);
        }
        return PictureOk;
    }
    // Masks after a header too small to hold them.
    if (header.HeaderSize < ColourMaskHeaderSize &&
        (header.Compression == BiBitfields || header.Compression == BiAlphaBitfields)) {
        const int maskCount = header.Compression == BiAlphaBitfields ? 4 : 3;
        uint8_t bytes[16];
        if (!source.Read(bytes, 4 * maskCount))
            return PictureReadError;
        for (int mask = 0; mask < maskCount; ++mask)
            header.Masks[mask] = Read32(bytes + 4 * mask);
    }
    return PictureOk;
}

// The file's pixel bytes; bytes the source does not hold read as 0.
struct BmpPixelData
{
    PictureBuffer Bytes;
    int64_t Size = 0;      // bytes held
    int64_t Declared = 0;  // bytes the header asks for

    // Reading past the end is allowed and gives 0, so the decoders need no check of their own for
    // a cut-off file.
    uint8_t At(int64_t position) const { return position >= 0 && position < Size ? Bytes[position] : 0; }
};

int ReadPixelData(PictureSource& source, const BmpHeader& header, int64_t stride, BmpPixelData& data)
{
    const bool runLength = header.Compression == BiRle8 || header.Compression == BiRle4;
    if (runLength) {
        // The length of a run-length stream is not known beforehand, so everything from the data
        // offset to the end of the source counts as its data.
        data.Declared = source.Size() - static_cast<int64_t>(header.DataOffset);
        if (data.Declared < 0)
            data.Declared = 0;
    } else {
        // The height is below 2^31 and the stride below 2^32, so the product fits in 64 bits.
        const uint64_t declared = static_cast<uint64_t>(header.Height) * static_cast<uint64_t>(stride);
        if (declared > MaximumBlockBytes)
            return PictureCorrupt;
        data.Declared = static_cast<int64_t>(declared);
    }
    // The smaller of the two, so a cut-off file never makes the buffer larger than what it still
    // holds.
    const int64_t wanted = data.Declared < source.Remaining() ? data.Declared : source.Remaining();
    // With nothing left to read, data keeps a null buffer and a Size of 0, and At then gives 0 for
    // every position.
    if (wanted <= 0)
        return PictureOk;
    data.Bytes = AllocatePictureBuffer(static_cast<uint64_t>(wanted), 0);
    if (!data.Bytes)
        return PictureCorrupt;
    data.Size = source.ReadAvailable(data.Bytes.get(), wanted);
    return PictureOk;
}

// One channel from a bit-field mask, in 64 bits so that masks wider than 24
// bits cannot overflow.
struct MaskChannel
{
    // Shift is declared before Maximum and so is set when Maximum uses it; the two members must
    // keep that order. A zero mask is treated apart because countr_zero would give 32, and
    // shifting a 32-bit value by 32 is undefined.
    explicit MaskChannel(uint32_t mask)
        : Shift(mask ? std::countr_zero(mask) : 0), Maximum(mask ? mask >> Shift : 0)
    {
    }
    uint32_t Value(uint32_t pixel) const
    {
        // Scales the field to 0 to 255. The mask 0x7E0 has Shift 5 and Maximum 63, so a field of
        // 31 gives 31 * 255 / 63 = 125. Maximum must not be 0 here: DecodeUncompressed requires
        // the three colour masks, and Pixel asks for alpha only when HasAlpha is set.
        const uint64_t bits = (pixel >> Shift) & Maximum;
        return Maximum == 0xFF ? static_cast<uint32_t>(bits) : static_cast<uint32_t>(bits * 255 / Maximum);
    }
    int Shift;
    uint64_t Maximum;
};

void DecodeIndexedRow(const uint8_t* row, int64_t width, uint32_t bitCount, const BmpPalette& palette, uint32_t* out)
{
    if (bitCount == 8) {
        for (int64_t x = 0; x < width; ++x)
            out[x] = palette.Colours[row[x]];
        return;
    }
    const uint32_t perByte = 8 / bitCount;
    const uint32_t valueMask = (1u << bitCount) - 1;
    for (int64_t x = 0; x < width; ++x) {
        const uint32_t slot = static_cast<uint32_t>(x % perByte);
        // The leftmost pixel sits in the highest bits. At 1 bit a pixel, x = 10 is slot 2 of byte
        // 1, with a shift of 8 - 3 = 5.
        const uint32_t shift = 8 - bitCount * (slot + 1);
        out[x] = palette.Colours[(row[x / perByte] >> shift) & valueMask];
    }
}

struct BitfieldChannels
{
    explicit BitfieldChannels(const uint32_t masks[4])
        : Red(masks[0]), Green(masks[1]), Blue(masks[2]), Alpha(masks[3]), HasAlpha(masks[3] != 0)
    {
    }
    uint32_t Pixel(uint32_t value) const
    {
        return Bgra(Blue.Value(value), Green.Value(value), Red.Value(value), HasAlpha ? Alpha.Value(value) : 0xFF);
    }
    MaskChannel Red;
    MaskChannel Green;
    MaskChannel Blue;
    MaskChannel Alpha;
    bool HasAlpha;
};

void DecodeDirectRow(const uint8_t* row, int64_t width, const BmpHeader& header, const BitfieldChannels* channels,
                     uint32_t* out)
{
    switch (header.BitCount) {
    case 16:
        if (channels) {
            for (int64_t x = 0; x < width; ++x)
                out[x] = channels->Pixel(Read16(row + 2 * x));
        } else {
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t value = Read16(row + 2 * x);
                // Without masks a 16-bit pixel holds five bits a channel, blue lowest. The scaling
                // takes 31 to exactly 255 and 16 to 131.
                out[x] = Bgra((value & 0x1F) * 255 / 31, ((value >> 5) & 0x1F) * 255 / 31,
                              ((value >> 10) & 0x1F) * 255 / 31, 0xFF);
            }
        }
        break;
    case 24:
        for (int64_t x = 0; x < width; ++x, row += 3)
            out[x] = Bgra(row[0], row[1], row[2], 0xFF);
        break;
    case 32:
        if (channels) {
            for (int64_t x = 0; x < width; ++x)
                out[x] = channels->Pixel(Read32(row + 4 * x));
        } else {
            // The fourth byte of a plain 32-bit file is not alpha.
            for (int64_t x = 0; x < width; ++x)
                out[x] = Read32(row + 4 * x) | Opaque;
        }
        break;
    default:
        break;
    }
}

void DecodeUncompressed(const BmpHeader& header, const BmpPalette& palette, const BmpPixelData& data, int64_t stride,
                        uint32_t* pixels)
{
    // If one of the three colour masks is 0 the masks are dropped together and the pixel is read
    // in the plain layout of its depth.
    const bool useMasks = (header.Compression == BiBitfields || header.Compression == BiAlphaBitfields) &&
                          header.Masks[0] && header.Masks[1] && header.Masks[2];
    const BitfieldChannels channels(header.Masks);
    const BitfieldChannels* maskChannels = useMasks ? &channels : nullptr;
    PictureBuffer partialRow;
    for (int64_t row = 0; row < header.Height; ++row) {
        // The output starts with the top row. In a bottom-up file of height 3, output row 0 is
        // file row 2.
        const int64_t fileRow = header.TopDown ? row : header.Height - 1 - row;
        const int64_t start = fileRow * stride;
        const uint8_t* bytes = nullptr;
        // A row wholly inside the data is decoded in place. Otherwise it is copied through At,
        // which fills the lacking bytes with 0; in a cut-off bottom-up file these are the upper
        // rows of the picture.
        if (start + stride <= data.Size) {
            bytes = data.Bytes.get() + start;
        } else {
            // Allocated once and reused for later rows, as the loop below overwrites every byte of
            // it.
            if (!partialRow)
                partialRow = AllocatePictureBuffer(static_cast<uint64_t>(stride), 0);
            if (!partialRow)
                return;
            for (int64_t offset = 0; offset < stride; ++offset)
                partialRow[offset] = data.At(start + offset);
            bytes = partialRow.get();
        }
        uint32_t* out = pixels + row * header.Width;
        if (header.BitCount <= 8)
            DecodeIndexedRow(bytes, header.Width, header.BitCount, palette, out);
        else
            DecodeDirectRow(bytes, header.Width, header, maskChannels, out);
    }
}

// Run-length pixels land at (x, y); y counts output rows from the top.
class RunLengthDecoder
{
public:
    // Header, palette and data are kept as references and must outlive the decoder. Drawing starts
    // at the first stored row, which is the bottom one unless the file is top-down.
    RunLengthDecoder(const BmpHeader& header, const BmpPalette& palette, const BmpPixelData& data, uint32_t* pixels)
        : m_Header(header), m_Palette(palette), m_Data(data), m_Pixels(pixels),
          m_Y(header.TopDown ? 0 : header.Height - 1), m_Nibbles(header.Compression == BiRle4)
    {
    }

    void Decode()
    {
        // A pass takes at least two bytes, so the loop ends even when the stream has no end
        // marker. InPicture is tested before each pass because the row moves below can leave the
        // picture.
        while (m_Position < m_Data.Declared && InPicture()) {
            const uint8_t count = Next();
            const uint8_t value = Next();
            // A count above 0 is a run of one value. A count of 0 makes the second byte a command:
            // 0 ends the row, 1 ends the picture, 2 moves the position, and 3 or more is a number
            // of literal pixels.
            if (count > 0) {
                DrawRun(count, value);
                continue;
            }
            if (value == 0) {
                m_X = 0;
                MoveRows(1);
            } else if (value == 1) {
                return;
            } else if (value == 2) {
                const uint8_t dx = Next();
                const uint8_t dy = Next();
                // Held at the width, so later pixels of this row are dropped until a row end sets
                // x back to 0.
                m_X = m_X + dx < m_Header.Width ? m_X + dx : m_Header.Width;
                MoveRows(dy);
            } else {
                DrawAbsolute(value);
            }
        }
    }

private:
    bool InPicture() const { return m_Y >= 0 && m_Y < m_Header.Height; }
    uint8_t Next() { return m_Data.At(m_Position++); }

    // Rows move in storage order: down the output for top-down files, up
    // for bottom-up ones.
    void MoveRows(int64_t rows) { m_Y += m_Header.TopDown ? rows : -rows; }

    // Pixels past the right edge are dropped and do not wrap into the next row. The row needs no
    // check here, because the loop in Decode has tested it and drawing does not change it.
    void Put(uint32_t index)
    {
        if (m_X < m_Header.Width)
            m_Pixels[m_Y * m_Header.Width + m_X] = m_Palette.Colours[index];
        if (m_X < m_Header.Width)
            ++m_X;
    }

    void DrawRun(uint32_t count, uint8_t value)
    {
        // In 4-bit files a run alternates the two halves of its byte, high half first: a count of
        // 5 with 0x4C gives 4, C, 4, C, 4.
        for (uint32_t pixel = 0; pixel < count; ++pixel)
            Put(m_Nibbles ? (pixel % 2 == 0 ? value >> 4 : value & 0xF) : value);
    }

    void DrawAbsolute(uint32_t count)
    {
        const uint32_t bytes = m_Nibbles ? (count + 1) / 2 : count;
        uint8_t value = 0;
        for (uint32_t pixel = 0; pixel < count; ++pixel) {
            if (!m_Nibbles) {
                Put(Next());
                continue;
            }
            if (pixel % 2 == 0)
                value = Next();
            Put(pixel % 2 == 0 ? value >> 4 : value & 0xF);
        }
        // Literal pixels are padded to an even number of bytes. Five 4-bit pixels take 3 bytes, so
        // one more is skipped; without this the next pair would be read one byte off.
        if (bytes % 2 != 0)
            ++m_Position;
    }

    const BmpHeader& m_Header;
    const BmpPalette& m_Palette;
    const BmpPixelData& m_Data;
    uint32_t* m_Pixels;
    int64_t m_Position = 0;
    int64_t m_X = 0;
    int64_t m_Y;
    bool m_Nibbles;
};

// The pixel data from the offset to the end of the source could make a
// picture of the header's size. Rows a cut-off file lacks read as 0, so
// only this bound keeps a small file from claiming a huge picture.
bool PixelDataCouldFill(const BmpHeader& header, const PictureSource& source)
{
    // By the constants above, 1000 bytes allow 8000 pixels in plain rows and 500 pairs * 255 =
    // 127500 in run-length data.
    const uint64_t pixels = static_cast<uint64_t>(header.Width) * static_cast<uint64_t>(header.Height);
    const int64_t bytes = source.Size() - static_cast<int64_t>(header.DataOffset);
    if (header.Compression == BiRle8 || header.Compression == BiRle4)
        return PixelsFitData(pixels, bytes, LongestRun, RunPairBytes);
    return PixelsFitData(pixels, bytes, PixelsPerRawByte, 1);
}

} // namespace

int BmpDecode(PictureSource& source, DecodedPicture& picture, uint64_t maximumBytes)
{
    if (!source.IsOpen())
        return PictureReadError;
    BmpHeader header;
    if (const int result = ReadFileHeader(source, header); result != PictureOk)
        return result;
    if (const int result = ReadBitmapHeader(source, header); result != PictureOk)
        return result;
    if (const int result = CheckHeader(header); result != PictureOk)
        return result;
    BmpPalette palette;
    if (const int result = ReadPalette(source, header, palette); result != PictureOk)
        return result;
    // The pixel data may start after a gap but not inside the headers or palette already read.
    if (static_cast<int64_t>(header.DataOffset) < source.Tell() || !source.Seek(header.DataOffset))
        return PictureCorrupt;

    // Rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // is 4, and the stride is 16 bytes for 15 used.
    const uint64_t stride = (static_cast<uint64_t>(header.Width) * header.BitCount + 31) / 32 * 4;
    if (stride > MaximumBlockBytes)
        return PictureCorrupt;
    // Width and height are each at most 2147483647 after CheckHeader, so even four times their
    // product still fits in 64 unsigned bits.
    const uint64_t outputBytes = 4 * static_cast<uint64_t>(header.Width) * static_cast<uint64_t>(header.Height);
    if (outputBytes > MaximumBlockBytes || outputBytes > maximumBytes || !PixelDataCouldFill(header, source))
        return PictureCorrupt;
    BmpPixelData data;
    if (const int result = ReadPixelData(source, header, static_cast<int64_t>(stride), data); result != PictureOk)
        return result;
    // Pixels a run-length stream never writes stay opaque white.
    PictureBuffer pixels = AllocatePictureBuffer(outputBytes, 0xFF);
    if (!pixels)
        return PictureCorrupt;

    auto* out = reinterpret_cast<uint32_t*>(pixels.get());
    if (header.Compression == BiRle8 || header.Compression == BiRle4)
        RunLengthDecoder(header, palette, data, out).Decode();
    else
        DecodeUncompressed(header, palette, data, static_cast<int64_t>(stride), out);

    // Nothing returns early from here on, so a failed decode leaves the caller's picture
    // untouched.
    picture.Width = static_cast<int32_t>(header.Width);
    picture.Height = static_cast<int32_t>(header.Height);
    picture.Pixels = std::move(pixels);
    picture.HasAlpha = false;
    return PictureOk;
}

int BmpDecodeFile(const char* fileName, DecodedPicture& picture)
{
    if (!fileName)
        return PictureNullArgument;
    PictureSource source(fileName);
    return BmpDecode(source, picture);
}

int BmpDecodeMemory(const void* bytes, int64_t size, DecodedPicture& picture)
{
    // Covers negative sizes as well as 0, before a source is made from the block.
    if (size < 1)
        return PictureCorrupt;
    PictureSource source(bytes, size);
    return BmpDecode(source, picture);
}
