#pragma once
// The two geometric tests with which "Object Between" looks for an obstacle
// between two points: the segment against an axis-aligned box, and against
// a triangle. Compositions rely on their exact rules at the boundaries:
// the box's faces count as inside, and a triangle is crossed from just past
// the segment's start up to its end.
struct NuBbox;
struct NuVector;

// Whether the segment from start to end meets the box (its faces included).
bool SegmentMeetsBox(const NuVector& start, const NuVector& end, const NuBbox& box);

// Whether the segment from start (excluded) to end (included) crosses the
// triangle, its edges included; a segment parallel to its plane never does.
bool SegmentCrossesTriangle(const NuVector& start, const NuVector& end, const NuVector& corner0,
                            const NuVector& corner1, const NuVector& corner2);
