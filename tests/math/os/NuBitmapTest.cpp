/*
 * Checks bitmap handles made from caller-described images: reading them back as 32-bit pixels,
 * copying them into another image, and drawing text into them. Each test builds an image in
 * memory, turns it into a bitmap and compares what comes back by pixel position. The caller owns
 * both the bitmap handle and any converted pixel buffer, and releases them through different
 * calls.
 */
#include "NuBitmap.h"
#include "NuFont.h"
#include "NuMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A 24-bit image whose pixel (x, y) encodes its own position.
struct TestImage
{
    // Describes the buffer in pixels through a raw pointer, so the vector must not be resized once
    // the constructor has run.
    NuImageDescEx desc;
    std::vector<uint8_t> pixels;

    TestImage(int width, int height, bool fill = true)
    {
        desc.Width = width;
        desc.Height = height;
        desc.BitsPerPixel = 24;
        // With width 6 a row takes 19 bytes, where a DIB would pad it to 20, so code that assumes
        // its own pitch reads the wrong pixels.
        desc.BytesPerLine = width * 3 + 1; // deliberately not a DIB pitch
        desc.RedMask = 0xFF0000;
        desc.GreenMask = 0xFF00;
        desc.BlueMask = 0xFF;
        pixels.assign(static_cast<size_t>(desc.BytesPerLine) * height, 0);
        desc.Image = pixels.data();
        for (int y = 0; fill && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* pixel = Pixel(x, y);
                // Blue carries the column and green the row, so a swapped axis or flipped rows
                // show up as wrong values. The byte holds x * 10 without wrapping only up to x =
                // 25.
                pixel[0] = static_cast<uint8_t>(x * 10); // blue
                pixel[1] = static_cast<uint8_t>(y * 10); // green
                pixel[2] = 0x80;                         // red
            }
    }
    uint8_t* Pixel(int x, int y) { return pixels.data() + static_cast<size_t>(y) * desc.BytesPerLine + x * 3; }
};

} // namespace

// The 24-bit source comes back as 32-bit pixels with a pitch of 5 * 4 = 20 bytes, and the alpha
// byte, which the source lacks, must be filled with 0xFF.
TEST(NuBitmapTest, ConvertGivesRowsTopFirstWithFullAlpha)
{
    TestImage image(5, 3);
    void* bitmap = NuCreateBitmap(image.desc);
    ASSERT_NE(bitmap, nullptr);

    NuImageDescEx desc;
    uint8_t* pixels = NuConvertBitmap(bitmap, desc);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(desc.Size, 64u);
    EXPECT_EQ(desc.Width, 5);
    EXPECT_EQ(desc.Height, 3);
    EXPECT_EQ(desc.BytesPerLine, 20);
    EXPECT_EQ(desc.BitsPerPixel, 32);
    EXPECT_EQ(desc.AlphaMask, 0xFF000000u);
    EXPECT_EQ(desc.Image, pixels);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint8_t* pixel = pixels + y * 20 + x * 4;
            EXPECT_EQ(pixel[0], x * 10);
            EXPECT_EQ(pixel[1], y * 10);
            EXPECT_EQ(pixel[2], 0x80);
            EXPECT_EQ(pixel[3], 0xFF);
        }
    // The converted buffer belongs to the caller and is separate from the bitmap, so both are
    // released.
    mydelete(pixels);
    NuDeleteBitmap(bitmap);
}

TEST(NuBitmapTest, CreateRefusesEmptyImagesAndKeepsSizeWithoutPixels)
{
    // With width 0 the pitch is still 1, so the buffer has 3 bytes and Image is not null: the
    // refusal must come from the width.
    TestImage empty(0, 3);
    EXPECT_EQ(NuCreateBitmap(empty.desc), nullptr);

    // Only the size is set here and the other fields keep their defaults. A bitmap must still
    // result, and it must report that size when converted.
    NuImageDescEx sizeOnly;
    sizeOnly.Width = 7;
    sizeOnly.Height = 2;
    void* bitmap = NuCreateBitmap(sizeOnly);
    ASSERT_NE(bitmap, nullptr);
    NuImageDescEx desc;
    uint8_t* pixels = NuConvertBitmap(bitmap, desc);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(desc.Width, 7);
    EXPECT_EQ(desc.Height, 2);
    mydelete(pixels);
    NuDeleteBitmap(bitmap);

    EXPECT_EQ(NuConvertBitmap(nullptr, desc), nullptr);
    // The address of a plain int is not null, so a null check alone would not refuse it.
    int notABitmap = 0;
    EXPECT_EQ(NuConvertBitmap(&notABitmap, desc), nullptr);
    EXPECT_EQ(NuConvertBitmapTo24(nullptr), nullptr);
}

