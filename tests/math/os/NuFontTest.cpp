/*
 * Checks fonts by drawing text into bitmaps and measuring the pixels, and also covers the font
 * details read back, the code page 1252 conversion and the substitute faces. A drawing test
 * creates a font, draws on a white canvas, reads the canvas back and then looks for the box of
 * painted pixels. Blue background and red text keep the line's cell apart from its glyphs. Nothing
 * drawn after a read-back is seen until the next one. Exact sizes depend on the installed faces,
 * so most measurements are checked against ranges or against the rectangle.
 */
#include "NuFont.h"
#include "NuBitmap.h"
#include "NuCodePage1252.h"
#include "NuFontMetrics.h"
#include "NuMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// In these values red is the lowest byte, while in the pixels read back blue comes first. The
// background therefore shows in pixel[0] and the text in pixel[2].
const uint32_t backgroundColour = 0x00FF0000; // blue
const uint32_t textColour = 0x000000FF;       // red

// Starts inside out, with left and top larger than any canvas and right and bottom below zero, so
// the first pixel merged through min and max sets all four sides.
struct Box
{
    int left = 1 << 30;
    int top = 1 << 30;
    int right = -1; // exclusive
    int bottom = -1;
    bool IsEmpty() const { return right < 0; }
};

// A white bitmap, read back as 32-bit pixels, first row at the top.
class Canvas
{
public:
    Canvas(int width, int height) : m_Width(width), m_Height(height)
    {
        // This buffer is gone when the constructor returns while m_Bitmap lives on, so the class
        // relies on the bitmap holding its own pixels.
        std::vector<uint8_t> white(static_cast<size_t>(width) * height * 4, 0xFF);
        NuImageDescEx desc;
        desc.Width = width;
        desc.Height = height;
        desc.BitsPerPixel = 32;
        desc.BytesPerLine = width * 4;
        desc.RedMask = 0xFF0000;
        desc.GreenMask = 0xFF00;
        desc.BlueMask = 0xFF;
        desc.Image = white.data();
        m_Bitmap = NuCreateBitmap(desc);
    }
    ~Canvas()
    {
        NuDeleteBitmap(m_Bitmap);
        if (m_Pixels)
            mydelete(m_Pixels);
    }
    // A copy would share the handle and the buffer, and both destructors would release them.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    void* Bitmap() const { return m_Bitmap; }

    // Takes a fresh snapshot of the bitmap and releases the previous one. It returns void because
    // ASSERT macros need that, and a failure leaves only this method, not the test that called it.
    void ReadBack()
    {
        if (m_Pixels)
            mydelete(m_Pixels);
        NuImageDescEx desc;
        m_Pixels = NuConvertBitmap(m_Bitmap, desc);
        ASSERT_NE(m_Pixels, nullptr);
    }

    // Assumes rows of exactly m_Width * 4 bytes without padding, the pitch a converted 32-bit
    // bitmap has.
    const uint8_t* Pixel(int x, int y) const { return m_Pixels + (static_cast<size_t>(y) * m_Width + x) * 4; }
    bool IsWhite(int x, int y) const
    {
        const uint8_t* pixel = Pixel(x, y);
        return pixel[0] == 0xFF && pixel[1] == 0xFF && pixel[2] == 0xFF;
    }
    // Red well above blue: the text colour rather than the background.
    bool IsText(int x, int y) const { return Pixel(x, y)[2] > Pixel(x, y)[0] + 64; }

