/*
 * Builds small TGA and PCX files byte by byte, or has ImageMagick write them, and checks what the
 * two readers make of them. A test sets fields in a header fixture, its Build() turns them into
 * file bytes, and Read() or ReadFile() hands those to the reader under test. The result code is
 * checked first, and then the pixels and properties kept inside the reader are inspected through
 * Picture(), At() and Column(). Layouts the tool can read are compared with its own decoding,
 * while finer rules and refusals are checked against values worked out by hand.
 */
#include <gtest/gtest.h>

#include "PcxReader.h"
#include "PictureTestFiles.h"
#include "TgaReader.h"

namespace {

using namespace PictureTest;

// The defaults describe one uncompressed 24-bit pixel but hold no pixel bytes, so a test has to
// supply Pixels. Nothing ties the header fields to the sizes of Map and Pixels, which lets a test
// write a header that contradicts its data.
struct TgaFixture
{
    uint8_t IdLength = 0;
    uint8_t ColourMapType = 0;
    uint8_t ImageType = 2;
    uint16_t FirstEntry = 0;
    uint16_t MapLength = 0;
    uint8_t EntryBits = 0;
    uint16_t Width = 1;
    uint16_t Height = 1;
    uint8_t Depth = 24;
    uint8_t Descriptor = 0;
    std::vector<uint8_t> Map;
    std::vector<uint8_t> Pixels;

    std::vector<uint8_t> Build() const
    {
        // The header comes to 18 bytes, 8 from the first chain and 10 from the second. The image
        // id, the colour map and the pixels follow in that order.
        Bytes file;
        file.U8(IdLength).U8(ColourMapType).U8(ImageType).U16(FirstEntry).U16(MapLength).U8(EntryBits);
        file.U16(0).U16(0).U16(Width).U16(Height).U8(Depth).U8(Descriptor);
        file.Fill(IdLength, 'i').Append(Map).Append(Pixels);
        return file.Data();
    }
};

// Defaults to a run-length picture of one 8-bit pixel in one plane. As in the TGA fixture, the
// fields are written as they stand, so BytesPerLine has to be set by hand when Width grows.
struct PcxFixture
{
    uint8_t Version = 5;
    uint8_t Encoding = 1;
    uint8_t BitsPerPixel = 8;
    uint16_t Width = 1;
    uint16_t Height = 1;
    std::vector<uint8_t> Palette; // up to 48 bytes of red, green, blue
    uint8_t Planes = 1;
    uint16_t BytesPerLine = 1;
    uint16_t PaletteInfo = 1;
    std::vector<uint8_t> Data;

    std::vector<uint8_t> Build() const
    {
        Bytes file;
        // The header stores inclusive corners, not a size. Starting at (3, 4) instead of (0, 0)
        // shows whether the reader subtracts the minimum: a width of 1 is stored as 3 to 3 and a
        // width of 13 as 3 to 15.
        file.U8(10).U8(Version).U8(Encoding).U8(BitsPerPixel).U16(3).U16(4).U16(3 + Width - 1).U16(4 + Height - 1);
        // The palette is padded to its full 48 bytes so that the fields behind it keep their
        // places: the plane count lands at byte 65 and the data starts at byte 128. An empty
        // Palette therefore becomes an all-zero header palette.
        file.U16(72).U16(72).Append(Palette).Fill(48 - Palette.size(), 0).U8(0).U8(Planes).U16(BytesPerLine);
        file.U16(PaletteInfo).Fill(58, 0).Append(Data);
        return file.Data();
    }
};

// Shared by both formats, so Reader has to offer ReadMemory, ReadFile and Properties with the same
// shapes. GoogleTest makes a new fixture, and with it a new reader, for each test.
template <class Reader>
class ReaderFixture : public ::testing::Test
{
protected:
    int Read(const std::vector<uint8_t>& file)
    {
        // The pointer handed back is ignored, because the tests look at the picture through the
        // reader's own properties.
        OXBitmapProperties* properties = nullptr;
        // ReadMemory takes a pointer to writable bytes, so it gets a copy and the caller's file
        // stays constant. The copy is gone once Read returns, so the decoded picture must not
        // depend on it.
        std::vector<uint8_t> copy(file);
        return m_Reader.ReadMemory(copy.data(), static_cast<int>(copy.size()), &properties);
    }
    int ReadFile(const fs::path& path)
    {
        OXBitmapProperties* properties = nullptr;
        return m_Reader.ReadFile(path.c_str(), &properties);
    }
    const PictureProperties& Picture() const { return m_Reader.Properties(); }
    // Pixels are compared as 0xAARRGGBB, so opaque red is 0xFFFF0000.
    uint32_t At(int x, int y) const { return PixelAt(Picture(), x, y); }
    // The grey level of column 0 down the picture.
    std::vector<int> Column() const
    {
        std::vector<int> greys;
        // The low byte is blue, which stands for the grey level only because red, green and blue
        // are equal in the greyscale pictures this is used on.
        for (int y = 0; y < Picture().m_Format.Height; ++y)
            greys.push_back(static_cast<int>(At(0, y) & 0xFF));
        return greys;
    }

