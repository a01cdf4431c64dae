/*
 * Draws small untextured, textured or lit shapes by filling vertex records that the render context
 * lends out. Each draw function asks the context for a record of a given vertex format, fills it
 * corner by corner through a VertexWriter, and submits it with DrawPrimitive. The writer skips
 * components whose pointer is null, so the same calls serve several formats. Render states set
 * here are not restored afterwards, so the next drawing code must set its own. Only the rectangle
 * intersection works without a render context.
 */
#include "TextPrimitives.h"

#include <cstddef>
#include <cstring>

#include "InterfaceTypes.h"
#include "NuColor.h"
#include "OXMaterial.h"
#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"

namespace {

// Render states and their values, numbered as Direct3D 9 numbers them.
constexpr int StateZWrite = 14;
constexpr int StateSourceBlend = 19;
constexpr int StateDestinationBlend = 20;
constexpr int StateCull = 22;
constexpr int StateAlphaBlend = 27;
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendOne = 2;
constexpr uint32_t BlendSourceAlpha = 5;
constexpr uint32_t BlendInverseSourceAlpha = 6;
constexpr uint32_t CullNone = 1;

// The stride is in bytes, hence the char pointer. Widening it to ptrdiff_t before multiplying
// keeps the product from being computed in int.
template <class T>
T* At(void* base, int stride, int vertex)
{
    return reinterpret_cast<T*>(static_cast<char*>(base) + static_cast<ptrdiff_t>(stride) * vertex);
}

// A material brings its own states, so the color then plays no part in the choice of blending.
// Without one, the top byte of the ARGB color decides: 0xFF000000 simply overwrites the target,
// while 0x80000000 blends about half of the source with half of what is already there.
void SetQuadStates(OXRenderContext* renderContext, uint32_t color, OXMaterial* material)
{
    if (material) {
        material->SetAsCurrent(renderContext, 1, 0);
        return;
    }
    renderContext->SetTexture(nullptr, 0, 0);
    renderContext->SetState(StateCull, CullNone);
    renderContext->SetState(StateZWrite, 0);
    const bool opaque = (color >> 24) == 0xFF;
    renderContext->SetState(StateAlphaBlend, opaque ? 0 : 1);
    renderContext->SetState(StateSourceBlend, opaque ? BlendOne : BlendSourceAlpha);
    renderContext->SetState(StateDestinationBlend, opaque ? BlendZero : BlendInverseSourceAlpha);
}

} // namespace

void VertexWriter::Position(int vertex, float x, float y, float z) const
{
    if (!Data->PositionPtr)
        return;
    float* position = At<float>(Data->PositionPtr, Data->PositionStride, vertex);
    position[0] = x;
    position[1] = y;
    position[2] = z;
    // Without the transform flag the position has a fourth component, which must be 1. With the
    // flag only three floats are written, since a fourth could run into the next component of the
    // vertex.
    if (!(Data->Flags & OX_DP_TRANSFORM))
        position[3] = 1.0f;
}