    // Covers everything that is not white, background as well as glyphs. A single painted pixel at
    // (3, 5) gives left 3, top 5, right 4 and bottom 6, so right - left is the width.
    Box InkBox() const
    {
        Box box;
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x)
                if (!IsWhite(x, y)) {
                    box.left = std::min(box.left, x);
                    box.top = std::min(box.top, y);
                    box.right = std::max(box.right, x + 1);
                    box.bottom = std::max(box.bottom, y + 1);
                }
        return box;
    }
    // Counts glyph pixels only. Smoothed edges that are mostly background fall under the threshold
    // in IsText and are left out.
    int TextPixels() const
    {
        int count = 0;
        for (int y = 0; y < m_Height; ++y)
            for (int x = 0; x < m_Width; ++x)
                count += IsText(x, y) ? 1 : 0;
        return count;
    }

    // A 24-bit BMP for a person to look at.
    void Save(const std::string& fileName) const
    {
        // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets (15 +
        // 3) & ~3 = 16.
        const int pitch = (m_Width * 3 + 3) & ~3;
        const uint32_t imageSize = static_cast<uint32_t>(pitch * m_Height);
        // 14 bytes of file header and 40 of image header. Fields not written below stay 0, which
        // for the compression field means plain pixels.
        uint8_t header[54] = { 'B', 'M' };
        // Writes the lowest byte first, as the format requires, whatever the byte order of the
        // machine.
        const auto put32 = [&header](int offset, uint32_t value) {
            for (int byte = 0; byte < 4; ++byte)
                header[offset + byte] = static_cast<uint8_t>(value >> (8 * byte));
        };
        // For a 240 by 80 canvas the pitch is 720, the image takes 57600 bytes and the file 57654.
        put32(2, 54 + imageSize);
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(m_Width));
        put32(22, static_cast<uint32_t>(m_Height));
        header[26] = 1;
        header[28] = 24;
        put32(34, imageSize);
        std::FILE* file = std::fopen(fileName.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(header, 1, sizeof(header), file);
        // Only the pixel bytes are overwritten for each row, so any padding at the end stays zero.
        std::vector<uint8_t> row(static_cast<size_t>(pitch), 0);
        // A positive height in the header means that the bottom row is stored first, hence the
        // backward loop.
        for (int y = m_Height - 1; y >= 0; --y) {
            for (int x = 0; x < m_Width; ++x)
                for (int channel = 0; channel < 3; ++channel)
                    row[x * 3 + channel] = Pixel(x, y)[channel];
            std::fwrite(row.data(), 1, row.size(), file);
        }
        std::fclose(file);
    }

private:
    int m_Width;
    int m_Height;
    void* m_Bitmap = nullptr;
    uint8_t* m_Pixels = nullptr;
};

enum class Place { Start, Middle, End };

// Checks one axis, with both ends exclusive. Start and End must match exactly.
void ExpectPlaced(Place place, int boxStart, int boxEnd, int rectStart, int rectEnd, const char* axis)
{
    switch (place) {
    case Place::Start:
        EXPECT_EQ(boxStart, rectStart) << axis;
        break;
    case Place::End:
        EXPECT_EQ(boxEnd, rectEnd) << axis;
        break;
    case Place::Middle:
        // Compares the doubled centres to avoid halves. A box 101 wide in 20 to 220 leaves 99
        // over, so it may start at 69 or 70. The sums are then 239 or 241 against 240, and a
        // difference of 1 is allowed.
        EXPECT_LE(std::abs((boxStart + boxEnd) - (rectStart + rectEnd)), 1) << axis;
        break;
    }
}

} // namespace

TEST(NuFontTest, CreateFontRefusesNullFaceAndZeroSize)
{
    EXPECT_EQ(NuCreateFont(nullptr, 12, 400, 0, 0), nullptr);
    EXPECT_EQ(NuCreateFont("Arial", 0, 400, 0, 0), nullptr);
}

