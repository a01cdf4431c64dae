/*
 * Answers box queries with SSE and publishes them in the table NuBoxQueryKernelsVector at the end.
 * Most ray, segment and line queries, and the test of two axis-aligned boxes, go straight to
 * NuBoxHitSSE. The line query that returns points is worked out here: ComputeSlabs fills a Slabs,
 * and the crossings picked from it go to WriteBoxPoints. Queries with an oriented box turn both
 * boxes into OrientedBox form and look for a separating axis. The face query settles the easy
 * cases with outcodes and leaves the rest to NuBoxFaceQuery.
 */
#include "NuBbox.h"
#include "NuBoxHitSSE.h"
#include "NuIntersectKernels.h"
#include "NuIntersectSSE.h"
#include "NuOBB.h"
#include "NuRay.h"

#include <cmath>

namespace {

using namespace NuIntersectSSE;

using NuBoxHitSSE::kFarParameter;

using NuBoxHitSSE::BoxTerms;
using NuBoxHitSSE::LoadBox;
using NuBoxHitSSE::SeparatedByCrossAxes;
using NuBoxHitSSE::CrossSlabs;
using NuBoxHitSSE::SlabCrossing;
using NuBoxHitSSE::SlabLanes;
using NuBoxHitSSE::WriteBoxPoints;

int VectorRayBox(const NuRay& ray, const NuBbox& box) { return NuBoxHitSSE::RayBox(ray, box); }

int VectorSegmentBox(const NuRay& segment, const NuBbox& box) { return NuBoxHitSSE::SegmentBox(segment, box); }

int VectorLineBox(const NuRay& line, const NuBbox& box) { return NuBoxHitSSE::LineBox(line, box); }

// The three slabs at once: parameters of the two crossings of each slab,
// the parallel axes and the sign of the normals that face the travel.
struct Slabs
{
    // Indexed by axis, 0 to 2. The fourth element is there because _mm_store_ps writes four
    // floats, and the alignment is what that store requires.
    alignas(16) float first[4];
    alignas(16) float second[4];
    // The slabs' common interval, set for lines only.
    float entry = 0.0f;
    float exit = 0.0f;
    // Both masks hold bit (1 << axis) for each axis. They have no initial value, so read them only
    // after ComputeSlabs has returned true.
    int parallel;
    int directionNegative;
};

// Returns false when CrossSlabs does, and then leaves slabs unwritten. With orderByMagnitude
// false, entry and exit keep their initial 0.
bool ComputeSlabs(const NuRay& ray, const NuBbox& box, bool orderByMagnitude, Slabs& slabs)
{
    SlabLanes lanes;
    if (!CrossSlabs(ray, box, lanes))
        return false;
    __m128 first = lanes.first;
    __m128 second = lanes.second;
    if (orderByMagnitude) {
        // Lines also take the common interval; parallel lanes take the widest one.
        const __m128 lower = Select(lanes.parallel, _mm_set1_ps(-kFarParameter), first);
        const __m128 upper = Select(lanes.parallel, _mm_set1_ps(kFarParameter), second);
        // The largest lower end and the smallest upper end are taken before the swap below, while
        // the lanes are still in signed order. The shuffles bring lanes 1 and 2 down to lane 0,
        // where the scalar max and min work.
        slabs.entry =
            _mm_cvtss_f32(_mm_max_ss(_mm_max_ss(lower, Swizzle<1, 1, 1, 1>(lower)), _mm_movehl_ps(lower, lower)));
        slabs.exit =
            _mm_cvtss_f32(_mm_min_ss(_mm_min_ss(upper, Swizzle<1, 1, 1, 1>(upper)), _mm_movehl_ps(upper, upper)));
        // After the ordering by sign, equal magnitudes keep the negative
        // parameter first.
        const __m128 larger = _mm_cmpgt_ps(Absolute(first), Absolute(second));
        // Crossings at -5 and -2 become first = -2 and second = -5, since 5 is the larger
        // magnitude.
        const __m128 near = Select(larger, second, first);
        second = Select(larger, first, second);
        first = near;
    }
    _mm_store_ps(slabs.first, first);
    _mm_store_ps(slabs.second, second);
    slabs.parallel = Mask3(lanes.parallel);
    slabs.directionNegative = Mask3(lanes.negative);
    return true;
}

int VectorRayBoxPoints(const NuRay& ray, const NuBbox& box, NuVector& inPoint, NuVector* outPoint, NuVector* inNormal,
                       NuVector* outNormal)
{
    return NuBoxHitSSE::RayBoxPoints(ray, box, inPoint, outPoint, inNormal, outNormal);
}

int VectorSegmentBoxPoints(const NuRay& segment, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                           NuVector* inNormal, NuVector* outNormal)
{
    return NuBoxHitSSE::SegmentBoxPoints(segment, box, inPoint, outPoint, inNormal, outNormal);
}

int VectorLineBoxPoints(const NuRay& line, const NuBbox& box, NuVector& inPoint, NuVector* outPoint, NuVector* inNormal,
                        NuVector* outNormal)
{
    Slabs slabs;
    if (!ComputeSlabs(line, box, true, slabs))
        return 0;
    SlabCrossing in = { -kFarParameter, 0, -1.0f };
    SlabCrossing out = { kFarParameter, 0, 1.0f };
    for (int axis = 0; axis < 3; ++axis) {
        // A line parallel to a slab has no crossing to offer, so such an axis can supply neither
        // point nor normal.
        if (slabs.parallel & (1 << axis))
            continue;
        const float sign = slabs.directionNegative & (1 << axis) ? 1.0f : -1.0f;
        if (std::fabs(slabs.first[axis]) < std::fabs(in.parameter))
            in = { slabs.first[axis], axis, sign };
        if (std::fabs(slabs.second[axis]) < std::fabs(out.parameter))
            out = { slabs.second[axis], axis, sign };
        if (std::fabs(in.parameter) > std::fabs(out.parameter))
            return 0;
    }
    // The loop compares magnitudes axis by axis, so the signed intervals still need a test. Slabs
    // crossed at 1 and 2 on x and at 3 and 4 on y pass the loop, but entry 3 exceeds exit 2 and
    // the line misses.
    if (slabs.entry > slabs.exit)
        return 0;
    WriteBoxPoints(line, in, out, inPoint, outPoint, inNormal, outNormal);
    return 1;
}

int VectorAABBAABB(const NuBbox& box0, const NuBbox& box1) { return NuBoxHitSSE::AABBAABB(box0, box1); }

// The extent in lane i belongs to axis[i]. The centre is passed separately because projected radii
// don't depend on it.
struct OrientedBox
{
    __m128 axis[3];
    __m128 extents;
};

OrientedBox LoadOrientedBox(const NuOBB& box)
{
    return { { Load(box.Axis[0]), Load(box.Axis[1]), Load(box.Axis[2]) }, Load(box.Extents) };
}

// Sum over the axes of extent * |axis . L|, in axis order.
__m128 ProjectedRadius(const OrientedBox& box, __m128 axis)
{
    // One multiply covers three axes: with axis-aligned axes, extents (1, 2, 3) and L = (0, 1, 0)
    // the radius is 2.
    return Dot(box.extents, Absolute(Dot3Lanes(axis, box.axis[0], box.axis[1], box.axis[2])));
}

// The axis needs no normalising, because its length scales the offset and the radii alike. The
// comparison is strict, so boxes that just touch are not separated: an offset of 3 against radii 1
// + 2 gives false.
bool SeparatedOn(const OrientedBox& box0, const OrientedBox& box1, __m128 offset, __m128 axis)
{
    const __m128 radius = _mm_add_ss(ProjectedRadius(box0, axis), ProjectedRadius(box1, axis));
    return _mm_cvtss_f32(Absolute(Dot(offset, axis))) > _mm_cvtss_f32(radius);
}

// Separating axis test over 15 directions: three face axes of each box, then the nine cross
// products of their edges. The first one that separates ends the search with 0.
int OrientedBoxes(const OrientedBox& box0, __m128 center0, const OrientedBox& box1, __m128 center1)
{
    const __m128 offset = _mm_sub_ps(center1, center0);
    for (const __m128 axis : box0.axis)
        if (SeparatedOn(box0, box1, offset, axis))
            return 0;
    for (const __m128 axis : box1.axis)
        if (SeparatedOn(box0, box1, offset, axis))
            return 0;
    // Exactly parallel edges give a zero cross product. Both sides of the comparison are then 0,
    // so that axis can't separate the boxes.
    for (const __m128 axis0 : box0.axis)
        for (const __m128 axis1 : box1.axis)
            if (SeparatedOn(box0, box1, offset, Cross(axis0, axis1)))
                return 0;
    return 1;
}

int VectorOBBOBB(const NuOBB& obb0, const NuOBB& obb1)
{
    return OrientedBoxes(LoadOrientedBox(obb0), Load(obb0.Center), LoadOrientedBox(obb1), Load(obb1.Center));
}

int VectorAABBOBB(const NuBbox& box, const NuOBB& obb)
{
    const BoxTerms terms = LoadBox(box);
    // The axis-aligned box becomes an oriented one with unit axes, so OrientedBoxes serves both
    // cases.
    const OrientedBox aligned = { { _mm_setr_ps(1.0f, 0.0f, 0.0f, 0.0f), _mm_setr_ps(0.0f, 1.0f, 0.0f, 0.0f),
                                    _mm_setr_ps(0.0f, 0.0f, 1.0f, 0.0f) },
                                  terms.half };
    return OrientedBoxes(aligned, terms.center, LoadOrientedBox(obb), Load(obb.Center));
}

// Outcodes of the three vertices from two comparison masks each.
unsigned VectorOutcode(__m128 vertex, __m128 min, __m128 max)
{
    // Each table is indexed by a three-bit lane mask and holds the OR of the bits of the lanes
    // set: entry 3 of belowBits is 10 = 2 | 8.
    static constexpr unsigned belowBits[8] = { 0, 2, 8, 10, 0x10, 0x12, 0x18, 0x1A };
    static constexpr unsigned aboveBits[8] = { 0, 1, 4, 5, 0x20, 0x21, 0x24, 0x25 };
    const __m128 below = _mm_cmplt_ps(vertex, min);
    // A coordinate equal to max counts as above, while one equal to min is not below. Masking out
    // the below lanes leaves at most one bit per axis.
    const __m128 above = _mm_andnot_ps(below, _mm_cmpge_ps(vertex, max));
    return belowBits[Mask3(below)] | aboveBits[Mask3(above)];
}

int VectorAABBFace(const NuBbox& box, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                   const NuVector& normal)
{
    const __m128 min = Load(box.Min);
    const __m128 max = Load(box.Max);
    const unsigned code0 = VectorOutcode(Load(pt0), min, max);
    const unsigned code1 = VectorOutcode(Load(pt1), min, max);
    const unsigned code2 = VectorOutcode(Load(pt2), min, max);
    // An outcode of 0 means the vertex lies within the box on all three axes, which already proves
    // a hit.
    if (code0 == 0 || code1 == 0 || code2 == 0)
        return 1;
    // A bit shared by all three codes puts the whole triangle beyond one face of the box.
    if ((code0 & code1 & code2) != 0)
        return 0;
    return NuBoxFaceQuery::EdgesOrDiagonal(box, pt0, pt1, pt2, normal);
}

} // namespace

// Entries are matched to the members of NuBoxQueryKernels by position. The ray, segment and line
// versions share signatures, so swapping them would still compile.
const NuBoxQueryKernels NuBoxQueryKernelsVector = {
    &VectorRayBox,        &VectorRayBoxPoints, &VectorSegmentBox, &VectorSegmentBoxPoints, &VectorLineBox,
    &VectorLineBoxPoints, &VectorAABBAABB,     &VectorAABBOBB,    &VectorOBBOBB,           &VectorAABBFace,
};
