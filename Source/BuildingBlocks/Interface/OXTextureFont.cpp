/*
 * Turns a texture with a grid of characters into a font, and breaks, places and draws texts with
 * it. Create describes the grid, and ComputeGlyphs fills the glyph table from fixed cells, from
 * the widths of a system font or by scanning the pixels. Glyph sizes are fractions of the texture,
 * so UpdateReferenceSize has to run before a text is measured: ComputeMetrics multiplies them by
 * the reference size and the scale. LayOut leaves the lines in the manager, and PlaceLine is then
 * called for them in order, as it moves y on and sets the font's spacing fields for that line.
 */
#include "OXTextureFont.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "InterfaceObjects.h"
#include "NuFontMetrics.h"
#include "NuImageDescEx.h"
#include "OX2dEntity.h"
#include "OX3dEntity.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXRenderContext.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "TextPrimitives.h"

namespace {

// Keeps the scale of a resized 3D entity off zero.
constexpr float ResizeEpsilon = 1.1920929e-7f;
// One thirty-second: in 3D, 32 texture pixels make one unit, so a texture 256 pixels wide gives a
// reference width of 8.
constexpr float ThreeDScale = 0.03125f;

// Null gives an empty string and not a null pointer, so the result can always be read and deleted.
char* CopyText(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    char* copy = new char[length + 1];
    if (length)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// The full step to the next character as a fraction of the texture's width, with the blank parts
// before and after the glyph. Those parts may be negative where a glyph reaches into its
// neighbour.
float GlyphAdvance(const TextureFontGlyph& glyph) { return glyph.uprewidth + glyph.uwidth + glyph.upostwidth; }

} // namespace

OXTextureFont::OXTextureFont(OXFontManager* manager, OXContext* context, const char* name)
    : Name(CopyText(name)), Manager(manager), Context(context)
{
}

OXTextureFont::~OXTextureFont() { delete[] Name; }

OXTexture* OXTextureFont::GetTexture() const { return TextureOf(Context, Texture); }

// Keeps the texture's ID, not its pointer, so GetTexture looks it up again on each use. Bounds
// narrower or lower than one pixel are replaced by the whole texture, and the caller's rectangle
// is changed to match.
void OXTextureFont::Create(OXTexture* texture, NuRect* bounds, const Nu2DVector* characterNumber, int fixed,
                           int firstCharacter, float spaceSize)
{
    if (!texture)
        return;
    CharacterNumber = characterNumber ? *characterNumber : Nu2DVector();
    // Assigning all flags drops FONT_READY from an earlier call, so ComputeGlyphs measures the new
    // texture instead of returning at once.
    Flags = fixed ? static_cast<uint32_t>(FONT_FIXEDWIDTH) : 0u;
    FirstCharacter = firstCharacter;
    Texture = texture->GetID();
    const float width = static_cast<float>(texture->GetWidth());
    const float height = static_cast<float>(texture->GetHeight());
    ReferenceSize = Nu2DVector(width, height);
    NuRect given = bounds ? *bounds : NuRect();
    if (TruncateToInt(given.right - given.left) == 0 || TruncateToInt(given.bottom - given.top) == 0) {
        given = NuRect(0.0f, 0.0f, width, height);
        if (bounds)
            *bounds = given;
    }
    FontBounds = given;
    SpaceSize = spaceSize < 0.0f ? 0.0f : spaceSize;
    ComputeGlyphs();
}

// Gives out codes row by row from FirstCharacter and stops after 255, the end of the glyph table.
// With 16 columns and a first character of 32, code 65 is cell 33: column 1, row 2. The first
// character must not be negative, which ComputeGlyphs sees to before it calls this.
template <class Visit>
void OXTextureFont::ForEachAssignedCell(int cols, int rows, Visit&& visit) const
{
    int code = FirstCharacter;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < cols; ++column) {
            if (code > 255)
                return;
            visit(code++, column, row);
        }
}

