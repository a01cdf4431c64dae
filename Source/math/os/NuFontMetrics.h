#pragma once
// Measuring fonts as GDI does through a device context: the font selected
// into a measuring context gives its text metrics and the widths of the
// 256 codes of Windows-1252; and the faces installed.
#include <cstdint>

struct NUTEXTMETRIC
{
    int Height = 0;
    int Ascent = 0;
    int Descent = 0;
    int AveCharWidth = 0;
    int MaxCharWidth = 0;
    int Weight = 0;
    int Italic = 0;
    int Underlined = 0;
    uint32_t PitchAndFamily = 0;
};
constexpr uint32_t NU_TMPF_TRUETYPE = 0x04;

struct NUABC
{
    int A = 0;
    uint32_t B = 0;
    int C = 0;
};

// A context with no font selected; null when it cannot be made.
void* NuCreateMeasuringDC();
void NuDeleteDC(void* dc);
// 0 for a null context or an unknown font; else 1 and the font that was
// selected before (null for none).
int NuSelectFont(void* dc, void* font, void** previous = nullptr);
// 0 without a context or a selected font.
int NuGetTextMetrics(void* dc, NUTEXTMETRIC& metrics);
// Codes first to last (0 to 255), one record each; 0 without a selected
// font or for a range outside 0 to 255.
int NuGetCharABCWidths(void* dc, int first, int last, NUABC* widths);
int NuGetCharWidths(void* dc, int first, int last, int* widths);

// Calls back with each installed face's family name, once per family, while
// the callback returns non-zero; the last value returned, 0 when there is
// no face.
using NuFontFamilyCallback = int (*)(const char* faceName, void* data);
int NuEnumFontFamilies(NuFontFamilyCallback callback, void* data);
// The same with the families the system puts in place of the family as its
// metric-compatible equals, best first, installed or not.
int NuEnumFontSubstitutes(const char* family, NuFontFamilyCallback callback, void* data);
