/*
 * Checks BMP decoding through BmpReader and, in the last test, through the decoder functions
 * alone. Input files are either written by ImageMagick or put together in memory by a builder that
 * checks nothing, so that broken headers can be made as easily as good ones. The reader tests pass
 * them through one reader per test and then look at its properties record, which shows the latest
 * read. Result 0 means a decoded picture and other codes a refusal. Pixels are compared as 32-bit
 * ARGB values with row 0 at the top, whatever order the file stores.
 */
#include <gtest/gtest.h>

#include <climits>

#include "BmpDecoder.h"
#include "BmpReader.h"
#include "PictureSource.h"
#include "PictureTestFiles.h"

namespace {

using namespace PictureTest;

// A BMP file built field by field.
struct BmpFixture
{
    uint32_t HeaderSize = 40;
    int32_t Width = 2;
    // A negative height marks rows stored from the top down.
    int32_t Height = 2;
    uint32_t Planes = 1;
    uint32_t BitCount = 24;
    uint32_t Compression = 0;
    // Only the number in the header. It is independent of the size of Palette, so a header can
    // claim colours that do not follow.
    uint32_t ColoursUsed = 0;
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    std::vector<uint32_t> Masks;   // inside headers of 52 bytes and more, else after the header
    // Appended unchanged: the caller pads each uncompressed row to a multiple of four bytes.
    std::vector<uint8_t> Pixels;
    int64_t DataOffset = -1; // right after the palette and masks

    // The info header and the tables are built first, because the file header needs their sizes
    // for the pixel offset.
    std::vector<uint8_t> Build() const
    {
        Bytes header;
        // The 12-byte header has 16-bit dimensions, no compression field and palette entries of
        // three bytes instead of four.
        const bool core = HeaderSize == 12;
        header.U32(HeaderSize);
        if (core) {
            header.U16(Width).U16(Height).U16(Planes).U16(BitCount);
        } else {
            // These fields and the two on the next line come to 40 bytes. They are written in full
            // even if HeaderSize is smaller, as in the case of 20 bytes.
            header.U32(Width).U32(Height).U16(Planes).U16(BitCount).U32(Compression).U32(0).U32(2835).U32(2835);
            header.U32(ColoursUsed).U32(0);
            // Masks go in only while they fit the declared size: a 52-byte header takes three (40
            // + 12) and drops a fourth, a 56-byte header takes all four.
            for (size_t mask = 0; mask < Masks.size() && header.Size() + 4 <= HeaderSize; ++mask)
                if (HeaderSize >= 52)
                    header.U32(Masks[mask]);
            // Larger headers are filled with zeros up to their declared size; without this the
            // tables would start inside the header.
            if (header.Size() < HeaderSize)
                header.Fill(HeaderSize - header.Size(), 0);
        }
        Bytes tables;
        for (const uint32_t colour : Palette) {
            // Palette entries are stored blue, green, red, so 0xFF0000 becomes the bytes 00 00 FF.
            tables.U8(colour).U8(colour >> 8).U8(colour >> 16);
            if (!core)
                tables.U8(0);
        }
        // Headers below 52 bytes have no room for masks, so all of them follow the header, a
        // fourth one for alpha included.
        for (size_t mask = 0; HeaderSize < 52 && mask < Masks.size(); ++mask)
            tables.U32(Masks[mask]);
        // By default the pixels follow the tables: at 14 + 40 = 54 for a 40-byte header without
        // tables, at 62 with a palette of two colours.
        const uint32_t offset =
            DataOffset >= 0 ? static_cast<uint32_t>(DataOffset) : static_cast<uint32_t>(14 + header.Size() + tables.Size());
        Bytes file;
        file.U8('B').U8('M').U32(0).U32(0).U32(offset).Append(header.Data()).Append(tables.Data());
        // A larger offset is reached with zero bytes. A smaller one moves nothing and just points
        // into what is already written.
        if (file.Size() < offset)
            file.Fill(offset - file.Size(), 0);
        file.Append(Pixels);
        // The file size at byte 2 is known only now, so the zero written there earlier is
        // replaced.
        file.Put32At(2, static_cast<uint32_t>(file.Size()));
        return file.Data();
    }
};

// The reader lives as long as the test, so Picture() and At() show the result of the last Read or
// ReadFile.
class BmpReaderTest : public ::testing::Test
{
protected:
    // Reads from a copy that is gone on return. Since the tests look at the pixels afterwards, the
    // reader's record must not point into the source bytes.
    int Read(const std::vector<uint8_t>& file)
    {
        OXBitmapProperties* properties = nullptr;
        std::vector<uint8_t> copy(file);
        const int result = m_Reader.ReadMemory(copy.data(), static_cast<int>(copy.size()), &properties);
        // Holds for refused files too: the caller gets the reader's own record whatever the
        // result.
        EXPECT_EQ(properties, &m_Reader.Properties());
        return result;
    }
    int ReadFile(const fs::path& path)
    {
        OXBitmapProperties* properties = nullptr;
        return m_Reader.ReadFile(path.c_str(), &properties);
    }
    const OXBitmapProperties& Picture() const { return m_Reader.Properties(); }
    uint32_t At(int x, int y) const { return PixelAt(Picture(), x, y); }