    // One reader serves all the cases of a test, so a later read also has to replace whatever an
    // earlier one left behind.
    Reader m_Reader;
};

using TgaReaderTest = ReaderFixture<TgaReader>;
using PcxReaderTest = ReaderFixture<PcxReader>;

// Needs ImageMagick's convert command, which both writes the files and supplies the reference
// pixels.
TEST_F(TgaReaderTest, DecodesWhatImageMagickDecodes)
{
    struct Case
    {
        const char* Name;
        bool Alpha;
        const char* Options;
        uint8_t ImageType;
        int BitDepth;
    };
    const Case cases[] = {
        { "colour-mapped", false, "-type Palette -compress None", 1, 24 },
        { "true colour", false, "-compress None", 2, 24 },
        { "true colour with alpha", true, "-compress None", 2, 32 },
        { "greyscale", false, "-colorspace Gray -compress None", 3, 24 },
        { "run-length colour-mapped", false, "-type Palette -compress RLE", 9, 24 },
        { "run-length true colour with alpha", true, "-compress RLE", 10, 32 },
        { "run-length greyscale", false, "-colorspace Gray -compress RLE", 11, 24 },
    };
    const fs::path folder = TestFolder();
    const fs::path sources[2] = { MakeSource(folder, false), MakeSource(folder, true) };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Type 2 occurs with and without alpha, and the "a" keeps those two files apart.
        const fs::path path = folder / (std::string("type") + std::to_string(c.ImageType) + (c.Alpha ? "a" : "") + ".tga");
        ASSERT_TRUE(RunTool("convert " + Quoted(sources[c.Alpha]) + " " + c.Options + " TGA:" + Quoted(path)));
        // Byte 2 is the image type. Checking it proves that the tool wrote the variant the case is
        // named for, since otherwise the comparison could pass on a different encoding.
        ASSERT_EQ(ReadBytes(path).at(2), c.ImageType);
        ASSERT_EQ(ReadFile(path), 0);
        EXPECT_EQ(Picture().BitDepth, c.BitDepth);
        EXPECT_EQ(FirstDifference(AsRgba(Picture()), ReferenceRgba(path, "-auto-orient"), 37), "");
    }

    // Top-down and right-to-left files, which ImageMagick reads but does not write.
    TgaFixture fixture;
    fixture.Width = 3;
    fixture.Height = 2;
    // The 18 bytes are 3 x 2 pixels of 3 bytes, all different, so a flipped or mirrored result
    // cannot match by accident.
    fixture.Pixels = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18 };
    // Bit 0x20 stores the top row first and bit 0x10 stores rows from right to left; 0x30 combines
    // them.
    for (const int descriptor : { 0x20, 0x10, 0x30 }) {
        SCOPED_TRACE(descriptor);
        fixture.Descriptor = static_cast<uint8_t>(descriptor);
        const fs::path path = folder / ("oriented" + std::to_string(descriptor) + ".tga");
        WriteBytes(path, fixture.Build());
        ASSERT_EQ(ReadFile(path), 0);
        EXPECT_EQ(FirstDifference(AsRgba(Picture()), ReferenceRgba(path, "-auto-orient"), 3), "");
    }
}

