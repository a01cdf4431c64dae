// Font textures rendered from installed faces, checked against tools that
// read the same faces: fontconfig's fc-list and fc-match, HarfBuzz's
// hb-shape and Pillow's ImageFont.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

#include "InterfaceFixture.h"
#include "NuFont.h"
#include "NuFontMetrics.h"
#include "OXParameterManager.h"

namespace interfacetest {
namespace {

// Checks the font manager's face list, glyph textures and character widths by running fontconfig,
// HarfBuzz and Pillow as shell commands and comparing their output with the manager's answers. A
// face name becomes its position in the font name enumeration, which is what CreateFontTexture
// takes; pixels are then read back from the texture, and widths from the font selected at the
// time. Command output arrives as raw bytes, and is empty when the pipe cannot be opened. A
// derived fixture replaces fontconfig's configuration before the base SetUp runs and puts it back
// after the base TearDown.
std::string Output(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t read = 0;
        // The byte count from fread sets how much is appended, so zero bytes survive; Pillow's raw
        // picture is full of them.
        while ((read = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, read);
        pclose(pipe);
    }
    return output;
}

// Strips newlines and spaces from the end only, so the space inside "DejaVu Sans" stays. An empty
// text is returned as it is.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

class FontTextureTest : public InterfaceTest
{
protected:
    // Reads the names from the enumeration registered for the font name parameter type. A type
    // without an enumeration gives an empty list.
    std::vector<std::string> Faces()
    {
        OXParameterManager* parameters = context->GetParameterManager();
        const OXEnumStruct* faces = parameters->GetEnumDescByType(parameters->ParameterGuidToType(OXTYPE_FONTNAME));
        std::vector<std::string> names;
        for (int index = 0; faces && index < faces->Count; ++index) {
            // The value must equal the position, because FaceIndex returns a position and the
            // tests pass it on as the face's value.
            EXPECT_EQ(faces->Values[index], index);
            names.push_back(faces->Names[index]);
        }
        return names;
    }

    // Gives -1 for a face that is not installed, so callers assert a result of at least 0 before
    // using it.
    int FaceIndex(const std::string& face)
    {
        const std::vector<std::string> faces = Faces();
        const auto found = std::find(faces.begin(), faces.end(), face);
        return found == faces.end() ? -1 : static_cast<int>(found - faces.begin());
    }

    // Writes the 32 x 32 grey picture of its text in the face at 20 pixels.
    static std::string PillowScript()
    {
        const std::filesystem::path folder = "InterfaceTestOutput";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "pillow_glyph.py").string();
        if (FILE* file = std::fopen(path.c_str(), "w")) {
            // The picture leaves the script as 32 x 32 = 1024 bytes, row by row with no header, so
            // pixel (x, y) is byte y * 32 + x.
            std::fputs("import sys\n"
                       "from PIL import Image, ImageDraw, ImageFont\n"
                       "font = ImageFont.truetype(sys.argv[1], 20)\n"
                       "picture = Image.new(\"L\", (32, 32), 0)\n"
                       "ImageDraw.Draw(picture).text((0, 0), sys.argv[2], font=font, fill=255)\n"
                       "sys.stdout.buffer.write(picture.tobytes())\n",
                       file);
            std::fclose(file);
        }
        return path;
    }

    // Alpha is the top byte of the 32-bit pixel: 0xFEFFFFFF gives 254.
    static uint8_t Alpha(OXTexture* texture, int x, int y) { return static_cast<uint8_t>(texture->GetPixel(x, y, 0) >> 24); }