    BmpReader m_Reader;
};

TEST_F(BmpReaderTest, DecodesWhatImageMagickDecodes)
{
    // BitCount and Compression are what the written file must declare, so a case cannot pass on a
    // different variant than the one it names.
    struct Case
    {
        const char* Name;
        bool Alpha;
        const char* Options;
        uint32_t BitCount;
        uint32_t Compression;
        // ImageMagick widens narrow channels by rounding (5 bits) or by
        // shifting (4 bits); the format's rule is v x 255 / max, rounded down.
        int Tolerance = 0;
    };
    const Case cases[] = {
        { "bmp3-1", false, "-type Palette -colors 2 -compress None BMP3", 1, 0 },
        { "bmp3-4", false, "-type Palette -colors 16 -compress None BMP3", 4, 0 },
        { "bmp3-8", false, "-type Palette -colors 256 -compress None BMP3", 8, 0 },
        { "bmp3-24", false, "BMP3", 24, 0 },
        { "bmp3-rle8", false, "-type Palette -colors 256 -compress RLE BMP3", 8, 1 },
        { "os2-8", false, "-type Palette -colors 256 BMP2", 8, 0 },
        { "os2-24", false, "BMP2", 24, 0 },
        { "v5-rgb565", false, "-define bmp:subtype=RGB565 BMP", 16, 3, 1 },
        { "v5-rgb555", false, "-define bmp:subtype=RGB555 BMP", 16, 3, 1 },
        { "v5-argb1555", true, "-define bmp:subtype=ARGB1555 BMP", 16, 3, 1 },
        { "v5-argb4444", true, "-define bmp:subtype=ARGB4444 BMP", 16, 3, 17 },
        { "v5-argb32", true, "BMP", 32, 3 },
    };
    const fs::path folder = TestFolder();
    // Indexed by the case's Alpha flag, so the order of the two matters.
    const fs::path sources[2] = { MakeSource(folder, false), MakeSource(folder, true) };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path path = folder / (std::string(c.Name) + ".bmp");
        const std::string format(c.Options);
        // The last word of Options is the output format and the words before it are options:
        // "-type Palette -colors 256 BMP2" gives the format BMP2. A single word such as "BMP3" has
        // no options.
        const size_t split = format.rfind(' ');
        const std::string options = split == std::string::npos ? "" : format.substr(0, split);
        const std::string coder = split == std::string::npos ? format : format.substr(split + 1);
        ASSERT_TRUE(RunTool("convert " + Quoted(sources[c.Alpha]) + " " + options + " " + coder + ":" + Quoted(path)));
        const std::vector<uint8_t> file = ReadBytes(path);
        // 54 bytes are the file header and a 40-byte info header, which covers the bytes indexed
        // below.
        ASSERT_GT(file.size(), 54u);
        // The info header starts at byte 14 with its own size; the low two bytes are enough here.
        const uint32_t headerSize = file[14] | file[15] << 8;
        // The bit count lies 10 bytes into a 12-byte header (byte 24) and 14 bytes into the longer
        // ones (byte 28). Compression follows at byte 30, and the short header has none.
        EXPECT_EQ(headerSize == 12 ? file[24] : file[28], c.BitCount);
        EXPECT_EQ(headerSize == 12 ? 0 : file[30], c.Compression);

        ASSERT_EQ(ReadFile(path), 0);
        // With a width of 37 the stored rows need padding: 111 bytes become 112 at 24 bits, and 5
        // become 8 at one bit.
        ASSERT_EQ(Picture().m_Format.Width, 37);
        ASSERT_EQ(Picture().m_Format.Height, 23);
        EXPECT_EQ(FirstDifference(AsRgba(Picture()), ReferenceRgba(path), 37, true, c.Tolerance), "");
    }
}