// A positive size is in points and becomes pixels at 96 DPI: 20 * 96 / 72 = 26.67, reported as 27.
// A negative size is already in pixels, so -9 gives 9. The face name comes back as requested even
// when another face stands in for it.
TEST(NuFontTest, FontInfoRoundTrips)
{
    const struct
    {
        const char* face;
        int size;
        int weight;
        int italic;
        int underline;
        int height;
    } cases[] = {
        { "Arial", 12, 400, 0, 0, 16 }, // 12 points at 96 DPI
        { "Arial", -16, 700, 1, 0, 16 },
        { "Times New Roman", 20, 400, 0, 1, 27 },
        { "Courier New", 30, 1000, 1, 1, 40 },
        { "No Such Face Anywhere", -9, 0, 0, 0, 9 }, // the default face stands in
    };
    for (const auto& testCase : cases) {
        void* font = NuCreateFont(testCase.face, testCase.size, testCase.weight, testCase.italic, testCase.underline);
        ASSERT_NE(font, nullptr) << testCase.face;
        NUFONTINFO info;
        ASSERT_EQ(NuGetFontInfo(font, info), 1);
        EXPECT_STREQ(info.FaceName.CStr(), testCase.face);
        EXPECT_EQ(info.Height, testCase.height) << testCase.face;
        EXPECT_EQ(info.Weight, testCase.weight);
        EXPECT_EQ(info.Italic, testCase.italic);
        EXPECT_EQ(info.Underline, testCase.underline);
        NuDeleteFont(font);
    }
    NUFONTINFO info;
    EXPECT_EQ(NuGetFontInfo(nullptr, info), 0);
}

// 12 points are 12 * 96 / 72 = 16 pixels, so both fonts must give the same cell. Both lines start
// at the top left corner, which makes the right and bottom edges enough to compare.
TEST(NuFontTest, PointSizeDrawsAsItsPixelCharacterHeight)
{
    void* points = NuCreateFont("Arial", 12, 400, 0, 0);
    void* pixels = NuCreateFont("Arial", -16, 400, 0, 0);
    Canvas first(200, 40);
    Canvas second(200, 40);
    OXRECT rect{ 0, 0, 200, 40 };
    ASSERT_EQ(NuDrawBitmapText(first.Bitmap(), points, "Height", &rect, 0, backgroundColour, textColour), 1);
    ASSERT_EQ(NuDrawBitmapText(second.Bitmap(), pixels, "Height", &rect, 0, backgroundColour, textColour), 1);
    first.ReadBack();
    second.ReadBack();
    const Box a = first.InkBox();
    const Box b = second.InkBox();
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
    NuDeleteFont(points);
    NuDeleteFont(pixels);
}

// A negative size is the character (em) height: the cell, which the
// background fills, is taller by the font's ascent and descent beyond it.
TEST(NuFontTest, NegativeSizeIsTheCharacterHeight)
{
    void* font = NuCreateFont("DejaVu Sans", -20, 400, 0, 0);
    ASSERT_NE(font, nullptr);
    Canvas canvas(100, 60);
    OXRECT rect{ 0, 0, 100, 60 };
    ASSERT_EQ(NuDrawBitmapText(canvas.Bitmap(), font, "MMM", &rect, 0, backgroundColour, textColour), 1);
    canvas.ReadBack();
    const Box cell = canvas.InkBox();
    // If the size were taken as the cell height, the cell would be 20 rows and this would fail.
    EXPECT_GT(cell.bottom - cell.top, 20);
    EXPECT_LE(cell.bottom - cell.top, 26);
    // An M has no part below the baseline, so its first and last red rows span the height of a
    // capital.
    int capitalTop = -1;
    int capitalBottom = -1;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x)
            if (canvas.IsText(x, y)) {
                if (capitalTop < 0)
                    capitalTop = y;
                capitalBottom = y;
            }
    EXPECT_LT(capitalBottom - capitalTop + 1, 20) << "a capital is shorter than the em";
    EXPECT_GT(capitalBottom - capitalTop + 1, 10);
    NuDeleteFont(font);
}

