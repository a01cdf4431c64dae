/*
 * Writes four screen-space vertices into the render context's own draw record and issues them as a
 * fan. DrawScreenQuad fills whichever vertex streams the draw flags produced and leaves render
 * states alone. DrawTintQuad sets the states for an additive, untextured quad first and then goes
 * through DrawScreenQuad.
 */
#include "ScreenQuads.h"

#include <cstddef>
#include <cstring>

#include "OXRasterizerEnums.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"

namespace {

enum QuadRenderState : int {
    DepthFunctionState = 23,
    DepthWriteState = 14,
    AlphaTestState = 15,
    SourceBlendState = 19,
    DestinationBlendState = 20,
    CullState = 22,
    AlphaBlendState = 27,
    FogState = 28,
};
constexpr uint32_t CullNone = 1;
constexpr uint32_t CompareAlways = 8;
constexpr uint32_t BlendOne = 2;
constexpr uint32_t TintDrawFlags = OX_DP_DOCLIP | OX_DP_COLOR;

// Strides count bytes, so the step is made on a byte pointer before the cast to the element type.
template <class T>
T* Element(void* base, int32_t stride, int index)
{
    return reinterpret_cast<T*>(static_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(stride) * index);
}

} // namespace

bool DrawScreenQuad(OXRenderContext& renderContext, const ScreenQuad& quad, uint32_t drawFlags)
{
    // The corners are already in screen coordinates, so a transform bit passed by the caller is
    // dropped.
    drawFlags &= ~static_cast<uint32_t>(OX_DP_TRANSFORM);
    OXDrawPrimitiveData* data = renderContext.GetDrawPrimitiveStructure(drawFlags, 4);
    uint16_t* indices = renderContext.GetDrawPrimitiveIndices(4);
    if (!data || !data->PositionPtr || !indices)
        return false;
    const NuRect& r = quad.Rectangle;
    const NuRect& uv = quad.Coordinates;
    // The corners go round the rectangle, so the fan splits into vertices 0, 1, 2 and 0, 2, 3.
    // Another order would make the triangles overlap or leave a gap.
    const float corners[4][4] = { { r.left, r.top, uv.left, uv.top },
                                  { r.right, r.top, uv.right, uv.top },
                                  { r.right, r.bottom, uv.right, uv.bottom },
                                  { r.left, r.bottom, uv.left, uv.bottom } };
    for (int vertex = 0; vertex < 4; ++vertex) {
        const float position[4] = { corners[vertex][0], corners[vertex][1], 0.0f, 1.0f };
        std::memcpy(Element<float>(data->PositionPtr, data->PositionStride, vertex), position, sizeof(position));
        // Colour, specular and texture streams are optional and skipped when absent; positions
        // were required above.
        if (data->ColorPtr)
            *Element<uint32_t>(data->ColorPtr, data->ColorStride, vertex) = quad.Colors[vertex];
        if (data->SpecularColorPtr)
            *Element<uint32_t>(data->SpecularColorPtr, data->SpecularColorStride, vertex) = quad.Specular;
        if (data->TexCoordPtr) {
            const float coordinates[2] = { corners[vertex][2], corners[vertex][3] };
            std::memcpy(Element<float>(data->TexCoordPtr, data->TexCoordStride, vertex), coordinates,
                        sizeof(coordinates));
        }
        indices[vertex] = static_cast<uint16_t>(vertex);
    }
    renderContext.DrawPrimitive(NU_TRIANGLEFAN, indices, 4, data);
    return true;
}

void DrawTintQuad(OXRenderContext& renderContext, const NuRect& rectangle, const NuColor& top, const NuColor& bottom)
{
    renderContext.SetTexture(nullptr, 0, 0);
    renderContext.SetState(AlphaTestState, 0);
    renderContext.SetState(CullState, CullNone);
    renderContext.SetState(FogState, 0);
    renderContext.SetState(DepthFunctionState, CompareAlways);
    renderContext.SetState(DepthWriteState, 0);
    renderContext.SetState(AlphaBlendState, 1);
    // With a factor of one on both sides the colour is added to the pixel: 0x20 over 0x40 gives
    // 0x60, and black changes nothing. Alpha does not weigh the result.
    renderContext.SetState(SourceBlendState, BlendOne);
    renderContext.SetState(DestinationBlendState, BlendOne);
    ScreenQuad quad;
    quad.Rectangle = rectangle;
    const uint32_t topColor = top.ToARGB();
    const uint32_t bottomColor = bottom.ToARGB();
    // Corners 0 and 1 are the top edge, 2 and 3 the bottom, so two different colours blend from
    // top to bottom.
    quad.Colors[0] = quad.Colors[1] = topColor;
    quad.Colors[2] = quad.Colors[3] = bottomColor;
    DrawScreenQuad(renderContext, quad, TintDrawFlags);
    if (renderContext.GetFogMode() != 0)
        renderContext.SetState(FogState, 1);
}
