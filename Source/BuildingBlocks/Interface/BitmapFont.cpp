/*
 * Finds the glyph columns of a font sprite and draws text from them. Create scans row 0 and fills
 * Glyphs, which GetTextWidth and Draw then look up character by character. A record from FromSaved
 * is not checked on loading, so Draw works on a WithinSprite copy and SetSeparatorColumns tests
 * each glyph itself, while GetTextWidth uses the table as it stands. The sprite is held by id and
 * looked up again on each use, so it may have disappeared in between.
 */
#include "BitmapFont.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "InterfaceTypes.h"
#include "NuRect.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXSprite.h"

namespace {

// A sprite smaller than this has no pixel (1, 0) to take the background
// colour from.
constexpr int SmallestFontWidth = 2;
constexpr int SmallestFontHeight = 1;

int ClampToInt(int64_t value)
{
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

OXSprite* SpriteOf(OXContext* context, OX_ID id)
{
    return context && id ? OXSprite::Cast(context->GetObjectA(id)) : nullptr;
}

BitmapFont::BitmapFont() : Sprite(0), Height(0), SeparatorColor(0), BackgroundColor(0)
{
    for (Glyph& glyph : Glyphs)
        glyph = Glyph{ NoGlyph, 0 };
}

BitmapFont BitmapFont::FromSaved(const void* bytes, int size)
{
    BitmapFont font;
    if (!bytes || size <= 0)
        return font;
    // Bytes the record does not have keep the constructor's values. A 2056-byte record, for
    // example, ends after Height, and the two colours are then set below.
    std::memcpy(&font, bytes, std::min<size_t>(static_cast<size_t>(size), sizeof(BitmapFont)));
    if (size != static_cast<int>(sizeof(BitmapFont))) {
        font.SeparatorColor = OldSeparatorColor;
        font.BackgroundColor = OldBackgroundColor;
    }
    return font;
}

bool BitmapFont::HasGlyphWithin(unsigned char code, int spriteWidth) const
{
    const Glyph& glyph = Glyphs[code];
    // Start must be at least 1 because the separator column lies at Start - 1. The sum is taken in
    // 64 bits, so huge saved values cannot wrap past the test.
    return glyph.Start >= 1 && glyph.Width >= 0 && static_cast<int64_t>(glyph.Start) + glyph.Width <= spriteWidth;
}

BitmapFont BitmapFont::WithinSprite(OXSprite& sprite) const
{
    BitmapFont checked = *this;
    const int width = sprite.GetWidth();
    for (int code = 0; code < CodeCount; ++code)
        if (!HasGlyphWithin(static_cast<unsigned char>(code), width))
            checked.Glyphs[code] = Glyph{ NoGlyph, 0 };
    checked.Height = std::clamp(Height, 0, sprite.GetHeight());
    return checked;
}

int BitmapFont::Create(OX_ID spriteId, OXContext* context)
{
    // The id stays set when the look-up below fails; only a sprite rejected for its size or
    // colours resets it to 0.
    Sprite = spriteId;
    OXSprite* sprite = SpriteOf(context, spriteId);
    if (!sprite)
        return 0;
    sprite->GetOXContext()->OutputToConsole("Creating Font", 1);
    Height = sprite->GetHeight();
    const int width = sprite->GetWidth();
    const bool large = width >= SmallestFontWidth && Height >= SmallestFontHeight;
    // Pixel (0, 0) gives the separator colour and pixel (1, 0) the background, so the first glyph
    // has to show background in its top left corner.
    SeparatorColor = large ? sprite->GetPixel(0, 0, -1) : 0;
    BackgroundColor = large ? sprite->GetPixel(1, 0, -1) : 0;
    if (!large || SeparatorColor == BackgroundColor) {
        Sprite = 0;
        context->OutputToConsole("Wrong Bitmap Font", 1);
        return 0;
    }
    // A sprite scanned again keeps nothing of the one before.
    for (Glyph& glyph : Glyphs)
        glyph = Glyph{ NoGlyph, 0 };
    // With separators at columns 0, 5 and 9, code 32 gets Start 1 and Width 4, and code 33 gets
    // Start 6 and Width 3. Two adjacent separators still use up a code, with a glyph of width 0;
    // codes left over at the right edge keep NoGlyph.
    int x = 1;
    for (int code = FirstGlyph; code <= LastGlyph && x < width; ++code) {
        const int start = x;
        while (x < width && sprite->GetPixel(x, 0, -1) != SeparatorColor)
            ++x;
        Glyphs[code] = Glyph{ start, x - start };
        // The separator; a glyph without one ends at the right edge.
        ++x;
    }
    return 1;
}

int BitmapFont::GetTextWidth(const char* text, int spacing, const float* scale) const
{
    if (!text)
        return 0;
    // Spacing and glyph width are truncated separately, as in Draw, so that both agree: spacing 1
    // and width 5 at scale 1.5 give 1 + 7 = 8, not 9.
    const int64_t spacingStep = TruncateToInt(static_cast<float>(spacing) * scale[0]);
    int64_t width = 0;
    for (const char* character = text; *character; ++character) {
        // The cast keeps characters above 127 from becoming negative indices.
        const Glyph& glyph = Glyphs[static_cast<unsigned char>(*character)];
        width += spacingStep + TruncateToInt(static_cast<float>(glyph.Width) * scale[0]);
    }
    return ClampToInt(width);
}

void BitmapFont::Draw(OXRenderContext* renderContext, const char* text, int x, int y, int spacing,
                      const float* scale) const
{
    OXSprite* sprite = renderContext && text ? SpriteOf(renderContext->GetOXContext(), Sprite) : nullptr;
    if (!sprite)
        return;
    const BitmapFont checked = WithinSprite(*sprite);
    sprite->UseSourceRect(1);
    sprite->Show(OX_SHOW);
    const int64_t spacingStep = TruncateToInt(static_cast<float>(spacing) * scale[0]);
    const float top = static_cast<float>(y);
    const float bottom = static_cast<float>(static_cast<int64_t>(y) + TruncateToInt(checked.Height * scale[1]));
    // Kept in 64 bits, so that a long text cannot overflow the position.
    int64_t pen = x;
    for (const char* character = text; *character; ++character) {
        const Glyph& glyph = checked.Glyphs[static_cast<unsigned char>(*character)];
        int advance = 0;
        // A character without a glyph draws nothing but still advances by the spacing, which
        // matches the zero width GetTextWidth counts for it.
        if (glyph.Start != NoGlyph) {
            const float left = static_cast<float>(pen);
            const float right = static_cast<float>(pen + TruncateToInt(static_cast<float>(glyph.Width) * scale[0]));
            // The source rectangle is in unscaled picture pixels; the scale applies only to the
            // destination rectangle.
            sprite->SetSourceRect(NuRect(static_cast<float>(glyph.Start), 0.0f,
                                         static_cast<float>(glyph.Start + glyph.Width),
                                         static_cast<float>(checked.Height)));
            sprite->SetRect(NuRect(left, top, right, bottom), 0);
            sprite->Render(renderContext);
            advance = glyph.Width;
        }
        pen += spacingStep + TruncateToInt(static_cast<float>(advance) * scale[0]);
    }
    sprite->UseSourceRect(0);
    sprite->Show(OX_HIDE);
    sprite->SetRect(NuRect(0.0f, 0.0f, static_cast<float>(sprite->GetWidth()), static_cast<float>(sprite->GetHeight())),
                    0);
}

void BitmapFont::SetSeparatorColumns(int hide, OXContext* context) const
{
    OXSprite* sprite = SpriteOf(context, Sprite);
    if (!sprite)
        return;
    const uint32_t color = hide ? BackgroundColor : SeparatorColor;
    const int width = sprite->GetWidth();
    // A saved Height may exceed the sprite, so the rows are limited before any pixel is written.
    const int rows = std::clamp(Height, 0, sprite->GetHeight());
    for (int code = FirstGlyph; code <= LastGlyph; ++code) {
        if (!HasGlyphWithin(static_cast<unsigned char>(code), width))
            continue;
        for (int row = 0; row < rows; ++row)
            sprite->SetPixel(Glyphs[code].Start - 1, row, color, -1);
    }
    // The video copy is made again from the changed picture.
    sprite->ReleaseSurfacePtr(-1);
}
