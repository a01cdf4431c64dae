#pragma once
// Where a segment crosses the border of a floor's mesh, seen from above:
// the faces whose extent the segment overlaps, and the nearest crossing of
// one face's edges to the segment's end.
#include "NuVector.h"

class OX3dEntity;

// No crossing found.
constexpr float NoEdgeCrossing = 10000000.0f;

// The faces of the floor's current mesh whose extent overlaps the
// segment's in the two axes across the floor's up axis, in face order, at
// most max of them.
int CollectCrossedFaces(OX3dEntity& floor, const NuVector& from, const NuVector& to, int* faces, int max);

// The squared distance from the segment's end to the nearest crossing of
// the segment with the vertical plane of an edge of the face, the crossing
// lying on the edge seen from above; NoEdgeCrossing when none, the outputs
// then left alone.
float NearestEdgeCrossing(OX3dEntity& floor, const NuVector& from, const NuVector& to, int face, NuVector& crossing,
                          NuVector& edgeStart, NuVector& edgeEnd);