// Does nothing if the glyphs are ready, and leaves the font unready when the texture or a usable
// grid is missing, so that a later call can try again.
void OXTextureFont::ComputeGlyphs()
{
    OXTexture* texture = GetTexture();
    if (IsReady() || !texture || CharacterNumber.x <= 0.0f || CharacterNumber.y <= 0.0f || FirstCharacter > 255)
        return;
    if (FirstCharacter < 0)
        FirstCharacter = 0;
    const float tw = static_cast<float>(texture->GetWidth());
    const float th = static_cast<float>(texture->GetHeight());
    ReferenceSize = Nu2DVector(tw, th);
    // Codes stop at 255, so no grid needs more than 256 columns or rows.
    const int cols = TruncateToInt(std::ceil(std::min(CharacterNumber.x, 256.0f)));
    const int rows = TruncateToInt(std::ceil(std::min(CharacterNumber.y, 256.0f)));
    if (cols < 1 || rows < 1 || tw <= 0.0f || th <= 0.0f)
        return;
    // The bounds are in pixels and the glyphs in fractions: 16 columns across all of a 512 pixel
    // texture give a cellU of 0.0625.
    const float cellU = (FontBounds.right - FontBounds.left) / (static_cast<float>(cols) * tw);
    const float cellV = (FontBounds.bottom - FontBounds.top) / (static_cast<float>(rows) * th);
    const float gridX = FontBounds.left / tw;
    const float gridY = FontBounds.top / th;
    // Every code first gets the grid's first cell, so a code the grid does not cover still has a
    // valid glyph.
    for (TextureFontGlyph& glyph : Glyphs)
        glyph = TextureFontGlyph{gridX, gridY, cellU, 0.0f, 0.0f, cellV};
    if (Flags & FONT_FIXEDWIDTH) {
        ForEachAssignedCell(cols, rows, [&](int code, int column, int row) {
            Glyphs[code] = TextureFontGlyph{gridX + static_cast<float>(column) * cellU,
                                            gridY + static_cast<float>(row) * cellV, cellU, 0.0f, 0.0f, cellV};
        });
    } else {
        // The widths of the system font are preferred; the pixels are scanned only if no such font
        // is stored or its widths can't be read.
        Flags |= FONT_GLYPHSSTORED;
        if (!MeasureWithSystemFont(texture, cols, rows, cellU, cellV, gridX, gridY))
            ScanPixels(texture, cols, rows, cellU, cellV, gridX, gridY);
    }
    Flags |= FONT_READY;
}

// Works only if the manager keeps a system font under the texture's name, as CreateFontTexture
// arranges. The font has to be selected before its widths are asked for. Returns false to make the
// caller scan the pixels.
bool OXTextureFont::MeasureWithSystemFont(OXTexture* texture, int cols, int rows, float cellU, float cellV,
                                          float gridX, float gridY)
{
    const char* textureName = texture->GetName();
    if (!Manager || !textureName || !Manager->HasSystemFont(textureName) || !Manager->SelectSystemFont(textureName))
        return false;
    const float tw = static_cast<float>(texture->GetWidth());
    const auto cellOf = [&](int column, int row) {
        return Nu2DVector(gridX + static_cast<float>(column) * cellU, gridY + static_cast<float>(row) * cellV);
    };
    NUABC abc[256];
    if (Manager->IsTrueTypeSelected() && Manager->GetCharABCWidths(0, 255, abc)) {
        ForEachAssignedCell(cols, rows, [&](int code, int column, int row) {
            const Nu2DVector cell = cellOf(column, row);
            // The glyph starts A pixels into its cell and is B wide, with A and C kept as the
            // blanks around it. On a 512 pixel texture, A 1, B 7 and C 1 give a glyph 7/512 wide
            // and an advance of 9/512.
            const float a = static_cast<float>(abc[code].A) / tw;
            Glyphs[code] = TextureFontGlyph{cell.x + a, cell.y, static_cast<float>(abc[code].B) / tw, a,
                                            static_cast<float>(abc[code].C) / tw, cellV};
        });
        return true;
    }
    int widths[256];
    if (!Manager->GetCharWidths(0, 255, widths))
        return false;
    ForEachAssignedCell(cols, rows, [&](int code, int column, int row) {
        const Nu2DVector cell = cellOf(column, row);
        Glyphs[code] = TextureFontGlyph{cell.x, cell.y, static_cast<float>(widths[code]) / tw, 0.0f, 0.0f, cellV};
    });
    return true;
}

