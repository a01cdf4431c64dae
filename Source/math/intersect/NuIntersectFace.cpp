/*
 * Tests points, lines, rays, segments and triangles against a triangle. The NuIntersect methods
 * call whichever table NuFaceQueryKernelsCurrent returns; the scalar Reference functions here make
 * up one such table. A line, ray or segment is first cut with the triangle's plane, and the hit
 * point then goes to PointInFace. That call also yields the two projection axes i1 and i2, which
 * GetPointCoefficients takes as input. Two triangles are compared by the intervals they cover on
 * the line common to their planes, or in two dimensions when they are coplanar. The helpers in
 * NuFaceQueries hold the steps that don't depend on a particular table.
 */
#include "NuIntersect.h"

#include "NuIntersectKernels.h"
#include "NuPlane.h"
#include "NuRay.h"
#include "NuVector.h"

#include <cmath>

namespace {

// a.u b.v - a.v b.u in the projection (u, v).
float ProjectedCross(const NuVector& a, const NuVector& b, int u, int v) { return a[u] * b[v] - a[v] * b[u]; }

// Checks that the point lies on the same side of all three edges in the projection; its distance
// from the plane is not looked at. For (0,0), (4,0), (0,4) and the point (1,1) the values are -4,
// -8 and -4, so it is inside.
int ReferencePointInFace(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                         const NuVector& normal, int& i1, int& i2)
{
    NuFaceQueries::ProjectionAxes(normal, i1, i2);
    const float e01 = ProjectedCross(point - pt0, pt1 - pt0, i1, i2);
    const float e12 = ProjectedCross(point - pt1, pt2 - pt1, i1, i2);
    const float e20 = ProjectedCross(point - pt2, pt0 - pt2, i1, i2);
    // A point on an edge or a vertex (a value of 0) is inside whichever way
    // the face winds in the projection, so neighbouring faces leave no gap.
    return (e20 >= 0.0f && e12 >= 0.0f && e01 >= 0.0f) || (e20 <= 0.0f && e12 <= 0.0f && e01 <= 0.0f) ? 1 : 0;
}

// Weights of the three vertices that rebuild the point in the projection (i1, i2).
// EdgeCoefficients writes nothing when it fails, so the fallback then sets all three results.
void ReferenceGetPointCoefficients(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                                   int i1, int i2, float& c0, float& c1, float& c2)
{
    const NuVector e1 = pt1 - pt0;
    const NuVector e2 = pt2 - pt0;
    const NuVector p = point - pt0;
    if (!NuFaceQueries::EdgeCoefficients(e1, e2, p, i1, i2, c0, c1, c2))
        NuFaceQueries::DegenerateCoefficients(point, pt0, pt1, pt2, i1, i2, c0, c1, c2);
}

int ReferenceFaceFace(const NuVector& pt0, const NuVector& pt1, const NuVector& pt2, const NuVector& normal0,
                      const NuVector& qt0, const NuVector& qt1, const NuVector& qt2, const NuVector& normal1)
{
    // Treats a vertex very near the other plane as lying on it. The exact comparisons with 0
    // further on, including the one that detects coplanar triangles, rely on this.
    const auto snap = [](float distance) { return std::fabs(distance) < NuEpsilon ? 0.0f : distance; };
    const float plane0 = -normal0.Dot(pt0);
    const float distances1[3] = { snap(normal0.Dot(qt0) + plane0), snap(normal0.Dot(qt1) + plane0),
                                  snap(normal0.Dot(qt2) + plane0) };
    // Both products are positive only when all three vertices lie strictly on one side: (2, 3, 1)
    // gives 6 and 2 and is rejected. A vertex on the plane makes a product 0, so touching
    // triangles go on.
    if (distances1[0] * distances1[1] > 0.0f && distances1[0] * distances1[2] > 0.0f)
        return 0;
    // The distances scale with the length of the normal, so NuEpsilon is a true distance only for
    // unit normals.
    const float plane1 = -normal1.Dot(qt0);
    const float distances0[3] = { snap(normal1.Dot(pt0) + plane1), snap(normal1.Dot(pt1) + plane1),
                                  snap(normal1.Dot(pt2) + plane1) };
    if (distances0[0] * distances0[1] > 0.0f && distances0[0] * distances0[2] > 0.0f)
        return 0;
    return NuFaceQueries::FaceFaceOnCommonLine(pt0, pt1, pt2, normal0, distances0, qt0, qt1, qt2, distances1,
                                               NuVector::Cross(normal0, normal1));
}

// Reference vertex and terms (A, B, C, X0, X1) of one triangle on the common line.
struct IntervalTerms
{
    // The interval's ends are a + b / x0 and a + c / x1. They stay in parts so that the comparison
    // can avoid dividing.
    float a;
    float b;
    float c;
    float x0;
    float x1;
};

// Cuts the two edges that leave the given vertex with the other plane. For p = (0, 4, 2), d = (1,
// -1, -3) and vertex 0 the terms are 0, 4, 2, 2, 4, so the ends are 4 / 2 = 2 and 2 / 4 = 0.5.
IntervalTerms TermsAt(const float (&p)[3], const float (&d)[3], int vertex)
{
    const int next = vertex == 0 ? 1 : 0;
    const int last = vertex == 2 ? 1 : 2;
    return { p[vertex], (p[next] - p[vertex]) * d[vertex], (p[last] - p[vertex]) * d[vertex], d[vertex] - d[next],
             d[vertex] - d[last] };
}

// False when all three distances are 0 (coplanar triangles).
bool IntervalTermsOf(const float (&p)[3], const float (&d)[3], IntervalTerms& terms)
{
    // Picks the vertex whose two edges both reach the plane: the one not on the side shared by the
    // other two, or else one with a non-zero distance. For d = (0, 1, -1) that is vertex 1. Since
    // triangles wholly on one side were rejected earlier, x0 and x1 come out non-zero.
    int vertex;
    if (d[0] * d[1] > 0.0f)
        vertex = 2;
    else if (d[0] * d[2] > 0.0f)
        vertex = 1;
    else if (d[1] * d[2] > 0.0f || d[0] != 0.0f)
        vertex = 0;
    else if (d[1] != 0.0f)
        vertex = 1;
    else if (d[2] != 0.0f)
        vertex = 2;
    else
        return false;
    terms = TermsAt(p, d, vertex);
    return true;
}

void Sort(float& low, float& high)
{
    if (low > high) {
        const float swapped = low;
        low = high;
        high = swapped;
    }
}

// Two-dimensional edge-edge test of the edge v0 + (ax, ay) against u0u1.
bool EdgesCross(float ax, float ay, const NuVector& v0, const NuVector& u0, const NuVector& u1, int i0, int i1)
{
    const float bx = u0[i0] - u1[i0];
    const float by = u0[i1] - u1[i1];
    const float cx = v0[i0] - u0[i0];
    const float cy = v0[i1] - u0[i1];
    // The crossing lies at d / f along the first edge and e / f along u0u1. Comparing with f
    // instead of dividing needs one branch for each sign of f, and f = 0 (parallel edges) returns
    // false. The edge from (0,0) to (4,0) against (1,-1) to (1,1) gives f = 8, d = 2, e = 4, hence
    // 0.25 and 0.5. Ends are included.
    const float f = ay * bx - ax * by;
    const float d = by * cx - bx * cy;
    if ((f > 0.0f && d >= 0.0f && d <= f) || (f < 0.0f && d <= 0.0f && d >= f)) {
        const float e = ax * cy - ay * cx;
        if (f > 0.0f)
            return e >= 0.0f && e <= f;
        return e <= 0.0f && e >= f;
    }
    return false;
}

bool EdgeCrossesTriangle(const NuVector& v0, const NuVector& v1, const NuVector& u0, const NuVector& u1,
                         const NuVector& u2, int i0, int i1)
{
    const float ax = v1[i0] - v0[i0];
    const float ay = v1[i1] - v0[i1];
    return EdgesCross(ax, ay, v0, u0, u1, i0, i1) || EdgesCross(ax, ay, v0, u1, u2, i0, i1) ||
           EdgesCross(ax, ay, v0, u2, u0, i0, i1);
}

// Zero on the line through from and to; the sign tells the side. Swapping from and to flips it.
float LineEquation(const NuVector& point, const NuVector& from, const NuVector& to, int i0, int i1)
{
    const float a = to[i1] - from[i1];
    const float b = -(to[i0] - from[i0]);
    const float c = -a * from[i0] - b * from[i1];
    return a * point[i0] + b * point[i1] + c;
}

// Accepts either winding, because only equality of the signs counts. A point on an edge gives 0
// and is refused; contact at the boundary is left to the edge tests, which include end points.
bool PointInTriangle(const NuVector& point, const NuVector& u0, const NuVector& u1, const NuVector& u2, int i0, int i1)
{
    const float d0 = LineEquation(point, u0, u1, i0, i1);
    const float d1 = LineEquation(point, u1, u2, i0, i1);
    const float d2 = LineEquation(point, u2, u0, i0, i1);
    return d0 * d1 > 0.0f && d0 * d2 > 0.0f;
}

} // namespace

