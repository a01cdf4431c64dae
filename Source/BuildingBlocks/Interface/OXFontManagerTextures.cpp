// Font textures rendered from installed faces: the characters of a GDI font
// drawn white on black into a grid of square cells, their brightness
// becoming the alpha of white pixels. The texture's name encodes every
// argument, so asking twice gives the same texture, and the GDI font is kept
// under that name for the texture font to measure its glyphs with.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "NuBitmap.h"
#include "NuFont.h"
#include "NuImageDescEx.h"
#include "NuStridedCopy.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXLevel.h"
#include "OXTexture.h"

namespace {

// The font height for a cell of 8 x resolution pixels, five eighths of the cell apart from the
// sign: 5 of 8, 10 of 16, 20 of 32 and 40 of 64. Resolution 4 is served by the default.
int DefaultSize(int resolution)
{
    switch (resolution) {
    case 1:
        return -5;
    case 2:
        return -10;
    case 8:
        return -40;
    default:
        return -20;
    }
}

// Follows the resolution alone. At resolution 1 a texture without the full character set is 128 x
// 64 and still gets the suffix _128x128.
const char* ResolutionSuffix(int resolution)
{
    switch (resolution) {
    case 1:
        return "_128x128";
    case 2:
        return "_256x256";
    case 4:
        return "_512x512";
    case 8:
        return "_1024x1024";
    default:
        return "";
    }
}

const char* WeightName(int weight)
{
    switch (weight) {
    case 100:
        return "THIN";
    case 200:
        return "XLIGHT";
    case 300:
        return "LIGHT";
    case 400:
        return "NORMAL";
    case 500:
        return "MEDIUM";
    case 600:
        return "DBOLD";
    case 700:
        return "BOLD";
    case 800:
        return "XBOLD";
    case 900:
        return "HEAVY";
    default:
        return "";
    }
}

// Luminance weights in integers, as the alpha of every texture pixel is computed.
struct LuminanceTables {
    int Red[256];
    int Green[256];
    int Blue[256];
    LuminanceTables()
    {
        // Each product is cut to an integer before the three are added, so white gives 76 + 149 +
        // 29 = 254 and the sum always fits in a byte.
        for (int value = 0; value < 256; ++value) {
            Red[value] = static_cast<int>(value * 0.299);
            Green[value] = static_cast<int>(value * 0.587);
            Blue[value] = static_cast<int>(value * 0.114);
        }
    }
};

} // namespace

// Only the options in use add to the name: the face "Face" at resolution 4 with size 0, full
// character set and weight 400 becomes FONT_Face_512x512_E_NORMAL. Textures and system fonts are
// both looked up by this name, so a change of format has to reach both.
std::string FontTextureName(const char* face, int resolution, int size, int fullCharset, int controlCharacters,
                            int weight, int italic, int underline)
{
    std::string name = "FONT_";
    name += face;
    name += ResolutionSuffix(resolution);
    if (size)
        name += "(" + std::to_string(size) + ")";
    if (fullCharset)
        name += "_E";
    if (controlCharacters)
        name += "_C";
    name += "_";
    name += WeightName(weight);
    if (italic)
        name += "_I";
    if (underline)
        name += "_U";
    return name;
}

// Returns 1 if a font is already stored under the name, without comparing the other arguments, and
// 0 if the face or the font can't be had. A size of 0 picks the default for the resolution.
int OXFontManager::CreateSystemFont(const char* name, int faceIndex, int weight, int italic, int underline,
                                    int resolution, int size)
{
    const char* face = name && m_Context && m_Context->GetParameterManager() ? GetFaceName(faceIndex) : nullptr;
    if (!face)
        return 0;
    if (SystemFonts.count(name))
        return 1;
    void* font = NuCreateFont(face, size ? size : DefaultSize(resolution), weight, italic, underline);
    if (!font)
        return 0;
    SystemFonts[name] = font;
    return 1;
}