// Trims the blank columns on both sides of each cell, so that glyphs get proportional widths. The
// top and height of the cell are kept, which leaves the characters on a common line.
void OXTextureFont::ScanPixels(OXTexture* texture, int cols, int rows, float cellU, float cellV, float gridX,
                               float gridY)
{
    const int tw = texture->GetWidth();
    const int th = texture->GetHeight();
    NuImageDescEx desc;
    texture->GetSystemTextureDesc(desc);
    // Direct reading needs 32-bit pixels. Any other format, or a failed lock, falls back on
    // GetPixel for each pixel.
    const uint8_t* pixels = desc.BitsPerPixel == 32 ? texture->LockSurfacePtr(-1) : nullptr;
    const int rowLength = desc.BytesPerLine ? desc.BytesPerLine / 4 : tw;
    const bool keyed = texture->IsTransparent() != 0;
    // Colour keys compare colours; the alpha of a keyed image is not its own.
    const uint32_t key = texture->GetTransparentColor() & 0xFFFFFF;
    // Points outside the texture count as blank, so bounds that reach over its edge do no harm.
    // Without a colour key any alpha above zero is ink: 0x01000000 is, 0x00FFFFFF is not.
    const auto ink = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= tw || y >= th)
            return false;
        uint32_t pixel = 0;
        if (pixels)
            std::memcpy(&pixel, pixels + (static_cast<size_t>(y) * rowLength + x) * 4, 4);
        else
            pixel = texture->GetPixel(x, y, -1);
        return keyed ? (pixel & 0xFFFFFF) != key : pixel >= 0x1000000u;
    };
    // Cells are counted in whole pixels here, and the clamps keep the scan loops short even with
    // odd bounds.
    const int cellWidth = std::clamp(TruncateToInt(static_cast<float>(tw) * cellU), 0, tw);
    const int cellHeight = std::clamp(TruncateToInt(static_cast<float>(th) * cellV), 0, th);
    const int originX = std::clamp(TruncateToInt(FontBounds.left), -tw, tw);
    const int originY = std::clamp(TruncateToInt(FontBounds.top), -th, th);
    const auto columnEmpty = [&](int x, int top) {
        for (int y = top; y < top + cellHeight; ++y)
            if (ink(x, y))
                return false;
        return true;
    };
    const float unit = 1.0f / static_cast<float>(tw);
    ForEachAssignedCell(cols, rows, [&](int code, int column, int row) {
        TextureFontGlyph& glyph = Glyphs[code];
        glyph = TextureFontGlyph{gridX + static_cast<float>(column) * cellU, gridY + static_cast<float>(row) * cellV,
                                 cellU, 0.0f, 0.0f, cellV};
        const int left = originX + column * cellWidth;
        const int top = originY + row * cellHeight;
        int emptyLeft = 0;
        while (emptyLeft < cellWidth && columnEmpty(left + emptyLeft, top))
            ++emptyLeft;
        // A blank cell, such as the space, has nothing to trim and takes SpaceSize as its share of
        // the cell: 0.5 with a cellU of 0.0625 gives 0.03125.
        if (emptyLeft == cellWidth) {
            glyph.uwidth = cellU * SpaceSize;
            return;
        }
        // In a cell of 32 pixels with ink from column 5 to 20, 5 columns go on the left and 11 on
        // the right, which leaves a glyph 16 pixels wide.
        glyph.ustart += static_cast<float>(emptyLeft) * unit;
        glyph.uwidth -= static_cast<float>(emptyLeft) * unit;
        int emptyRight = 0;
        while (emptyRight < cellWidth && columnEmpty(left + cellWidth - 1 - emptyRight, top))
            ++emptyRight;
        glyph.uwidth -= static_cast<float>(emptyRight) * unit;
        if (glyph.uwidth < 0.0f)
            glyph.uwidth = 0.0f;
    });
    if (pixels)
        texture->ReleaseSurfacePtr(-1);
}

