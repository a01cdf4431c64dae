// The splash picture read through the BMP decoder: whatever lies in
// "splash.bmp", a picture or no splash, never a crash.
#include "DecodedPicture.h"
#include "PlayerTestSupport.h"
#include "SplashWindow.h"

#include <filesystem>
#include <string>

namespace {

// A picture made by ImageMagick as a painter's program saves it.
std::string MakePicture(const TemporaryFolder& folder, const char* leaf, const char* arguments)
{
    const std::string path = folder / leaf;
    // The command's output, error text included, is dropped here, so a failed conversion only
    // shows when a caller reads or loads the file.
    CommandOutput(std::string("convert ") + arguments + " '" + path + "' 2>&1");
    return path;
}

} // namespace

TEST(SplashWindowTest, AMissingShortOrForeignFileIsNoSplash)
{
    // The shell prints nothing for a command it can't find, so the test is skipped rather than
    // failed on a machine without the tool.
    if (CommandOutput("command -v convert").empty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TemporaryFolder folder;
    const std::string whole = MakePicture(folder, "whole.bmp", "-size 40x30 xc:'#2050c0' -type TrueColor BMP3:");
    const std::string bytes = ReadText(whole);
    // The cuts below rely on this: substr(2) throws on a string shorter than 2, and size() - 54 is
    // unsigned and would wrap round.
    ASSERT_GT(bytes.size(), 54u);
    // Each entry fails at a different depth: "foreign.bmp" is whole but for its two signature
    // bytes, 14 bytes end right after the file header, and 34 stop 20 bytes into the 40-byte info
    // header.
    const struct {
        const char* Leaf;
        std::string Content;
    } cases[] = {
        {"empty.bmp", ""},
        {"signature.bmp", "BM"},
        {"foreign.bmp", "PK" + bytes.substr(2)},
        {"file-header.bmp", bytes.substr(0, 14)},
        {"half-header.bmp", bytes.substr(0, 34)},
    };
    // Shared by every load in this test; the failing ones run first, so the null check in the loop
    // meets a picture that has held no pixels yet.
    DecodedPicture picture;
    EXPECT_FALSE(SplashWindow::LoadPicture(folder / "missing.bmp", picture));
    EXPECT_FALSE(SplashWindow::LoadPicture("", picture));
    for (const auto& entry : cases) {
        WriteText(folder / entry.Leaf, entry.Content);
        EXPECT_FALSE(SplashWindow::LoadPicture(folder / entry.Leaf, picture)) << entry.Leaf;
        EXPECT_EQ(picture.Pixels, nullptr) << entry.Leaf;
    }
    // Pixel bits cut short read as black, as the picture reader reads them:
    // the rows stored last are the top ones.
    WriteText(folder / "half-pixels.bmp", bytes.substr(0, 54 + (bytes.size() - 54) / 2));
    ASSERT_TRUE(SplashWindow::LoadPicture(folder / "half-pixels.bmp", picture));
    EXPECT_EQ(picture.Pixels[0] | picture.Pixels[1] | picture.Pixels[2], 0);
    // First pixel of the bottom row, 29 rows of 40 four-byte pixels down. At 24 bits a stored row
    // takes 120 bytes, so half of 3600 keeps the 15 lower rows.
    EXPECT_EQ(picture.Pixels[4 * 40 * 29], 0xC0);

    // Loading over the half-black picture also shows that old pixels are replaced: the top left
    // turns from black to blue.
    ASSERT_TRUE(SplashWindow::LoadPicture(whole, picture));
    EXPECT_EQ(picture.Width, 40);
    EXPECT_EQ(picture.Height, 30);
    EXPECT_EQ(picture.Pixels[0], 0xC0); // blue, green, red
    EXPECT_EQ(picture.Pixels[1], 0x50);
    EXPECT_EQ(picture.Pixels[2], 0x20);
}

TEST(SplashWindowTest, APictureWithAColourTableShowsTheTablesColours)
{
    if (CommandOutput("command -v convert").empty())
        GTEST_SKIP() << "ImageMagick is not installed";
    TemporaryFolder folder;
    const std::string path =
        MakePicture(folder, "palette.bmp", "-size 1x1 xc:'#ff8000' xc:'#0010ff' -append -type Palette BMP3:");
    // Byte 28 is the low byte of the header's bits per pixel; BMP pixels of 8 bits or fewer are
    // indices into a colour table.
    ASSERT_LE(ReadText(path)[28], 8) << "no colour table";
    DecodedPicture picture;
    ASSERT_TRUE(SplashWindow::LoadPicture(path, picture));
    ASSERT_EQ(picture.Width, 1);
    ASSERT_EQ(picture.Height, 2);
    // Blue comes first, so #ff8000 reads 00 80 FF. Rows are one pixel wide, which puts the second
    // at offset 4.
    const uint8_t expected[] = {0x00, 0x80, 0xFF, 0xFF, 0x10, 0x00}; // top row first
    for (int index = 0; index < 3; ++index) {
        EXPECT_EQ(picture.Pixels[index], expected[index]) << index;
        EXPECT_EQ(picture.Pixels[4 + index], expected[3 + index]) << index;
    }
}

TEST(SplashWindowTest, TheBmpReadersFuzzCorpusNeverCrashesTheSplash)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PLAYER_BMP_CORPUS)) {
        DecodedPicture picture;
        // Either answer passes; only a picture reported as loaded must have a size.
        if (SplashWindow::LoadPicture(entry.path().string(), picture)) {
            EXPECT_GT(picture.Width, 0);
            EXPECT_GT(picture.Height, 0);
        }
        ++files;
    }
    // Keeps an empty or nearly empty corpus folder from passing unnoticed.
    EXPECT_GT(files, 10);
}
