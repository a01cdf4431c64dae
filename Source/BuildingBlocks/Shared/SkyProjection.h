#pragma once
// The widened projection both sky blocks draw their sky with, and the
// post-render callback that gives the render context its own projection
// back. Each block's record begins with the distortion and the saved
// projection, so that the one callback serves both.
#include <cstddef>
#include <cstdint>

#include "NuColor.h"
#include "NuMatrix.h"
#include "NuRect.h"

class OXRenderContext;
class OXRenderObject;

namespace BuildingBlocksShared {

// The head every sky record starts with.
struct SkyRecordHead
{
    // 0 keeps the camera's angle, 1 opens it to a half turn.
    float Distortion = 0.0f;
    // The render context's projection while the sky is drawn.
    NuMatrix SavedProjection;
};
static_assert(offsetof(SkyRecordHead, Distortion) == 0 && offsetof(SkyRecordHead, SavedProjection) == 4,
              "both sky records begin with the distortion and the saved projection");

// Each channel clamped to 0..1 and scaled to 0..255, truncated; alpha in
// the top byte, then red, green and blue.
uint32_t PackSkyColor(const NuColor& color);

// The perspective projection with near plane 1 and far plane 200 whose
// horizontal half angle lies between the current projection's and a
// quarter turn by the distortion, in Direct3D layout. A view of height 0
// leaves the current projection as it is.
NuMatrix SkyProjection(const NuMatrix& current, float distortion, const NuRect& view);

// Saves the context's projection in the record and sets the sky's.
void SetSkyProjection(OXRenderContext& renderContext, SkyRecordHead& record);

// Post-render callback of the sky entity; the argument is the record.
void SkyPostRender(OXRenderContext* renderContext, OXRenderObject* entity, void* record);

} // namespace BuildingBlocksShared
