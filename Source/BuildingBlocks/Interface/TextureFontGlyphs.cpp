// The glyph quads of one line, the caret, and the render states of glyphs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "CompiledText.h"
#include "InterfaceObjects.h"
#include "NuColor.h"
#include "OXFontManager.h"
#include "OXMaterial.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "TextPrimitives.h"

namespace {

// Render states and texture-stage states, numbered as Direct3D 9 numbers them.
enum : int {
    StateZEnable = 7,
    StateFillMode = 8,
    StateShadeMode = 9,
    StateZWrite = 14,
    StateSourceBlend = 19,
    StateDestinationBlend = 20,
    StateCull = 22,
    StateAlphaBlend = 27,
    StateSpecular = 29,
    StateWrap0 = 128,
};
// These numbers go to SetTextureStageState and the ones above go to SetState. The two sets are
// separate number spaces, so a value from one must not be passed to the other call.
enum : int {
    StageTexCoordIndex = 11,
    StageAddress = 12,
    StageMagFilter = 16,
    StageMinFilter = 17,
    StageTransformFlags = 24,
    StageBlend = 39,
    StageCombination = 40,
};

// 16-bit indices address at most this many glyph quads of one draw.
constexpr int MaxQuads = CompiledText::MaxBatchVertices / 4;
// This byte in the text marks where the caret stands. It is tested before the glyph table is read,
// so it neither makes a quad nor moves the pen.
constexpr uint8_t CaretMarker = 8;

// Gives the gradient colour at a clipped edge. The top edge is measured forward from the first
// colour by c0 and the bottom edge back from the second by 1 - c1. With c0 = 0.25 and c1 = 1, the
// top lies a quarter of the way along and the bottom is exactly the second colour.
uint32_t Lerp(uint32_t from, uint32_t to, float c0, float c1, bool top)
{
    const NuColor a = NuColor::FromARGB(from);
    const NuColor b = NuColor::FromARGB(to);
    NuColor result = top ? a + (b - a) * c0 : b - (b - a) * (1.0f - c1);
    result.Clamp();
    return result.ToARGB();
}

// Holds a caret box as it stands after clipping, so drawing it later needs nothing more from the
// glyph loop.
struct PendingCaret {
    float X, Y, Width, Height;
};

} // namespace

