#pragma once
// "Global Blur" and "Planar Filter": one quad over the whole view rectangle
// every frame while they are on. The blur stops the render context from
// clearing and, before the scene, lays a faint quad of a material's colour
// over the previous frame, so that moving objects leave fading trails; the
// filter, after the sprites, lays a texture times a colour plus another
// colour over everything, with the blend factors chosen.
//
// Both callbacks put back every render state, stage state and texture they
// change.
#include <cstdint>

#include "OXBehaviorPrototype.h"

class OXRenderContext;

OXERROR CreateGlobalBlurPrototype(OXBehaviorPrototype** result);
OXERROR CreatePlanarFilterPrototype(OXBehaviorPrototype** result);

// The blur quad's alpha from one draw of the process's generator: 0.01 to
// 1023 x 0.0002 + 0.01.
float GlobalBlurAlpha(int randomValue);

// The render-context callbacks; the argument names the behaviour by id.
void DrawGlobalBlur(OXRenderContext* renderContext, void* argument);
void DrawPlanarFilter(OXRenderContext* renderContext, void* argument);
