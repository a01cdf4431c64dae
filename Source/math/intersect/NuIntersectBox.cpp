/*
 * Scalar reference kernels for the box queries, plus the NuIntersect members that forward to the
 * selected table. Hit-only tests look for a separating axis, while the variants that return points
 * clip the ray against the box's three slabs and remember which face gave each end of the
 * interval. The triangle test goes from cheap to costly: vertex outcodes first, then the
 * triangle's edges against the box, then one box diagonal against the triangle. Those last steps
 * call whichever kernels are selected at the time, so even the reference triangle test may run
 * another variant's segment test.
 */
#include "NuIntersect.h"

#include "NuBbox.h"
#include "NuIntersectKernels.h"
#include "NuOBB.h"
#include "NuRay.h"
#include "NuVector.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Start value of the slab intervals, standing for unbounded; an axis replaces it only with a
// parameter of smaller magnitude.
constexpr float kFarParameter = 1e30f;

NuVector BoxCenter(const NuBbox& box) { return (box.Max + box.Min) * 0.5f; }
NuVector BoxHalfSize(const NuBbox& box) { return (box.Max - box.Min) * 0.5f; }

// The three edge-cross axes of the separating-axis test of a ray, segment
// or line (direction d, relative origin p) against half sizes h.
bool SeparatedByCrossAxes(const NuVector& p, const NuVector& d, const NuVector& h)
{
    // Both sides of each comparison scale with d, so d need not have unit length. The strict
    // comparison makes touching count as a hit.
    const NuVector magnitude = Absolute(d);
    if (std::fabs(d.y * p.z - d.z * p.y) > h.y * magnitude.z + h.z * magnitude.y)
        return true;
    if (std::fabs(d.z * p.x - d.x * p.z) > h.x * magnitude.z + h.z * magnitude.x)
        return true;
    return std::fabs(d.x * p.y - d.y * p.x) > h.x * magnitude.y + h.y * magnitude.x;
}

int ReferenceRayBox(const NuRay& ray, const NuBbox& box)
{
    const NuVector h = BoxHalfSize(box);
    const NuVector p = ray.Origin - BoxCenter(box);
    const NuVector& d = ray.Direction;
    // Outside a slab and not heading back towards it means a miss. With h.x = 1 and p.x = 3, d.x =
    // 2 or 0 is rejected here, while d.x = -2 goes on to the cross axes.
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(p[axis]) > h[axis] && p[axis] * d[axis] >= 0.0f)
            return 0;
    return SeparatedByCrossAxes(p, d, h) ? 0 : 1;
}

int ReferenceSegmentBox(const NuRay& segment, const NuBbox& box)
{
    const NuVector h = BoxHalfSize(box);
    // The segment is treated as a midpoint p with a half extent e, like a box. For a box from -1
    // to 1 and a segment from x = 2 to x = 6, p.x = 4 exceeds 1 + 2, so they are apart.
    const NuVector e = segment.Direction * 0.5f;
    const NuVector p = segment.Origin + e - BoxCenter(box);
    for (int axis = 0; axis < 3; ++axis)
        if (std::fabs(p[axis]) > h[axis] + std::fabs(e[axis]))
            return 0;
    return SeparatedByCrossAxes(p, e, h) ? 0 : 1;
}

int ReferenceLineBox(const NuRay& line, const NuBbox& box)
{
    // An infinite line can only be separated along an axis perpendicular to it, so the box's face
    // axes need no test of their own.
    return SeparatedByCrossAxes(line.Origin - BoxCenter(box), line.Direction, BoxHalfSize(box)) ? 0 : 1;
}

// One end of the clipped interval: the parameter along the direction, the axis of the slab that
// set it, and the sign of the normal's component on that axis.
struct SlabCrossing
{
    float parameter;
    int axis;
    float sign;
};

void WriteBoxPoints(const NuRay& ray, const SlabCrossing& in, const SlabCrossing& out, NuVector& inPoint,
                    NuVector* outPoint, NuVector* inNormal, NuVector* outNormal)
{
    // A ray that starts inside the box has a negative entry parameter, so inPoint then lies behind
    // the origin, on the face the backward extension crosses.
    inPoint = ray.Origin + ray.Direction * in.parameter;
    if (outPoint)
        *outPoint = ray.Origin + ray.Direction * out.parameter;
    if (inNormal) {
        *inNormal = NuVector();
        (*inNormal)[in.axis] = in.sign;
    }
    if (outNormal) {
        *outNormal = NuVector();
        (*outNormal)[out.axis] = out.sign;
    }
}

bool InsideSlab(const NuRay& ray, const NuBbox& box, int axis)
{
    return box.Min[axis] <= ray.Origin[axis] && ray.Origin[axis] <= box.Max[axis];
}

