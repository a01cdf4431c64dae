#pragma once
// Quads drawn through the render context's immediate interface: the
// background behind a text, and the filled rectangles and rectangle borders
// of the interface, all in screen pixels but the 3D background.
#include <cstdint>

#include "NuRect.h"

class OXMaterial;
class OXRenderContext;
struct OXDrawPrimitiveData;

// Vertex formats of the text system.
enum TextVertexFormat : int {
    VERTEX_GLYPHS_2D = 0x234,
    VERTEX_GLYPHS_3D = 0x215,
    VERTEX_LIT_3D = 0x207,
    VERTEX_QUAD_2D = 0x214,
    VERTEX_LIT_2D = 0x206,
    VERTEX_BORDER = 0x14,
};

// Stores into one vertex of a draw record whatever its strides.
struct VertexWriter {
    OXDrawPrimitiveData* Data;
    void Position(int vertex, float x, float y, float z) const;
    void Normal(int vertex, float x, float y, float z) const;
    void Color(int vertex, uint32_t color) const;
    void Specular(int vertex, uint32_t color) const;
    void TexCoord(int vertex, float u, float v) const;
};

// Nothing without a material.
void DrawTextBackground(OXRenderContext* renderContext, OXMaterial* material, const NuRect* rect, int lit, int is3D);
void DrawFilledRectangle(OXRenderContext* renderContext, uint32_t color, OXMaterial* material, const NuRect* rect,
                         const NuRect* uv);
// The border lies inside the rectangle, size pixels thick.
void DrawRectangleBorder(OXRenderContext* renderContext, uint32_t color, OXMaterial* material, const NuRect* rect,
                         float size);
