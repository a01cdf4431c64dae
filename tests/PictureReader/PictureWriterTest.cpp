/*
 * Saves pictures through the BMP, TGA and PCX readers and checks the result. One test reads the
 * files back with the same reader and with ImageMagick, one compares headers and pixel streams
 * with bytes worked out by hand, and one covers input that must save nothing. SourcePicture
 * supplies both the picture to save and the pixels expected back, so the two come from the same
 * bytes.
 */
#include <gtest/gtest.h>

#include "BmpReader.h"
#include "PcxReader.h"
#include "PictureTestFiles.h"
#include "TgaReader.h"

namespace {

using namespace PictureTest;

// The ImageMagick source with alpha as the engine hands a picture to save:
// 32 bits, blue, green, red, alpha, top row first.
struct SourcePicture
{
    int Width = 37;
    int Height = 23;
    std::vector<uint8_t> Bgra;

    explicit SourcePicture(const fs::path& folder)
    {
        const std::vector<uint8_t> rgba = ReferenceRgba(MakeSource(folder, true));
        Bgra = rgba;
        // Adding to the index instead of subtracting from the size matters when the capture is
        // empty: size() - 3 would wrap to a huge number, while this loop just does not run.
        for (size_t pixel = 0; pixel + 3 < Bgra.size(); pixel += 4)
            std::swap(Bgra[pixel], Bgra[pixel + 2]);
    }

    // The record points into Bgra and does not own the pixels, so the SourcePicture must outlive
    // it and Bgra must not be resized meanwhile.
    PictureProperties Properties(int bitDepth, bool runLength)
    {
        PictureProperties properties;
        properties.m_Format = NuArgb32ImageDesc(Width, Height);
        properties.m_Format.Image = Bgra.data();
        properties.m_Data = Bgra.data();
        properties.BitDepth = bitDepth;
        properties.RunLength = runLength ? 1 : 0;
        return properties;
    }

    // What a reader gives back: grey levels, or the colours with alpha
    // opaque unless the file keeps it.
    std::vector<uint8_t> ExpectedRgba(bool grey, bool keepsAlpha) const
    {
        std::vector<uint8_t> rgba(Bgra.size());
        for (size_t pixel = 0; pixel < Bgra.size(); pixel += 4) {
            const uint8_t blue = Bgra[pixel], green = Bgra[pixel + 1], red = Bgra[pixel + 2];
            // The weights add up to 1000, so white stays 255, and the division cuts off the
            // fraction. A writer that rounds would differ by one level, and the comparison allows
            // no tolerance.
            const uint8_t level = static_cast<uint8_t>((green * 587 + red * 299 + blue * 114) / 1000);
            rgba[pixel] = grey ? level : red;
            rgba[pixel + 1] = grey ? level : green;
            rgba[pixel + 2] = grey ? level : blue;
            rgba[pixel + 3] = keepsAlpha ? Bgra[pixel + 3] : 255;
        }
        return rgba;
    }
};

TEST(PictureWriterTest, WritesWhatOurReaderAndImageMagickReadBack)
{
    struct Case
    {
        const char* Name;
        bool Tga;
        int BitDepth;
        // Set only in TGA cases. BMP selects run-length coding through the depth value 9, which is
        // stored as 8 bits per pixel.
        bool RunLength;
        bool Grey;
        bool KeepsAlpha; // in our reader
        const char* Extension;
    };
    const Case cases[] = {
        { "bmp-8", false, 8, false, true, false, "bmp" },
        { "bmp-9", false, 9, false, true, false, "bmp" },
        { "bmp-24", false, 24, false, false, false, "bmp" },
        { "bmp-32", false, 32, false, false, false, "bmp" },
        { "tga-24", true, 24, false, false, false, "tga" },
        { "tga-24-rle", true, 24, true, false, false, "tga" },
        { "tga-32", true, 32, false, false, true, "tga" },
        { "tga-32-rle", true, 32, true, false, true, "tga" },
    };
    const fs::path folder = TestFolder();
    SourcePicture source(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // New readers for each case, so no decoded picture is carried over from the case before.
        BmpReader bmp;
        TgaReader tga;
        // The cast gives both branches the common base type; without it the two unrelated reader
        // types would not fit one conditional expression.
        PictureReaderBase& reader = c.Tga ? static_cast<PictureReaderBase&>(tga) : bmp;
        PictureProperties properties = source.Properties(c.BitDepth, c.RunLength);
        const fs::path path = folder / (std::string(c.Name) + "." + c.Extension);
        const int written = reader.SaveFile(path.c_str(), &properties);
        // Saving returns the number of bytes written, so 0 is failure here, whereas ReadFile
        // returns 0 for success.
        ASSERT_GT(written, 0);
        EXPECT_EQ(static_cast<uintmax_t>(written), fs::file_size(path));

        OXBitmapProperties* decoded = nullptr;
        ASSERT_EQ(reader.ReadFile(path.c_str(), &decoded), 0);
        const std::vector<uint8_t> expected = source.ExpectedRgba(c.Grey, c.KeepsAlpha);
        // The 37 only turns a byte index into a pixel position for the message. A picture of the
        // wrong size is reported through the differing byte counts.
        EXPECT_EQ(FirstDifference(AsRgba(*decoded), expected, 37), "");
        // ImageMagick may take the fourth byte of a 32-bit BMP as alpha.
        EXPECT_EQ(FirstDifference(ReferenceRgba(path, c.Tga ? "-auto-orient" : ""), expected, 37, c.Tga), "");

        // The same bytes through memory, in a block FreeMemory takes back.
        void* block = nullptr;
        const int size = reader.SaveMemory(&block, &properties);
        ASSERT_EQ(size, written);
        EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size),
                  ReadBytes(path));
        reader.FreeMemory(block);
    }
}