// Slab method for rays (segment false) and segments.
int SlabBox(const NuRay& ray, const NuBbox& box, bool segment, NuVector& inPoint, NuVector* outPoint,
            NuVector* inNormal, NuVector* outNormal)
{
    SlabCrossing in = { -kFarParameter, 0, -1.0f };
    SlabCrossing out = { kFarParameter, 0, 1.0f };
    for (int axis = 0; axis < 3; ++axis) {
        const float d = ray.Direction[axis];
        // A direction component this small counts as parallel to the slab: the origin's position
        // alone decides, and no huge inverse is formed.
        if (std::fabs(d) < NuEpsilon) {
            if (!InsideSlab(ray, box, axis))
                return 0;
            continue;
        }
        const float inverse = 1.0f / d;
        // For a slab from -1 to 1, an origin at -3 and d = 2, the parameters are 1 and 2. A
        // negative d yields them in reverse order, hence the swap.
        float t1 = (box.Min[axis] - ray.Origin[axis]) * inverse;
        float t2 = (box.Max[axis] - ray.Origin[axis]) * inverse;
        if (t1 > t2)
            std::swap(t1, t2);
        // Both normals face against the travel along their axis.
        const float sign = d >= 0.0f ? -1.0f : 1.0f;
        // On a tie the earlier axis is kept, so a hit exactly on an edge reports the normal of the
        // lower-numbered axis.
        if (t1 > in.parameter)
            in = { t1, axis, sign };
        if (t2 < out.parameter)
            out = { t2, axis, sign };
        // Stops once the slabs share no interval or the box lies behind the origin. Output points
        // and normals are not written on a miss.
        if (in.parameter > out.parameter || out.parameter < NuEpsilon)
            return 0;
    }
    if (segment) {
        // A segment that ends exactly on the near face has in = 1 and still counts as a hit.
        if (in.parameter > 1.0f)
            return 0;
        // Wholly inside: no surface is crossed.
        if (in.parameter < NuEpsilon && out.parameter > 1.0f)
            return 0;
    }
    WriteBoxPoints(ray, in, out, inPoint, outPoint, inNormal, outNormal);
    // An entry at or behind the origin, within NuEpsilon, means the start is inside or on the box.
    return in.parameter <= NuEpsilon ? -1 : 1;
}

int ReferenceRayBoxPoints(const NuRay& ray, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                          NuVector* inNormal, NuVector* outNormal)
{
    return SlabBox(ray, box, false, inPoint, outPoint, inNormal, outNormal);
}

int ReferenceSegmentBoxPoints(const NuRay& segment, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                              NuVector* inNormal, NuVector* outNormal)
{
    return SlabBox(segment, box, true, inPoint, outPoint, inNormal, outNormal);
}

// Lines keep the slab parameters smallest in magnitude, so a line crossing
// a single slab (a vertical line against a floor) reports the crossing
// nearer to its origin first. Whether the line meets the box at all is
// decided by the slabs' common interval, which that ordering cannot see.
int ReferenceLineBoxPoints(const NuRay& line, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                           NuVector* inNormal, NuVector* outNormal)
{
    SlabCrossing in = { -kFarParameter, 0, -1.0f };
    SlabCrossing out = { kFarParameter, 0, 1.0f };
    // The true common interval, kept apart from in and out, which are ordered by magnitude for
    // reporting.
    float entry = -kFarParameter;
    float exit = kFarParameter;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = line.Direction[axis];
        if (std::fabs(d) < NuEpsilon) {
            if (!InsideSlab(line, box, axis))
                return 0;
            continue;
        }
        const float inverse = 1.0f / d;
        float t1 = (box.Min[axis] - line.Origin[axis]) * inverse;
        float t2 = (box.Max[axis] - line.Origin[axis]) * inverse;
        entry = std::max(entry, std::min(t1, t2));
        exit = std::min(exit, std::max(t1, t2));
        // For a box behind the origin with parameters -2 and -1, this makes -1 the "in" crossing
        // and -2 the "out" crossing.
        if (std::fabs(t1) > std::fabs(t2))
            std::swap(t1, t2);
        const float sign = d >= 0.0f ? -1.0f : 1.0f;
        if (std::fabs(t1) < std::fabs(in.parameter))
            in = { t1, axis, sign };
        if (std::fabs(t2) < std::fabs(out.parameter))
            out = { t2, axis, sign };
        if (std::fabs(in.parameter) > std::fabs(out.parameter))
            return 0;
    }
    // For x from 1 to 2, y from 3 to 4 and a line from the origin along (1,1,0), entry is 3 and
    // exit is 2: a miss, although in = 1 and out = 2 look consistent.
    if (entry > exit)
        return 0;
    WriteBoxPoints(line, in, out, inPoint, outPoint, inNormal, outNormal);
    return 1;
}

