#pragma once
// The ledges a mesh gives a collision surface, scaled by the entity's
// scale: a convex mesh gives the convex hull of its distinct vertex
// positions, a concave one a flat triangle per face.
#include "NuVector.h"

class OXMesh;

namespace OxPlatform {
class PhysicsSurfaceBuilder;
}

// 1 when the mesh yields a ledge, else 0.
int ConvexLedgeFromMesh(OxPlatform::PhysicsSurfaceBuilder& builder, OXMesh& mesh, const NuVector& scale);
// The number of triangles added.
int TriangleLedgesFromMesh(OxPlatform::PhysicsSurfaceBuilder& builder, OXMesh& mesh, const NuVector& scale);
