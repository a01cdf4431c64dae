#pragma once
// "Planar Reflection": a mirror entity before which the objects carrying
// "Reflected Object" in its groups are drawn again, mirrored through its
// plane, confined to the mirror's pixels by a stencil bit (the mirror drawn
// first as bare geometry) or, without stencil, to the pyramid from the
// camera through the mirror's rectangle. The mirror itself is drawn after,
// as usual; the callback is temporary and added anew each frame, and sets
// back every render state it changes.
#include "NuMatrix.h"
#include "NuVector.h"
#include "OXBehaviorPrototype.h"

class OXRenderContext;
class OXRenderObject;

OXERROR CreatePlanarReflectionPrototype(OXBehaviorPrototype** result);

// The mirror's pre-render callback; the argument names the behaviour by id.
void DrawReflections(OXRenderContext* renderContext, OXRenderObject* mirror, void* argument);

// The reflection through the plane n.x = n.p (unit normal n, point p).
NuMatrix ReflectionMatrix(const NuVector& normal, const NuVector& point);