// Lays one line out from left to right and returns the number of indices made, six per visible
// glyph, or 0 when the line is rejected. Quads go into the compiled text or into the render
// context's own structure. A nonzero draw also draws them and queues carets, while zero hands
// carets to the callback.
int OXTextureFont::DrawGlyphs(OXRenderContext* renderContext, const char* text, int count, const float* position,
                              const NuRect* rect, int flags, CompiledText* compiledText, const CaretCallback* caret,
                              int draw)
{
    if (count <= 0 || !text || !position || !rect)
        return 0;
    const bool clip = (flags & TEXT_CLIP) != 0;
    const bool showCaret = (flags & TEXT_SHOWCARET) != 0;
    const bool threeD = (flags & TEXT_3D) != 0;
    const bool viewportClip = (flags & TEXT_VIEWPORTCLIP) != 0;
    // When TEXT_COMPILED is set but no compiled text is given, storage is null and the quads go to
    // the render context instead.
    CompiledText* storage = (flags & TEXT_COMPILED) ? compiledText : nullptr;
    const float w = ReferenceSize.x * Scale.x;
    const float h = ReferenceSize.y * Scale.y;

    NuRect box = *rect;
    if ((flags & TEXT_CLIPRECT) && !IntersectRectangles(&box, &ClipRect))
        return 0;
    const bool lit = (Properties & FONT_LIGHTING) != 0;
    const int format = threeD ? (lit ? VERTEX_LIT_3D : VERTEX_GLYPHS_3D) : VERTEX_GLYPHS_2D;
    OXTexture* texture = GetTexture();
    if (!texture || texture->GetWidth() <= 0 || texture->GetHeight() <= 0)
        return 0;
    // The left and top texture edges move inwards by a quarter of a texel. On a texture 256 texels
    // wide, du is 0.25 / 256, about 0.00098. The right and bottom edges are not moved.
    const float du = 0.25f / static_cast<float>(texture->GetWidth());
    const float dv = 0.25f / static_cast<float>(texture->GetHeight());
    // A glyph's width on screen is w times its width in the texture, so 1 / w turns a clipped
    // screen distance back into a texture distance. It stays 0 when w is 0, which avoids the
    // division.
    const float invW = clip && !viewportClip && w != 0.0f ? 1.0f / w : 0.0f;

    float x = position[0];
    float y0 = position[1];
    // Flat text starts on whole pixels. The rounded spacing is written back to the member, so it
    // outlasts this call. Justified lines keep the fraction, because rounding would change their
    // total width: ten gaps of 1.4 would lose 4 units at a spacing of 1.
    if (!threeD) {
        x = RoundToPixel(x);
        y0 = RoundToPixel(y0);
        if (!(flags & TEXT_JUSTIFIED))
            CharacterSpacing = RoundToPixel(CharacterSpacing);
    }
    const float z = 0.01f;
    // The height of the quads comes from glyph 0 for the whole line, while the texture rows below
    // use each glyph's own vwidth.
    const float lineHeight = h * Glyphs[0].vwidth;
    float y1 = y0 + lineHeight;
    float c0 = 0.0f;
    float c1 = 1.0f;
    if (clip) {
        // A line wholly outside the box is dropped before any vertices are reserved. The test
        // reads the LineWidth member, which is not computed here, so it must already hold this
        // line's width.
        if (y0 > box.bottom || box.top > y1 || x > box.right || box.left > x + LineWidth)
            return 0;
        // The fractions c0 and c1 tell which part of the line height stays visible. With y0 = 10,
        // a height of 20 and a box from 15 to 25, c0 is 5 / 20 = 0.25 and c1 is 1 - 5 / 20 = 0.75.
        // Both divide by the unclipped height, so moving y0 first does not disturb c1.
        if (!viewportClip && lineHeight != 0.0f) {
            if (box.top > y0) {
                c0 = (box.top - y0) / lineHeight;
                y0 = box.top;
            }
            if (y1 > box.bottom) {
                c1 = 1.0f - (y1 - box.bottom) / lineHeight;
                y1 = box.bottom;
            }
        }
    }

    // The render context's draw record is shared: carets drawn directly wait until the glyphs are drawn.
    std::vector<PendingCaret> carets;
    const auto putCaret = [&](float cx, float cy, float width, float height) {
        if (draw)
            carets.push_back(PendingCaret{cx, cy, width, height});
        else if (caret && caret->Function)
            caret->Function(caret->UserData, cx, cy, width, height, format);
    };
    // Flat text is rounded and then moved a quarter pixel left, so an x that rounds to 10 becomes
    // 9.75. Text in 3D keeps its exact place, since its units are not pixels.
    const auto snap = [threeD](float value) {
        return threeD ? value : RoundToPixel(value) - 0.25f;
    };

    // This lives outside the run loop so that a marker ending one run still puts its caret on the
    // first glyph of the next.
    bool caretPending = false;
    bool pastTheRight = false;
    int indexCount = 0;
    int index = 0;
    // A line may hold more glyphs than the 16-bit indices of one draw
    // address: it goes in runs of at most MaxQuads glyphs, each drawn or
    // stored on its own.
    while (index < count && !pastTheRight) {
        // Space is reserved for the worst case of one quad per character. Blanks, markers and
        // clipped glyphs leave part of it unused.
        const int runLength = std::min(count - index, MaxQuads);
        OXDrawPrimitiveData* data = nullptr;
        uint16_t* indices = nullptr;
        if (storage) {
            data = storage->ReserveVertices(format, 4 * runLength);
            indices = storage->ReserveIndices(6 * runLength);
        } else if (renderContext) {
            data = renderContext->GetDrawPrimitiveStructure(static_cast<uint32_t>(format), 4 * runLength);
            indices = renderContext->GetDrawPrimitiveIndices(6 * runLength);
        }
        // Leaving the loop instead of returning keeps the index count of the finished runs and
        // still draws the carets they queued.
        if (!data || !indices) {
            if (storage)
                storage->TrimIndices(6 * runLength, 0);
            break;
        }
        const VertexWriter writer{data};
        int quads = 0;
        for (const int runEnd = index + runLength; index < runEnd; ++index) {
            // Without the cast, bytes from 128 upwards would be negative where char is signed and
            // would index before the start of the glyph table.
            const auto character = static_cast<unsigned char>(text[index]);
            if (character == ' ') {
                if (caretPending && showCaret)
                    putCaret(x, y0, SpaceAdvance, y1 - y0);
                caretPending = false;
                x += SpaceAdvance;
                continue;
            }
            // A marker at the very end has no character after it to carry the caret, so the caret
            // is placed at once with the width of a space. Otherwise it waits for the next space
            // or visible glyph.
            if (character == CaretMarker) {
                if (index == count - 1 && showCaret)
                    putCaret(x, y0, SpaceAdvance, y1 - y0);
                caretPending = true;
                continue;
            }
            const TextureFontGlyph& glyph = Glyphs[character];
            // A glyph of zero height takes no room at all, and a waiting caret passes on to the
            // next character.
            if (glyph.vwidth == 0.0f)
                continue;
            // The pre, body and post widths are texture fractions scaled by w. With w = 200,
            // widths of 0.01, 0.05 and 0.02 and a spacing of 1, the quad spans x + 2 to x + 12 and
            // the pen moves on to x + 17.
            float left = x + w * glyph.uprewidth;
            float right = left + w * glyph.uwidth;
            float u0 = glyph.ustart;
            float u1 = glyph.ustart + glyph.uwidth;
            if (clip) {
                // The break leaves just the inner loop, so the flag is needed to stop the outer
                // one from starting another run.
                if (left > box.right) {
                    pastTheRight = true;
                    break;
                }
                // A glyph hidden on the left still moves the pen, or the visible ones after it
                // would shift.
                if (box.left > right) {
                    x = right + CharacterSpacing + w * glyph.upostwidth;
                    continue;
                }
                if (!viewportClip) {
                    // The quad is cut at the box and its texture range by the same share, so the
                    // letter is cropped, not squeezed. With w = 200, cutting 4 units off the left
                    // adds 4 / 200 = 0.02 to u0.
                    if (box.left > left) {
                        u0 += (box.left - left) * invW;
                        left = box.left;
                    }
                    if (right > box.right) {
                        u1 -= (right - box.right) * invW;
                        right = box.right;
                    }
                }
            }
            // Numbering restarts at 0 in each run, which keeps the vertex numbers within 16 bits.
            const int base = 4 * quads;
            // The corners run top left, top right, bottom right, bottom left. Moving just the two
            // top corners by ItalicOffset slants the glyph. The colour loop below relies on this
            // order to tell top from bottom.
            writer.Position(base, snap(left + ItalicOffset), y0, z);
            writer.Position(base + 1, snap(right + ItalicOffset), y0, z);
            writer.Position(base + 2, snap(right), y1, z);
            writer.Position(base + 3, snap(left), y1, z);
            if (caretPending && showCaret) {
                putCaret(left, y0, right - left, y1 - y0);
                caretPending = false;
            }
            const float vtop = glyph.vstart + glyph.vwidth * c0 + dv;
            const float vbottom = glyph.vstart + glyph.vwidth * c1;
            writer.TexCoord(base, u0 + du, vtop);
            writer.TexCoord(base + 1, u1, vtop);
            writer.TexCoord(base + 2, u1, vbottom);
            writer.TexCoord(base + 3, u0 + du, vbottom);
            // Two triangles share the diagonal from top left to bottom right. The second quad of a
            // run gets 4, 5, 6 and 4, 6, 7.
            uint16_t* quad = indices + 6 * quads;
            quad[0] = static_cast<uint16_t>(base);
            quad[1] = static_cast<uint16_t>(base + 1);
            quad[2] = static_cast<uint16_t>(base + 2);
            quad[3] = static_cast<uint16_t>(base);
            quad[4] = static_cast<uint16_t>(base + 2);
            quad[5] = static_cast<uint16_t>(base + 3);
            x = right + w * glyph.upostwidth + CharacterSpacing;
            ++quads;
        }

        if (quads > 0) {
            uint32_t top = Color;
            uint32_t bottom = (Properties & FONT_GRADIENT) ? EndColor : Color;
            // A clipped line takes its colours from the matching part of the gradient, so the ramp
            // stays fixed to the full line height as the text slides under the box.
            if ((Properties & FONT_GRADIENT) && (c0 != 0.0f || c1 != 1.0f)) {
                const uint32_t from = top;
                const uint32_t to = bottom;
                top = Lerp(from, to, c0, c1, true);
                bottom = Lerp(from, to, c0, c1, false);
            }
            for (int vertex = 0; vertex < 4 * quads; ++vertex) {
                if (lit) {
                    writer.Normal(vertex, 0.0f, 0.0f, 1.0f);
                } else {
                    writer.Color(vertex, (vertex & 3) < 2 ? top : bottom);
                    writer.Specular(vertex, 0xFF000000);
                }
            }
            if (draw && renderContext) {
                // The vertex count is lowered on a copy to the quads really made, so the structure
                // itself keeps its reserved count.
                OXDrawPrimitiveData drawn = *data;
                drawn.VertexCount = 4 * quads;
                renderContext->DrawPrimitive(NU_TRIANGLELIST, indices, 6 * quads, &drawn);
            }
        }
        // Tells the storage how many of the reserved indices were used. For "a b", 18 are reserved
        // and 12 are used.
        if (storage)
            storage->TrimIndices(6 * runLength, 6 * quads);
        indexCount += 6 * quads;
    }
    for (const PendingCaret& pending : carets) {
        // Drawing a caret can change the material, so the glyph states are put back after each
        // one.
        DrawCaret(renderContext, pending.X, pending.Y, pending.Width, pending.Height, format);
        SetRenderStates(renderContext, flags);
    }
    return indexCount;
}