TEST_F(BmpReaderTest, FillsTheRecordWithTopDownArgbRows)
{
    // Width 3: rows of 9 bytes padded to 12; the bottom row is stored first.
    BmpFixture fixture;
    fixture.Width = 3;
    fixture.Height = 2;
    fixture.Pixels = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0 };
    ASSERT_EQ(Read(fixture.Build()), 0);
    const NuImageDescEx& image = Picture().m_Format;
    EXPECT_EQ(image.Size, 64u);
    EXPECT_EQ(image.BitsPerPixel, 32);
    // Three pixels of four bytes. That equals the padded row of the file only by the choice of
    // width.
    EXPECT_EQ(image.BytesPerLine, 12);
    EXPECT_EQ(image.RedMask, 0x00FF0000u);
    EXPECT_EQ(image.GreenMask, 0x0000FF00u);
    EXPECT_EQ(image.BlueMask, 0x000000FFu);
    EXPECT_EQ(image.AlphaMask, 0xFF000000u);
    EXPECT_EQ(image.Palette, nullptr);
    // The image description and the record share one pixel buffer.
    EXPECT_EQ(image.Image, Picture().m_Data);
    // The second stored row is the top one. Its first bytes 10, 11, 12 are blue, green and red,
    // and the alpha that 24 bits lack is filled with FF.
    EXPECT_EQ(At(0, 0), 0xFF0C0B0Au);
    EXPECT_EQ(At(2, 0), 0xFF121110u);
    EXPECT_EQ(At(0, 1), 0xFF030201u);

    // The same bytes with a negative height: the first stored row is now the top one, and the
    // record still reports a height of 2.
    fixture.Height = -2;
    ASSERT_EQ(Read(fixture.Build()), 0);
    EXPECT_EQ(Picture().m_Format.Height, 2);
    EXPECT_EQ(At(0, 0), 0xFF030201u);
    EXPECT_EQ(At(0, 1), 0xFF0C0B0Au);
}