namespace NuFaceQueries {

// Solves p = c1 * e1 + c2 * e2 in the coordinates (u, v), with c0 = 1 - c1 - c2. For e1 = (4,0),
// e2 = (0,4), p = (1,2) the area is 16, giving c2 = 0.5, c1 = 0.25 and c0 = 0.25. On false the
// outputs are untouched.
bool EdgeCoefficients(const NuVector& e1, const NuVector& e2, const NuVector& p, int u, int v, float& c0, float& c1,
                      float& c2)
{
    // With a non-zero area both branches divide by non-zero values.
    const float area = e1[u] * e2[v] - e2[u] * e1[v];
    if (area == 0.0f)
        return false;
    float second;
    float first;
    // When e1[u] is 0 the area reduces to -e2[u] * e1[v]. As it isn't 0, neither divisor in the
    // other branch is.
    if (e1[u] != 0.0f) {
        second = (e1[u] * p[v] - e1[v] * p[u]) / area;
        first = (p[u] - second * e2[u]) / e1[u];
    } else {
        second = p[u] / e2[u];
        first = (p[v] - second * e2[v]) / e1[v];
    }
    const float zeroth = 1.0f - first - second;
    // A tiny area can still overflow the quotients, so the results are checked before any output
    // is written.
    if (!std::isfinite(zeroth) || !std::isfinite(first) || !std::isfinite(second))
        return false;
    c0 = zeroth;
    c1 = first;
    c2 = second;
    return true;
}

// Drops the coordinate where the normal is largest, which keeps the projected triangle from
// collapsing. Ties drop x before y and y before z: a normal of (0.5, 0.5, 0) gives axes 1 and 2.
void ProjectionAxes(const NuVector& normal, int& i1, int& i2)
{
    const float x = std::fabs(normal.x);
    const float y = std::fabs(normal.y);
    const float z = std::fabs(normal.z);
    if (x >= y && x >= z) {
        i1 = 1;
        i2 = 2;
    } else if (y > x && y >= z) {
        i1 = 0;
        i2 = 2;
    } else {
        i1 = 0;
        i2 = 1;
    }
}

// Handles a triangle with no usable projected area by treating it as its longest projected edge.
// The point is projected onto that edge and clamped to its ends, so the weights lie in 0 to 1, sum
// to 1 and leave the third vertex at 0. If the vertices coincide in the projection, the first
// takes the full weight.
void DegenerateCoefficients(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                            int i1, int i2, float& c0, float& c1, float& c2)
{
    const NuVector* vertices[3] = { &pt0, &pt1, &pt2 };
    const auto projectedSquare = [&](const NuVector& a, const NuVector& b) {
        const float du = b[i1] - a[i1];
        const float dv = b[i2] - a[i2];
        return du * du + dv * dv;
    };
    int start = 0;
    float longest = projectedSquare(pt0, pt1);
    for (int edge = 1; edge < 3; ++edge) {
        const float length = projectedSquare(*vertices[edge], *vertices[(edge + 1) % 3]);
        if (length > longest) {
            longest = length;
            start = edge;
        }
    }
    float coefficients[3] = { 0.0f, 0.0f, 0.0f };
    float along = 0.0f;
    if (longest > 0.0f) {
        const NuVector& a = *vertices[start];
        const NuVector& b = *vertices[(start + 1) % 3];
        // On an edge from (0,0) to (4,0) the point (1,3) gives 4 / 16 = 0.25, hence weights 0.75
        // and 0.25.
        along = ((point[i1] - a[i1]) * (b[i1] - a[i1]) + (point[i2] - a[i2]) * (b[i2] - a[i2])) / longest;
        // Written as a negated comparison so that a NaN also ends up as 0.
        if (!(along > 0.0f))
            along = 0.0f;
        else if (along > 1.0f)
            along = 1.0f;
    }
    coefficients[start] = 1.0f - along;
    coefficients[(start + 1) % 3] += along;
    c0 = coefficients[0];
    c1 = coefficients[1];
    c2 = coefficients[2];
}

int CoplanarFaceFace(const NuVector& normal0, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                     const NuVector& qt0, const NuVector& qt1, const NuVector& qt2)
{
    const float x = std::fabs(normal0.x);
    const float y = std::fabs(normal0.y);
    const float z = std::fabs(normal0.z);
    int i0 = 0;
    int i1 = 1;
    // Ties fall differently from ProjectionAxes: with x and y equal and largest, this drops y.
    if (x > y && x > z) {
        i0 = 1;
        i1 = 2;
    } else if (y >= x && y >= z) {
        i0 = 0;
        i1 = 2;
    }
    if (EdgeCrossesTriangle(pt0, pt1, qt0, qt1, qt2, i0, i1) || EdgeCrossesTriangle(pt1, pt2, qt0, qt1, qt2, i0, i1) ||
        EdgeCrossesTriangle(pt2, pt0, qt0, qt1, qt2, i0, i1))
        return 1;
    // With no edges crossing, either one triangle contains the other or they are apart, so one
    // vertex of each is enough to test.
    return PointInTriangle(pt0, qt0, qt1, qt2, i0, i1) || PointInTriangle(qt0, pt0, pt1, pt2, i0, i1) ? 1 : 0;
}

// Expects distances already snapped and not all on one side. Entry i of distances0 belongs to
// vertex i of the first triangle, measured from the second one's plane; distances1 is the reverse.
int FaceFaceOnCommonLine(const NuVector& pt0, const NuVector& pt1, const NuVector& pt2, const NuVector& normal0,
                         const float (&distances0)[3], const NuVector& qt0, const NuVector& qt1, const NuVector& qt2,
                         const float (&distances1)[3], const NuVector& direction)
{
    // Ties go to the later axis.
    int index = 0;
    float largest = std::fabs(direction.x);
    if (std::fabs(direction.y) >= largest) {
        largest = std::fabs(direction.y);
        index = 1;
    }
    if (std::fabs(direction.z) >= largest)
        index = 2;
    // Only the order along the line matters, so the coordinate in which the line moves most can
    // stand in for the full projection.
    const float projected0[3] = { pt0[index], pt1[index], pt2[index] };
    const float projected1[3] = { qt0[index], qt1[index], qt2[index] };
    IntervalTerms first;
    IntervalTerms second;
    // Three zero distances for either triangle mean it lies in the other's plane, where the common
    // line says nothing.
    if (!IntervalTermsOf(projected0, distances0, first) || !IntervalTermsOf(projected1, distances1, second))
        return CoplanarFaceFace(normal0, pt0, pt1, pt2, qt0, qt1, qt2);
    // Both intervals carry the common factor xx * yy: no division.
    const float xx = first.x0 * first.x1;
    const float yy = second.x0 * second.x1;
    const float xxyy = xx * yy;
    // Each end is a + b / x0 multiplied by x0 * x1 * yy, so x0 cancels and x1 remains. With a = 0,
    // b = 4, c = 2, x0 = 2, x1 = 4 the ends 2 and 0.5 become 16 * yy and 4 * yy.
    float low0 = first.a * xxyy + first.b * first.x1 * yy;
    float high0 = first.a * xxyy + first.c * first.x0 * yy;
    float low1 = second.a * xxyy + second.b * xx * second.x1;
    float high1 = second.a * xxyy + second.c * xx * second.x0;
    // Which edge gives the lower end depends on the triangle, as in the example above, so both
    // pairs must be ordered before they are compared.
    Sort(low0, high0);
    Sort(low1, high1);
    // Intervals that share just an end point count as meeting.
    return high0 < low1 || high1 < low0 ? 0 : 1;
}

} // namespace NuFaceQueries