int OXTextureFont::RecordGlyphs(OXRenderContext* renderContext, const char* text, int count, const float* position,
                                const NuRect* rect, int flags, CompiledText* compiledText, const CaretCallback* caret)
{
    if (!compiledText || !position)
        return 0;
    // Three floats are read here, so position must hold a z value although DrawGlyphs uses just
    // the first two.
    const float copy[3] = {position[0], position[1], position[2]};
    return DrawGlyphs(renderContext, text, count, copy, rect, flags | TEXT_COMPILED, compiledText, caret, 0);
}

void OXTextureFont::DrawCaret(OXRenderContext* renderContext, float x, float y, float width, float height,
                              int vertexFormat)
{
    if (!renderContext)
        return;
    if (CaretMaterial)
        CaretMaterial->SetAsCurrent(renderContext, 1, 0);
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(static_cast<uint32_t>(vertexFormat), 4);
    if (!data)
        return;
    const uint32_t color = CaretMaterial ? CaretMaterial->GetDiffuse().ToARGB() : NuColor(1, 1, 1, 0.5f).ToARGB();
    // CaretSize is the share of the height that the caret fills, measured from the bottom. With a
    // height of 20 and a CaretSize of 0.25, the top lies at y + 15.
    const float top = y + (1.0f - CaretSize) * height;
    const float corners[4][2] = {{x, y + height}, {x, top}, {x + width, top}, {x + width, y + height}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const VertexWriter writer{data};
    for (int vertex = 0; vertex < 4; ++vertex) {
        writer.Position(vertex, corners[vertex][0], corners[vertex][1], 0.0f);
        writer.TexCoord(vertex, uvs[vertex][0], uvs[vertex][1]);
        writer.Color(vertex, color);
        writer.Specular(vertex, 0xFF000000);
        writer.Normal(vertex, 0.0f, 0.0f, 1.0f);
    }
    renderContext->DrawPrimitive(NU_TRIANGLEFAN, nullptr, 4, data);
}

void OXTextureFont::SetRenderStates(OXRenderContext* renderContext, int flags)
{
    if (!renderContext)
        return;
    renderContext->SetState(StateFillMode, 3);
    renderContext->SetState(StateSpecular, 0);
    // The lit material is applied before the texture, blending and depth states below, so that
    // those settings have the last word.
    if (Properties & FONT_LIGHTING) {
        if (OXMaterial* material = MaterialOf(Context, LitMaterial))
            material->SetAsCurrent(renderContext, 1, 0);
    } else {
        renderContext->SetState(StateCull, 1);
        renderContext->SetState(StateWrap0, 0);
        // In Direct3D 9 numbering, 5 and 6 are source alpha and inverse source alpha, the usual
        // transparency blend.
        renderContext->SetState(StateSourceBlend, 5);
        renderContext->SetState(StateDestinationBlend, 6);
    }
    OXTexture* texture = GetTexture();
    renderContext->SetTexture(texture, 0, 0);
    renderContext->SetState(StateAlphaBlend, 1);
    // Glyphs do not write depth, so the transparent parts of their quads cannot hide what is drawn
    // later. Depth is tested just for 3D text.
    renderContext->SetState(StateZWrite, 0);
    renderContext->SetState(StateZEnable, (flags & TEXT_3D) ? 1 : 0);
    // A gradient needs colours interpolated between vertices. Flat shading would give each
    // triangle a single colour.
    renderContext->SetState(StateShadeMode, (Properties & FONT_GRADIENT) ? 2 : 1);
    renderContext->SetTextureStageState(StageAddress, 3, 0);
    renderContext->SetTextureStageState(StageBlend, 4, 0);
    renderContext->SetTextureStageState(StageCombination, 0, 1);
    renderContext->SetTextureStageState(StageTransformFlags, 0, 0);
    renderContext->SetTextureStageState(StageTexCoordIndex, 0, 0);
    if (Properties & FONT_DISABLEFILTER) {
        renderContext->SetTextureStageState(StageMinFilter, 1, 0);
        renderContext->SetTextureStageState(StageMagFilter, 1, 0);
    } else {
        const int mipmaps = texture ? texture->GetMipmapCount() : 0;
        // A mipmap count of -1 is treated like a count above 1, and a missing texture like one
        // without mipmaps.
        renderContext->SetTextureStageState(StageMinFilter, mipmaps > 1 || mipmaps == -1 ? 6 : 2, 0);
        renderContext->SetTextureStageState(StageMagFilter, 2, 0);
    }
}

void OXTextureFont::DrawTextLine(OXRenderContext* renderContext, const char* text, const NuRect* rect, int flags)
{
    if (!text || !rect)
        return;
    const NuRect reduced(rect->left + Margins.left, rect->top + Margins.top, rect->right - Margins.right,
                         rect->bottom - Margins.bottom);
    // The reference size, metrics and spacing must be set in this order before DrawGlyphs, which
    // reads them from the members and not from its arguments.
    UpdateReferenceSize(nullptr, 0, 1.0f);
    const Metrics metrics = ComputeMetrics();
    SetRenderStates(renderContext, flags);
    SpaceAdvance = metrics.SpaceAdvance;
    CharacterSpacing = metrics.Spacing;
    const float position[3] = {reduced.left + Offset.x, reduced.top, 0.0f};
    DrawGlyphs(renderContext, text, static_cast<int>(std::strlen(text)), position, &reduced, flags, nullptr, nullptr,
               1);
}
