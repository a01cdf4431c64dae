#pragma once
// Where the segment from start to end first meets a canonical shape: an
// axis-aligned box, a plane, the unit sphere, the unit cylinder about z
// (capped at z = -1 and 1 for the rejection test only). Pure functions.
#include "NuBbox.h"
#include "NuVector.h"

// 1 with the hit and the face's outward normal; 0 without a hit; -1 when
// the start lies inside or on the box (point: the start).
int IntersectSegmentBox(const NuBbox& box, const NuVector& start, const NuVector& end, NuVector& point,
                        NuVector& normal);
// The same, answering 1 for a start inside or on the box.
int IntersectSegmentBoxInclusive(const NuBbox& box, const NuVector& start, const NuVector& end, NuVector& point,
                                 NuVector& normal);
// A segment parallel to the plane never meets it, even lying in it.
int IntersectSegmentPlane(const NuVector& normal, const NuVector& onPlane, const NuVector& start, const NuVector& end,
                          NuVector& point);
// Only a segment with one end strictly inside and the other strictly
// outside meets the surface; the normal is the hit point itself.
int IntersectSegmentUnitSphere(const NuVector& start, const NuVector& end, NuVector& point, NuVector& normal);
int IntersectSegmentUnitCylinder(const NuVector& start, const NuVector& end, NuVector& point, NuVector& normal);
