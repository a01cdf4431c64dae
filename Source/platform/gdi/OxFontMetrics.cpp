/*
 * Answers questions about fonts, some from the live font objects and some from fontconfig. The two
 * metric calls take the GDI lock, look the handle up with FindFont and read the font's FreeType
 * face, whose single glyph slot is overwritten by each load, so the lock has to cover load and
 * read together. The two listing calls touch neither the lock nor the live fonts: each builds a
 * private fontconfig configuration, copies the names out and destroys it before returning.
 */
#include "OxFontMetrics.h"

#include "OxGdiObjects.h"

#include <fontconfig/fontconfig.h>
#include FT_SYNTHESIS_H

#include <algorithm>
#include <set>

namespace OxPlatform {

namespace {

// FreeType measures in 26.6 fixed point, 64 units to a pixel. The shift rounds towards minus
// infinity, so a bearing of -10 units gives -1, not 0, and the box still covers the overhang.
int FloorPixels(FT_Pos value) { return static_cast<int>(value >> 6); }
// Adding 63 first makes a started pixel count as a whole one: 65 units become 128 >> 6 = 2, while
// exactly 64 stay 1.
int CeilPixels(FT_Pos value) { return static_cast<int>((value + 63) >> 6); }

} // namespace

bool GetFontMetrics(void* handle, FontMetrics& metrics)
{
    // Held to the end because the Font pointer and the face's glyph slot are valid only while no
    // other call can delete the font or load a glyph.
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Font* font = FindFont(handle);
    if (!font)
        return false;
    FT_Face face = font->face;
    metrics.ascent = font->ascent;
    metrics.descent = font->descent;
    metrics.height = font->ascent + font->descent;
    const FT_Size_Metrics& size = face->size->metrics;
    metrics.maxCharWidth = CeilPixels(size.max_advance);
    // GDI's average width is that of the lower-case x when the face has no better figure.
    metrics.averageCharWidth = metrics.maxCharWidth;
    // Replaces the glyph in the face's slot. If the load fails, the maximum width set above stays
    // as the average. Adding 32 rounds to the nearest pixel: 608 units (9.5 pixels) give 640 >> 6
    // = 10.
    if (FT_Load_Char(face, 'x', FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) == 0)
        metrics.averageCharWidth = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    // A weight of zero or less means none was asked for, and is reported as 400, the normal
    // weight.
    metrics.weight = font->weight <= 0 ? 400 : font->weight;
    metrics.italic = font->italic;
    metrics.underlined = font->underline;
    metrics.trueType = FT_IS_SFNT(face) != 0;
    return true;
}

bool GetCharacterWidths(void* handle, const char32_t* characters, int count, CharacterWidths* widths)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Font* font = FindFont(handle);
    // An empty request succeeds even with null arrays; the pointers matter only when there is
    // something to read and write.
    if (!font || count < 0 || (count > 0 && (!characters || !widths)))
        return false;
    for (int index = 0; index < count; ++index) {
        CharacterWidths& record = widths[index];
        // Cleared first, so a character whose glyph fails to load keeps a record of zeros while
        // the call still succeeds.
        record = CharacterWidths{};
        // A character the face lacks gives index 0, the missing-glyph shape, which is then
        // measured like any other.
        const FT_UInt glyph = FT_Get_Char_Index(font->face, characters[index]);
        if (FT_Load_Glyph(font->face, glyph, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
            continue;
        // Has to come before the metrics are read, since emboldening changes the slot's box and
        // advance.
        if (font->embolden)
            FT_GlyphSlot_Embolden(font->face->glyph);
        const FT_Glyph_Metrics& metrics = font->face->glyph->metrics;
        const int advance = static_cast<int>((font->face->glyph->advance.x + 32) >> 6);
        const int left = FloorPixels(metrics.horiBearingX);
        const int right = CeilPixels(metrics.horiBearingX + metrics.width);
        record.a = left;
        record.b = static_cast<unsigned>(std::max(right - left, 0));
        // Taken as the remainder, so the three parts add up to the rounded advance. With a bearing
        // of 40, a width of 500 and an advance of 640 units, a is 0, b is 603 >> 6 = 9 and c is 10
        // - 9 = 1. It turns negative when the box reaches past the advance.
        record.c = advance - left - static_cast<int>(record.b);
    }
    return true;
}

std::vector<std::string> ListFontFamilies()
{
    std::vector<std::string> families;
    // A configuration of its own, so that listing needs nothing of the
    // process-wide one that the fonts use.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config)
        return families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcLangSet* languages = FcLangSetCreate();
    if (pattern && objects && languages) {
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcLangSetAdd(languages, reinterpret_cast<const FcChar8*>("en"));
        FcPatternAddLangSet(pattern, FC_LANG, languages);
        if (FcFontSet* set = FcFontList(config, pattern, objects)) {
            std::set<std::string> seen;
            for (int index = 0; index < set->nfont; ++index) {
                FcChar8* family = nullptr;
                if (FcPatternGetString(set->fonts[index], FC_FAMILY, 0, &family) != FcResultMatch || !family)
                    continue;
                const std::string name(reinterpret_cast<const char*>(family));
                // The set detects repeats while the vector keeps fontconfig's order.
                if (seen.insert(name).second)
                    families.push_back(name);
            }
            FcFontSetDestroy(set);
        }
    }
    if (languages)
        FcLangSetDestroy(languages);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return families;
}

std::vector<std::string> ListFontSubstitutes(const char* family)
{
    std::vector<std::string> substitutes;
    if (!family || !*family)
        return substitutes;
    // Loads the rules without scanning for fonts, which is why a substitute may be named that is
    // not installed.
    FcConfig* config = FcInitLoadConfig();
    FcPattern* pattern = config ? FcPatternCreate() : nullptr;
    if (pattern) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        // Edits the pattern in place, adding the configured families around the one asked for; the
        // loop below reads them back by index until there is no match.
        FcConfigSubstitute(config, pattern, FcMatchPattern);
        const std::string asked(family);
        FcValue value;
        FcValueBinding binding = FcValueBindingWeak;
        for (int index = 0; FcPatternGetWithBinding(pattern, FC_FAMILY, index, &value, &binding) == FcResultMatch;
             ++index) {
            // Weak bindings are the generic fallbacks every family gets.
            if (binding == FcValueBindingWeak || value.type != FcTypeString || !value.u.s)
                continue;
            const std::string name(reinterpret_cast<const char*>(value.u.s));
            // The asked name was added with a strong binding, so the weak test lets it through and
            // it has to be left out by comparison.
            if (name != asked && std::find(substitutes.begin(), substitutes.end(), name) == substitutes.end())
                substitutes.push_back(name);
        }
        FcPatternDestroy(pattern);
    }
    if (config)
        FcConfigDestroy(config);
    return substitutes;
}

} // namespace OxPlatform