TEST_F(BmpReaderTest, DecodesMaskedPixels)
{
    struct Case
    {
        const char* Name;
        uint32_t HeaderSize;
        uint32_t Compression;
        uint32_t BitCount;
        // In the order red, green, blue and, where given, alpha.
        std::vector<uint32_t> Masks;
        uint32_t Pixel;
        uint32_t Expected;
    };
    // A channel is its masked value x 255 / its largest value, rounded down. In the 56-byte case
    // 0x7F00 has alpha 7 of 15, which gives 119 (0x77), and red 15 of 15. The full 32-bit mask
    // turns 0x80000000 into 127 (0x7F). With a zero mask the pixel is read as 5-5-5, where 0x7C00
    // is full red.
    const Case cases[] = {
        // Full 6-bit green of 5-6-5 reaches 255.
        { "565 after a 40-byte header", 40, 3, 16, { 0xF800, 0x07E0, 0x001F }, 0x07E0, 0xFF00FF00 },
        { "565 at 54 in a 52-byte header", 52, 3, 16, { 0xF800, 0x07E0, 0x001F }, 0xF81F, 0xFFFF00FF },
        { "alpha at 66 in a 56-byte header", 56, 3, 16, { 0x0F00, 0x00F0, 0x000F, 0xF000 }, 0x7F00, 0x77FF0000 },
        { "alpha bit-fields after a 40-byte header", 40, 6, 16, { 0x7C00, 0x03E0, 0x001F, 0x8000 }, 0x001F,
          0x000000FF },
        { "a 52-byte header reads no alpha", 52, 3, 32, { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 }, 0x12345678,
          0xFF345678 },
        // A mask of 32 bits computes in 64 bits.
        { "a full 32-bit mask", 40, 3, 32, { 0xFFFFFFFF, 0xFF00, 0xFF }, 0x80000000, 0xFF7F0000 },
        { "a zero mask drops the masks", 40, 3, 16, { 0, 0x03E0, 0x001F }, 0x7C00, 0xFFFF0000 },
        { "32 bits without masks ignore the fourth byte", 40, 0, 32, {}, 0x00123456, 0xFF123456 },
        { "16 bits without masks are 5-5-5", 40, 0, 16, {}, 0x03E0, 0xFF00FF00 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BmpFixture fixture;
        fixture.HeaderSize = c.HeaderSize;
        fixture.Compression = c.Compression;
        fixture.BitCount = c.BitCount;
        fixture.Masks = c.Masks;
        fixture.Width = 1;
        fixture.Height = 1;
        Bytes pixel;
        // A 16-bit pixel gets two more bytes, so that the single row has its four.
        if (c.BitCount == 16)
            pixel.U16(c.Pixel).U16(0);
        else
            pixel.U32(c.Pixel);
        fixture.Pixels = pixel.Data();
        ASSERT_EQ(Read(fixture.Build()), 0);
        EXPECT_EQ(At(0, 0), c.Expected);
    }
}

TEST_F(BmpReaderTest, DecodesPalettesAndRunLengthStreams)
{
    BmpFixture fixture;
    fixture.Width = 5;
    fixture.Height = 3;
    fixture.BitCount = 4;
    fixture.Compression = 2;
    fixture.ColoursUsed = 3;
    fixture.Palette = { 0x000000, 0xFF0000, 0x00FF00 };
    // Bottom row: a run of 1,2,1,2 nibbles; delta to (1, top row); absolute
    // nibbles 2,1,2 with padding; an index past the colours (entry 0).
    fixture.Pixels = { 4, 0x12, 0, 0, 0, 2, 1, 1, 0, 3, 0x21, 0x20, 1, 0x30, 0, 1 };
    ASSERT_EQ(Read(fixture.Build()), 0);
    const uint32_t white = 0xFFFFFFFF, red = 0xFFFF0000, green = 0xFF00FF00, black = 0xFF000000;
    // The run fills four pixels of the bottom row and leaves the fifth white. After the end of the
    // line the delta goes one right and one up from the start of the middle row, so the absolute
    // pixels land at x = 1 to 3 of the top row. Index 3 is past the three colours and gives black
    // at x = 4. Pixels the stream never reaches stay white.
    const uint32_t expected[3][5] = {
        { white, green, red, green, black },
        { white, white, white, white, white },
        { red, green, red, green, white },
    };
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(At(x, y), expected[y][x]) << x << ", " << y;

    // RLE8 that ends early leaves opaque white; runs past the width are
    // dropped, and deltas far past it cannot move x out of bounds.
    fixture.BitCount = 8;
    fixture.Compression = 1;
    // A run of nine in a row of five paints the bottom row red. Two deltas of 255 then put x far
    // to the right, where the last run of two draws nothing. The stream has no end mark.
    fixture.Pixels = { 9, 1, 0, 2, 255, 0, 0, 2, 255, 0, 2, 2 };
    ASSERT_EQ(Read(fixture.Build()), 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(At(x, 2), red);
    EXPECT_EQ(At(0, 1), white);
    EXPECT_EQ(At(4, 0), white);

    // A top-down stream starts at the top row.
    fixture.Height = -3;
    // Still RLE8 with the same palette: two green pixels in row 0, the end of the line, then one
    // red pixel in row 1.
    fixture.Pixels = { 2, 2, 0, 0, 1, 1 };
    ASSERT_EQ(Read(fixture.Build()), 0);
    EXPECT_EQ(At(1, 0), green);
    EXPECT_EQ(At(0, 1), red);
    EXPECT_EQ(At(0, 2), white);
}

TEST_F(BmpReaderTest, ReadsBytesTheSourceDoesNotHoldAsZero)
{
    BmpFixture fixture;
    fixture.Width = 2;
    fixture.Height = 2;
    fixture.Pixels = { 1, 2, 3, 4, 5, 6, 0, 0 }; // the top row is missing
    ASSERT_EQ(Read(fixture.Build()), 0);
    EXPECT_EQ(At(1, 1), 0xFF060504u);
    // Missing bytes of an uncompressed picture read as zero and come out as opaque black, unlike
    // the white that an unfinished run-length stream leaves.
    EXPECT_EQ(At(0, 0), 0xFF000000u);
    EXPECT_EQ(At(1, 0), 0xFF000000u);
}

// A header may claim no more pixels than the bytes after its data offset can
// make: eight a byte in rows of one bit, 255 a pair of run-length bytes.
TEST_F(BmpReaderTest, RefusesPicturesTheirPixelBytesCannotMake)
{
    // Every case starts from a fresh fixture, so no change carries over to the next.
    auto with = [](auto change) {
        BmpFixture fixture;
        change(fixture);
        return fixture.Build();
    };
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> File;
        int Expected;
    };
    // The refused sizes are far over the limit: 4000 x 4000 is 16 million pixels, while 200 bytes
    // allow 1600 and two pairs allow 510. The accepted ones sit exactly on it: 64 x 8 = 512 from
    // 64 bytes, and 255 x 2 = 510 from two pairs.
    const Case cases[] = {
        { "24 bits, 4000 x 4000 from 200 bytes",
          with([](BmpFixture& f) { f.Width = f.Height = 4000; f.Pixels.assign(200, 7); }), 4 },
        { "RLE8, 4000 x 4000 from a run and an end",
          with([](BmpFixture& f) {
              f.Width = f.Height = 4000;
              f.BitCount = 8;
              f.Compression = 1;
              // The palette holds as many entries as the header claims, so the refusal is for the
              // pixels and not for a short palette.
              f.Palette.assign(2, 0);
              f.ColoursUsed = 2;
              f.Pixels = { 255, 1, 0, 1 };
          }),
          4 },
        { "pixel offset past the end", with([](BmpFixture& f) { f.DataOffset = 200; f.Pixels.clear(); }), 4 },
        { "pixel offset at the end", with([](BmpFixture& f) { f.Pixels.clear(); }), 4 },
        { "1 bit, 64 x 8 from its 64 bytes",
          with([](BmpFixture& f) {
              f.Width = 64;
              f.Height = 8;
              f.BitCount = 1;
              f.Palette = { 0, 0xFFFFFF };
              f.Pixels.assign(64, 0xFF);
          }),
          0 },
        { "RLE8, 255 x 2 from two runs",
          with([](BmpFixture& f) {
              f.Width = 255;
              f.Height = 2;
              f.BitCount = 8;
              f.Compression = 1;
              f.Palette.assign(2, 0);
              f.ColoursUsed = 2;
              f.Pixels = { 255, 1, 255, 1 };
          }),
          0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Read(c.File), c.Expected);
    }
}

TEST_F(BmpReaderTest, RefusesBadFilesWithTheirCodes)
{
    auto with = [](auto change) {
        BmpFixture fixture;
        // 16 bytes are just what the default picture needs, two rows of 6 bytes padded to 8, so a
        // refusal comes from the change made afterwards.
        fixture.Pixels.assign(16, 0);
        change(fixture);
        return fixture.Build();
    };
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> File;
        int Expected;
    };
    std::vector<uint8_t> notBmp = with([](BmpFixture&) {});
    notBmp[0] = 'P';
    // A good file to cut short: its palette takes bytes 54 to 61 and its pixels start at 62.
    const std::vector<uint8_t> valid8 = with([](BmpFixture& f) {
        f.BitCount = 8;
        f.Palette.assign(2, 0);
        f.ColoursUsed = 2;
    });
    // The cuts end inside the file header (10 of 14), the info header (40 of 54) and the first
    // palette entry (57). Eight bits can index 256 colours, not 300. The height -2147483648 has no
    // positive counterpart in 32 bits. 32768 x 32768 pixels of four bytes are exactly 2^32 bytes,
    // one more than 32 bits can count.
    const Case cases[] = {
        { "short file header", std::vector<uint8_t>(valid8.begin(), valid8.begin() + 10), 2 },
        { "short info header", std::vector<uint8_t>(valid8.begin(), valid8.begin() + 40), 2 },
        { "short palette", std::vector<uint8_t>(valid8.begin(), valid8.begin() + 57), 2 },
        { "not BM", notBmp, 3 },
        { "header of 20 bytes", with([](BmpFixture& f) { f.HeaderSize = 20; }), 3 },
        { "compression 4", with([](BmpFixture& f) { f.Compression = 4; }), 3 },
        { "bit count 7", with([](BmpFixture& f) { f.BitCount = 7; }), 3 },
        { "RLE8 of 4 bits", with([](BmpFixture& f) { f.Compression = 1; f.BitCount = 4; }), 3 },
        { "RLE4 of 8 bits", with([](BmpFixture& f) { f.Compression = 2; f.BitCount = 8; }), 3 },
        { "width 0", with([](BmpFixture& f) { f.Width = 0; }), 4 },
        { "negative width", with([](BmpFixture& f) { f.Width = -2; }), 4 },
        { "height 0", with([](BmpFixture& f) { f.Height = 0; }), 4 },
        { "height -2147483648", with([](BmpFixture& f) { f.Height = INT_MIN; }), 4 },
        { "planes 2", with([](BmpFixture& f) { f.Planes = 2; }), 4 },
        { "300 colours of 8 bits", with([](BmpFixture& f) { f.BitCount = 8; f.ColoursUsed = 300; }), 4 },
        { "data inside the header", with([](BmpFixture& f) { f.DataOffset = 30; }), 4 },
        { "rows above 4 GiB", with([](BmpFixture& f) { f.Width = 0x7FFFFFFF; f.Height = 0x7FFFFFFF; }), 4 },
        { "picture of 4 GiB", with([](BmpFixture& f) { f.Width = 32768; f.Height = 32768; }), 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Read(c.File), c.Expected);
        // A refused file leaves no pixel buffer in the record.
        EXPECT_EQ(Picture().m_Data, nullptr);
    }
    OXBitmapProperties* properties = nullptr;
    // A file that cannot be opened gives the same code as one that is cut short, and the record is
    // handed out all the same.
    EXPECT_EQ(m_Reader.ReadFile("/nonexistent/picture.bmp", &properties), 2);
    EXPECT_EQ(properties, &m_Reader.Properties());
}

