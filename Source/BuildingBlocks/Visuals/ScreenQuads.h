#pragma once
// Quads drawn over a rectangle of the render target in screen coordinates
// (positions with a reciprocal w of 1, depth 0), as a triangle fan of four
// vertices: top left, top right, bottom right, bottom left. What full-screen
// and tint effects draw; the render states are the caller's.
#include <cstdint>

#include "NuColor.h"
#include "NuRect.h"

class OXRenderContext;

struct ScreenQuad
{
    NuRect Rectangle;
    // One colour a corner, in the fan's order.
    uint32_t Colors[4] = { 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF };
    // The colour added at every corner; used with the specular bit in the
    // draw flags.
    uint32_t Specular = 0;
    // Texture coordinates of the corners, left, top, right, bottom; used with
    // a texture-coordinate set in the draw flags.
    NuRect Coordinates = NuRect(0.0f, 0.0f, 1.0f, 1.0f);
};

// Draw flags: screen positions (never the transform bit), with the colour
// and texture-coordinate bits the caller chooses. False when the render
// context gave no draw record.
bool DrawScreenQuad(OXRenderContext& renderContext, const ScreenQuad& quad, uint32_t drawFlags);

// A quad added over the rectangle without texture, depth or culling, each
// edge in its colour (top, then bottom); fog comes back on afterwards when
// the render context has a fog mode.
void DrawTintQuad(OXRenderContext& renderContext, const NuRect& rectangle, const NuColor& top, const NuColor& bottom);