TEST(PictureWriterTest, WritesTheHeadersAndStreamsOfEachDepth)
{
    // Two rows of 3 pixels: the top row all one colour, the bottom row two
    // colours; rows are written bottom row first.
    uint32_t pixels[6] = { 0xFF102030, 0xFF102030, 0xFF102030, 0xFF405060, 0xFF405060, 0xFF708090 };
    PictureProperties properties;
    properties.m_Format = NuArgb32ImageDesc(3, 2);
    // Only the image pointer of the format is set, not m_Data, so the writers have to take the
    // pixels from there.
    properties.m_Format.Image = reinterpret_cast<uint8_t*>(pixels);
    BmpReader bmp;
    void* block = nullptr;

    properties.BitDepth = 16;
    int size = bmp.SaveMemory(&block, &properties);
    std::vector<uint8_t> file(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    bmp.FreeMemory(block);
    // A 54-byte header, then two rows of 3 * 3 = 9 bytes, each padded to 12 because BMP rows end
    // on a multiple of four.
    ASSERT_EQ(size, 54 + 2 * 12);
    EXPECT_EQ(file[28], 24); // 16 bits write 24
    EXPECT_EQ(file[10], 54);
    EXPECT_EQ(file[38], 0x13); // 2835 pixels per metre
    EXPECT_EQ(file[39], 0x0B);
    // The first stored row is the bottom one, so the data opens with 0xFF405060 twice, as blue,
    // green, red.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 54, file.begin() + 60), std::vector<uint8_t>({ 0x60, 0x50, 0x40, 0x60, 0x50, 0x40 }));

    properties.BitDepth = 9;
    size = bmp.SaveMemory(&block, &properties);
    file.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    bmp.FreeMemory(block);
    // The pixels start after the header and a palette of 256 entries of 4 bytes: 54 + 1024 = 1078.
    EXPECT_EQ(file[10] | file[11] << 8, 1078);
    EXPECT_EQ(file[28], 8);
    EXPECT_EQ(file[30], 1);
    EXPECT_EQ(file[46] | file[47] << 8, 256);
    // The levels come out as 77, 125 and 29, by the same formula as in ExpectedRgba.
    const uint8_t grey1 = (0x50 * 587 + 0x40 * 299 + 0x60 * 114) / 1000;
    const uint8_t grey2 = (0x80 * 587 + 0x70 * 299 + 0x90 * 114) / 1000;
    const uint8_t grey3 = (0x20 * 587 + 0x10 * 299 + 0x30 * 114) / 1000;
    // (2, grey1) (1, grey2) end of line; (3, grey3) end of line; end of bitmap.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 1078, file.end()),
              std::vector<uint8_t>({ 2, grey1, 1, grey2, 0, 0, 3, grey3, 0, 0, 0, 1 }));

    // TGA 32 with run-length: type 10, descriptor 8, a raw pixel and one run
    // across the two rows (bottom row first).
    uint32_t uniform[6] = { 0x80112233, 0x80112233, 0x80112233, 0x7F112233, 0x80112233, 0x80112233 };
    properties.m_Format.Image = reinterpret_cast<uint8_t*>(uniform);
    properties.BitDepth = 32;
    properties.RunLength = 1;
    TgaReader tga;
    size = tga.SaveMemory(&block, &properties);
    file.assign(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    tga.FreeMemory(block);
    // An 18-byte header and two packets, each one count byte and one 4-byte pixel.
    ASSERT_EQ(size, 18 + 5 + 5);
    EXPECT_EQ(file[2], 10);
    EXPECT_EQ(file[16], 32);
    EXPECT_EQ(file[17], 8);
    // The bottom row comes first and starts with the 0x7F pixel, a raw packet of one with count
    // byte 0x00. The five equal pixels after it form one run, 0x80 + (5 - 1) = 0x84, which crosses
    // the row end.
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + 18, file.end()),
              std::vector<uint8_t>({ 0x00, 0x33, 0x22, 0x11, 0x7F, 0x84, 0x33, 0x22, 0x11, 0x80 }));
}

