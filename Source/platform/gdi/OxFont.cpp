/*
 * Finds a font file through fontconfig, opens it with FreeType and sizes it by GDI's height rules.
 * CreateFont has OpenMatchingFace choose the face and SizeFace work out the pixel metrics, then
 * puts the Font in the LiveFonts list, its address serving as the handle. The other public calls
 * look the handle up and return false when it is not found. GdiMutex is held throughout, as the
 * list and the FreeType library are shared.
 */
#include "OxFont.h"

#include "OxGdiObjects.h"

#include <fontconfig/fontconfig.h>
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace OxPlatform {

namespace {

// One FreeType library for the process, used under the layer's lock.
FT_Library Library()
{
    static FT_Library library = nullptr;
    // A failed start leaves the pointer null, so the next call tries again.
    if (!library && FT_Init_FreeType(&library) != 0)
        library = nullptr;
    return library;
}

// The face fontconfig picked, with the adjustments it wants applied. A null face means that none
// was opened; otherwise the receiver must release it with FT_Done_Face.
struct MatchedFace {
    FT_Face face = nullptr;
    bool embolden = false;
    bool hasMatrix = false;
    FT_Matrix matrix = {};
};

// Fontconfig keeps its configuration for the process; it is released at
// exit so that leak checkers see a clean end.
bool StartFontconfig()
{
    // Initialising a static runs this once, even with several threads. Unlike in Library, a
    // failure is remembered and not tried again.
    static const bool started = [] {
        if (!FcInit())
            return false;
        std::atexit(FcFini);
        return true;
    }();
    return started;
}

// The fontconfig language of a Windows character set of East Asian
// characters; null for the others, which every face serves alike.
const char* LanguageOfCharSet(int charSet)
{
    switch (charSet) {
    case 128:
        return "ja";
    case 129:
        return "ko";
    case 134:
        return "zh-cn";
    case 136:
        return "zh-tw";
    default:
        return nullptr;
    }
}

// Describes the request as a fontconfig pattern and opens the best match. Fontconfig returns the
// nearest font it has, so a result does not mean that the requested family is installed.
MatchedFace OpenMatchingFace(const FontRequest& request)
{
    MatchedFace matched;
    FT_Library library = Library();
    if (!library || !StartFontconfig())
        return matched;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return matched;
    // A weight of 0 or less counts as 400 and anything above 1000 is cut. Fontconfig has a scale
    // of its own, where 400 becomes 80 and 700 becomes 200, hence the conversion below.
    const int weight = request.weight <= 0 ? 400 : std::min(request.weight, 1000);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.faceName));
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Bitmap-only fonts are not wanted, as SizeFace needs a face with units per em.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (const char* language = LanguageOfCharSet(request.charSet))
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return matched;

    // The file name and the matrix point into the match, so it is destroyed only after both have
    // been used.
    FcChar8* file = nullptr;
    int index = 0;
    FcBool embolden = FcFalse;
    FcMatrix* matrix = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &matched.face) != 0)
            matched.face = nullptr;
    }
    // Fontconfig asks for synthetic bold and oblique when the family lacks them.
    if (FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
        matched.embolden = embolden == FcTrue;
    // FreeType takes the matrix in 16.16 fixed point: a slant of 0.2 becomes 13107.
    if (FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix) {
        matched.hasMatrix = true;
        matched.matrix.xx = static_cast<FT_Fixed>(matrix->xx * 65536.0);
        matched.matrix.xy = static_cast<FT_Fixed>(matrix->xy * 65536.0);
        matched.matrix.yx = static_cast<FT_Fixed>(matrix->yx * 65536.0);
        matched.matrix.yy = static_cast<FT_Fixed>(matrix->yy * 65536.0);
    }
    FcPatternDestroy(match);
    return matched;
}

// Converts a length in font units to pixels: 1638 units at 16 pixels per em of 2048 units are
// about 12.8, so 13.
int ScaledRounded(long fontUnits, int pixelsPerEm, int unitsPerEm)
{
    return static_cast<int>(std::lround(static_cast<double>(fontUnits) * pixelsPerEm / unitsPerEm));
}

