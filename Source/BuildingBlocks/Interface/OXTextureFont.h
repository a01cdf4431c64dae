#pragma once
// A font whose glyphs are cut out of one texture holding a grid of
// character cells. Its fields are public and in this order because the game
// toolbox reads and writes them, the glyph table above all, directly.
#include <cstdint>

#include "InterfaceTypes.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXDefines.h"

class CompiledText;
class OXContext;
class OXFontManager;
class OXMaterial;
class OXRenderContext;
class OXRenderObject;
class OXTexture;

class OXTextureFont final
{
public:
    OXTextureFont(OXFontManager* manager, OXContext* context, const char* name);
    ~OXTextureFont();
    OXTextureFont(const OXTextureFont&) = delete;
    OXTextureFont& operator=(const OXTextureFont&) = delete;

    // Lays the text out in rect, shrunk in place by the margins; with draw
    // 0 only the layout and the resizing of the entity are done.
    virtual int DrawString(OXRenderContext* renderContext, OXRenderObject* entity, const char* text, int alignment,
                           NuRect* rect, OXMaterial* backgroundMaterial, int flags, int draw = 1);

    void Create(OXTexture* texture, NuRect* bounds, const Nu2DVector* characterNumber, int fixed, int firstCharacter,
                float spaceSize);
    void ComputeGlyphs();
    int IsReady() const { return (Flags & FONT_READY) ? 1 : 0; }
    OXTexture* GetTexture() const;

    // One line of count characters at position (x, y, z); the number of
    // indices produced, 6 per quad.
    int DrawGlyphs(OXRenderContext* renderContext, const char* text, int count, const float* position,
                   const NuRect* rect, int flags, CompiledText* compiledText, const CaretCallback* caret, int draw);
    int RecordGlyphs(OXRenderContext* renderContext, const char* text, int count, const float* position,
                     const NuRect* rect, int flags, CompiledText* compiledText, const CaretCallback* caret);
    void DrawCaret(OXRenderContext* renderContext, float x, float y, float width, float height, int vertexFormat);
    void SetRenderStates(OXRenderContext* renderContext, int flags);
    // One line without layout; line feeds are drawn as glyphs.
    void DrawTextLine(OXRenderContext* renderContext, const char* text, const NuRect* rect, int flags);

    // The layout shared with the text queue: the metrics of the font at its
    // current scale and reference size.
    struct Metrics {
        float W = 0.0f;
        float H = 0.0f;
        float Spacing = 0.0f;
        float SpaceAdvance = 0.0f;
        float Indent = 0.0f;
        float ParagraphSpacing = 0.0f;
        float LineHeight = 0.0f;
    };
    struct Layout {
        int LineCount = 0;
        float Total = 0.0f;
        float MaxWidth = 0.0f;
        float Y0 = 0.0f;
        NuRect TextRect;
    };
    Metrics ComputeMetrics() const;
    float Advance(unsigned char character, const Metrics& metrics) const;
    // Sets ReferenceSize for the flags; scale 1/32 for 3D text.
    void UpdateReferenceSize(OXRenderContext* renderContext, int flags, float scale);
    // False when wrapping in a rectangle narrower than one character cell.
    bool AcceptsWidth(int flags, float width) const;
    // Breaks the text into the manager's lines, sets LineCount and
    // TextExtents, and places the text in rect; then resizes the entity
    // (2D only when only2D) and applies the vertical offset.
    Layout LayOut(const char* text, int alignment, const NuRect& rect, const NuRect& original, int flags,
                  OXRenderObject* entity, bool only2D);
    // The pen of line i: x, and the y update for paragraph spacing; sets
    // SpaceAdvance, CharacterSpacing and LineWidth.
    float PlaceLine(const TextLine& line, int index, int alignment, const NuRect& rect, int flags,
                    const Metrics& metrics, float& y);

    char* Name = nullptr;
    int FirstCharacter = 0;
    Nu2DVector Space;
    Nu2DVector Scale{1.0f, 1.0f};
    float ItalicOffset = 0.0f;
    Nu2DVector ParagraphIndentation;
    Nu2DVector Offset;
    uint32_t Color = 0xFFFFFFFF;
    uint32_t EndColor = 0xFF000000;
    uint32_t ShadowColor = 0x80000000;
    Nu2DVector ShadowOffset{4.0f, 4.0f};
    Nu2DVector ShadowSize{1.0f, 1.0f};
    Nu2DVector ReferenceSize;
    OX_ID LitMaterial = 0;
    uint32_t Properties = 0;
    NuRect Margins;
    NuRect TextExtents;
    NuRect ClipRect;
    float SpaceSize = 0.3f;
    int LineCount = 0;
    OXMaterial* CaretMaterial = nullptr;
    float CaretSize = 0.0f;
    float SpaceAdvance = 0.0f;
    float CharacterSpacing = 0.0f;
    float LineWidth = 0.0f;
    Nu2DVector CharacterNumber;
    NuRect FontBounds;
    uint32_t Flags = 0;
    OX_ID Texture = 0;
    OXFontManager* Manager = nullptr;
    TextureFontGlyph Glyphs[256] = {};
    OXContext* Context = nullptr;

private:
    void ScanPixels(OXTexture* texture, int cols, int rows, float cellU, float cellV, float gridX, float gridY);
    bool MeasureWithSystemFont(OXTexture* texture, int cols, int rows, float cellU, float cellV, float gridX,
                               float gridY);
    template <class Visit>
    void ForEachAssignedCell(int cols, int rows, Visit&& visit) const;
    void PutCaret(OXRenderContext* renderContext, const CaretCallback* caret, int draw, int flags, float x, float y,
                  float width, float height, int format);
};
