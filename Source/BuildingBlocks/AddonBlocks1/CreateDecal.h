#pragma once
// "Create Decal" cuts out of its target's current mesh the part inside a
// camera's view frustum and makes it a new object lying on the surface,
// lifted along its normals and, on request, textured by the camera's
// projection.
#include <vector>

#include "NuPlane.h"
#include "NuVector.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OXMesh;
struct OXBehaviorContext;

constexpr OXGUID CreateDecalBlockGuid(0x27B71ADA, 0x22191538);

// What ClipPolygonByPlane did.
enum PolygonClip { PolygonDropped = 0, PolygonUnchanged = 1, PolygonClipped = 2 };

// Keeps the part of a convex polygon on the inner side of the plane
// (normal · p + d <= 0). Points within 1.1920929e-7 beyond the plane on
// the side they come from are dropped rather than cut. Fewer than three
// points left: the polygon stays as it was and the caller drops it.
PolygonClip ClipPolygonByPlane(std::vector<NuVector>& polygon, const NuPlane& plane);

// Vertices at bit-identical positions become one, numbered in order of
// first appearance; the faces are rewritten. Only positions are kept.
void WeldMeshVertices(OXMesh& mesh);

OXERROR CreateCreateDecalPrototype(OXBehaviorPrototype** result);
int RunCreateDecal(const OXBehaviorContext& context);
