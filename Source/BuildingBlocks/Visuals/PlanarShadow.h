#pragma once
// "Planar Shadow": a plane entity that receives the shadows of the objects
// carrying "Planar Shadow Object" in its groups, flattened onto the plane
// from one light (a parallel projection for a directional light, a central
// one for the others) and drawn in one colour right after the plane. The
// shadows are kept to the plane's pixels by a stencil bit that a second
// callback lets the plane write while it is drawn, or, without stencil, to
// the pyramid from the light through the plane's rectangle.
//
// Both callbacks are temporary and added anew each frame. Every render
// state they change is set back before the shadow callback returns: the
// stencil and clip-plane states as they were before the plane was drawn,
// the drawing states, the projection and the stage-0 texture as the plane
// left them.
#include <cstdint>

#include "NuMatrix.h"
#include "NuVector.h"
#include "OXBehaviorPrototype.h"

class OX3dEntity;
class OXLight;
class OXMesh;
class OXRenderContext;
class OXRenderObject;

OXERROR CreatePlanarShadowPrototype(OXBehaviorPrototype** result);

// The plane's pre-render callback: stencil on, a free bit written where the
// plane is drawn. What it changes is kept for the shadow callback.
void MarkShadowPlane(OXRenderContext* renderContext, OXRenderObject* plane, void* argument);
// The plane's post-render callback; the argument names the behaviour by id.
void DrawPlaneShadows(OXRenderContext* renderContext, OXRenderObject* plane, void* argument);

// The projection onto the plane n.x = e (unit normal n) in the plane's
// space: along the direction for a directional light, from the light's
// origin for the others. False, and no matrix, for a light parallel to the
// plane.
bool ShadowMatrix(bool directional, const NuVector& normal, float offset, const NuVector& lightOrigin,
                  const NuVector& lightDirection, NuMatrix& matrix);
// Each point times the matrix into the destination (three floats each);
// with the division by w unless directional. False, and the destination
// partly written, when a point has w of 0 or less: it lies as far from the
// plane as the light or farther, and has no shadow on the plane.
bool ProjectShadowPoints(const NuMatrix& matrix, bool directional, const void* points, uint32_t pointStride,
                         int count, void* destination, uint32_t destinationStride);
// Draws the shadow of one mesh of the caster in the plane's space, with the
// world matrix the render engine set for the plane; false when nothing was
// drawn.
bool DrawMeshShadow(OXRenderContext& renderContext, OX3dEntity& caster, OXMesh& mesh, OXLight& light,
                    OX3dEntity& plane, uint32_t color, const NuVector& planeNormal);