const NuFaceQueryKernels NuFaceQueryKernelsReference = {
    &ReferencePointInFace,
    &ReferenceGetPointCoefficients,
    &ReferenceFaceFace,
};

namespace {

using PlaneQuery = int (*)(const NuRay&, const NuPlane&, NuVector&, float&);

// Shared body of the line, ray and segment queries; planeQuery decides which hits on the plane
// count. If it reports none, i1 and i2 stay unset here. A return of 0 doesn't mean hit and dist
// are unchanged, since the plane query receives them before the face is tested.
int FaceAgainstPlaneQuery(PlaneQuery planeQuery, const NuRay& ray, const NuVector& pt0, const NuVector& pt1,
                          const NuVector& pt2, const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2)
{
    NuVector unit = normal;
    unit.Normalize();
    // The constant is chosen so that pt0 lies on the plane, and it must come from the same
    // normalised copy. PointInFace gets the caller's normal, as scaling doesn't alter its signs.
    const NuPlane plane(unit, -unit.Dot(pt0));
    if (!planeQuery(ray, plane, hit, dist))
        return 0;
    return NuFaceQueryKernelsCurrent().PointInFace(hit, pt0, pt1, pt2, normal, i1, i2);
}

} // namespace

int NuIntersect::PointInFace(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                             const NuVector& normal, int& i1, int& i2)
{
    return NuFaceQueryKernelsCurrent().PointInFace(point, pt0, pt1, pt2, normal, i1, i2);
}