// Turns glyph fractions into drawing units with the present reference size and scale, so the
// result is out of date as soon as either changes.
OXTextureFont::Metrics OXTextureFont::ComputeMetrics() const
{
    Metrics metrics;
    metrics.W = ReferenceSize.x * Scale.x;
    metrics.H = ReferenceSize.y * Scale.y;
    metrics.Spacing = Space.x;
    // Relative spacing counts Space.x in tenths of a space's advance: 5 adds half a space after
    // each character.
    if (Manager && Manager->RelativeSpacing)
        metrics.Spacing = Space.x * metrics.W * 0.1f * GlyphAdvance(Glyphs[32]);
    metrics.SpaceAdvance = GlyphAdvance(Glyphs[32]) * metrics.W + metrics.Spacing;
    // Glyph 0 stands for the cell here. The height is the same for all glyphs, so it serves for
    // the line height as well.
    metrics.Indent = Glyphs[0].uwidth * ParagraphIndentation.x * metrics.W;
    metrics.ParagraphSpacing = Glyphs[0].vwidth * ParagraphIndentation.y * metrics.H;
    metrics.LineHeight = Glyphs[0].vwidth * metrics.H + Space.y;
    return metrics;
}

float OXTextureFont::Advance(unsigned char character, const Metrics& metrics) const
{
    return GlyphAdvance(Glyphs[character]) * metrics.W + metrics.Spacing;
}

// Screen texts are measured against the render context and so keep their share of the screen;
// others are measured against the texture's own pixels. Without a context or a texture the last
// size stays.
void OXTextureFont::UpdateReferenceSize(OXRenderContext* renderContext, int flags, float scale)
{
    if ((flags & TEXT_SCREEN) && renderContext) {
        ReferenceSize = Nu2DVector(static_cast<float>(renderContext->GetWidth()) * scale,
                                   static_cast<float>(renderContext->GetHeight()) * scale);
    } else if (!(flags & TEXT_SCREEN)) {
        if (OXTexture* texture = GetTexture())
            ReferenceSize = Nu2DVector(static_cast<float>(texture->GetWidth()) * scale,
                                       static_cast<float>(texture->GetHeight()) * scale);
    }
}

// Refuses a wrapped or justified text if not even one grid cell fits into the width. A cell of
// 0.0625 at a reference width of 512 and scale 1 is 32 wide, so 32 is accepted and 20 is not.
// Texts that do not wrap always pass.
bool OXTextureFont::AcceptsWidth(int flags, float width) const
{
    if (!(flags & (TEXT_WORDWRAP | TEXT_JUSTIFIED)))
        return true;
    const OXTexture* texture = GetTexture();
    const float textureWidth = texture ? static_cast<float>(texture->GetWidth()) : 0.0f;
    if (textureWidth <= 0.0f || CharacterNumber.x <= 0.0f)
        return true;
    const float cellWidth =
        (FontBounds.right - FontBounds.left) / (textureWidth * CharacterNumber.x) * ReferenceSize.x * Scale.x;
    return !(cellWidth > width);
}