TEST_F(TgaReaderTest, MapsStoredRowsByOrderAndInterleave)
{
    struct Case
    {
        const char* Name;
        uint8_t Descriptor;
        uint16_t Height;
        // Entry r is the stored row that should appear at output row r. For the two-way, bottom-up
        // case, stored rows 0-4 first go to 0, 2, 4, 1, 3, and turning the picture over makes
        // those 4, 2, 0, 3, 1. Output row 0 then holds stored row 2 and row 1 holds stored row 4,
        // giving { 2, 4, 1, 3, 0 }.
        std::vector<int> StoredRowOfOutputRow;
    };
    const Case cases[] = {
        { "bottom-up", 0x00, 3, { 2, 1, 0 } },
        { "top-down", 0x20, 3, { 0, 1, 2 } },
        // Stored rows 0-4 go to rows 0, 2, 4, 1, 3, then the top-down rule.
        { "two-way, top-down", 0x60, 5, { 0, 3, 1, 4, 2 } },
        { "two-way, bottom-up", 0x40, 5, { 2, 4, 1, 3, 0 } },
        { "four-way, top-down", 0xA0, 6, { 0, 2, 4, 5, 1, 3 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TgaFixture fixture;
        fixture.ImageType = 3;
        fixture.Depth = 8;
        fixture.Height = c.Height;
        fixture.Descriptor = c.Descriptor;
        // The picture is one pixel wide and each stored row holds its own number, so Column()
        // reads back directly as the row mapping.
        for (int row = 0; row < c.Height; ++row)
            fixture.Pixels.push_back(static_cast<uint8_t>(row));
        ASSERT_EQ(Read(fixture.Build()), 0);
        EXPECT_EQ(Column(), c.StoredRowOfOutputRow);
    }

    // Right to left mirrors each row.
    TgaFixture mirrored;
    mirrored.ImageType = 3;
    mirrored.Depth = 8;
    mirrored.Width = 3;
    mirrored.Descriptor = 0x10;
    mirrored.Pixels = { 1, 2, 3 };
    ASSERT_EQ(Read(mirrored.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFF030303u);
    EXPECT_EQ(At(2, 0), 0xFF010101u);
}

TEST_F(TgaReaderTest, DecodesPixelValuesAndReportsAlpha)
{
    struct Case
    {
        const char* Name;
        TgaFixture Fixture;
        uint32_t Expected;
        // 32 when the picture reports alpha, 24 when it does not, whatever the depth stored in the
        // file.
        int BitDepth;
    };
    // Pixel bytes are in file order, low byte first. { 0xE0, 0x83 } is 0x83E0: the top bit gives
    // alpha 255 and the five green bits are all set, so the result is 0xFF00FF00. With no alpha
    // bits in the descriptor, or at depth 15, the top bit is ignored and the pixel is opaque.
    auto trueColour = [](uint8_t depth, uint8_t descriptor, std::vector<uint8_t> pixel) {
        TgaFixture fixture;
        fixture.Depth = depth;
        fixture.Descriptor = descriptor;
        fixture.Pixels = std::move(pixel);
        return fixture;
    };
    auto mapped = [](uint8_t entryBits, std::vector<uint8_t> map, uint16_t first, uint8_t depth,
                     std::vector<uint8_t> pixel, uint8_t descriptor = 0) {
        TgaFixture fixture;
        fixture.ImageType = 1;
        fixture.ColourMapType = 1;
        fixture.EntryBits = entryBits;
        // Indices count from this entry. With a first entry of 10, index 11 picks the second map
        // entry, { 4, 5, 6 }, which becomes 0xFF060504. An index outside the map gives opaque
        // black rather than an error.
        fixture.FirstEntry = first;
        // Entry sizes round up to whole bytes, so a 15-bit entry takes 2 bytes, and 1028 bytes of
        // 32-bit entries make 257. This has to come before map is moved from, and entryBits must
        // not be 0 because it ends up in the divisor.
        fixture.MapLength = static_cast<uint16_t>(map.size() / ((entryBits + 7) / 8));
        fixture.Map = std::move(map);
        fixture.Depth = depth;
        fixture.Descriptor = descriptor;
        fixture.Pixels = std::move(pixel);
        return fixture;
    };
    TgaFixture grey16;
    grey16.ImageType = 3;
    grey16.Depth = 16;
    // The first byte is the grey level and the second its alpha, giving 0x80404040. Alpha is
    // reported here even though the descriptor claims no alpha bits.
    grey16.Pixels = { 0x40, 0x80 };
    const Case cases[] = {
        { "16 bits, alpha bits, top bit clear", trueColour(16, 1, { 0x1F, 0x00 }), 0x000000FF, 32 },
        { "16 bits, alpha bits, top bit set", trueColour(16, 1, { 0xE0, 0x83 }), 0xFF00FF00, 32 },
        { "16 bits without alpha bits", trueColour(16, 0, { 0x00, 0x7C }), 0xFFFF0000, 24 },
        { "15 bits ignore alpha bits", trueColour(15, 1, { 0x1F, 0x00 }), 0xFF0000FF, 24 },
        { "32 bits keep their alpha", trueColour(32, 8, { 1, 2, 3, 4 }), 0x04030201, 32 },
        { "greyscale of 16 bits", grey16, 0x80404040, 32 },
        { "map of 24 bits past its first entry", mapped(24, { 1, 2, 3, 4, 5, 6 }, 10, 8, { 11 }), 0xFF060504, 24 },
        { "index below the first entry", mapped(24, { 1, 2, 3 }, 10, 8, { 9 }), 0xFF000000, 24 },
        { "index past the map", mapped(24, { 1, 2, 3 }, 0, 8, { 1 }), 0xFF000000, 24 },
        { "16-bit index", mapped(32, std::vector<uint8_t>(4 * 257, 7), 0, 16, { 0x00, 0x01 }), 0x07070707, 32 },
        { "map of 16 bits with alpha bits", mapped(16, { 0x1F, 0x00 }, 0, 8, { 0 }, 1), 0x000000FF, 32 },
        { "map of 15 bits", mapped(15, { 0x1F, 0x00 }, 0, 8, { 0 }, 1), 0xFF0000FF, 24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Read(c.Fixture.Build()), 0);
        EXPECT_EQ(At(0, 0), c.Expected);
        EXPECT_EQ(Picture().BitDepth, c.BitDepth);
    }
}

TEST_F(TgaReaderTest, RefusesBadFilesWithTheirCodes)
{
    // Starts from a two-pixel, 24-bit picture with exactly the 6 bytes it needs and applies one
    // change, so the code returned can be put down to that change.
    auto with = [](auto change) {
        TgaFixture fixture;
        fixture.Width = 2;
        fixture.Pixels.assign(6, 9);
        change(fixture);
        return fixture.Build();
    };
    auto mappedWith = [&](auto change) {
        return with([&](TgaFixture& f) {
            f.ImageType = 1;
            f.ColourMapType = 1;
            f.MapLength = 1;
            f.EntryBits = 24;
            f.Map = { 1, 2, 3 };
            f.Depth = 8;
            // Runs after the colour-map defaults so that a case can override them.
            change(f);
        });
    };
    std::vector<uint8_t> valid = with([](TgaFixture&) {});
    // The whole file is 24 bytes. Cut to 17 it lacks a complete header; cut to 18 the header is
    // complete but the id runs past the end. Both give code 2.
    valid[0] = 40; // an image id longer than the file
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> File;
        // Code 2 means the file ends inside the header, id or colour map, 3 an unsupported type or
        // layout, and 4 impossible sizes or missing pixel data. Map entries of 8 bits are thus a
        // 3, but entries of 0 bits a 4.
        int Expected;
    };
    const Case cases[] = {
        { "short header", std::vector<uint8_t>(valid.begin(), valid.begin() + 17), 2 },
        { "short colour map", mappedWith([](TgaFixture& f) { f.MapLength = 200; f.Pixels.clear(); }), 2 },
        { "image id past the end", std::vector<uint8_t>(valid.begin(), valid.begin() + 18), 2 },
        { "image type 4", with([](TgaFixture& f) { f.ImageType = 4; }), 3 },
        { "four-way interleave plus one", with([](TgaFixture& f) { f.Descriptor = 0xC0; }), 3 },
        { "colour-mapped of 24 bits", mappedWith([](TgaFixture& f) { f.Depth = 24; }), 3 },
        { "map entries of 8 bits", mappedWith([](TgaFixture& f) { f.EntryBits = 8; }), 3 },
        { "greyscale of 24 bits", with([](TgaFixture& f) { f.ImageType = 3; }), 3 },
        { "true colour of 8 bits", with([](TgaFixture& f) { f.Depth = 8; }), 3 },
        { "width 0", with([](TgaFixture& f) { f.Width = 0; }), 4 },
        { "height 0", with([](TgaFixture& f) { f.Height = 0; }), 4 },
        { "map entries of 0 bits", mappedWith([](TgaFixture& f) { f.EntryBits = 0; }), 4 },
        { "colour-mapped without a map", mappedWith([](TgaFixture& f) { f.ColourMapType = 0; f.Map.clear(); }), 4 },
        { "raw pixels cut short", with([](TgaFixture& f) { f.Pixels.resize(5); }), 4 },
        // A run of 1 and a raw packet of 2 whose second pixel is missing.
        { "run-length packets short of the picture",
          with([](TgaFixture& f) { f.ImageType = 10; f.Height = 2; f.Pixels = { 0x80, 1, 2, 3, 0x01, 4, 5, 6 }; }),
          4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Read(c.File), c.Expected);
        // A refused file must not leave a partly decoded picture behind.
        EXPECT_EQ(Picture().m_Data, nullptr);
    }
}

TEST_F(PcxReaderTest, DecodesWhatImageMagickDecodes)
{
    const fs::path folder = TestFolder();
    const fs::path sources[2] = { MakeSource(folder, false), MakeSource(folder, true) };
    struct Case
    {
        const char* Name;
        bool Alpha;
        const char* Options;
        uint8_t Planes;
    };
    const Case cases[] = {
        { "24 bits", false, "", 3 },
        { "32 bits", true, "", 4 },
        { "256 colours with the trailing palette", false, "-type Palette -colors 256", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path path = folder / (std::string(c.Alpha ? "alpha" : "") + std::to_string(c.Planes) + ".pcx");
        ASSERT_TRUE(RunTool("convert " + Quoted(sources[c.Alpha]) + " " + c.Options + " PCX:" + Quoted(path)));
        // Byte 65 is the plane count, checked to be sure that the tool chose the layout under
        // test.
        ASSERT_EQ(ReadBytes(path).at(65), c.Planes);
        ASSERT_EQ(ReadFile(path), 0);
        EXPECT_EQ(FirstDifference(AsRgba(Picture()), ReferenceRgba(path), 37), "");
    }

    // Layouts ImageMagick reads but does not write: monochrome and 2, 4 and
    // 16 colours, raw and run-length.
    struct Layout
    {
        const char* Name;
        PcxFixture Fixture;
    };
    std::vector<uint8_t> ega(48);
    for (size_t index = 0; index < ega.size(); ++index)
        ega[index] = static_cast<uint8_t>(index * 5);
    auto layout = [&](uint8_t bits, uint8_t planes, uint16_t bytesPerLine, uint8_t encoding) {
        PcxFixture fixture;
        fixture.BitsPerPixel = bits;
        fixture.Planes = planes;
        // 13 pixels do not fill whole bytes, so the readers must ignore the unused bits at a
        // line's end. At 4 bits a line needs 7 bytes and is stored as 8, which also tests the
        // padding.
        fixture.Width = 13;
        fixture.Height = 3;
        fixture.BytesPerLine = bytesPerLine;
        fixture.Encoding = encoding;
        fixture.Palette = ega;
        // One byte is written per decoded byte, even in run-length files. There the values stay
        // below 192 (0xC0), where run markers begin, so each stands for itself: byte 6 gives 222 %
        // 192 = 30.
        for (int byte = 0; byte < 3 * planes * bytesPerLine; ++byte)
            fixture.Data.push_back(static_cast<uint8_t>(encoding ? (byte * 37) % 192 : byte * 37));
        return fixture;
    };
    // ImageMagick reads a monochrome picture as white for 0 whatever the
    // palette says; with that palette both agree.
    PcxFixture mono = layout(1, 1, 2, 0);
    mono.Palette = { 255, 255, 255, 0, 0, 0 };
    const Layout layouts[] = {
        { "monochrome", mono },
        { "1 bit, 4 planes", layout(1, 4, 2, 1) },
        { "2 bits", layout(2, 1, 4, 0) },
        { "4 bits", layout(4, 1, 8, 1) },
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.Name);
        const fs::path path = folder / (std::string(l.Name) + ".pcx");
        WriteBytes(path, l.Fixture.Build());
        ASSERT_EQ(ReadFile(path), 0);
        EXPECT_EQ(FirstDifference(AsRgba(Picture()), ReferenceRgba(path), 13), "");
    }
}

TEST_F(PcxReaderTest, ChoosesPalettesAndCutsRunsAtTheLineEnd)
{
    // Four planes of 1 bit in version 5 with a zero header palette take the
    // default colours: index 0b1011 is light cyan (85, 255, 255).
    PcxFixture planar;
    planar.BitsPerPixel = 1;
    planar.Planes = 4;
    planar.Encoding = 0;
    // One byte per plane, lowest index bit first. The top bits 1, 1, 0, 1 add up to 1 + 2 + 8 =
    // 11.
    planar.Data = { 0x80, 0x80, 0x00, 0x80 };
    ASSERT_EQ(Read(planar.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFF55FFFFu);
    planar.Palette.assign(48, 0);
    // A single byte that is not zero is enough for the header palette to replace the default
    // colours. Entry 11 starts at 11 * 3 = 33.
    planar.Palette[33] = 200; // entry 11's red
    ASSERT_EQ(Read(planar.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFFC80000u);

    // Monochrome with palette information 2 is white for a set bit.
    PcxFixture mono;
    mono.BitsPerPixel = 1;
    mono.Encoding = 0;
    mono.PaletteInfo = 2;
    // Neither colour is black or white, so the white result shows that the header palette was
    // passed over.
    mono.Palette = { 9, 9, 9, 9, 9, 9 };
    mono.Data = { 0x80 };
    ASSERT_EQ(Read(mono.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFFFFFFFFu);

    // 256 colours: the palette after a 12 where decoding stopped, else
    // 769 bytes before the end, else grey.
    PcxFixture indexed;
    indexed.Encoding = 0;
    indexed.Data = { 5, 12 };
    std::vector<uint8_t> palette(768, 0);
    // Entry 5 starts at 5 * 3 = 15, matching the index stored in Data.
    palette[15] = 10;
    palette[16] = 20;
    palette[17] = 30;
    indexed.Data.insert(indexed.Data.end(), palette.begin(), palette.end());
    ASSERT_EQ(Read(indexed.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFF0A141Eu);
    // With one pixel, the byte after the data is also the one 769 bytes before the end. Changing
    // it defeats both searches, and index 5 becomes grey 5.
    indexed.Data[1] = 11;
    ASSERT_EQ(Read(indexed.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFF050505u);
    // The data is now 5, 11, 12 and the palette. Decoding stops at the 11, but the byte 769 from
    // the end is the 12, so the second search finds the palette.
    indexed.Data.insert(indexed.Data.begin() + 2, 12);
    ASSERT_EQ(Read(indexed.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFF0A141Eu);
    // Palette information 2 asks for grey and wins over a palette that is present.
    indexed.PaletteInfo = 2;
    ASSERT_EQ(Read(indexed.Build()), 0);
    EXPECT_EQ(At(0, 0), 0xFF050505u);

    // A run of 5 in a line of 3 bytes is cut there; the next line starts
    // with the next byte. Missing bytes are 0.
    PcxFixture lines;
    lines.Width = 3;
    lines.Height = 3;
    lines.BytesPerLine = 3;
    lines.PaletteInfo = 2;
    // The low six bits of a run marker are its length. 0xC5 would repeat 7 five times, but only
    // three fit in the first line. The second line takes 9, 9 from 0xC2 and then the plain 4, and
    // nothing is left for the third.
    lines.Data = { 0xC5, 7, 0xC2, 9, 4 };
    ASSERT_EQ(Read(lines.Build()), 0);
    EXPECT_EQ(At(2, 0), 0xFF070707u);
    EXPECT_EQ(At(1, 1), 0xFF090909u);
    EXPECT_EQ(At(2, 1), 0xFF040404u);
    EXPECT_EQ(At(0, 2), 0xFF000000u);
}

TEST_F(PcxReaderTest, RefusesBadFilesWithTheirCodes)
{
    auto with = [](auto change) {
        PcxFixture fixture;
        fixture.Data = { 1 };
        change(fixture);
        return fixture.Build();
    };
    std::vector<uint8_t> notPcx = with([](PcxFixture&) {});
    notPcx[0] = 9;
    std::vector<uint8_t> inverted = with([](PcxFixture&) {});
    // Byte 8 is the low byte of the x maximum, which was 3 like the minimum.
    inverted[8] = 0; // x maximum below x minimum
    struct Case
    {
        const char* Name;
        std::vector<uint8_t> File;
        int Expected;
    };
    // The short header is cut from the file whose first byte is also wrong, so its code 2 shows
    // that the length is checked before the contents.
    const Case cases[] = {
        { "short header", std::vector<uint8_t>(notPcx.begin(), notPcx.begin() + 127), 2 },
        { "manufacturer 9", notPcx, 3 },
        { "encoding 2", with([](PcxFixture& f) { f.Encoding = 2; }), 3 },
        { "8 bits in 2 planes", with([](PcxFixture& f) { f.Planes = 2; }), 3 },
        { "4 bits in 2 planes", with([](PcxFixture& f) { f.BitsPerPixel = 4; f.Planes = 2; }), 3 },
        { "1 bit in 5 planes", with([](PcxFixture& f) { f.BitsPerPixel = 1; f.Planes = 5; }), 3 },
        { "maximum below minimum", inverted, 4 },
        { "wider than 32768", with([](PcxFixture& f) { f.Width = 32769; }), 4 },
        { "0 bits", with([](PcxFixture& f) { f.BitsPerPixel = 0; }), 4 },
        { "0 planes", with([](PcxFixture& f) { f.Planes = 0; }), 4 },
        { "0 bytes per line", with([](PcxFixture& f) { f.BytesPerLine = 0; }), 4 },
        { "2^29 pixels", with([](PcxFixture& f) { f.Width = 32768; f.Height = 16384; }), 4 },
        // Bytes the data lacks read as 0, but a header may claim no more than
        // eight pixels a raw byte, or 8 x 63 a run-length pair.
        { "raw 4096 x 4096 from one byte", with([](PcxFixture& f) { f.Encoding = 0; f.Width = f.Height = 4096; }), 4 },
        { "run-length 4096 x 4096 from a run",
          with([](PcxFixture& f) { f.Width = f.Height = 4096; f.Data = { 0xFF, 1 }; }), 4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Read(c.File), c.Expected);
        EXPECT_EQ(Picture().m_Data, nullptr);
    }
}

} // namespace