TEST(NuFontTest, AlignmentPlacesTheLineInTheRectangle)
{
    // Where flags compete, centring wins over right, and bottom wins over vertical centring. With
    // no flags the line goes to the top left.
    const struct
    {
        int alignment;
        Place horizontal;
        Place vertical;
    } cases[] = {
        { 0, Place::Start, Place::Start },
        { NU_TEXT_LEFT | NU_TEXT_TOP, Place::Start, Place::Start },
        { NU_TEXT_CENTER, Place::Middle, Place::Start },
        { NU_TEXT_HCENTER, Place::Middle, Place::Start },
        { NU_TEXT_CENTER | NU_TEXT_HCENTER, Place::Middle, Place::Start },
        { NU_TEXT_CENTER | NU_TEXT_RIGHT, Place::Middle, Place::Start },
        { NU_TEXT_RIGHT, Place::End, Place::Start },
        { NU_TEXT_VCENTER, Place::Start, Place::Middle },
        { NU_TEXT_BOTTOM, Place::Start, Place::End },
        { NU_TEXT_BOTTOM | NU_TEXT_VCENTER, Place::Start, Place::End },
        { NU_TEXT_RIGHT | NU_TEXT_BOTTOM, Place::End, Place::End },
        { NU_TEXT_CENTER | NU_TEXT_VCENTER, Place::Middle, Place::Middle },
    };
    void* font = NuCreateFont("DejaVu Sans", -16, 400, 0, 0);
    ASSERT_NE(font, nullptr);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.alignment);
        Canvas canvas(240, 80);
        // Set in from the canvas edges, so a line placed against the canvas instead of the
        // rectangle is caught.
        OXRECT rect{ 20, 10, 220, 70 };
        // The byte 0x80 puts a character outside ASCII into the line. The background colour has
        // its top byte set here, which must not keep the call from succeeding.
        ASSERT_EQ(NuDrawBitmapText(canvas.Bitmap(), font, "Hello, \x80 world", &rect, testCase.alignment,
                                   0xFF000000 | backgroundColour, textColour),
                  1);
        canvas.ReadBack();
        // Goes to the working directory, one file for each alignment, and the test fails if the
        // file cannot be opened.
        canvas.Save("NuFontTest_Alignment" + std::to_string(testCase.alignment) + ".bmp");
        // The background is painted behind the text only, so the ink box is
        // the line's cell.
        const Box box = canvas.InkBox();
        ASSERT_FALSE(box.IsEmpty());
        EXPECT_GE(box.left, rect.left);
        EXPECT_GE(box.top, rect.top);
        EXPECT_LE(box.right, rect.right);
        EXPECT_LE(box.bottom, rect.bottom);
        // The line must be narrower than the 200 by 60 rectangle and lower too. If it filled the
        // rectangle, start, middle and end would coincide and the placement checks would prove
        // nothing.
        EXPECT_LT(box.right - box.left, 200);
        EXPECT_LT(box.bottom - box.top, 30);
        ExpectPlaced(testCase.horizontal, box.left, box.right, rect.left, rect.right, "horizontal");
        ExpectPlaced(testCase.vertical, box.top, box.bottom, rect.top, rect.bottom, "vertical");
        // The background alone would satisfy the checks on the box, so this makes sure that glyphs
        // were drawn as well.
        EXPECT_GT(canvas.TextPixels(), 100);
    }
    NuDeleteFont(font);
}

TEST(NuFontTest, TextIsClippedToTheRectangle)
{
    void* font = NuCreateFont("DejaVu Sans", -16, 400, 0, 0);
    Canvas canvas(200, 40);
    // Only 30 by 10 pixels, smaller than the line's cell both ways. The background must then fill
    // the rectangle exactly, so the box shows painting outside it as well as clipping too early.
    OXRECT rect{ 10, 5, 40, 15 };
    ASSERT_EQ(NuDrawBitmapText(canvas.Bitmap(), font, "A line far wider than its box", &rect, 0, backgroundColour,
                               textColour),
              1);
    canvas.ReadBack();
    canvas.Save("NuFontTest_Clipped.bmp");
    const Box box = canvas.InkBox();
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 5);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 15);
    NuDeleteFont(font);
}

