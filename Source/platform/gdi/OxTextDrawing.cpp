/*
 * Lays out, measures and draws one line of text with FreeType. DrawTextLine looks up both objects
 * under the GDI lock, lets LineWidth turn characters into glyph indices and a width, places the
 * line in its rectangle, then paints background, glyphs and underline in that order through a
 * PixelTarget, which does the clipping. Measuring and drawing share LineWidth, LoadGlyph and
 * AdvanceOf, so their widths agree. The face has one glyph slot, so whatever is needed of a glyph
 * must be read before the next load.
 */
#include "OxTextDrawing.h"

#include "OxGdiObjects.h"

#include FT_SYNTHESIS_H

#include <algorithm>
#include <vector>

namespace OxPlatform {

namespace {

struct Colour {
    int red;
    int green;
    int blue;
};

// Red is in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
Colour ColourOf(uint32_t value)
{
    return Colour{static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF)};
}

// Writes pixels by visual position whatever the row order.
class PixelTarget
{
public:
    // Narrows the clip to the bitmap, so a pixel that passes the clip test lies inside it. A
    // negative height marks top-down rows, and its magnitude is the row count. The bitmap is kept
    // by reference and must outlive the target.
    PixelTarget(const Bitmap& bitmap, const TextRectangle& clip)
        : m_Bitmap(bitmap), m_Rows(bitmap.height < 0 ? -bitmap.height : bitmap.height),
          m_BytesPerPixel(bitmap.bitsPerPixel / 8), m_Clip(clip)
    {
        m_Clip.left = std::max(m_Clip.left, 0);
        m_Clip.top = std::max(m_Clip.top, 0);
        m_Clip.right = std::min(m_Clip.right, bitmap.width);
        m_Clip.bottom = std::min(m_Clip.bottom, m_Rows);
    }

    // Blends the colour over the pixel with a coverage of 0 to 255.
    void Blend(int x, int y, const Colour& colour, int coverage) const
    {
        if (coverage <= 0 || x < m_Clip.left || x >= m_Clip.right || y < m_Clip.top || y >= m_Clip.bottom)
            return;
        unsigned char* pixel = PixelAt(x, y);
        const int rest = 255 - coverage;
        // Bytes lie in blue, green, red order; a fourth byte, if the format has one, is left
        // alone. Adding 127 rounds the division: colour 255 over 0 at coverage 128 gives 32767 /
        // 255 = 128. Coverage 255 yields the colour exactly.
        pixel[0] = static_cast<unsigned char>((pixel[0] * rest + colour.blue * coverage + 127) / 255);
        pixel[1] = static_cast<unsigned char>((pixel[1] * rest + colour.green * coverage + 127) / 255);
        pixel[2] = static_cast<unsigned char>((pixel[2] * rest + colour.red * coverage + 127) / 255);
    }

    // Right and bottom are exclusive. The loops are cut to the clip beforehand, so a huge
    // rectangle costs no more than the visible part.
    void Fill(int left, int top, int right, int bottom, const Colour& colour) const
    {
        for (int y = std::max(top, m_Clip.top); y < std::min(bottom, m_Clip.bottom); ++y)
            for (int x = std::max(left, m_Clip.left); x < std::min(right, m_Clip.right); ++x)
                Blend(x, y, colour, 255);
    }

private:
    unsigned char* PixelAt(int x, int y) const
    {
        // With a positive height the bottom row is stored first: in a bitmap 10 high, y 0 is row 9
        // and y 9 is row 0.
        const int row = m_Bitmap.height > 0 ? m_Rows - 1 - y : y;
        return m_Bitmap.bits.get() + static_cast<size_t>(row) * m_Bitmap.pitch +
               static_cast<size_t>(x) * m_BytesPerPixel;
    }