// Breaks the text into lines, measures the block and aligns it in the rectangle. The lines point
// into the text and are not copies, so the text must outlive them. The entity is resized when the
// flags ask for it.
OXTextureFont::Layout OXTextureFont::LayOut(const char* text, int alignment, const NuRect& rect,
                                            const NuRect& original, int flags, OXRenderObject* entity, bool only2D)
{
    static const char lineFeed[] = "\n";
    const Metrics metrics = ComputeMetrics();
    const bool wrap = (flags & (TEXT_WORDWRAP | TEXT_JUSTIFIED)) != 0;
    const float available = rect.right - rect.left;
    const float v = metrics.SpaceAdvance;
    Layout layout;
    if (Manager)
        Manager->ClearLines();

    const char* p = text;
    // Here r is the place where the next line may begin. Starting it on a line feed makes the
    // tests below step over an initial line feed exactly once, before any word has been seen.
    const char* r = lineFeed;
    int breakCount = 0;
    float breakWidth = 0.0f;
    bool first = true;
    int lines = 0;
    float total = 0.0f;
    float maxWidth = 0.0f;
    while (p && *p) {
        const char* start = p;
        int count = 0;
        int spaces = 0;
        float width = first ? metrics.Indent : 0.0f;
        // Makes the first character of a line set the break data anew, so a break found in the
        // previous line is never used again.
        bool inWord = true;
        while (*p && *p != '\n') {
            // Without the unsigned cast, characters above 127 could become negative indexes into
            // the glyph table.
            const auto character = static_cast<unsigned char>(*p);
            if (character == ' ') {
                inWord = true;
                r = p + 1;
                breakWidth = width;
                breakCount = count;
                spaces += 1;
                width += v;
            } else {
                if (inWord) {
                    // The space just before the word is left out of both width and count, so that
                    // it does not hang on the end of the line.
                    breakWidth = width - v;
                    breakCount = count - 1;
                    r = p;
                    inWord = false;
                }
                width += Advance(character, metrics);
            }
            if (wrap && width > available) {
                // Goes back to the last break. With 10 units per character or space, "aa bb" in a
                // width of 35 overflows at the first b with 40: the line becomes "aa" with width
                // 20 and no spaces, and the next one starts at "bb".
                if (breakCount > 0) {
                    count = breakCount;
                    width = breakWidth;
                    spaces -= 1;
                    p = r;
                } else if (character == ' ') {
                    p += 1;
                    r = p;
                } else {
                    width -= Advance(character, metrics);
                    // A word with no break before it is cut at this character, which begins the
                    // next line. If the word starts right here, p has to step over the character,
                    // or the outer loop would never advance.
                    if (r == p)
                        p += 1;
                    r = p;
                }
                break;
            }
            p += 1;
            count += 1;
        }
        if (first) {
            // The sign marks the first line of a paragraph, which PlaceLine reads to add the
            // indent and the paragraph spacing. An empty line has a count of 0 and can't carry the
            // mark, so it gets neither.
            count = -count;
            first = false;
        }
        if (*p == '\n') {
            first = true;
            if (*r == '\n')
                p += 1;
        }
        if (width > maxWidth)
            maxWidth = width;
        if (count < 0 && lines > 0)
            total += metrics.ParagraphSpacing;
        lines += 1;
        total += metrics.LineHeight;
        if (Manager)
            Manager->AddLine(TextLine{start, count, spaces, width});
        if (!*p)
            break;
        // Steps over the line feed unless that was done above. After a wrap p equals r and nothing
        // is skipped. A line feed at the very end of the text adds no empty line.
        if (p != r && *r != '\n') {
            p += 1;
            if (!*p)
                break;
        }
    }

    LineCount = lines;
    // Centred unless told otherwise, and top wins over bottom. In a rectangle from 0 to 100, a
    // block 40 high starts at 30, or at 60 when aligned to the bottom.
    float y0 = (rect.top + rect.bottom) * 0.5f - total * 0.5f;
    if (alignment & ALIGN_TOP)
        y0 = rect.top;
    else if (alignment & ALIGN_BOTTOM)
        y0 = rect.bottom - total;
    float x0 = (rect.left + rect.right) * 0.5f - maxWidth * 0.5f;
    if (alignment & ALIGN_LEFT)
        x0 = rect.left;
    else if (alignment & ALIGN_RIGHT)
        x0 = rect.right - maxWidth;
    TextExtents = NuRect(x0, y0, x0 + maxWidth, y0 + total);
    layout.TextRect = (flags & TEXT_JUSTIFIED) ? NuRect(rect.left, y0, rect.right, y0 + total) : TextExtents;

    if ((flags & (TEXT_RESIZE_VERT | TEXT_RESIZE_HORI)) && entity) {
        // A justified text fills its rectangle, so the width is taken from the one before margins
        // and the entity does not shrink by its margins each time.
        const float resizedWidth = (flags & TEXT_JUSTIFIED) ? original.right - original.left : maxWidth;
        const bool vertical = (flags & (TEXT_RESIZE_VERT | TEXT_JUSTIFIED)) != 0;
        const bool threeD = (flags & TEXT_3D) && !only2D;
        if (threeD && OXIsChildClassOf(entity, OXCID_SPRITE3D)) {
            if (OXSprite3D* sprite = OXSprite3D::Cast(entity))
                sprite->SetSize(Nu2DVector(maxWidth, total));
        } else if (OX3dEntity* entity3D = threeD ? OX3dEntity::Cast(entity) : nullptr) {
            NuVector scale;
            entity3D->GetScale(&scale, 0);
            // A 3D entity's scale is half the text's extent: a width of 4 gives a scale of 2 plus
            // the epsilon.
            if (flags & TEXT_RESIZE_HORI)
                scale.x = resizedWidth * 0.5f + ResizeEpsilon;
            if (vertical)
                scale.y = total * 0.5f + ResizeEpsilon;
            entity3D->SetScale(&scale, 1, 0);
        } else if (OX2dEntity* entity2D = threeD ? nullptr : OX2dEntity::Cast(entity)) {
            Nu2DVector size;
            entity2D->GetSize(size, 0);
            if (flags & TEXT_RESIZE_HORI)
                size.x = resizedWidth;
            if (vertical)
                size.y = total;
            entity2D->SetSize(size, 0, 0);
        }
    }
    // Added after TextRect was computed, so the offset moves the glyphs but not the background.
    if (alignment & (ALIGN_TOP | ALIGN_BOTTOM))
        y0 += Offset.y;
    layout.LineCount = lines;
    layout.Total = total;
    layout.MaxWidth = maxWidth;
    layout.Y0 = y0;
    return layout;
}