// The decoder library on its own, as the Player uses it.
TEST(BmpDecoderTest, DecodesFilesAndMemoryWithoutTheEngine)
{
    // One pixel of three bytes and one byte of padding.
    BmpFixture fixture;
    fixture.Width = 1;
    fixture.Height = 1;
    fixture.Pixels = { 1, 2, 3, 0 };
    const std::vector<uint8_t> file = fixture.Build();
    DecodedPicture picture;
    ASSERT_EQ(BmpDecodeMemory(file.data(), static_cast<int64_t>(file.size()), picture), 0);
    EXPECT_EQ(picture.Width, 1);
    uint32_t pixel = 0;
    // Copied as a whole 32-bit value: blue 1 ends up in the lowest byte and the filled-in alpha in
    // the highest.
    std::memcpy(&pixel, picture.Pixels.get(), 4);
    EXPECT_EQ(pixel, 0xFF030201u);

    const fs::path folder = TestFolder();
    WriteBytes(folder / "one.bmp", file);
    DecodedPicture fromFile;
    EXPECT_EQ(BmpDecodeFile((folder / "one.bmp").c_str(), fromFile), 0);
    EXPECT_EQ(BmpDecodeFile((folder / "none.bmp").c_str(), fromFile), 2);
    // An empty buffer is refused with 4, not with the 2 of a missing file.
    EXPECT_EQ(BmpDecodeMemory(file.data(), 0, fromFile), 4);
    // The width is still that of the file decoded first: neither failed call has changed it.
    EXPECT_EQ(fromFile.Width, 1);
}

} // namespace
