#pragma once
// The font of "BitmapText Display": a sprite whose picture holds the
// printable ASCII characters side by side, each glyph ending before the next
// pixel of the separator colour in row 0, drawn by pointing the sprite's
// source rectangle at one glyph after the other. The record is kept by value
// in a "Buffer" local and saved with the composition, so its layout is
// fixed; a saved record is outside data and its entries are checked against
// the sprite before they are used.
#include <cstdint>

#include "OXDefines.h"

class OXContext;
class OXRenderContext;
class OXSprite;

struct BitmapFont
{
    static constexpr int CodeCount = 256;
    static constexpr int FirstGlyph = 32;
    static constexpr int LastGlyph = 126;
    static constexpr int32_t NoGlyph = -1;
    // The colours records of older versions (without them) draw with.
    static constexpr uint32_t OldSeparatorColor = 0xFFFF00FF;
    static constexpr uint32_t OldBackgroundColor = 0xFF000000;

    struct Glyph
    {
        int32_t Start;
        int32_t Width;
    };

    // The empty font: no sprite, no glyph.
    BitmapFont();

    // Scans the sprite of the id; 1 on success, 0 when the context has no
    // such sprite or its separator and background colours cannot be told
    // apart (then Sprite is 0).
    int Create(OX_ID sprite, OXContext* context);
    // The width Draw advances over the text, each term truncated apart.
    int GetTextWidth(const char* text, int spacing, const float* scale) const;
    // One line at (x, y); scale points at two floats. The sprite is hidden
    // afterwards and its rectangle is the whole sprite again.
    void Draw(OXRenderContext* renderContext, const char* text, int x, int y, int spacing, const float* scale) const;
    // Paints the column before each glyph, every row, in the background
    // colour (hide) or back in the separator colour.
    void SetSeparatorColumns(int hide, OXContext* context) const;

    // A record as saved, of any size: its bytes as far as they go; one of
    // another size is an older record, which gets the older colours.
    static BitmapFont FromSaved(const void* bytes, int size);
    // Whether glyph code lies inside a sprite of that width, after its
    // separator column.
    bool HasGlyphWithin(unsigned char code, int spriteWidth) const;
    // The record with the glyphs that do not lie inside the sprite removed.
    BitmapFont WithinSprite(OXSprite& sprite) const;

    OX_ID Sprite;
    Glyph Glyphs[CodeCount];
    int32_t Height;
    uint32_t SeparatorColor;
    uint32_t BackgroundColor;
};
static_assert(sizeof(BitmapFont) == 2064, "the font is saved as a 2064-byte record");

// The sprite the id names in the context, or null.
OXSprite* SpriteOf(OXContext* context, OX_ID id);
