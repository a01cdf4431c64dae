#pragma once
// What GDI measures of a font at its pixel size, and the faces installed.
#include <string>
#include <vector>

namespace OxPlatform {

// The text metrics the engine reads; trueType for the faces of the sfnt
// family (TrueType and OpenType), which carry ABC widths.
struct FontMetrics {
    int height = 0; // ascent + descent
    int ascent = 0;
    int descent = 0;
    int averageCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 0;
    bool italic = false;
    bool underlined = false;
    bool trueType = false;
};

// A, B and C as GDI gives them: the space before the black box, the box
// itself (never negative) and the space after it; A + B + C is the advance.
struct CharacterWidths {
    int a = 0;
    unsigned b = 0;
    int c = 0;
};

// False for an unknown font.
bool GetFontMetrics(void* font, FontMetrics& metrics);
// One record per character, hinted at the font's size and rounded to whole
// pixels as the drawing places them. False for an unknown font.
bool GetCharacterWidths(void* font, const char32_t* characters, int count, CharacterWidths* widths);
// The family names of the installed scalable faces that cover Latin text,
// each once, in fontconfig's order.
std::vector<std::string> ListFontFamilies();
// The families fontconfig's configuration puts in place of the family as
// its equals (aliases bound "same" or stronger: the metric-compatible
// stand-ins), in its order of preference, the family itself left out;
// installed or not.
std::vector<std::string> ListFontSubstitutes(const char* family);

} // namespace OxPlatform