// Sizes the face by GDI's rules; Windows takes the cell from the OS/2
// table's Windows ascent and descent, as the fonts' makers expect.
bool SizeFace(Font& font)
{
    FT_Face face = font.face;
    const int unitsPerEm = face->units_per_EM;
    if (unitsPerEm <= 0)
        return false;
    long ascentUnits = face->ascender;
    // FreeType counts the descender as negative below the baseline; the sign is turned to agree
    // with the Windows descent, which is positive.
    long descentUnits = -face->descender;
    const TT_OS2* metrics = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Without an OS/2 table, or with both values at zero, the face's general ascender and
    // descender stay in use.
    if (metrics && metrics->usWinAscent + metrics->usWinDescent > 0) {
        ascentUnits = metrics->usWinAscent;
        descentUnits = metrics->usWinDescent;
    }
    const long cellUnits = ascentUnits + descentUnits;
    if (cellUnits <= 0)
        return false;
    long pixelsPerEm = 0;
    // A negative height is the em size itself. A positive one covers the whole cell and is scaled
    // down to the em: a height of 20 with 2048 units per em and a cell of 2560 units gives 16
    // pixels.
    if (font.height < 0)
        pixelsPerEm = -static_cast<long>(font.height);
    else
        pixelsPerEm = std::lround(static_cast<double>(font.height) * unitsPerEm / cellUnits);
    // A small cell height could round to 0, so the em is kept to at least one pixel; the upper
    // bound is the largest 16-bit value.
    pixelsPerEm = std::clamp(pixelsPerEm, 1L, 0xFFFFL);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelsPerEm)) != 0)
        return false;
    font.pixelsPerEm = static_cast<int>(pixelsPerEm);
    // Computed from the rounded em size and rounded separately, so ascent and descent need not add
    // up exactly to the cell height asked for.
    font.ascent = ScaledRounded(ascentUnits, font.pixelsPerEm, unitsPerEm);
    font.descent = ScaledRounded(descentUnits, font.pixelsPerEm, unitsPerEm);
    // The underline position is negative below the baseline, so it is negated into a distance
    // downwards. The minimum of 1 keeps the line off the baseline and visible at small sizes.
    font.underlineOffset = std::max(1, ScaledRounded(-face->underline_position, font.pixelsPerEm, unitsPerEm));
    font.underlineThickness = std::max(1, ScaledRounded(face->underline_thickness, font.pixelsPerEm, unitsPerEm));
    return true;
}

} // namespace

void* CreateFont(const FontRequest& request)
{
    if (!request.faceName || request.height == 0)
        return nullptr;
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const MatchedFace matched = OpenMatchingFace(request);
    if (!matched.face)
        return nullptr;
    auto font = std::make_unique<Font>();
    std::strncpy(font->faceName, request.faceName, sizeof(font->faceName) - 1);
    font->height = request.height;
    font->weight = request.weight;
    font->italic = request.italic;
    font->underline = request.underline;
    // SizeFace reads the height and the face from the font, so both must be set before it is
    // called.
    font->face = matched.face;
    font->embolden = matched.embolden;
    if (!SizeFace(*font)) {
        // DeleteFont releases the faces of listed fonts only, and this one has not reached the
        // list, so its face is released here.
        FT_Done_Face(matched.face);
        return nullptr;
    }
    if (matched.hasMatrix) {
        FT_Matrix matrix = matched.matrix;
        // FreeType copies the matrix, so a local one will do, and applies it to glyphs as they are
        // loaded from this face.
        FT_Set_Transform(font->face, &matrix, nullptr);
    }
    LiveFonts().push_back(std::move(font));
    return LiveFonts().back().get();
}

// Reports the values of the request, not those of the face that fontconfig chose for it.
bool DescribeFont(void* handle, FontDescription& description)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Font* font = FindFont(handle);
    if (!font)
        return false;
    std::memcpy(description.faceName, font->faceName, sizeof(description.faceName));
    description.height = font->height;
    description.weight = font->weight;
    description.italic = font->italic;
    description.underline = font->underline;
    return true;
}

// These are the metrics SizeFace stored for the chosen face. On false both outputs keep their old
// values.
bool GetFontCell(void* handle, int& ascent, int& descent)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Font* font = FindFont(handle);
    if (!font)
        return false;
    ascent = font->ascent;
    descent = font->descent;
    return true;
}

bool DeleteFont(void* handle)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    std::vector<std::unique_ptr<Font>>& fonts = LiveFonts();
    const auto found = std::find_if(fonts.begin(), fonts.end(),
                                    [handle](const std::unique_ptr<Font>& font) { return font.get() == handle; });
    if (found == fonts.end())
        return false;
    // The face is released first, while the list entry that leads to it still exists.
    FT_Done_Face((*found)->face);
    fonts.erase(found);
    return true;
}

bool FontCoversText(void* handle, const char32_t* text, int count)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Font* font = FindFont(handle);
    if (!font || (!text && count > 0))
        return false;
    // Glyph index 0 stands for a missing glyph, so the first such character settles the answer. An
    // empty text counts as covered by any font in the list.
    for (int index = 0; index < count; ++index)
        if (FT_Get_Char_Index(font->face, text[index]) == 0)
            return false;
    return true;
}

} // namespace OxPlatform