int ReferenceAABBAABB(const NuBbox& box0, const NuBbox& box1)
{
    // Touching boxes overlap. Because the condition is negated as a whole, a NaN bound gives a
    // miss.
    for (int axis = 0; axis < 3; ++axis)
        if (!(box1.Max[axis] >= box0.Min[axis] && box0.Max[axis] >= box1.Min[axis]))
            return 0;
    return 1;
}

float ProjectedRadius(const NuOBB& box, const NuVector& axis)
{
    // Half the length of the box's shadow on the axis, multiplied by the axis's own length.
    return box.Extents.x * std::fabs(box.Axis[0].Dot(axis)) + box.Extents.y * std::fabs(box.Axis[1].Dot(axis)) +
           box.Extents.z * std::fabs(box.Axis[2].Dot(axis));
}

bool SeparatedOn(const NuOBB& box0, const NuOBB& box1, const NuVector& offset, const NuVector& axis)
{
    // The offset and both radii grow alike with the axis length, so cross products can be used
    // without normalising them.
    return std::fabs(offset.Dot(axis)) > ProjectedRadius(box0, axis) + ProjectedRadius(box1, axis);
}

// Fifteen candidate axes: three of each box, then the nine cross products.
// Nearly parallel axes give near-zero cross products, which never separate.
int ReferenceOBBOBB(const NuOBB& box0, const NuOBB& box1)
{
    const NuVector offset = box1.Center - box0.Center;
    for (const NuVector& axis : box0.Axis)
        if (SeparatedOn(box0, box1, offset, axis))
            return 0;
    for (const NuVector& axis : box1.Axis)
        if (SeparatedOn(box0, box1, offset, axis))
            return 0;
    for (const NuVector& axis0 : box0.Axis)
        for (const NuVector& axis1 : box1.Axis)
            if (SeparatedOn(box0, box1, offset, NuVector::Cross(axis0, axis1)))
                return 0;
    return 1;
}

NuOBB AxisAlignedOBB(const NuBbox& box)
{
    // Only centre and extents are set; the result relies on a default NuOBB having the coordinate
    // axes as its axes.
    NuOBB obb;
    obb.Center = BoxCenter(box);
    obb.Extents = BoxHalfSize(box);
    return obb;
}

int ReferenceAABBOBB(const NuBbox& box, const NuOBB& obb) { return ReferenceOBBOBB(AxisAlignedOBB(box), obb); }

} // namespace

namespace NuBoxFaceQuery {

unsigned Outcode(const NuBbox& box, const NuVector& v)
{
    // One bit per box side the point lies beyond, with zero meaning inside. The box is half open:
    // a point on a Min face is inside, one on a Max face is outside. For a box from 0 to 1, (1,
    // 0.5, -2) gives 1 | 0x10 = 0x11.
    unsigned code = 0;
    if (v.x < box.Min.x)
        code |= 2;
    else if (v.x >= box.Max.x)
        code |= 1;
    if (v.y < box.Min.y)
        code |= 8;
    else if (v.y >= box.Max.y)
        code |= 4;
    if (v.z < box.Min.z)
        code |= 0x10;
    else if (v.z >= box.Max.z)
        code |= 0x20;
    return code;
}

namespace {

NuVector Corner(const NuBbox& box, int index)
{
    // Bits 4, 2 and 1 choose Max for x, y and z, so index 5 is (Max.x, Min.y, Max.z) and 7 - index
    // is the opposite corner.
    return NuVector(index & 4 ? box.Max.x : box.Min.x, index & 2 ? box.Max.y : box.Min.y,
                    index & 1 ? box.Max.z : box.Min.z);
}

// Of the four main diagonals, the one most nearly along the normal: it is
// the one that joins the box's extreme corners along the normal, so it
// crosses the face's plane whenever that plane meets the box.
NuRay CrossingDiagonal(const NuBbox& box, const NuVector& normal)
{
    NuRay best = NuRay::FromPoints(Corner(box, 0), Corner(box, 7));
    float bestAlignment = std::fabs(best.Direction.Dot(normal));
    // Starts 0 to 3 cover each diagonal once. All four have the same length, so their dot products
    // compare directly. For a unit cube and normal (1,1,-1), start 1 wins with 3 against 1 for
    // start 0.
    for (int start = 1; start < 4; ++start) {
        const NuRay diagonal = NuRay::FromPoints(Corner(box, start), Corner(box, 7 - start));
        const float alignment = std::fabs(diagonal.Direction.Dot(normal));
        if (alignment > bestAlignment) {
            best = diagonal;
            bestAlignment = alignment;
        }
    }
    return best;
}

} // namespace

int EdgesOrDiagonal(const NuBbox& box, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                    const NuVector& normal)
{
    // Any edge that meets the box settles the query, including one that passes through it with
    // both ends outside.
    const auto segmentBox = NuBoxQueryKernelsCurrent().SegmentBox;
    if (segmentBox(NuRay::FromPoints(pt0, pt1), box) || segmentBox(NuRay::FromPoints(pt1, pt2), box) ||
        segmentBox(NuRay::FromPoints(pt0, pt2), box))
        return 1;
    // With no edge meeting the box, the two can still touch where the box pokes through the
    // triangle's interior, which the diagonal detects. The hit point and distance are discarded.
    NuVector hit;
    float dist = 0.0f;
    return NuIntersect::SegmentFace(CrossingDiagonal(box, normal), pt0, pt1, pt2, normal, hit, dist) ? 1 : 0;
}

} // namespace NuBoxFaceQuery