void VertexWriter::Normal(int vertex, float x, float y, float z) const
{
    if (!Data->NormalPtr)
        return;
    float* normal = At<float>(Data->NormalPtr, Data->NormalStride, vertex);
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void VertexWriter::Color(int vertex, uint32_t color) const
{
    if (Data->ColorPtr)
        *At<uint32_t>(Data->ColorPtr, Data->ColorStride, vertex) = color;
}

void VertexWriter::Specular(int vertex, uint32_t color) const
{
    if (Data->SpecularColorPtr)
        *At<uint32_t>(Data->SpecularColorPtr, Data->SpecularColorStride, vertex) = color;
}

void VertexWriter::TexCoord(int vertex, float u, float v) const
{
    if (!Data->TexCoordPtr)
        return;
    float* coordinates = At<float>(Data->TexCoordPtr, Data->TexCoordStride, vertex);
    coordinates[0] = u;
    coordinates[1] = v;
}

// Shrinks a to the area shared with b and returns 1. On 0, a keeps its old values, so callers must
// test the result. For example, a spanning 0 to 10 on both axes and b spanning 5 to 20 leave a
// spanning 5 to 10.
int IntersectRectangles(NuRect* a, const NuRect* b)
{
    if (!a || !b || RectanglesDisjoint(*a, *b))
        return 0;
    a->left = a->left > b->left ? a->left : b->left;
    a->top = a->top > b->top ? a->top : b->top;
    a->right = a->right < b->right ? a->right : b->right;
    a->bottom = a->bottom < b->bottom ? a->bottom : b->bottom;
    return 1;
}

void DrawTextBackground(OXRenderContext* renderContext, OXMaterial* material, const NuRect* rect, int lit, int is3D)
{
    if (!renderContext || !material || !rect)
        return;
    // Lit formats carry a normal in place of a color, which is why the loop below writes one or
    // the other.
    const int format = is3D ? (lit ? VERTEX_LIT_3D : VERTEX_GLYPHS_3D) : (lit ? VERTEX_LIT_2D : VERTEX_QUAD_2D);
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(static_cast<uint32_t>(format), 4);
    uint16_t* indices = renderContext->GetDrawPrimitiveIndices(4);
    if (!data || !indices)
        return;
    material->SetAsCurrent(renderContext, 1, 0);
    // Comes after the material is made current, so that the material's states cannot turn depth
    // writes back on.
    renderContext->SetState(StateZWrite, 0);
    const VertexWriter writer{data};
    const uint32_t color = lit ? 0 : material->GetDiffuse().ToARGB();
    // Corners run around the rectangle from left top, so the fan splits it into triangles 0, 1, 2
    // and 0, 2, 3. The texture corners must keep the same order.
    const float corners[4][2] = {
        {rect->left, rect->top}, {rect->right, rect->top}, {rect->right, rect->bottom}, {rect->left, rect->bottom}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int vertex = 0; vertex < 4; ++vertex) {
        if (lit)
            writer.Normal(vertex, 0.0f, 0.0f, 1.0f);
        else
            writer.Color(vertex, color);
        writer.TexCoord(vertex, uvs[vertex][0], uvs[vertex][1]);
        writer.Position(vertex, corners[vertex][0], corners[vertex][1], 0.0f);
        indices[vertex] = static_cast<uint16_t>(vertex);
    }
    renderContext->DrawPrimitive(NU_TRIANGLEFAN, indices, 4, data);
}

void DrawFilledRectangle(OXRenderContext* renderContext, uint32_t color, OXMaterial* material, const NuRect* rect,
                         const NuRect* uv)
{
    if (!renderContext || !rect)
        return;
    // The states are set before the record is requested, so they change even if no record is
    // returned and nothing is drawn.
    SetQuadStates(renderContext, color, material);
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(VERTEX_QUAD_2D, 4);
    if (!data)
        return;
    const NuRect coordinates = uv ? *uv : NuRect(0.0f, 0.0f, 1.0f, 1.0f);
    const float corners[4][2] = {
        {rect->left, rect->top}, {rect->right, rect->top}, {rect->right, rect->bottom}, {rect->left, rect->bottom}};
    const float uvs[4][2] = {{coordinates.left, coordinates.top},
                             {coordinates.right, coordinates.top},
                             {coordinates.right, coordinates.bottom},
                             {coordinates.left, coordinates.bottom}};
    const VertexWriter writer{data};
    for (int vertex = 0; vertex < 4; ++vertex) {
        writer.Color(vertex, color);
        writer.TexCoord(vertex, uvs[vertex][0], uvs[vertex][1]);
        writer.Position(vertex, corners[vertex][0], corners[vertex][1], 0.0f);
    }
    // Null indices make the fan take the four vertices in the order they were written.
    renderContext->DrawPrimitive(NU_TRIANGLEFAN, nullptr, 4, data);
}

void DrawRectangleBorder(OXRenderContext* renderContext, uint32_t color, OXMaterial* material, const NuRect* rect,
                         float size)
{
    // Vertices 0 to 3 are the outer corners and 4 to 7 the inner ones, in the same order. Each
    // side is two triangles: the top uses 0, 5, 4 and 5, 0, 1, followed by right, bottom and left.
    // All eight triangles wind the same way, which matters when a material enables culling.
    static constexpr uint16_t ring[24] = {0, 5, 4, 5, 0, 1, 5, 1, 2, 5, 2, 6, 6, 2, 3, 6, 3, 7, 7, 3, 4, 4, 3, 0};
    if (!renderContext || !rect)
        return;
    SetQuadStates(renderContext, color, material);
    OXDrawPrimitiveData* data = renderContext->GetDrawPrimitiveStructure(VERTEX_BORDER, 8);
    uint16_t* indices = renderContext->GetDrawPrimitiveIndices(24);
    if (!data || !indices)
        return;
    // A rectangle from 0, 0 to 100, 40 with size 2 gets inner corners from 2, 2 to 98, 38. The
    // size is not clamped: beyond half the shorter side the inner corners cross over.
    const float corners[8][2] = {{rect->left, rect->top},
                                 {rect->right, rect->top},
                                 {rect->right, rect->bottom},
                                 {rect->left, rect->bottom},
                                 {rect->left + size, rect->top + size},
                                 {rect->right - size, rect->top + size},
                                 {rect->right - size, rect->bottom - size},
                                 {rect->left + size, rect->bottom - size}};
    const VertexWriter writer{data};
    for (int vertex = 0; vertex < 8; ++vertex) {
        writer.Color(vertex, color);
        writer.Position(vertex, corners[vertex][0], corners[vertex][1], 0.0f);
    }
    std::memcpy(indices, ring, sizeof(ring));
    renderContext->DrawPrimitive(NU_TRIANGLELIST, indices, 24, data);
}
