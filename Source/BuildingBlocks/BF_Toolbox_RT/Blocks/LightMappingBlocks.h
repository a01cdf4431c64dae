#pragma once
// Blocks that fake lighting detail by rewriting texture coordinates from a
// light's place every frame: "BF_AnisoMapping" (a generated highlight in an
// added channel, steered by the light and a camera), "BF_BumpMap" (emboss
// shifts of one channel along each face's edges) and "BF_CelShading" (a
// colour ramp looked up by the angle to the light, with an optional
// outline pass).
#include <cstdint>
#include <vector>

#include "OXBehaviorPrototype.h"

class OXRenderContext;
class OXRenderObject;

OXERROR CreateAnisoMappingPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateBumpMapPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateCelShadingPrototype(OXBehaviorPrototype** prototype);

// The ARGB texels of the highlight texture of n by n (row by row), for the
// colour (0..1 each) and the metal look.
std::vector<uint32_t> AnisoHighlightTexels(int size, float red, float green, float blue, float alpha, bool metal);
// The outline pass of "BF_CelShading": the entity's mesh drawn with depth
// comparison Always, for the block whose id the argument carries while that
// block still aims at the entity; the render context's comparison is put
// back afterwards.
void DrawCelOutline(OXRenderContext* renderContext, OXRenderObject* object, void* argument);
// The 16 ARGB texels of the cel-shading ramp for the colour (0..1 each).
std::vector<uint32_t> CelShadingRamp(float red, float green, float blue);