namespace {

int ReferenceAABBFace(const NuBbox& box, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                      const NuVector& normal)
{
    // The vertices are coded and tested in order.
    const unsigned code0 = NuBoxFaceQuery::Outcode(box, pt0);
    if (code0 == 0)
        return 1;
    const unsigned code1 = NuBoxFaceQuery::Outcode(box, pt1);
    if (code1 == 0)
        return 1;
    const unsigned code2 = NuBoxFaceQuery::Outcode(box, pt2);
    if (code2 == 0)
        return 1;
    // A shared bit puts all three vertices beyond the same box side: codes 1, 5 and 9 share bit 1,
    // a miss. Codes 1, 4 and 2 share none, which proves nothing, so the exact tests follow.
    if ((code0 & code1 & code2) != 0)
        return 0;
    return NuBoxFaceQuery::EdgesOrDiagonal(box, pt0, pt1, pt2, normal);
}

} // namespace

// Entries are matched to fields by position. The ray, segment and line tests take the same
// arguments, so swapping two of them could go unnoticed by the compiler.
const NuBoxQueryKernels NuBoxQueryKernelsReference = {
    &ReferenceRayBox,  &ReferenceRayBoxPoints,  &ReferenceSegmentBox, &ReferenceSegmentBoxPoints,
    &ReferenceLineBox, &ReferenceLineBoxPoints, &ReferenceAABBAABB,   &ReferenceAABBOBB,
    &ReferenceOBBOBB,  &ReferenceAABBFace,
};

int NuIntersect::RayBoxByTable(const NuRay& ray, const NuBbox& box)
{
    // The table is read again here instead of being passed in by the inline caller, so the kernel
    // selected at this moment runs.
    return NuBoxQueryKernelsCurrent().RayBox(ray, box);
}

int NuIntersect::SegmentBoxByTable(const NuRay& segment, const NuBbox& box)
{
    return NuBoxQueryKernelsCurrent().SegmentBox(segment, box);
}

int NuIntersect::LineBoxByTable(const NuRay& line, const NuBbox& box)
{
    return NuBoxQueryKernelsCurrent().LineBox(line, box);
}

int NuIntersect::AABBAABBByTable(const NuBbox& box0, const NuBbox& box1)
{
    return NuBoxQueryKernelsCurrent().AABBAABB(box0, box1);
}

int NuIntersect::RayBoxPointsByTable(const NuRay& ray, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                                     NuVector* inNormal, NuVector* outNormal)
{
    return NuBoxQueryKernelsCurrent().RayBoxPoints(ray, box, inPoint, outPoint, inNormal, outNormal);
}

int NuIntersect::SegmentBoxPointsByTable(const NuRay& segment, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                                         NuVector* inNormal, NuVector* outNormal)
{
    return NuBoxQueryKernelsCurrent().SegmentBoxPoints(segment, box, inPoint, outPoint, inNormal, outNormal);
}

int NuIntersect::LineBox(const NuRay& line, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                         NuVector* inNormal, NuVector* outNormal)
{
    // Unlike the hit-only LineBox, this overload goes through the table for every variant.
    return NuBoxQueryKernelsCurrent().LineBoxPoints(line, box, inPoint, outPoint, inNormal, outNormal);
}

int NuIntersect::AABBOBB(const NuBbox& box, const NuOBB& obb) { return NuBoxQueryKernelsCurrent().AABBOBB(box, obb); }

int NuIntersect::OBBOBB(const NuOBB& obb0, const NuOBB& obb1) { return NuBoxQueryKernelsCurrent().OBBOBB(obb0, obb1); }

int NuIntersect::AABBFace(const NuBbox& box, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                          const NuVector& normal)
{
    return NuBoxQueryKernelsCurrent().AABBFace(box, pt0, pt1, pt2, normal);
}
