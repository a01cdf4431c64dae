/*
 * Writes image records into a state chunk, looks at the dwords they leave there and reads them
 * back: raw bitmaps, bitmaps encoded by a bitmap reader, and tagged or untagged bitmap blocks. A
 * test opens a chunk with StartWrite, writes its records and calls Rewind; Words then shows the
 * layout, and the read calls take the records in the order written. An integer placed after a
 * record shows where reading that record stopped. The fixture counts the blocks and readers still
 * alive at the end of a test, so a test must release its readers and free the pixels it was
 * handed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "NuBitmap.h"
#include "NuBlitEngine.h"
#include "OXGlobals.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "TestBitmapReader.h"

namespace {

// The descriptor only points into the vector, so the vector must outlive it and must not grow past
// width * height pixels afterwards. Tests fill the picture later by assigning the same number of
// pixels to the vector.
NuImageDescEx ArgbImage(int width, int height, std::vector<uint32_t>& pixels)
{
    NuImageDescEx desc = NuArgb32ImageDesc(width, height);
    pixels.resize(static_cast<size_t>(width) * height);
    desc.Image = reinterpret_cast<uint8_t*>(pixels.data());
    return desc;
}

// Smooth colours (JPEG keeps them close) and varied alpha.
std::vector<uint32_t> Gradient(int width, int height)
{
    // Pixel (1, 0) is 0x07080081: alpha 7, red 8, green 0, blue 129. No channel spills into its
    // neighbour at the 16 x 8 size used here, where red ends at 120, green at 56 and blue at 150.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] = (static_cast<uint32_t>((x * 7 + y) & 0xFF) << 24) | ((x * 8) << 16) |
                                    ((y * 8) << 8) | (128 + x + y);
    return pixels;
}

// The channel is taken out and made signed before subtracting, since an unsigned difference such
// as 3 - 5 would wrap to a huge value.
int ChannelDistance(uint32_t a, uint32_t b, int shift)
{
    return std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
}

// A chunk with its writing closed and its cursor at the start for reading.
void Rewind(OXStateChunk& chunk)
{
    chunk.CloseChunk();
    chunk.StartRead();
}

// GetDataSize counts bytes, so 8 bytes give two words. The tests call this right after Rewind,
// before a read has moved the cursor.
std::vector<int> Words(OXStateChunk& chunk)
{
    const int* data = static_cast<const int*>(chunk.LockReadBuffer());
    return std::vector<int>(data, data + chunk.GetDataSize() / 4);
}

OXStateChunk ChunkOfWords(const std::vector<int>& words)
{
    OXStateChunk chunk;
    chunk.StartWrite();
    for (int word : words)
        chunk.WriteInt(word);
    // Callers read the returned chunk at once, without another StartRead, so the cursor has to be
    // open before the chunk leaves here.
    Rewind(chunk);
    return chunk;
}

class OXStateChunkImagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_TRUE(RegisterTestReaders());
    }
    void TearDown() override
    {
        // Counted before OXShutdown, so that a reader not released or pixels not freed by then
        // fail the test that left them.
        EXPECT_EQ(TestReaders().LiveBlocks, 0);
        EXPECT_EQ(TestReaders().LiveReaders, 0);
        OXShutdown();
    }

    OXBitmapReader* Reader(const char* extension)
    {
        return OXGetPluginManager()->GetBitmapReader(OXFileExtension(extension));
    }
};

} // namespace

TEST_F(OXStateChunkImagesTest, RawBitmapRoundTripKeepsSizeRowsAndExactAlpha)
{
    std::vector<uint32_t> pixels = Gradient(16, 8);
    std::vector<uint32_t> storage;
    NuImageDescEx source = ArgbImage(16, 8, storage);
    storage = pixels;

    OXStateChunk chunk;
    chunk.StartWrite();
    chunk.WriteRawBitmap(source);
    chunk.WriteInt(4321);
    Rewind(chunk);
    EXPECT_EQ(Words(chunk)[7], 1) << "colour planes are JPEG-coded";

    NuImageDescEx read;
    uint8_t* stored = chunk.ReadRawBitmap(read);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(read.Width, 16);
    EXPECT_EQ(read.Height, 8);
    EXPECT_EQ(read.BitsPerPixel, 32);
    EXPECT_EQ(read.BytesPerLine, 64);
    EXPECT_EQ(read.AlphaMask, 0xFF000000u);
    std::vector<uint32_t> restoredStorage;
    NuImageDescEx restored = ArgbImage(16, 8, restoredStorage);
    // The stored rows run in the opposite order to the source, so the picture is flipped back
    // before it is compared. Alpha must match exactly, while the colours went through JPEG and may
    // differ by up to 12 per channel.
    NuDoBlitUpsideDown(read, restored);
    for (size_t index = 0; index < pixels.size(); ++index) {
        EXPECT_EQ(restoredStorage[index] >> 24, pixels[index] >> 24) << index;
        for (int shift : {0, 8, 16})
            EXPECT_LE(ChannelDistance(restoredStorage[index], pixels[index], shift), 12) << index;
    }
    // The pixels belong to the caller. The 4321 read next shows that the record was consumed to
    // its last dword.
    OXDeletePointer(stored);
    EXPECT_EQ(chunk.ReadInt(), 4321);
}

TEST_F(OXStateChunkImagesTest, RawBitmapOfOtherFormatsReadsBackAsArgb)
{
    // 24-bit without alpha: alpha 255 everywhere.
    std::vector<uint8_t> rgb(4 * 3 * 4, 0);
    // The lowest byte comes first: 200 is blue, 100 green and 50 red, which makes 0xFF3264C8 once
    // alpha 255 is added.
    for (size_t index = 0; index < rgb.size(); index += 3) {
        rgb[index] = 200;
        rgb[index + 1] = 100;
        rgb[index + 2] = 50;
    }
    NuImageDescEx desc24;
    desc24.Width = 4;
    desc24.Height = 4;
    desc24.BitsPerPixel = 24;
    desc24.BytesPerLine = 12;
    desc24.RedMask = 0xFF0000;
    desc24.GreenMask = 0xFF00;
    desc24.BlueMask = 0xFF;
    desc24.Image = rgb.data();

    // 16-bit 5-6-5: a 5-bit value v becomes v << 3.
    std::vector<uint16_t> rgb565(16, static_cast<uint16_t>((20 << 11) | (40 << 5) | 10));
    NuImageDescEx desc16;
    desc16.Width = 4;
    desc16.Height = 4;
    desc16.BitsPerPixel = 16;
    desc16.BytesPerLine = 8;
    desc16.RedMask = 0xF800;
    desc16.GreenMask = 0x07E0;
    desc16.BlueMask = 0x001F;
    desc16.Image = reinterpret_cast<uint8_t*>(rgb565.data());

    // The 16-bit pixel holds red 20, green 40 and blue 10. Five bits shift by 3 and six bits by 2,
    // so red becomes 160, green 160 and blue 80.
    const struct
    {
        NuImageDescEx Desc;
        uint32_t Expected;
    } cases[] = {{desc24, 0xFF3264C8u}, {desc16, 0xFF000000u | (160u << 16) | (160u << 8) | 80u}};
    for (const auto& testCase : cases) {
        OXStateChunk chunk;
        chunk.StartWrite();
        chunk.WriteRawBitmap(testCase.Desc);
        Rewind(chunk);
        // The fourth dword keeps the alpha mask of the source, although the pixels come back as
        // 32-bit ARGB whatever the source was.
        EXPECT_EQ(Words(chunk)[3], static_cast<int>(testCase.Desc.AlphaMask));
        NuImageDescEx read;
        auto* stored = reinterpret_cast<uint32_t*>(chunk.ReadRawBitmap(read));
        ASSERT_NE(stored, nullptr);
        for (int index = 0; index < 16; ++index) {
            EXPECT_EQ(stored[index] >> 24, 0xFFu);
            for (int shift : {0, 8, 16})
                EXPECT_LE(ChannelDistance(stored[index], testCase.Expected, shift), 4) << testCase.Desc.BitsPerPixel;
        }
        OXDeletePointer(stored);
    }
}

TEST_F(OXStateChunkImagesTest, ImageWithoutPixelsIsOneZeroDwordAndReadsAsNull)
{
    NuImageDescEx empty;
    empty.Width = 4;
    empty.Height = 4;
    OXBitmapReader* reader = Reader("tst");
    OXStateChunk chunk;
    chunk.StartWrite();
    // Image was not set, so each of the two write calls leaves a single 0 dword, even the one that
    // was given a reader.
    chunk.WriteRawBitmap(empty);
    chunk.WriteReaderBitmap(empty, reader, nullptr);
    reader->Release();
    Rewind(chunk);
    EXPECT_EQ(Words(chunk), (std::vector<int>{0, 0}));
    NuImageDescEx read;
    EXPECT_EQ(chunk.ReadRawBitmap(read), nullptr);
    std::vector<uint32_t> storage;
    EXPECT_EQ(chunk.ReadReaderBitmap(ArgbImage(4, 4, storage)), 0);
}

TEST_F(OXStateChunkImagesTest, DamagedRawRecordsReadAsNullAndKeepLaterRecordsReachable)
{
    // Header: bits, W, H, alpha, red, green, blue masks, coding; planes follow.
    auto record = [](int width, int height, int coding, int colourSize, int alphaSize) {
        // Builds the eight header dwords, then four planes, each a byte size followed by that many
        // bytes rounded up to whole dwords, and last the 777 that a later read must reach. A size
        // of 3 still takes one dword: (3 + 3) / 4 = 1.
        std::vector<int> words = {32, width, height, static_cast<int>(0xFF000000), 0xFF0000, 0xFF00, 0xFF, coding};
        for (int plane = 0; plane < 4; ++plane) {
            const int size = plane < 3 ? colourSize : alphaSize;
            words.push_back(size);
            for (int word = 0; word < (size + 3) / 4; ++word)
                words.push_back(static_cast<int>(0x80808080u));
        }
        words.push_back(777);
        return words;
    };
    // A 2 x 2 picture needs 4 bytes per plane, so a colour plane of 3 is too short. 0x10000 times
    // 0x10000 is 2^32, which is 0 in 32 bits and would pass a size check done in that width.
    const struct
    {
        const char* Name;
        std::vector<int> Words;
    } cases[] = {
        {"negative width", record(-2, 2, 0, 4, 4)},
        {"size overflowing 32 bits", record(0x10000, 0x10000, 0, 4, 4)},
        {"colour plane shorter than the image", record(2, 2, 0, 3, 4)},
        {"unknown coding", record(2, 2, 5, 4, 4)},
        {"JPEG coding without JPEG data", record(2, 2, 1, 4, 4)},
    };
    for (const auto& testCase : cases) {
        OXStateChunk chunk = ChunkOfWords(testCase.Words);
        NuImageDescEx read;
        EXPECT_EQ(chunk.ReadRawBitmap(read), nullptr) << testCase.Name;
        EXPECT_EQ(chunk.ReadInt(), 777) << testCase.Name;
    }

    // An alpha plane shorter than the image is not read: alpha 255.
    OXStateChunk chunk = ChunkOfWords(record(2, 2, 0, 4, 2));
    NuImageDescEx read;
    auto* stored = reinterpret_cast<uint32_t*>(chunk.ReadRawBitmap(read));
    ASSERT_NE(stored, nullptr);
    for (int index = 0; index < 4; ++index)
        EXPECT_EQ(stored[index], 0xFF808080u);
    OXDeletePointer(stored);

    // The first plane claims 400 bytes, but the data ends right after that size.
    OXStateChunk truncated = ChunkOfWords({32, 2, 2, 0, 0, 0, 0, 0, 400});
    EXPECT_EQ(truncated.ReadRawBitmap(read), nullptr);
}

TEST_F(OXStateChunkImagesTest, ReaderBitmapKindFollowsWhetherTheReaderKeepsAlpha)
{
    std::vector<uint32_t> storage;
    NuImageDescEx source = ArgbImage(4, 2, storage);
    const std::vector<uint32_t> varied = {0x10203040, 0x20304050, 0xFF000000, 0x80808080,
                                          0x00112233, 0x40FFFFFF, 0x7F7F7F7F, 0x01020304};
    // With "tsa" the encoded file carries the alpha itself and the record has kind 1. With "tst"
    // the alpha follows separately as kind 2: one value per pixel, 8 here, or a single value when
    // the whole picture shares it.
    const struct
    {
        const char* Extension;
        std::vector<uint32_t> Pixels;
        int Kind;
        int AlphaValues;
    } cases[] = {
        {"tsa", varied, 1, 0},
        {"tst", varied, 2, 8},
        {"tst", std::vector<uint32_t>(8, 0xFF336699), 2, 1},
    };
    for (const auto& testCase : cases) {
        storage = testCase.Pixels;
        OXBitmapReader* reader = Reader(testCase.Extension);
        ASSERT_NE(reader, nullptr);
        OXBitmapProperties* defaults = nullptr;
        reader->GetDefaultSaveProperties(&defaults);
        OXStateChunk chunk;
        chunk.StartWrite();
        chunk.WriteReaderBitmap(source, reader, defaults);
        EXPECT_EQ(defaults->m_Data, nullptr) << "the record must not keep the caller's pixels";
        reader->Release();
        chunk.WriteInt(99);
        Rewind(chunk);

        const std::vector<int> words = Words(chunk);
        EXPECT_EQ(words[0], testCase.Kind) << testCase.Extension;
        EXPECT_EQ(std::memcmp(&words[1], testCase.Extension, 4), 0);
        // The record holds the kind, the extension, two GUID dwords and the encoded size, then the
        // encoded bytes in whole dwords. The number of alpha values therefore sits at 5 +
        // encodedWords, and what follows it depends on that number.
        const int encodedWords = (words[4] + 3) / 4;
        if (testCase.Kind == 2) {
            EXPECT_EQ(words[5 + encodedWords], testCase.AlphaValues);
            if (testCase.AlphaValues == 1) {
                EXPECT_EQ(words[6 + encodedWords], 0xFF);
            }
        }

        std::vector<uint32_t> targetStorage(8, 0);
        NuImageDescEx target = ArgbImage(4, 2, targetStorage);
        targetStorage.assign(8, 0);
        EXPECT_EQ(chunk.ReadReaderBitmap(target), 1) << testCase.Extension;
        EXPECT_EQ(targetStorage, testCase.Pixels) << testCase.Extension;
        EXPECT_EQ(chunk.ReadInt(), 99);
    }
}

TEST_F(OXStateChunkImagesTest, ReaderBitmapConvertsIntoTheTargetFormat)
{
    std::vector<uint32_t> storage;
    NuImageDescEx source = ArgbImage(2, 2, storage);
    storage = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    OXBitmapReader* reader = Reader("tsa");
    OXBitmapProperties* defaults = nullptr;
    reader->GetDefaultSaveProperties(&defaults);
    OXStateChunk chunk;
    chunk.StartWrite();
    chunk.WriteReaderBitmap(source, reader, defaults);
    reader->Release();
    Rewind(chunk);

    std::vector<uint8_t> rgb(12, 0);
    NuImageDescEx target;
    target.Width = 2;
    target.Height = 2;
    target.BitsPerPixel = 24;
    target.BytesPerLine = 6;
    target.RedMask = 0xFF0000;
    target.GreenMask = 0xFF00;
    target.BlueMask = 0xFF;
    target.Image = rgb.data();
    EXPECT_EQ(chunk.ReadReaderBitmap(target), 1);
    // 0xFF102030 becomes the bytes 0x30, 0x20, 0x10: blue first and the alpha dropped. The rows
    // keep their order, unlike those of a raw bitmap.
    EXPECT_EQ(rgb, (std::vector<uint8_t>{0x30, 0x20, 0x10, 0x60, 0x50, 0x40, 0x90, 0x80, 0x70, 0xC0, 0xB0, 0xA0}));
}

TEST_F(OXStateChunkImagesTest, DamagedReaderRecordsLeaveTheTargetAndLaterRecordsAlone)
{
    std::vector<uint32_t> storage;
    NuImageDescEx source = ArgbImage(2, 2, storage);
    storage = {0x11000000, 0x22000000, 0x33000000, 0x44000000};
    OXBitmapReader* reader = Reader("tst");
    OXBitmapProperties* defaults = nullptr;
    reader->GetDefaultSaveProperties(&defaults);
    OXStateChunk written;
    written.StartWrite();
    written.WriteReaderBitmap(source, reader, defaults);
    reader->Release();
    Rewind(written);
    const std::vector<int> good = Words(written);
    const int encodedWords = (good[4] + 3) / 4;
    const int alphaSizeAt = 6 + encodedWords;
    ASSERT_EQ(good[5 + encodedWords], 4);
    ASSERT_EQ(good[alphaSizeAt], 4);

    // Overwrites the four extension bytes and the first GUID dword. With the GUID changed, only
    // the extension can still lead to the reader, and "tstX" shows that its first three characters
    // are enough.
    auto withExtension = [&good](const char* extension, uint32_t guid) {
        std::vector<int> words = good;
        std::memcpy(&words[1], extension, 4);
        words[2] = static_cast<int>(guid);
        return words;
    };
    // Three bytes for four pixels still fill one dword, so the record keeps its length and only
    // the stated size is wrong.
    std::vector<int> shortAlpha = good;
    shortAlpha[alphaSizeAt] = 3;

    const struct
    {
        const char* Name;
        std::vector<int> Words;
        int Result;
        bool ColoursApplied;
        bool AlphaApplied;
    } cases[] = {
        {"intact", good, 1, true, true},
        {"no reader for the extension", withExtension("zzz", 0x1234), 0, false, false},
        {"extension stored without terminator", withExtension("tstX", 0x1234), 1, true, true},
        {"alpha plane of the wrong size", shortAlpha, 1, true, false},
    };
    for (const auto& testCase : cases) {
        std::vector<int> words = testCase.Words;
        words.push_back(555);
        OXStateChunk chunk = ChunkOfWords(words);
        std::vector<uint32_t> targetStorage;
        NuImageDescEx target = ArgbImage(2, 2, targetStorage);
        targetStorage.assign(4, 0x00ABCDEF);
        EXPECT_EQ(chunk.ReadReaderBitmap(target), testCase.Result) << testCase.Name;
        EXPECT_EQ(chunk.ReadInt(), 555) << testCase.Name;
        const uint32_t colours = testCase.ColoursApplied ? 0 : 0xABCDEF;
        for (int index = 0; index < 4; ++index) {
            EXPECT_EQ(targetStorage[index] & 0xFFFFFF, colours) << testCase.Name;
            // Three outcomes: the source alpha, such as 0x11, when the plane was used; 0xFF when
            // only the colours were; and 0, which the target held before, when nothing was
            // applied.
            const uint32_t alpha = testCase.AlphaApplied ? storage[index] >> 24 : (testCase.ColoursApplied ? 0xFF : 0);
            EXPECT_EQ(targetStorage[index] >> 24, alpha) << testCase.Name;
        }
    }

    // A picture of another size than the target is not applied.
    OXStateChunk chunk = ChunkOfWords(good);
    std::vector<uint32_t> largerStorage;
    NuImageDescEx larger = ArgbImage(3, 2, largerStorage);
    largerStorage.assign(6, 0x12345678);
    EXPECT_EQ(chunk.ReadReaderBitmap(larger), 0);
    EXPECT_EQ(largerStorage, std::vector<uint32_t>(6, 0x12345678));
}

TEST_F(OXStateChunkImagesTest, TaggedBitmapsRoundTripThroughTheirReader)
{
    std::vector<uint32_t> storage;
    NuImageDescEx image = ArgbImage(2, 2, storage);
    storage = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    void* bitmap = NuCreateBitmap(image);
    ASSERT_NE(bitmap, nullptr);

    OXStateChunk chunk;
    chunk.StartWrite();
    chunk.WriteBitmap(bitmap, ".xyz"); // no reader: encoded by the "bmp" reader
    chunk.WriteBitmap(nullptr, "tst");
    chunk.WriteBitmap(bitmap, "tst");
    Rewind(chunk);
    const std::vector<int> words = Words(chunk);
    // The block size is stored twice, once for the bitmap and once by the buffer that holds it,
    // and the tag comes right after.
    EXPECT_EQ(words[0], words[1]);
    EXPECT_EQ(std::memcmp(&words[2], "OXBMP", 5), 0);

    NuImageDescEx read;
    uint8_t* pixels = chunk.ReadBitmap2(read);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(read.Width, 2);
    ASSERT_EQ(read.Height, 2);
    std::vector<uint32_t> copy(4);
    std::memcpy(copy.data(), pixels, 16);
    EXPECT_EQ(copy, storage);
    OXDeletePointer(pixels);
    // The palette is handed to the caller as well and is freed apart from the pixels.
    OXDeletePointer(read.Palette);

    EXPECT_EQ(chunk.ReadBitmap2(read), nullptr) << "a failed write stores two 0 dwords";
    // "OXTST" is no known tag: the whole block is read as TGA and fails.
    EXPECT_EQ(chunk.ReadBitmap(), nullptr);
    NuDeleteBitmap(bitmap);

    // An untagged block is TGA data from its first byte.
    std::vector<uint32_t> encoded = {0x304D4254, 1, 1, 0xFF445566};
    OXStateChunk untagged;
    untagged.StartWrite();
    // The 16 written here and the size WriteBuffer stores itself give the same doubled size as a
    // block made by WriteBitmap.
    untagged.WriteInt(16);
    untagged.WriteBuffer(16, encoded.data());
    Rewind(untagged);
    void* decoded = untagged.ReadBitmap();
    EXPECT_NE(decoded, nullptr);
    NuDeleteBitmap(decoded);
}
