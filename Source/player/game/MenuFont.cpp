/*
 * Renders the menu's glyphs with FreeType into one square buffer of coverage bytes and turns that
 * into a texture whose alpha is the coverage. Texts reach the same cells through ScreenText, which
 * maps each character to its cell number. Both sides take the Chinese cells from the order of
 * ChineseGlyphs, so strings must be converted with the same table the picture was drawn from.
 */
#include "MenuFont.h"

#include "CompositionBuilder.h"
#include "OXTexture.h"
#include "OxDialogText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string_view>

namespace game {

namespace {

constexpr int CellSize = 32;
constexpr int PictureSize = CellSize * FontColumns;
constexpr int GlyphPixels = 24;
// Rows 25 to 30 of a cell are left for descenders, as Draw skips the outermost pixels.
constexpr int Baseline = 25;
constexpr int FirstChineseCell = 128;

constexpr const char* LatinFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* ChineseFace = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Every Chinese character the game's texts use, in cell order from 128.
constexpr std::u32string_view ChineseGlyphs =
    U"\u503E\u659C\u4E4B\u8DEF\u5F00\u59CB\u9AD8\u5206\u9009\u9879\u9000\u51FA\u65F6\u95F4\u5F97\u751F\u547D"
    U"\u699C\u6F14\u793A\u5C4F\u5E55\u6A21\u5F0F";
// With 24 characters the last cell is 151; the limit of 256 cells also keeps each cell number
// within one byte.
static_assert(FirstChineseCell + ChineseGlyphs.size() <= FontColumns * FontRows);

class Faces
{
public:
    Faces()
    {
        if (FT_Init_FreeType(&m_Library) != 0)
            m_Library = nullptr;
    }
    ~Faces()
    {
        // Faces go before the library, because closing the library frees the faces still open in
        // it.
        for (FT_Face face : { m_Latin, m_Chinese })
            if (face)
                FT_Done_Face(face);
        if (m_Library)
            FT_Done_FreeType(m_Library);
    }
    Faces(const Faces&) = delete;
    Faces& operator=(const Faces&) = delete;

    // Both faces are tried before the result is formed, so one run reports every font that is
    // absent. Draw needs this to have succeeded.
    bool Open(std::vector<std::string>& faults)
    {
        m_Latin = Face(LatinFace, faults);
        m_Chinese = Face(ChineseFace, faults);
        return m_Latin && m_Chinese;
    }

    // The glyph's coverage added into the cell, on the cell's baseline.
    void Draw(std::vector<uint8_t>& coverage, int cell, char32_t code)
    {
        FT_Face face = code < 0x80 ? m_Latin : m_Chinese;
        if (FT_Load_Char(face, code, FT_LOAD_RENDER) != 0)
            return;
        const FT_Bitmap& bitmap = face->glyph->bitmap;
        const int left = (cell % FontColumns) * CellSize + 2 + face->glyph->bitmap_left;
        // FreeType gives bitmap_top upwards from the baseline while rows here count downwards:
        // cell 65 starts at row 128, so a glyph with bitmap_top 18 begins at row 128 + 25 - 18 =
        // 135.
        const int top = (cell / FontColumns) * CellSize + Baseline - face->glyph->bitmap_top;
        const int cellLeft = (cell % FontColumns) * CellSize;
        const int cellTop = (cell / FontColumns) * CellSize;
        for (int row = 0; row < static_cast<int>(bitmap.rows); ++row)
            for (int column = 0; column < static_cast<int>(bitmap.width); ++column) {
                const int x = left + column;
                const int y = top + row;
                // Kept a pixel inside its cell, so that no glyph bleeds into
                // its neighbour when the texture is filtered.
                if (x <= cellLeft || x >= cellLeft + CellSize - 1 || y <= cellTop || y >= cellTop + CellSize - 1)
                    continue;
                coverage[static_cast<size_t>(y) * PictureSize + static_cast<size_t>(x)] =
                    bitmap.buffer[row * bitmap.pitch + column];
            }
    }

private:
    FT_Face Face(const char* path, std::vector<std::string>& faults)
    {
        FT_Face face = nullptr;
        if (!m_Library || FT_New_Face(m_Library, path, 0, &face) != 0 ||
            FT_Set_Pixel_Sizes(face, 0, GlyphPixels) != 0) {
            faults.push_back(std::string("no font face in ") + path);
            return nullptr;
        }
        return face;
    }

    FT_Library m_Library = nullptr;
    FT_Face m_Latin = nullptr;
    FT_Face m_Chinese = nullptr;
};

} // namespace

std::string ScreenText(const char* utf8)
{
    std::string screen;
    for (const char32_t code : OxPlatform::DecodeUtf8(utf8 ? utf8 : "")) {
        const size_t chinese = ChineseGlyphs.find(code);
        // The sixth Chinese character, index 5, becomes byte 133.
        screen.push_back(code < 0x80                            ? static_cast<char>(code)
                         : chinese != std::u32string_view::npos ? static_cast<char>(FirstChineseCell + chinese)
                                                                : '?');
    }
    return screen;
}

OXTexture* DrawMenuFont(compose::CompositionBuilder& composition, std::vector<std::string>& faults)
{
    Faces faces;
    if (!faces.Open(faults))
        return nullptr;
    std::vector<uint8_t> coverage(static_cast<size_t>(PictureSize) * PictureSize, 0);
    // The code is also the cell number; the space, 32, is left out and its cell stays transparent.
    for (char32_t code = 33; code < 127; ++code)
        faces.Draw(coverage, static_cast<int>(code), code);
    for (size_t index = 0; index < ChineseGlyphs.size(); ++index)
        faces.Draw(coverage, FirstChineseCell + static_cast<int>(index), ChineseGlyphs[index]);
    return composition.Picture("Menu Font", PictureSize, PictureSize, [&coverage](int x, int y) {
        // Coverage 128 gives 0x80FFFFFF: the colour stays white and only the alpha varies, so
        // glyph edges don't darken.
        return (static_cast<uint32_t>(coverage[static_cast<size_t>(y) * PictureSize + static_cast<size_t>(x)]) << 24) |
               0x00FFFFFFu;
    });
}

} // namespace game