// An existing texture of the same name is returned as it is. Otherwise the font is made before the
// texture, so a face that can't be created leaves no empty texture object behind.
OXTexture* OXFontManager::CreateFontTexture(int faceIndex, int resolution, int fullCharset, int weight, int italic,
                                            int underline, int controlCharacters, int dynamic, int size)
{
    const char* face = m_Context && m_Context->GetParameterManager() ? GetFaceName(faceIndex) : nullptr;
    if (!face)
        return nullptr;
    const std::string name =
        FontTextureName(face, resolution, size, fullCharset, controlCharacters, weight, italic, underline);
    if (OXObject* existing = m_Context->GetObjectByNameAndClass(name.c_str(), OXCID_TEXTURE))
        return dynamic_cast<OXTexture*>(existing);
    if (!SystemFonts.count(name) &&
        !CreateSystemFont(name.c_str(), faceIndex, weight, italic, underline, resolution, size))
        return nullptr;
    auto* texture = dynamic_cast<OXTexture*>(
        m_Context->CreateObject(OXCID_TEXTURE, name.c_str(), dynamic ? OX_CREATE_DYNAMIC : 0));
    if (!texture)
        return nullptr;

    // Sixteen rows hold 256 codes and eight rows hold 128, always in 16 columns. At resolution 4
    // the cell is 32 pixels and the texture 512 x 512, or 512 x 256 with eight rows.
    const int rows = fullCharset ? 16 : 8;
    const int width = 128 * resolution;
    const int height = 8 * rows * resolution;
    const int cell = width / 16;
    uint8_t* pixels = nullptr;
    if (width > 0 && texture->Create(width, height, 32, 0))
        pixels = texture->LockSurfacePtr(-1);
    if (pixels) {
        NuImageDescEx desc;
        texture->GetSystemTextureDesc(desc);
        const int pitch = desc.BytesPerLine ? desc.BytesPerLine : width * 4;
        // The colour is white everywhere, even where nothing is drawn, and only alpha is written
        // later. Filtering at the edge of a glyph therefore blends in no dark colour.
        const uint32_t transparentWhite = 0x00FFFFFF;
        for (int y = 0; y < height; ++y)
            NuFillStructure(width, pixels + static_cast<size_t>(y) * pitch, 4, 4, &transparentWhite);
        NuImageDescEx black = NuArgb32ImageDesc(width, height);
        void* bitmap = NuCreateBitmap(black);
        void* font = SystemFonts[name];
        if (bitmap) {
            char character[2] = {0, 0};
            // Code 0 is never drawn, as it would end the string. Each code goes to column code %
            // 16 and row code / 16: with 32 pixel cells, code 65 fills the box from (32, 128) to
            // (64, 160).
            for (int code = controlCharacters ? 1 : 32; code < rows * 16; ++code) {
                character[0] = static_cast<char>(code);
                OXRECT box{(code % 16) * cell, (code / 16) * cell, (code % 16 + 1) * cell, (code / 16 + 1) * cell};
                NuDrawBitmapText(bitmap, font, character, &box, NU_TEXT_LEFT | NU_TEXT_TOP, 0, 0xFFFFFF);
            }
            NuImageDescEx dib;
            int bottomUp = 0;
            // The loop below reads blue, green and red as separate bytes, which needs at least 24
            // bits per pixel.
            if (NuDescribeBitmap(bitmap, dib, &bottomUp) && dib.BitsPerPixel >= 24) {
                static const LuminanceTables tables;
                // The erasing lines at k x cell - 1 and k x cell, k from 0 to
                // the last row or column, keep each glyph inside its cell.
                const auto erasedLine = [cell](int position, int extent) {
                    return position % cell == 0 || (position % cell == cell - 1 && position != extent - 1);
                };
                std::vector<uint8_t> erasedColumns(static_cast<size_t>(width));
                for (int x = 0; x < width; ++x)
                    erasedColumns[static_cast<size_t>(x)] = erasedLine(x, width) ? 1 : 0;
                const int bytesPerPixel = dib.BitsPerPixel / 8;
                const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
                for (int y = 0; y < height; ++y) {
                    if (erasedLine(y, height))
                        continue;
                    // A bottom-up bitmap stores its last row first, while the texture is filled
                    // from the top.
                    const int row = bottomUp ? height - 1 - y : y;
                    const uint8_t* source = dib.Image + static_cast<size_t>(row) * dib.BytesPerLine;
                    uint8_t* target = pixels + static_cast<size_t>(y) * pitch;
                    // Most of the picture is black: eight bytes at a time are passed over.
                    for (size_t offset = 0; offset < rowBytes; offset += 8) {
                        uint64_t word = 0;
                        std::memcpy(&word, source + offset, std::min<size_t>(8, rowBytes - offset));
                        if (word == 0)
                            continue;
                        // A group of eight bytes can begin or end inside a pixel. With three bytes
                        // per pixel, bytes 8 to 15 touch pixels 2 to 5, and pixels 2 and 5 also
                        // belong to the neighbouring groups. Such a pixel may be computed twice
                        // with the same result.
                        const int last = std::min(width - 1, static_cast<int>((offset + 7) / bytesPerPixel));
                        for (int x = static_cast<int>(offset / bytesPerPixel); x <= last; ++x) {
                            const uint8_t* bgr = source + static_cast<size_t>(x) * bytesPerPixel;
                            if (!erasedColumns[static_cast<size_t>(x)])
                                target[4 * x + 3] = static_cast<uint8_t>(tables.Green[bgr[1]] + tables.Red[bgr[2]] +
                                                                         tables.Blue[bgr[0]]);
                        }
                    }
                }
            }
            // Only the bitmap goes. The font stays in SystemFonts, where
            // OXTextureFont::MeasureWithSystemFont finds it by the texture's name.
            NuDeleteBitmap(bitmap);
        }
        texture->ReleaseSurfacePtr(-1);
    }
    // Mipmaps are switched on only after the surface has been written and released.
    texture->SetUserMipMapMode(1);
    texture->UseMipmap(-1);
    if (OXLevel* level = m_Context->GetCurrentLevel())
        level->AddObject(texture);
    return texture;
}