void NuIntersect::GetPointCoefficients(const NuVector& point, const NuVector& pt0, const NuVector& pt1,
                                       const NuVector& pt2, int i1, int i2, float& c0, float& c1, float& c2)
{
    NuFaceQueryKernelsCurrent().GetPointCoefficients(point, pt0, pt1, pt2, i1, i2, c0, c1, c2);
}

int NuIntersect::FaceFace(const NuVector& pt0, const NuVector& pt1, const NuVector& pt2, const NuVector& normal0,
                          const NuVector& qt0, const NuVector& qt1, const NuVector& qt2, const NuVector& normal1)
{
    return NuFaceQueryKernelsCurrent().FaceFace(pt0, pt1, pt2, normal0, qt0, qt1, qt2, normal1);
}

// For callers that don't need the projection axes, which are computed and dropped.
int NuIntersect::LineFace(const NuRay& line, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                          const NuVector& normal, NuVector& hit, float& dist)
{
    int i1 = 0;
    int i2 = 0;
    return FaceAgainstPlaneQuery(&NuIntersect::LinePlane, line, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}

int NuIntersect::LineFace(const NuRay& line, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                          const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2)
{
    return FaceAgainstPlaneQuery(&NuIntersect::LinePlane, line, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}

int NuIntersect::RayFace(const NuRay& ray, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                         const NuVector& normal, NuVector& hit, float& dist)
{
    int i1 = 0;
    int i2 = 0;
    return FaceAgainstPlaneQuery(&NuIntersect::RayPlane, ray, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}

int NuIntersect::RayFace(const NuRay& ray, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                         const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2)
{
    return FaceAgainstPlaneQuery(&NuIntersect::RayPlane, ray, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}

// Differs from RayFace only in the plane query; the inside test itself accepts both windings.
int NuIntersect::RayFaceCulled(const NuRay& ray, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                               const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2)
{
    return FaceAgainstPlaneQuery(&NuIntersect::RayPlaneCulled, ray, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}

int NuIntersect::SegmentFace(const NuRay& segment, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                             const NuVector& normal, NuVector& hit, float& dist)
{
    int i1 = 0;
    int i2 = 0;
    return FaceAgainstPlaneQuery(&NuIntersect::SegmentPlane, segment, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}

int NuIntersect::SegmentFace(const NuRay& segment, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                             const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2)
{
    return FaceAgainstPlaneQuery(&NuIntersect::SegmentPlane, segment, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}

int NuIntersect::SegmentFaceCulled(const NuRay& segment, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                                   const NuVector& normal, NuVector& hit, float& dist, int& i1, int& i2)
{
    return FaceAgainstPlaneQuery(&NuIntersect::SegmentPlaneCulled, segment, pt0, pt1, pt2, normal, hit, dist, i1, i2);
}