TEST(PictureWriterTest, SavesNothingWithoutAPicture)
{
    BmpReader bmp;
    TgaReader tga;
    PcxReader pcx;
    uint32_t pixel = 0xFF000000;
    PictureProperties properties;
    properties.m_Format = NuArgb32ImageDesc(1, 1);
    properties.m_Format.Image = reinterpret_cast<uint8_t*>(&pixel);
    const fs::path folder = TestFolder();
    const std::string path = (folder / "out").string();
    // Not null at the start, so the check below proves that a save that writes nothing clears the
    // pointer.
    void* block = &pixel;
    // The picture is valid here; the PCX reader returns 0 because it does not save at all.
    EXPECT_EQ(pcx.SaveFile(path.c_str(), &properties), 0);
    EXPECT_EQ(pcx.SaveMemory(&block, &properties), 0);
    EXPECT_EQ(block, nullptr);
    for (PictureReaderBase* reader : { static_cast<PictureReaderBase*>(&bmp), static_cast<PictureReaderBase*>(&tga) }) {
        EXPECT_EQ(reader->SaveFile(nullptr, &properties), 0);
        EXPECT_EQ(reader->SaveFile(path.c_str(), nullptr), 0);
        EXPECT_EQ(reader->SaveMemory(nullptr, &properties), 0);
        // The folder does not exist, and saving reports failure instead of creating it.
        EXPECT_EQ(reader->SaveFile((folder / "missing" / "out").c_str(), &properties), 0);
        PictureProperties empty = properties;
        empty.m_Format.Width = 0;
        EXPECT_EQ(reader->SaveMemory(&block, &empty), 0);
        // Restores the width, so that the missing image is the only reason left to refuse.
        empty = properties;
        empty.m_Format.Image = nullptr;
        EXPECT_EQ(reader->SaveMemory(&block, &empty), 0);
        EXPECT_EQ(block, nullptr);
    }
    // The refused saves to this path must not leave even an empty file behind.
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