TEST(NuBitmapTest, TwentyFourBitBitmapNeedsNoCopy)
{
    TestImage image(4, 4);
    void* bitmap = NuCreateBitmap(image.desc);
    // The same handle comes back, so there is one object and one delete. A caller must compare the
    // two handles before it deletes both.
    EXPECT_EQ(NuConvertBitmapTo24(bitmap), bitmap);
    NuDeleteBitmap(bitmap);
}

TEST(NuBitmapTest, CopyBitmapBringsTheBitmapIntoTheImage)
{
    TestImage original(6, 4);
    void* bitmap = NuCreateBitmap(original.desc);
    ASSERT_NE(bitmap, nullptr);
    // This buffer starts as zeros while each source pixel has red 0x80, so a copy that did nothing
    // would fail the comparison.
    TestImage copy(6, 4, false);
    ASSERT_EQ(NuCopyBitmap(bitmap, copy.desc), 1);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            for (int channel = 0; channel < 3; ++channel)
                ASSERT_EQ(copy.Pixel(x, y)[channel], original.Pixel(x, y)[channel]) << x << "," << y;
    NuDeleteBitmap(bitmap);
}

// The text sprite's sequence: image -> bitmap, text drawn into the bitmap,
// bitmap copied back; the text must reach the image, at the top.
TEST(NuBitmapTest, TextDrawnIntoTheBitmapReachesTheImage)
{
    TestImage image(120, 40, false);
    // White pixels make the text, drawn in colour 0, the only dark thing in the image.
    std::fill(image.pixels.begin(), image.pixels.end(), 0xFF);
    void* bitmap = NuCreateBitmap(image.desc);
    void* font = NuCreateFont("DejaVu Sans", -14, 400, 0, 0);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_NE(font, nullptr);
    OXRECT rect{ 0, 0, 120, 40 };
    ASSERT_EQ(NuDrawBitmapText(bitmap, font, "Text", &rect, NU_TEXT_LEFT | NU_TEXT_TOP, 0x00FFFFFF, 0), 1);
    ASSERT_EQ(NuCopyBitmap(bitmap, image.desc), 1);

    // First and last row holding a dark pixel. Flipped rows would move text from near row 0 to
    // near row 39, past the limit of 20. The check on inkTop is needed too, because without any
    // ink inkBottom stays -1 and passes.
    int inkTop = -1;
    int inkBottom = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 120; ++x)
            if (image.Pixel(x, y)[0] < 0x80) {
                if (inkTop < 0)
                    inkTop = y;
                inkBottom = y;
            }
    EXPECT_GE(inkTop, 0) << "no text reached the image";
    EXPECT_LT(inkBottom, 20) << "the text must stay at the top, rows not flipped";
    NuDeleteFont(font);
    NuDeleteBitmap(bitmap);
}

TEST(NuBitmapTest, CopyBitmapRefusesWhatItCannotCopy)
{
    TestImage source(6, 4);
    void* bitmap = NuCreateBitmap(source.desc);
    // One column narrower than the bitmap: a size mismatch must be refused outright, not cut to
    // fit. Its zeroed pixels would show red 0x80 wherever a copy had written.
    TestImage smaller(5, 4, false);
    TestImage noPixels(6, 4, false);
    noPixels.desc.Image = nullptr;

    EXPECT_EQ(NuCopyBitmap(nullptr, source.desc), 0);
    EXPECT_EQ(NuCopyBitmap(bitmap, noPixels.desc), 0);
    EXPECT_EQ(NuCopyBitmap(bitmap, smaller.desc), 0);
    for (uint8_t value : smaller.pixels)
        ASSERT_EQ(value, 0) << "a refused copy leaves the image alone";
    NuDeleteBitmap(bitmap);
}
