/*
 * Checks how OXBitmapData keeps its slots of pixels, loads and saves them through the registered
 * picture readers, and writes them to and reads them from state chunks. The fixture gives each
 * test a context and a temporary folder; WritePicture puts source pictures there, which tests load
 * back to compare single pixels. The bitmaps local to a test body are gone when it ends, so
 * TearDown can require that the readers hold no live block. The last test turns to the free
 * functions that load and save a bitmap.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NuBitmap.h"
#include "NuMemory.h"
#include "OXBitmapData.h"
#include "OXBitmapHelpers.h"
#include "OXContext.h"
#include "OXFile.h"
#include "OXGlobals.h"
#include "OXStateChunk.h"
#include "OXUtilities.h"
#include "TestBitmapReader.h"

namespace {

// Chunk identifiers handed to DumpToChunk and ReadFromChunk as a set. The tests below find encoded
// pictures under index 1, raw pixels under index 2 and slot file names under index 3.
const uint32_t Sections[5] = {0x100, 0x200, 0x300, 0x400, 0x500};

class OXBitmapDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        ASSERT_TRUE(RegisterTestReaders());
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
        // The running test's name goes into the folder name, so tests of this fixture do not meet
        // each other's files.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("OXBitmapDataTest_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        OXCloseContext(m_Context);
        // Counted once the context is closed, so that anything it held has been released by then,
        // and before OXShutdown.
        EXPECT_EQ(TestReaders().LiveBlocks, 0);
        OXShutdown();
        std::filesystem::remove_all(m_Folder);
    }

    std::string PathOf(const char* name) const { return (m_Folder / name).string(); }

    // A picture file of the "tsa" reader, one colour everywhere.
    std::string WritePicture(const char* name, int width, int height, uint32_t colour)
    {
        OXBitmapData picture;
        EXPECT_EQ(picture.CreateImage(width, height, 32, 0), 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                picture.SetPixel(x, y, colour, 0);
        const std::string path = PathOf(name);
        EXPECT_GT(picture.SaveImage(path.c_str(), 0, 0), 0);
        return path;
    }

    OXContext* m_Context = nullptr;
    std::filesystem::path m_Folder;
};

} // namespace

TEST_F(OXBitmapDataTest, CreateImageTakesOrChecksTheCommonSize)
{
    OXBitmapData data;
    EXPECT_EQ(data.GetWidth(), -1);
    EXPECT_EQ(data.CreateImage(64, 64, 32, 0), 1);
    EXPECT_EQ(data.GetSlotCount(), 1);
    // A new image is opaque black, not transparent: alpha is 0xFF and the colours are 0.
    EXPECT_EQ(data.GetPixel(10, 10), 0xFF000000u);
    EXPECT_TRUE(data.ToRestore());
    NuImageDescEx desc;
    EXPECT_EQ(data.GetImageDesc(desc), 1);
    EXPECT_EQ(desc.Width, 64);
    // 64 pixels of 4 bytes make a line of 256. The description carries the layout alone; its Image
    // pointer stays null.
    EXPECT_EQ(desc.BytesPerLine, 256);
    EXPECT_EQ(desc.Image, nullptr);

    // Slots share one size. Slot 1 cannot bring 32 x 32 beside the 64 x 64 of slot 0, but slot 0
    // may change size while it is the sole slot.
    EXPECT_EQ(data.CreateImage(32, 32, 32, 1), 0);
    EXPECT_EQ(data.CreateImage(32, 32, 32, 0), 1);
    EXPECT_EQ(data.GetWidth(), 32);
    EXPECT_EQ(data.CreateImage(32, 32, 32, 2), 1);
    EXPECT_EQ(data.GetSlotCount(), 3);
    EXPECT_EQ(data.CreateImage(-1, 32, 32, 0), 0);
    // 65536 x 65536 pixels of 4 bytes are 2^34 bytes; in 32 bits that product would wrap to 0 and
    // look like a tiny image.
    EXPECT_EQ(data.CreateImage(0x10000, 0x10000, 32, 0), 0);
}

TEST_F(OXBitmapDataTest, InvalidDataTakingANewSizeDropsPixelsOfTheOldOne)
{
    OXBitmapData data;
    ASSERT_EQ(data.CreateImage(4, 4, 32, 0), 1);
    ASSERT_EQ(data.CreateImage(4, 4, 32, 1), 1);
    // A size of 0 x 0 fails and also drops the common size, so the next CreateImage may set a new
    // one, even through slot 1. Slot 0 was made with 64 bytes, whereas 64 x 64 needs 16384.
    EXPECT_EQ(data.CreateImage(0, 0, 32, 0), 0); // the data is invalid now
    ASSERT_EQ(data.CreateImage(64, 64, 32, 1), 1);
    EXPECT_EQ(data.LockSurfacePtr(0), nullptr) << "a 4 x 4 block must not be read as 64 x 64";
    EXPECT_NE(data.LockSurfacePtr(1), nullptr);
}

TEST_F(OXBitmapDataTest, SlotCountsAndCurrentSlot)
{
    OXBitmapData data;
    ASSERT_EQ(data.CreateImage(8, 8, 32, 0), 1);
    // With no slots the current slot is -1; when slots come back it becomes 0. Slots made by a
    // count alone have no pixels to lock.
    EXPECT_EQ(data.SetSlotCount(0), 1);
    EXPECT_EQ(data.GetCurrentSlot(), -1);
    EXPECT_EQ(data.SetSlotCount(3), 1);
    EXPECT_EQ(data.GetSlotCount(), 3);
    EXPECT_EQ(data.GetCurrentSlot(), 0);
    EXPECT_EQ(data.LockSurfacePtr(1), nullptr);
    EXPECT_EQ(data.SetSlotCount(-1), 0);

    // Releasing the current last slot moves to the new last one.
    OXBitmapData slots;
    for (int slot = 0; slot < 3; ++slot)
        ASSERT_EQ(slots.CreateImage(4, 4, 32, slot), 1);
    ASSERT_EQ(slots.SetCurrentSlot(2), 1);
    // Three slots take indices 0 to 2, so 3 is refused and the current slot stays 2.
    EXPECT_EQ(slots.SetCurrentSlot(3), 0);
    EXPECT_EQ(slots.ReleaseSlot(2), 1);
    EXPECT_EQ(slots.GetCurrentSlot(), 1);
    EXPECT_EQ(slots.ReleaseSlot(5), 0);

    // A cube map changes faces without asking for an upload.
    OXBitmapData cube;
    cube.SetCubeMap(1);
    EXPECT_TRUE(cube.IsCubeMap());
    EXPECT_EQ(cube.GetSlotCount(), 6);
    EXPECT_EQ(cube.SetCurrentSlot(1), 1);
    EXPECT_FALSE(cube.ToRestore());
    OXBitmapData plain;
    plain.SetSlotCount(2);
    EXPECT_EQ(plain.SetCurrentSlot(1), 1);
    EXPECT_TRUE(plain.ToRestore());
}

TEST_F(OXBitmapDataTest, PixelsOutsideTheImageAreIgnored)
{
    OXBitmapData data;
    ASSERT_EQ(data.CreateImage(4, 3, 32, 0), 1);
    EXPECT_EQ(data.SetPixel(3, 2, 0x12345678), 1);
    EXPECT_EQ(data.GetPixel(3, 2), 0x12345678u);
    // One step past each side, and one point far away. Without a check on x, (4, 0) would land on
    // pixel 4 of the buffer, which is (0, 1) on the next line.
    const int outside[][2] = {{-1, 0}, {0, -1}, {4, 0}, {0, 3}, {1000000, 1000000}};
    for (const auto& point : outside) {
        EXPECT_EQ(data.SetPixel(point[0], point[1], 0xFFFFFFFF), 0);
        EXPECT_EQ(data.GetPixel(point[0], point[1]), 0u);
    }
    EXPECT_EQ(data.GetPixel(0, 0, 7), 0u);
}

TEST_F(OXBitmapDataTest, TransparentColourKeyClearsLowBitsAndSetsAlpha)
{
    OXBitmapData data;
    data.SetTransparentColor(0x00FF00FF);
    std::vector<uint32_t> pixels = {0x00FF00FF, 0x12FE00FF, 0xFFFF00FE, 0x00FF02FF, 0x80123457};
    NuImageDescEx desc;
    desc.Width = 5;
    desc.Height = 1;
    desc.BitsPerPixel = 32;
    desc.BytesPerLine = 20;
    desc.Image = reinterpret_cast<uint8_t*>(pixels.data());
    data.SetAlphaForTransparentColor(desc);
    // The lowest bit of each colour byte is cleared before the comparison, and the source alpha is
    // ignored. 0x12FE00FF becomes 0xFE00FE, equal to the key after the same clearing, and gets
    // alpha 0; 0x00FF02FF becomes 0xFE02FE, differs, and gets alpha 0xFF.
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0x00FE00FE, 0x00FE00FE, 0x00FE00FE, 0xFFFE02FE, 0xFF123456}));
}

TEST_F(OXBitmapDataTest, PicturesLoadAndSaveThroughReaders)
{
    const std::string path = WritePicture("red.tsa", 3, 2, 0x80FF0000);
    OXBitmapData data;
    EXPECT_EQ(data.LoadSlotImage(path.c_str(), 2), 1);
    EXPECT_EQ(data.GetSlotCount(), 3);
    EXPECT_EQ(data.GetPixel(2, 1, 2), 0x80FF0000u);
    EXPECT_STREQ(data.GetSlotFileName(2), path.c_str());
    ASSERT_NE(data.GetSaveFormat(), nullptr);
    // Loading also picks the reader of the picture as the save format; its data pointer stays
    // null.
    EXPECT_EQ(data.GetSaveFormat()->m_ReaderGuid, TestAlphaReaderGuid);
    EXPECT_EQ(data.GetSaveFormat()->m_Data, nullptr);

    // Another size cannot join three slots: the count is put back.
    const std::string other = WritePicture("wide.tsa", 5, 5, 0xFF00FF00);
    EXPECT_EQ(data.LoadSlotImage(other.c_str(), 4), 0);
    EXPECT_EQ(data.GetSlotCount(), 3);
    EXPECT_EQ(data.LoadSlotImage(PathOf("missing.tsa").c_str(), 0), 0);
    EXPECT_EQ(data.LoadSlotImage(PathOf("unknown.zzz").c_str(), 0), 0);

    // Saved with the save format: the file gets the format's extension.
    EXPECT_GT(data.SaveImage(PathOf("copy.bmp").c_str(), 2, 1), 0);
    OXBitmapData copy;
    EXPECT_EQ(copy.LoadSlotImage(PathOf("copy.tsa").c_str(), 0), 1);
    EXPECT_EQ(copy.GetPixel(0, 0), 0x80FF0000u);

    // SaveImageAlpha turns alpha into an opaque grey: 0x80 in the source gives 0xFF808080.
    EXPECT_GT(data.SaveImageAlpha(PathOf("alpha.tsa").c_str(), 2), 0);
    OXBitmapData alpha;
    EXPECT_EQ(alpha.LoadSlotImage(PathOf("alpha.tsa").c_str(), 0), 1);
    EXPECT_EQ(alpha.GetPixel(1, 1), 0xFF808080u);

    // Both sides double, so the last pixel moves from (2, 1) to (5, 3). Slot 0 never got a
    // picture, as both loads into it failed, and reads as opaque black after the resize.
    EXPECT_EQ(data.ResizeImages(6, 4), 1);
    EXPECT_EQ(data.GetWidth(), 6);
    EXPECT_EQ(data.GetPixel(5, 3, 2), 0x80FF0000u);
    EXPECT_EQ(data.GetPixel(5, 3, 0), 0xFF000000u);
}

TEST_F(OXBitmapDataTest, MovieReplacesTheSlotOperations)
{
    OXBitmapData data;
    EXPECT_EQ(data.LoadMovieFile("broken.tmv"), 0);
    EXPECT_EQ(data.GetMovieReader(), nullptr);
    ASSERT_EQ(data.LoadMovieFile("clip.tmv"), 1);
    EXPECT_EQ(data.GetSlotCount(), TestMovieFrames);
    EXPECT_EQ(data.GetCurrentSlot(), 0);
    EXPECT_EQ(data.GetPixel(1, 0), TestMoviePixel(0, 1, 0));
    // While a movie is attached its frames stand in for slots, so the count cannot be changed and
    // nothing can be released.
    EXPECT_EQ(data.SetSlotCount(1), 0);
    EXPECT_EQ(data.ReleaseSlot(0), 0);
    EXPECT_EQ(data.ReleaseAllSlots(), 0);
    EXPECT_EQ(data.SetCurrentSlot(2), 1);
    EXPECT_EQ(data.GetCurrentSlot(), 2);
    EXPECT_EQ(data.GetPixel(0, 1), TestMoviePixel(2, 0, 1));
    EXPECT_EQ(data.SetCurrentSlot(3), 0);
    data.SetMovieInfo(nullptr);
    EXPECT_EQ(TestReaders().LiveReaders, 0);
    EXPECT_EQ(data.GetSlotCount(), 1);
}

TEST_F(OXBitmapDataTest, DumpToChunkStoresPixelsOrNamesByOption)
{
    OXFile file(m_Context);
    // With this option, names replace the pixels when a file is given and every slot has a name; a
    // slot without one could not be restored if its pixels were left out.
    const struct
    {
        const char* Name;
        OX_TEXTURE_SAVEOPTIONS Options;
        bool WithFile;
        bool AllNamed;
        bool PixelsStored;
    } cases[] = {
        {"names asked for, a slot without name", OX_TEXTURE_SAVE_FILENAMES, true, false, true},
        {"names asked for, names everywhere", OX_TEXTURE_SAVE_FILENAMES, true, true, false},
        {"no file", OX_TEXTURE_SAVE_FILENAMES, false, true, true},
    };
    for (const auto& testCase : cases) {
        OXBitmapData data;
        data.SetSaveOptions(testCase.Options);
        ASSERT_EQ(data.CreateImage(2, 2, 32, 0), 1);
        ASSERT_EQ(data.CreateImage(2, 2, 32, 1), 1);
        data.SetPixel(1, 1, 0xFF00FF00, 1);
        data.SetSlotFileName(0, "C:\\art\\first.tsa");
        if (testCase.AllNamed)
            data.SetSlotFileName(1, "second.tsa");

        OXStateChunk chunk;
        chunk.StartWrite();
        ASSERT_EQ(data.DumpToChunk(&chunk, m_Context, testCase.WithFile ? &file : nullptr, Sections), 1);
        chunk.CloseChunk();

        // The raw section is written even when names replace the pixels: its count is still 2, and
        // ReadRawBitmap then returns null for the slot.
        EXPECT_EQ(chunk.SeekIdentifier(Sections[2]) != 0, true) << testCase.Name;
        EXPECT_EQ(chunk.ReadInt(), 2);
        NuImageDescEx desc;
        uint8_t* first = chunk.ReadRawBitmap(desc);
        EXPECT_EQ(first != nullptr, testCase.PixelsStored) << testCase.Name;
        OXDeletePointer(first);
        ASSERT_NE(chunk.SeekIdentifier(Sections[3]), 0);
        EXPECT_EQ(chunk.ReadInt(), 2);
        XString name;
        chunk.ReadString(name);
        EXPECT_STREQ(name.CStr(), "first.tsa") << "stored without its folders";
    }
}

TEST_F(OXBitmapDataTest, ChunkRoundTripsRestoreTheSlots)
{
    OXFile file(m_Context);
    const std::string first = WritePicture("first.tsa", 2, 2, 0xFF0000FF);
    const std::string second = WritePicture("second.tsa", 2, 2, 0xFF00FF00);

    // Names only: every slot is loaded from its file.
    {
        OXStateChunk chunk;
        chunk.StartWrite();
        // The names section is written by hand here: the slot count, then one string per slot.
        chunk.WriteIdentifier(Sections[3]);
        chunk.WriteInt(2);
        chunk.WriteString(first.c_str());
        chunk.WriteString(second.c_str());
        chunk.CloseChunk();
        OXBitmapData data;
        EXPECT_EQ(data.ReadFromChunk(&chunk, m_Context, nullptr, Sections), 1);
        EXPECT_EQ(data.GetSlotCount(), 2);
        EXPECT_EQ(data.GetPixel(1, 1, 0), 0xFF0000FFu);
        EXPECT_EQ(data.GetPixel(1, 1, 1), 0xFF00FF00u);
    }

    // Encoded with the save format's reader, alpha kept exactly.
    {
        OXBitmapData source;
        ASSERT_EQ(source.LoadSlotImage(first.c_str(), 0), 1);
        // Slot 1 has no file behind it, so its pixel and its alpha of 0x40 can come back through
        // the encoded bytes alone.
        ASSERT_EQ(source.CreateImage(2, 2, 32, 1), 1);
        source.SetPixel(0, 1, 0x40302010, 1);
        source.SetSaveOptions(OX_TEXTURE_SAVE_ENCODED);
        OXStateChunk chunk;
        chunk.StartWrite();
        ASSERT_EQ(source.DumpToChunk(&chunk, m_Context, &file, Sections), 1);
        chunk.CloseChunk();
        EXPECT_NE(chunk.SeekIdentifier(Sections[1]), 0);

        OXBitmapData copy;
        EXPECT_EQ(copy.ReadFromChunk(&chunk, m_Context, nullptr, Sections), 1);
        EXPECT_EQ(copy.GetSlotCount(), 2);
        EXPECT_EQ(copy.GetPixel(1, 0, 0), 0xFF0000FFu);
        EXPECT_EQ(copy.GetPixel(0, 1, 1), 0x40302010u);
        EXPECT_STREQ(copy.GetSlotFileName(0), "first.tsa");
    }

    // A stated size whose picture does not decode makes no pixels.
    {
        OXStateChunk chunk;
        chunk.StartWrite();
        chunk.WriteIdentifier(Sections[1]);
        chunk.WriteInt(1);
        chunk.WriteInt(16000);
        chunk.WriteInt(16000);
        chunk.WriteInt(32);
        chunk.WriteInt(1);
        // The four bytes are three letters and their terminator, set against a stated picture of
        // 16000 x 16000 x 4 = 1,024,000,000 bytes. The result of the read is left unchecked; what
        // counts is that the slot has no pixels.
        chunk.WriteBufferNoSize(4, "zzz");
        chunk.WriteInt(0);
        chunk.CloseChunk();
        OXBitmapData data;
        data.ReadFromChunk(&chunk, m_Context, nullptr, Sections);
        EXPECT_EQ(data.LockSurfacePtr(0), nullptr);
    }

    // A damaged count fails without building slots.
    {
        OXStateChunk chunk;
        chunk.StartWrite();
        chunk.WriteIdentifier(Sections[2]);
        // No slot data follows the count, so a reader that believed it would build more than two
        // billion empty slots.
        chunk.WriteInt(0x7FFFFFFF);
        chunk.CloseChunk();
        OXBitmapData data;
        EXPECT_EQ(data.ReadFromChunk(&chunk, m_Context, nullptr, Sections), 0);
        EXPECT_EQ(data.GetSlotCount(), 0);
    }
}

TEST_F(OXBitmapDataTest, BitmapFilesFallBackToTheBmpReader)
{
    std::vector<uint32_t> pixels = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0};
    NuImageDescEx image;
    image.Width = 2;
    image.Height = 2;
    image.BitsPerPixel = 32;
    image.BytesPerLine = 8;
    image.RedMask = 0x00FF0000;
    image.GreenMask = 0x0000FF00;
    image.BlueMask = 0x000000FF;
    image.Image = reinterpret_cast<uint8_t*>(pixels.data());
    const std::string path = PathOf("picture.xyz");
    EXPECT_EQ(OXSaveBitmap(path.c_str(), image), 1);
    EXPECT_EQ(OXSaveBitmap("", image), 0);

    void* bitmap = OXLoadBitmap(path.c_str());
    ASSERT_NE(bitmap, nullptr);
    NuImageDescEx loaded;
    // The converted copy and the bitmap are separate allocations: mydelete frees the copy,
    // NuDeleteBitmap the bitmap.
    uint8_t* copy = NuConvertBitmap(bitmap, loaded);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::vector<uint32_t>(reinterpret_cast<uint32_t*>(copy), reinterpret_cast<uint32_t*>(copy) + 4), pixels);
    mydelete(copy);

    const std::string again = PathOf("again.tst");
    EXPECT_EQ(OXSaveBitmap(again.c_str(), bitmap), 1);
    EXPECT_EQ(OXSaveBitmap(again.c_str(), static_cast<void*>(nullptr)), 0);
    NuDeleteBitmap(bitmap);
    OXBitmapData data;
    EXPECT_EQ(data.LoadSlotImage(again.c_str(), 0), 1);
    EXPECT_EQ(data.GetPixel(1, 1), 0xFFA0B0C0u);
    EXPECT_EQ(OXLoadBitmap(PathOf("missing.tst").c_str()), nullptr);
}
