#pragma once
// Fonts found by face name, weight and slant through fontconfig, with its
// substitutions: a face name that is not installed gives its
// metric-compatible stand-in, or the default face.

namespace OxPlatform {

// Height as GDI reads it: negative, the character (em) height in pixels;
// positive, the cell height (ascent + descent) in pixels.
struct FontRequest {
    const char* faceName = nullptr;
    int height = 0;
    int weight = 400; // 0 means normal
    bool italic = false;
    bool underline = false;
    // The Windows character set; a set of East Asian characters asks for a
    // face of its language (GB2312 134: simplified Chinese).
    int charSet = 1;
};

// The logical record of a font: what was asked for, the face name cut to
// 31 characters.
struct FontDescription {
    char faceName[32] = {};
    int height = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
};

// Null for a null face name, a height of 0 or when no face can be opened.
void* CreateFont(const FontRequest& request);
bool DescribeFont(void* font, FontDescription& description);
// The cell of a line in pixels: ascent above the baseline, descent below.
bool GetFontCell(void* font, int& ascent, int& descent);
bool DeleteFont(void* font);
// Whether the font's face has a glyph of its own for every character.
bool FontCoversText(void* font, const char32_t* text, int count);

} // namespace OxPlatform