// Returns the x of the line and adds any paragraph spacing to y, so it must be called once for
// each line and in order.
float OXTextureFont::PlaceLine(const TextLine& line, int index, int alignment, const NuRect& rect, int flags,
                               const Metrics& metrics, float& y)
{
    const int characters = std::abs(line.Count);
    const float available = rect.right - rect.left;
    SpaceAdvance = metrics.SpaceAdvance;
    CharacterSpacing = metrics.Spacing;
    LineWidth = line.Width;
    float x = 0.0f;
    if (flags & TEXT_JUSTIFIED) {
        x = rect.left;
        // Spreads the difference over the spaces: a line of 80 in a width of 100 with 4 spaces
        // widens each by 5, and a line that is too wide narrows them. Without spaces the gaps
        // between characters take it, and a single character is left alone.
        if (line.Spaces > 0)
            SpaceAdvance = metrics.SpaceAdvance - (line.Width - available) / static_cast<float>(line.Spaces);
        else if (characters > 1)
            CharacterSpacing = metrics.Spacing + (available - line.Width) / static_cast<float>(characters - 1);
    } else if (alignment & ALIGN_LEFT) {
        x = rect.left + Offset.x;
    } else if (alignment & ALIGN_RIGHT) {
        x = rect.right + Offset.x - line.Width;
    } else {
        x = (rect.left + rect.right) * 0.5f - line.Width * 0.5f;
    }
    if (line.Count < 0) {
        if (alignment & ALIGN_LEFT)
            x += metrics.Indent;
        // The first line gets no spacing above it, just as LayOut leaves it out of the total
        // height.
        if (index > 0)
            y += metrics.ParagraphSpacing;
    }
    return x;
}