    // The texture's alpha as a grey PNG in the tests' output folder.
    static void SavePicture(OXTexture* texture, const std::string& name)
    {
        const std::filesystem::path folder = "InterfaceTestOutput";
        std::filesystem::create_directories(folder);
        std::vector<uint8_t> grey;
        for (int y = 0; y < texture->GetHeight(); ++y)
            for (int x = 0; x < texture->GetWidth(); ++x)
                grey.push_back(Alpha(texture, x, y));
        // The last argument is the length of a row in bytes, which equals the width at one byte a
        // pixel. The result is not checked: the picture is for looking at and decides no test.
        stbi_write_png((folder / name).string().c_str(), texture->GetWidth(), texture->GetHeight(), 1, grey.data(),
                       texture->GetWidth());
    }
};

TEST(FontTextureNameTest, NamesEncodeEveryArgument)
{
    struct Case {
        int Resolution, Size, Full, Control, Weight, Italic, Underline;
        const char* Name;
    };
    const Case cases[] = {
        {4, 0, 0, 0, 400, 0, 0, "FONT_Arial_512x512_NORMAL"},
        {1, 12, 1, 1, 700, 1, 1, "FONT_Arial_128x128(12)_E_C_BOLD_I_U"},
        {8, -40, 0, 0, 200, 0, 0, "FONT_Arial_1024x1024(-40)_XLIGHT"},
        {3, 0, 0, 0, 450, 0, 0, "FONT_Arial_"},
        {2, 0, 0, 0, 450, 1, 0, "FONT_Arial_256x256__I"},
        {2, 0, 0, 0, 600, 0, 1, "FONT_Arial_256x256_DBOLD_U"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontTextureName("Arial", c.Resolution, c.Size, c.Full, c.Control, c.Weight, c.Italic, c.Underline),
                  c.Name);
}

TEST_F(FontTextureTest, FontNameListsTheScalableLatinFamiliesOfFontconfig)
{
    std::set<std::string> expected;
    std::istringstream lines(Output("fc-list ':scalable=true:lang=en' family"));
    for (std::string line; std::getline(lines, line);) {
        // A line may list several names of one family, separated by commas; the first counts.
        // Without a comma, find gives npos and substr keeps the whole line.
        const std::string first = line.substr(0, line.find(','));
        // The cast matters where char is signed: a byte such as 0xC3 would be negative there and
        // pass as ASCII. The set then folds the repeated lines of a family's styles into one name.
        if (!first.empty() && std::all_of(first.begin(), first.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            expected.insert(first);
    }
    const std::vector<std::string> faces = Faces();
    ASSERT_FALSE(faces.empty());
    EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end()));
    EXPECT_EQ(std::set<std::string>(faces.begin(), faces.end()), expected);
    // Valid indices run from 0 to size - 1, so both the first index past the end and -1 must give
    // null.
    EXPECT_EQ(manager->GetFaceName(static_cast<int>(faces.size())), nullptr);
    EXPECT_EQ(manager->CreateFontTexture(-1, 1, 0, 400, 0, 0, 0, 0, 0), nullptr);
}

// Fontconfig reads the configuration named by FONTCONFIG_FILE each time
// the faces are listed: with one that names no font folder, the context's
// manager finds no face and "Font Name" keeps its empty registration.
class NoFacesTest : public FontTextureTest
{
protected:
    // The variable has to be set before the base SetUp, as the faces are listed with whatever
    // configuration is named at that moment.
    void SetUp() override
    {
        // An absolute path keeps the result independent of how fontconfig looks up a relative
        // name.
        const std::filesystem::path folder = std::filesystem::absolute("InterfaceTestOutput");
        std::filesystem::create_directories(folder);
        const std::string configuration = (folder / "no-fonts.conf").string();
        if (FILE* file = std::fopen(configuration.c_str(), "w")) {
            std::fputs("<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n", file);
            std::fclose(file);
        }
        const char* previous = std::getenv("FONTCONFIG_FILE");
        hadPrevious = previous != nullptr;
        // The text is copied because the pointer from getenv may no longer hold the old value
        // after setenv.
        kept = previous ? previous : "";
        setenv("FONTCONFIG_FILE", configuration.c_str(), 1);
        FontTextureTest::SetUp();
    }
    void TearDown() override
    {
        // The base is torn down while the empty configuration still applies; then the environment
        // is restored, since it belongs to the process and later tests would otherwise find no
        // faces.
        FontTextureTest::TearDown();
        if (hadPrevious)
            setenv("FONTCONFIG_FILE", kept.c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }

    // Tells a variable that was unset from one set to an empty text, as kept is empty in both
    // cases.
    bool hadPrevious = false;
    std::string kept;
};

TEST_F(NoFacesTest, FontNameIsEmptyAndFacesCannotBeAsked)
{
    // The empty text of the registration parses as one value of empty name, which names no face.
    EXPECT_EQ(Faces(), std::vector<std::string>{""});
    // Index 0 lies within the one-entry enumeration, yet no face stands behind it: the texture is
    // null and the system font 0.
    EXPECT_EQ(manager->CreateFontTexture(0, 1, 0, 400, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(manager->CreateSystemFont("Font", 0, 400, 0, 0, 1, 0), 0);
}

TEST_F(FontTextureTest, TexturesHoldTheGridOfCellsWithAlphaFromTheGlyphs)
{
    const int face = FaceIndex("DejaVu Sans");
    ASSERT_GE(face, 0);
    OXTexture* small = manager->CreateFontTexture(face, 1, 0, 400, 0, 0, 0, 0, 0);
    ASSERT_NE(small, nullptr);
    EXPECT_STREQ(small->GetName(), "FONT_DejaVu Sans_128x128_NORMAL");
    // Resolution 1 makes a texture half as high as it is wide, although its name says 128x128.
    EXPECT_EQ(small->GetWidth(), 128);
    EXPECT_EQ(small->GetHeight(), 64);
    // Counted before the second request, to show that a repeated request also leaves no further
    // system font behind.
    const size_t fonts = manager->SystemFonts.size();
    EXPECT_EQ(manager->CreateFontTexture(face, 1, 0, 400, 0, 0, 0, 0, 0), small) << "the same arguments, the same texture";
    EXPECT_EQ(manager->SystemFonts.size(), fonts);

    OXTexture* large = manager->CreateFontTexture(face, 4, 1, 400, 0, 0, 0, 1, 0);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetWidth(), 512);
    EXPECT_EQ(large->GetHeight(), 512);
    EXPECT_TRUE(large->IsDynamic());
    EXPECT_EQ(large->GetMipmapCount(), -1);
    SavePicture(large, "DejaVuSans_512.png");
    int controlInk = 0;
    int maximum = 0;
    bool whitePixels = true;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) {
            const uint32_t pixel = large->GetPixel(x, y, 0);
            // Colour stays white over the whole texture and the glyph's shape is in the alpha
            // alone.
            whitePixels = whitePixels && (pixel & 0xFFFFFF) == 0xFFFFFF;
            const int alpha = static_cast<int>(pixel >> 24);
            maximum = std::max(maximum, alpha);
            // The grid has 16 cells of 32 pixels in a row, so codes 0 to 31 fill the first two
            // rows, y from 0 to 63.
            if (y < 2 * 32)
                controlInk += alpha;
            // The first pixel row and column of a cell are kept empty, which separates
            // neighbouring glyphs.
            if (x % 32 == 0 || y % 32 == 0) {
                ASSERT_EQ(alpha, 0) << x << ", " << y << ": the erasing lines";
            }
        }
    EXPECT_TRUE(whitePixels);
    EXPECT_EQ(controlInk, 0) << "codes 0 to 31 are not drawn";
    EXPECT_EQ(maximum, 254) << "pure white: 76 + 149 + 29";
    // 'A' is code 65 = 4 * 16 + 1, so its cell covers x from 32 to 63 and y from 128 to 159.
    const int ink = [&] {
        int sum = 0;
        for (int y = 4 * 32; y < 5 * 32; ++y)
            for (int x = 32; x < 64; ++x)
                sum += Alpha(large, x, y);
        return sum;
    }();
    EXPECT_GT(ink, 0) << "'A' is drawn in row 4, column 1";
}

TEST_F(FontTextureTest, MeasuredFontTakesTheGdiWidthsOfItsFace)
{
    const int face = FaceIndex("DejaVu Sans");
    ASSERT_GE(face, 0);
    OXTexture* texture = manager->CreateFontTexture(face, 4, 0, 400, 0, 0, 0, 0, 0);
    ASSERT_NE(texture, nullptr);
    NuRect bounds;
    const Nu2DVector grid(16, 8);
    OXTextureFont* font = manager->GetFont(manager->CreateTextureFont(texture->GetName(), texture, &bounds, &grid, 0, 0, 0.3f));
    ASSERT_NE(font, nullptr);
    // The system font goes by the texture's name. It must be selected first, because the width
    // calls below name no font and answer for the current one.
    ASSERT_TRUE(manager->SelectSystemFont(texture->GetName()));
    EXPECT_TRUE(manager->IsTrueTypeSelected());
    NUABC widths[256];
    ASSERT_TRUE(manager->GetCharABCWidths(0, 255, widths));
    const TextureFontGlyph& glyph = font->Glyphs['H'];
    // Glyph measures are fractions of the texture's width, so times 512 they are pixels. A is the
    // gap before the ink and B the width of the ink.
    EXPECT_FLOAT_EQ(glyph.uprewidth * 512, static_cast<float>(widths['H'].A));
    EXPECT_FLOAT_EQ(glyph.uwidth * 512, static_cast<float>(widths['H'].B));
    // 'H' is code 72 = 4 * 16 + 8, so its cell starts at 8 * 32 = 256, and the ink starts A pixels
    // further on.
    EXPECT_FLOAT_EQ(glyph.ustart * 512, 8 * 32 + static_cast<float>(widths['H'].A));

    // HarfBuzz shapes without hinting: each advance within a pixel of ours.
    const std::string file = Output("fc-match -f '%{file}' 'DejaVu Sans'");
    const std::string text = "Hello Wide World";
    const std::string shaped = Output("hb-shape --font-size=20 --no-glyph-names '" + file + "' '" + text + "'");
    std::vector<int> advances;
    // In hb-shape's output a glyph's advance follows a plus sign, as in "43=0+15", and atoi stops
    // at the first character that is no digit.
    for (size_t plus = shaped.find('+'); plus != std::string::npos; plus = shaped.find('+', plus + 1))
        advances.push_back(std::atoi(shaped.c_str() + plus + 1));
    // The loop below pairs glyphs with characters by index, which needs one glyph for one
    // character.
    ASSERT_EQ(advances.size(), text.size()) << shaped;
    int widthsOfText[256];
    ASSERT_TRUE(manager->GetCharWidths(0, 255, widthsOfText));
    for (size_t index = 0; index < text.size(); ++index)
        EXPECT_LE(std::abs(widthsOfText[static_cast<unsigned char>(text[index])] - advances[index]), 1)
            << "'" << text[index] << "'";
}

TEST_F(FontTextureTest, FacesThatAreMissingTakeFontconfigsStandIn)
{
    // Asks fontconfig for its best match; where Arial itself is installed, the answer is Arial and
    // the comparison still holds.
    const std::string standIn = Trimmed(Output("fc-match -f '%{family[0]}' Arial"));
    ASSERT_FALSE(standIn.empty());
    void* arial = NuCreateFont("Arial", -20, 400, 0, 0);
    void* substitute = NuCreateFont(standIn.c_str(), -20, 400, 0, 0);
    ASSERT_NE(arial, nullptr);
    ASSERT_NE(substitute, nullptr);
    void* dc = NuCreateMeasuringDC();
    NUABC arialWidths[256];
    NUABC substituteWidths[256];
    // The width call reads the font currently selected into dc, so selection and measuring go in
    // pairs, with an array for each font.
    ASSERT_TRUE(NuSelectFont(dc, arial));
    ASSERT_TRUE(NuGetCharABCWidths(dc, 0, 255, arialWidths));
    ASSERT_TRUE(NuSelectFont(dc, substitute));
    ASSERT_TRUE(NuGetCharABCWidths(dc, 0, 255, substituteWidths));
    for (int code = 32; code < 256; ++code) {
        EXPECT_EQ(arialWidths[code].A, substituteWidths[code].A) << code;
        EXPECT_EQ(arialWidths[code].B, substituteWidths[code].B) << code;
        EXPECT_EQ(arialWidths[code].C, substituteWidths[code].C) << code;
    }
    // 0 to 256 would be 257 codes, one past the last byte value, and the call refuses the range
    // with 0.
    EXPECT_EQ(NuGetCharABCWidths(dc, 0, 256, arialWidths), 0);
    // The dc goes before the fonts, as the substitute is still selected into it.
    NuDeleteDC(dc);
    NuDeleteFont(arial);
    NuDeleteFont(substitute);
}

// Pillow draws the same face with FreeType: the cell of a glyph matches its
// picture, give or take a pixel of placement.
TEST_F(FontTextureTest, GlyphCoverageMatchesPillowsRendering)
{
    const int face = FaceIndex("Liberation Sans");
    ASSERT_GE(face, 0);
    OXTexture* texture = manager->CreateFontTexture(face, 4, 0, 400, 0, 0, 0, 0, 0);
    ASSERT_NE(texture, nullptr);
    SavePicture(texture, "LiberationSans_512.png");
    const std::string file = Output("fc-match -f '%{file}' 'Liberation Sans'");
    for (const char character : std::string("AgW&")) {
        const std::string picture = Output("/usr/bin/python3 " + PillowScript() + " '" + file + "' '" +
                                           std::string(1, character) + "'");
        // Stops here when the script failed or printed something else, since the loops below index
        // the picture up to byte 1023.
        ASSERT_EQ(picture.size(), 32u * 32u) << character;
        // For 'g', code 103, the column is 7 and the row 6, so the cell starts at (224, 192).
        const int left = (character % 16) * 32;
        const int top = (character / 16) * 32;
        double best = 0.0;
        // Tries 9 vertical by 5 horizontal shifts and keeps the best score, as the two renderings
        // may place the glyph differently.
        for (int dy = -4; dy <= 4; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                double error = 0.0;
                // Leaves out a border of one pixel, including the erased first row and column, so
                // 30 x 30 pixels are compared.
                for (int y = 1; y < 31; ++y)
                    for (int x = 1; x < 31; ++x) {
                        const int px = x + dx;
                        const int py = y + dy;
                        const double theirs =
                            px >= 0 && py >= 0 && px < 32 && py < 32 ? static_cast<uint8_t>(picture[py * 32 + px]) : 0;
                        // Full ink is 254 in the texture and 255 in Pillow's picture, so ours is
                        // scaled up to match.
                        const double ours = Alpha(texture, left + x, top + y) * 255.0 / 254.0;
                        error += (theirs - ours) * (theirs - ours);
                    }
                const double mse = error / (30.0 * 30.0);
                // The score is the peak signal-to-noise ratio in decibels. Identical cells would
                // divide by zero, so they score 99.
                best = std::max(best, mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse));
            }
        // 20 decibels means a mean squared error below 650.25, or a typical error under 25.5 of
        // 255 grey levels.
        EXPECT_GT(best, 20.0) << character;
    }
}

} // namespace
} // namespace interfacetest
