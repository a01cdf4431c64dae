/*
 * Supplies the SSE versions of the face queries and publishes them in NuFaceQueryKernelsVector.
 * Cross products, dot products and plane distances are computed in registers, then the results go
 * back to plain floats for the scalar helpers in NuFaceQueries, which finish the coefficient and
 * triangle-triangle queries.
 */
#include "NuIntersectKernels.h"
#include "NuIntersectSSE.h"

#include <cmath>

namespace {

using namespace NuIntersectSSE;

// Triple products along the normal: the prism tested is the one along the
// normal, not along the dropped coordinate (the same answer in the plane).
int VectorPointInFace(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                      const NuVector& normal, int& i1, int& i2)
{
    // The test below doesn't use these axes; they are outputs that callers can hand on to
    // GetPointCoefficients.
    NuFaceQueries::ProjectionAxes(normal, i1, i2);
    const __m128 p = Load(point);
    const __m128 v0 = Load(pt0);
    const __m128 v1 = Load(pt1);
    const __m128 v2 = Load(pt2);
    const __m128 n = Load(normal);
    // Reversing the normal flips the sign of all three values together, which is why all
    // non-negative and all non-positive both count as inside.
    const float e01 = DotScalar(Cross(_mm_sub_ps(p, v0), _mm_sub_ps(v1, v0)), n);
    const float e12 = DotScalar(Cross(_mm_sub_ps(p, v1), _mm_sub_ps(v2, v1)), n);
    const float e20 = DotScalar(Cross(_mm_sub_ps(p, v2), _mm_sub_ps(v0, v2)), n);
    return (e20 >= 0.0f && e12 >= 0.0f && e01 >= 0.0f) || (e20 <= 0.0f && e12 <= 0.0f && e01 <= 0.0f) ? 1 : 0;
}

void VectorGetPointCoefficients(const NuVector& point, const NuVector& pt0, const NuVector& pt1, const NuVector& pt2,
                                int i1, int i2, float& c0, float& c1, float& c2)
{
    const __m128 origin = Load(pt0);
    // Stored back to NuVector because EdgeCoefficients picks components by index at run time.
    const NuVector e1 = ToVector(_mm_sub_ps(Load(pt1), origin));
    const NuVector e2 = ToVector(_mm_sub_ps(Load(pt2), origin));
    const NuVector p = ToVector(_mm_sub_ps(Load(point), origin));
    if (!NuFaceQueries::EdgeCoefficients(e1, e2, p, i1, i2, c0, c1, c2))
        NuFaceQueries::DegenerateCoefficients(point, pt0, pt1, pt2, i1, i2, c0, c1, c2);
}

// Signed distances of three points to a plane, each below 2^-23 in
// magnitude snapped to 0.
void SnappedDistances(__m128 normal, float offset, const NuVector& a, const NuVector& b, const NuVector& c,
                      float (&distances)[3])
{
    const __m128 raw = _mm_add_ps(Dot3Lanes(normal, Load(a), Load(b), Load(c)), _mm_set1_ps(offset));
    const __m128 tiny = _mm_cmplt_ps(Absolute(raw), _mm_set1_ps(NuEpsilon));
    alignas(16) float lanes[4];
    // Clears the lanes flagged as tiny and keeps the others bit for bit. The fourth lane is not a
    // distance and isn't copied out.
    _mm_store_ps(lanes, _mm_andnot_ps(tiny, raw));
    distances[0] = lanes[0];
    distances[1] = lanes[1];
    distances[2] = lanes[2];
}

// A zero distance makes a product 0, so a triangle touching the plane is not reported as being on
// one side.
bool AllOnOneSide(const float (&distances)[3])
{
    return distances[0] * distances[1] > 0.0f && distances[0] * distances[2] > 0.0f;
}

int VectorFaceFace(const NuVector& pt0, const NuVector& pt1, const NuVector& pt2, const NuVector& normal0,
                   const NuVector& qt0, const NuVector& qt1, const NuVector& qt2, const NuVector& normal1)
{
    const __m128 n0 = Load(normal0);
    const __m128 n1 = Load(normal1);
    float distances1[3];
    // The offset puts pt0 on the first plane, and the distances measured are those of the second
    // triangle. The call further down does the reverse.
    SnappedDistances(n0, -DotScalar(n0, Load(pt0)), qt0, qt1, qt2, distances1);
    if (AllOnOneSide(distances1))
        return 0;
    float distances0[3];
    SnappedDistances(n1, -DotScalar(n1, Load(qt0)), pt0, pt1, pt2, distances0);
    if (AllOnOneSide(distances0))
        return 0;
    return NuFaceQueries::FaceFaceOnCommonLine(pt0, pt1, pt2, normal0, distances0, qt0, qt1, qt2, distances1,
                                               ToVector(Cross(n0, n1)));
}

} // namespace

const NuFaceQueryKernels NuFaceQueryKernelsVector = {
    &VectorPointInFace,
    &VectorGetPointCoefficients,
    &VectorFaceFace,
};