// Draws at once, or only measures when draw is 0. The caller's rectangle is reduced by the
// margins, except where a stored compiled text is drawn. Without TEXT_COMPILED, any compiled text
// the entity had is deleted.
int OXTextureFont::DrawString(OXRenderContext* renderContext, OXRenderObject* entity, const char* text,
                              int alignment, NuRect* rect, OXMaterial* backgroundMaterial, int flags, int draw)
{
    if (!text || !rect)
        return 0;
    const bool threeD = (flags & TEXT_3D) != 0;
    const int lit = (Properties & FONT_LIGHTING) ? 1 : 0;
    const OX_ID entityId = entity ? entity->GetID() : 0;
    CompiledText* compiled = nullptr;
    if (Manager && entityId) {
        if (flags & TEXT_COMPILED) {
            CompiledText* stored = draw ? Manager->GetCompiledText(entityId) : nullptr;
            if (stored) {
                if (flags & TEXT_BACKGROUND)
                    DrawTextBackground(renderContext, backgroundMaterial, &stored->Rect, lit, threeD ? 1 : 0);
                SetRenderStates(renderContext, flags);
                stored->Draw(renderContext);
                return 1;
            }
            compiled = Manager->CreateCompiledText(entityId);
        } else {
            Manager->DeleteCompiledText(entityId);
        }
    }

    const NuRect original = *rect;
    rect->left += Margins.left;
    rect->top += Margins.top;
    rect->right -= Margins.right;
    rect->bottom -= Margins.bottom;
    UpdateReferenceSize(renderContext, flags, threeD ? ThreeDScale : 1.0f);
    if (!AcceptsWidth(flags, rect->right - rect->left))
        return 0;
    const Layout layout = LayOut(text, alignment, *rect, original, flags, entity, false);

    if (draw) {
        if (compiled)
            compiled->Rect = layout.TextRect;
        // The background comes before SetRenderStates because it is drawn with a material of its
        // own.
        if (flags & TEXT_BACKGROUND)
            DrawTextBackground(renderContext, backgroundMaterial, &layout.TextRect, lit, threeD ? 1 : 0);
        SetRenderStates(renderContext, flags);
    }
    const Metrics metrics = ComputeMetrics();
    float y = layout.Y0;
    // The lines live in the manager, so without one nothing but the background is drawn.
    for (int index = 0; Manager && index < Manager->GetLineCount(); ++index) {
        const TextLine line = *Manager->GetLine(index);
        const int characters = std::abs(line.Count);
        const float x = PlaceLine(line, index, alignment, *rect, flags, metrics, y);
        if (draw && !((Properties & FONT_SHADOW) && characters == 0)) {
            if ((Properties & FONT_SHADOW) && (ShadowColor >> 24) != 0) {
                // The shadow goes under the text with its own colour and scale and no gradient.
                // The font's values have to be back in place before the text is drawn and before
                // the next line.
                const uint32_t properties = Properties;
                const uint32_t color = Color;
                const Nu2DVector scale = Scale;
                Properties &= ~static_cast<uint32_t>(FONT_GRADIENT);
                Color = ShadowColor;
                Scale = ShadowSize;
                const float shadow[3] = {x + ShadowOffset.x, y + ShadowOffset.y, 0.0f};
                DrawGlyphs(renderContext, line.Start, characters, shadow, rect, flags, compiled, nullptr, draw);
                Properties = properties;
                Color = color;
                Scale = scale;
            }
            const float position[3] = {x, y, 0.0f};
            DrawGlyphs(renderContext, line.Start, characters, position, rect, flags, compiled, nullptr, draw);
        }
        y += metrics.LineHeight;
    }
    return 1;
}
