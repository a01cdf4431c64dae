#pragma once
// Curves as walls and tracks: "BF CheckCurveCollision" tests an entity's
// box against the segments of a group of open polylines, "BF GetCurvePoint"
// gives one control point and "BF GetNearestCurvePosition" finds the
// nearest point of a closed control polygon, preferring points at about the
// same height.
#include "NuBbox.h"
#include "OXBehaviorPrototype.h"

class OXCurve;

OXERROR CreateCheckCurveCollisionPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetCurvePointPrototype(OXBehaviorPrototype** prototype);
OXERROR CreateGetNearestCurvePositionPrototype(OXBehaviorPrototype** prototype);

// Whether the segment from a to b crosses the box, by separating axes.
bool SegmentCrossesBox(const NuVector& a, const NuVector& b, const NuBbox& box);

struct NearestCurvePosition
{
    bool Found = false;
    NuVector Position;
    float Step = 0.0f;
};
// The nearest point of the curve's closed control polygon to the position,
// the one within the height band in the XZ plane when there is one.
NearestCurvePosition FindNearestCurvePosition(OXCurve& curve, const NuVector& position, float heightDelta);