    const Bitmap& m_Bitmap;
    int m_Rows;
    int m_BytesPerPixel;
    TextRectangle m_Clip;
};

// Leaves the glyph in the face's slot for AdvanceOf and DrawGlyph. Embedded bitmaps are refused so
// that there is an outline to embolden and render.
bool LoadGlyph(const Font& font, FT_UInt glyphIndex)
{
    if (FT_Load_Glyph(font.face, glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0)
        return false;
    if (font.embolden)
        FT_GlyphSlot_Embolden(font.face->glyph);
    return true;
}

int AdvanceOf(const Font& font)
{
    return static_cast<int>((font.face->glyph->advance.x + 32) >> 6);
}

// Needs the glyph that LoadGlyph left in the slot. One that cannot be rendered to grey coverage is
// skipped, without affecting the pen.
void DrawGlyph(const Font& font, const PixelTarget& target, int penX, int baseline, const Colour& colour)
{
    FT_GlyphSlot slot = font.face->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0 || slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return;
    const FT_Bitmap& coverage = slot->bitmap;
    const int left = penX + slot->bitmap_left;
    // FreeType counts bitmap_top upwards from the baseline while y runs downwards here, hence the
    // subtraction.
    const int top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < coverage.rows; ++row) {
        const unsigned char* values = coverage.buffer + static_cast<long>(row) * coverage.pitch;
        for (unsigned column = 0; column < coverage.width; ++column)
            target.Blend(left + static_cast<int>(column), top + static_cast<int>(row), colour, values[column]);
    }
}

// The glyphs of the line and its width, bounded so that placing it cannot overflow.
int LineWidth(const Font& font, const char32_t* text, int count, std::vector<FT_UInt>& glyphs)
{
    glyphs.reserve(static_cast<size_t>(std::max(count, 0)));
    long width = 0;
    for (int index = 0; index < count; ++index) {
        const FT_UInt glyph = FT_Get_Char_Index(font.face, text[index]);
        // Kept even when the load below fails; DrawTextLine skips such a glyph too, so it adds
        // neither width nor pen movement in either place.
        glyphs.push_back(glyph);
        if (LoadGlyph(font, glyph))
            width += AdvanceOf(font);
    }
    return static_cast<int>(std::min(width, 0x3FFFFFFFL));
}

} // namespace

// On failure the width is left as it was. A count of zero is a valid line of width 0, with or
// without text.
bool MeasureTextLine(void* fontHandle, const char32_t* text, int count, int& width)
{
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Font* font = FindFont(fontHandle);
    if (!font || (!text && count > 0))
        return false;
    std::vector<FT_UInt> glyphs;
    width = LineWidth(*font, text, count, glyphs);
    return true;
}

bool DrawTextLine(void* bitmapHandle, void* fontHandle, const char32_t* text, int count,
                  const TextRectangle& requested, HorizontalAlignment horizontal, VerticalAlignment vertical,
                  uint32_t background, uint32_t foreground, bool fillBackground)
{
    // Far beyond any bitmap, and small enough that placing the line cannot overflow.
    const auto bounded = [](int value) { return std::clamp(value, -0x3FFFFFFF, 0x3FFFFFFF); };
    const TextRectangle rectangle{bounded(requested.left), bounded(requested.top), bounded(requested.right),
                                  bounded(requested.bottom)};
    std::lock_guard<std::recursive_mutex> lock(GdiMutex());
    const Bitmap* bitmap = FindBitmap(bitmapHandle);
    const Font* font = FindFont(fontHandle);
    if (!bitmap || !font || (!text && count > 0))
        return false;

    std::vector<FT_UInt> glyphs;
    const int lineWidth = LineWidth(*font, text, count, glyphs);
    const int lineHeight = font->ascent + font->descent;

    // Left and Top are the starting values. A line wider than its rectangle begins outside it when
    // centred: 31 pixels in 0 to 20 give -11 / 2 = -5, and the clip cuts both ends.
    int x = rectangle.left;
    if (horizontal == HorizontalAlignment::Center)
        x = rectangle.left + (rectangle.right - rectangle.left - lineWidth) / 2;
    else if (horizontal == HorizontalAlignment::Right)
        x = rectangle.right - lineWidth;
    int y = rectangle.top;
    if (vertical == VerticalAlignment::Center)
        y = rectangle.top + (rectangle.bottom - rectangle.top - lineHeight) / 2;
    else if (vertical == VerticalAlignment::Bottom)
        y = rectangle.bottom - lineHeight;

    const PixelTarget target(*bitmap, rectangle);
    if (fillBackground)
        target.Fill(x, y, x + lineWidth, y + lineHeight, ColourOf(background));
    const Colour textColour = ColourOf(foreground);
    // The cell runs from y to y plus ascent and descent, so the baseline lies one ascent below its
    // top.
    const int baseline = y + font->ascent;
    int penX = x;
    for (const FT_UInt glyph : glyphs) {
        // Loaded a second time because LineWidth left only its last glyph in the slot.
        if (!LoadGlyph(*font, glyph))
            continue;
        const int advance = AdvanceOf(*font);
        DrawGlyph(*font, target, penX, baseline, textColour);
        penX += advance;
    }
    // Spans the whole line width in one piece, and comes last so that it lies over the background
    // and the glyphs.
    if (font->underline)
        target.Fill(x, baseline + font->underlineOffset, x + lineWidth,
                    baseline + font->underlineOffset + font->underlineThickness, textColour);
    return true;
}

} // namespace OxPlatform
