/*
 * Keeps a selected font in a small heap object that plays the part of a device context, and
 * answers metric and width queries from that font. A caller creates the context, selects a font,
 * measures, and deletes the context; measuring before a selection returns 0. The family
 * enumerations need no context and share one callback loop.
 */
#include "NuFontMetrics.h"

#include "NuCodePage1252.h"
#include "NuFont.h"
#include "OxFontMetrics.h"

#include <string>
#include <vector>

namespace {

// The font is borrowed: deleting the context does not delete it, and it must stay alive while it
// is selected and measured.
struct MeasuringDC
{
    void* Font = nullptr;
};

void* SelectedFont(void* dc) { return dc ? static_cast<MeasuringDC*>(dc)->Font : nullptr; }

bool CharacterWidths(void* dc, int first, int last, std::vector<OxPlatform::CharacterWidths>& widths)
{
    void* font = SelectedFont(dc);
    if (!font || first < 0 || last > 255 || first > last)
        return false;
    std::vector<char32_t> characters;
    // The platform measures Unicode characters, so each code is converted first; code 128, for
    // example, is U+20AC in Windows-1252.
    for (int code = first; code <= last; ++code)
        characters.push_back(NuCodePage1252ToUnicode(static_cast<unsigned char>(code)));
    // The vector must have its full size before the call, which fills it through a bare pointer.
    widths.resize(characters.size());
    return OxPlatform::GetCharacterWidths(font, characters.data(), static_cast<int>(characters.size()), widths.data());
}

} // namespace

void* NuCreateMeasuringDC() { return new MeasuringDC; }

void NuDeleteDC(void* dc) { delete static_cast<MeasuringDC*>(dc); }

int NuSelectFont(void* dc, void* font, void** previous)
{
    NUFONTINFO info;
    // Asking for the font's description serves as the test that the handle is known. On failure
    // neither the selection nor *previous changes.
    if (!dc || !NuGetFontInfo(font, info))
        return 0;
    auto* context = static_cast<MeasuringDC*>(dc);
    if (previous)
        *previous = context->Font;
    context->Font = font;
    return 1;
}

int NuGetTextMetrics(void* dc, NUTEXTMETRIC& metrics)
{
    OxPlatform::FontMetrics measured;
    void* font = SelectedFont(dc);
    if (!font || !OxPlatform::GetFontMetrics(font, measured))
        return 0;
    metrics.Height = measured.height;
    metrics.Ascent = measured.ascent;
    metrics.Descent = measured.descent;
    metrics.AveCharWidth = measured.averageCharWidth;
    metrics.MaxCharWidth = measured.maxCharWidth;
    metrics.Weight = measured.weight;
    metrics.Italic = measured.italic ? 1 : 0;
    metrics.Underlined = measured.underlined ? 1 : 0;
    metrics.PitchAndFamily = measured.trueType ? NU_TMPF_TRUETYPE : 0;
    return 1;
}

int NuGetCharABCWidths(void* dc, int first, int last, NUABC* widths)
{
    std::vector<OxPlatform::CharacterWidths> measured;
    if (!widths || !CharacterWidths(dc, first, last, measured))
        return 0;
    for (size_t index = 0; index < measured.size(); ++index)
        widths[index] = NUABC{ measured[index].a, measured[index].b, measured[index].c };
    return 1;
}

int NuGetCharWidths(void* dc, int first, int last, int* widths)
{
    std::vector<OxPlatform::CharacterWidths> measured;
    if (!widths || !CharacterWidths(dc, first, last, measured))
        return 0;
    for (size_t index = 0; index < measured.size(); ++index)
        widths[index] = measured[index].a + static_cast<int>(measured[index].b) + measured[index].c;
    return 1;
}

namespace {

int CallBackWithNames(const std::vector<std::string>& families, NuFontFamilyCallback callback, void* data)
{
    if (!callback)
        return 0;
    // Stays 0 when there is no family or when each one was left out by the filter below.
    int result = 0;
    for (const std::string& family : families) {
        // Names reach the engine in its code page; families named beyond ASCII are left out.
        bool ascii = true;
        for (const char character : family)
            ascii = ascii && static_cast<unsigned char>(character) < 0x80;
        if (!ascii)
            continue;
        // The name lives in a list that is gone once the enumeration returns, so a callback that
        // wants to keep it must copy it.
        result = callback(family.c_str(), data);
        if (!result)
            break;
    }
    return result;
}

} // namespace

int NuEnumFontFamilies(NuFontFamilyCallback callback, void* data)
{
    return callback ? CallBackWithNames(OxPlatform::ListFontFamilies(), callback, data) : 0;
}

int NuEnumFontSubstitutes(const char* family, NuFontFamilyCallback callback, void* data)
{
    return callback ? CallBackWithNames(OxPlatform::ListFontSubstitutes(family), callback, data) : 0;
}