// Each call gets one thing wrong and the rest right, so a result of 0 can be traced to that
// argument.
TEST(NuFontTest, DrawingRefusesMissingArguments)
{
    void* font = NuCreateFont("DejaVu Sans", -16, 400, 0, 0);
    Canvas canvas(20, 20);
    OXRECT rect{ 0, 0, 20, 20 };
    int notAnObject = 0;
    EXPECT_EQ(NuDrawBitmapText(nullptr, font, "x", &rect, 0, 0, 0), 0);
    EXPECT_EQ(NuDrawBitmapText(canvas.Bitmap(), nullptr, "x", &rect, 0, 0, 0), 0);
    EXPECT_EQ(NuDrawBitmapText(canvas.Bitmap(), font, nullptr, &rect, 0, 0, 0), 0);
    EXPECT_EQ(NuDrawBitmapText(canvas.Bitmap(), font, "x", nullptr, 0, 0, 0), 0);
    EXPECT_EQ(NuDrawBitmapText(canvas.Bitmap(), &notAnObject, "x", &rect, 0, 0, 0), 0);
    // Both handles are genuine here, but each is of the wrong kind, so checking that a handle
    // exists is not enough.
    EXPECT_EQ(NuDrawBitmapText(font, canvas.Bitmap(), "x", &rect, 0, 0, 0), 0) << "handles swapped";
    NuDeleteFont(font);
    // The pointer still has its old value after the deletion, so drawing has to notice that it no
    // longer names a font.
    EXPECT_EQ(NuDrawBitmapText(canvas.Bitmap(), font, "x", &rect, 0, 0, 0), 0) << "deleted font";
}

TEST(NuFontTest, CodePage1252RoundTripsThroughUnicode)
{
    EXPECT_EQ(NuCodePage1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(NuCodePage1252ToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(NuCodePage1252ToUnicode(0xE9), U'\u00E9');
    // Starts at 1 because 0 is the answer for a character the code page lacks, as U+0100 shows
    // below. All other bytes must survive the round trip, so no two of them may map to the same
    // character.
    for (int byte = 1; byte < 256; ++byte)
        EXPECT_EQ(NuUnicodeToCodePage1252(NuCodePage1252ToUnicode(static_cast<unsigned char>(byte))), byte);
    EXPECT_EQ(NuUnicodeToCodePage1252(U'\u0100'), 0);
    // The single byte 0x80 becomes U+20AC, which takes three bytes in UTF-8.
    EXPECT_EQ(NuCodePage1252ToUTF8("\x80"), "\xE2\x82\xAC");
}

// The stand-ins of a face are the faces the configuration makes its equals:
// for "Arial" its metric-compatible faces, never the generic fallbacks.
TEST(NuFontTest, SubstitutesOfAFaceAreItsMetricCompatibleEquals)
{
    std::vector<std::string> substitutes;
    // Captures nothing, so it can be passed as a plain function pointer, and the vector travels
    // through the data argument instead.
    const auto keep = [](const char* face, void* data) {
        static_cast<std::vector<std::string>*>(data)->push_back(face);
        return 1;
    };
    NuEnumFontSubstitutes("Arial", keep, &substitutes);
    // Needs a font configuration that names Liberation Sans as an equal of Arial. The loop below
    // then makes sure that neither the face itself nor a general fallback is among the results.
    EXPECT_NE(std::find(substitutes.begin(), substitutes.end(), "Liberation Sans"), substitutes.end());
    for (const std::string& face : substitutes) {
        EXPECT_NE(face, "Arial");
        EXPECT_NE(face, "DejaVu Sans");
        EXPECT_NE(face, "sans-serif");
    }
    std::vector<std::string> none;
    NuEnumFontSubstitutes("", keep, &none);
    EXPECT_TRUE(none.empty());
}
