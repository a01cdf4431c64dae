#pragma once
// The hit-only box tests of the vector kernels, inline so that the exports
// of NuIntersect run them in the caller when the vector kernels are current.
// Only the x, y and z lanes of every comparison count.
#include "NuBbox.h"
#include "NuIntersectSSE.h"
#include "NuRay.h"

namespace NuBoxHitSSE {

struct BoxTerms
{
    __m128 center;
    __m128 half;
};

inline BoxTerms LoadBox(const NuBbox& box)
{
    using namespace NuIntersectSSE;
    const __m128 max = LoadFollowed(box.Max);
    const __m128 min = LoadPreceded(box.Min);
    const __m128 half = _mm_set1_ps(0.5f);
    return { _mm_mul_ps(_mm_add_ps(max, min), half), _mm_mul_ps(_mm_sub_ps(max, min), half) };
}

// The three edge-cross axes of the separating-axis test of a ray, segment
// or line (direction d, relative origin p) against half sizes h.
inline bool SeparatedByCrossAxes(__m128 p, __m128 d, __m128 h)
{
    using namespace NuIntersectSSE;
    const __m128 magnitude = Absolute(d);
    const __m128 distance = Absolute(Cross(d, p));
    const __m128 radius = _mm_add_ps(_mm_mul_ps(Swizzle<1, 2, 0, 3>(h), Swizzle<2, 0, 1, 3>(magnitude)),
                                     _mm_mul_ps(Swizzle<2, 0, 1, 3>(h), Swizzle<1, 2, 0, 3>(magnitude)));
    return Mask3(_mm_cmpgt_ps(distance, radius)) != 0;
}

inline int RayBox(const NuRay& ray, const NuBbox& box)
{
    using namespace NuIntersectSSE;
    const BoxTerms terms = LoadBox(box);
    const __m128 d = LoadPreceded(ray.Direction);
    const __m128 p = _mm_sub_ps(LoadFollowed(ray.Origin), terms.center);
    const __m128 receding =
        _mm_and_ps(_mm_cmpgt_ps(Absolute(p), terms.half), _mm_cmpge_ps(_mm_mul_ps(p, d), _mm_setzero_ps()));
    if (Mask3(receding))
        return 0;
    return SeparatedByCrossAxes(p, d, terms.half) ? 0 : 1;
}

inline int SegmentBox(const NuRay& segment, const NuBbox& box)
{
    using namespace NuIntersectSSE;
    const BoxTerms terms = LoadBox(box);
    const __m128 e = _mm_mul_ps(LoadPreceded(segment.Direction), _mm_set1_ps(0.5f));
    const __m128 p = _mm_sub_ps(_mm_add_ps(LoadFollowed(segment.Origin), e), terms.center);
    if (Mask3(_mm_cmpgt_ps(Absolute(p), _mm_add_ps(terms.half, Absolute(e)))))
        return 0;
    return SeparatedByCrossAxes(p, e, terms.half) ? 0 : 1;
}

inline int LineBox(const NuRay& line, const NuBbox& box)
{
    using namespace NuIntersectSSE;
    const BoxTerms terms = LoadBox(box);
    return SeparatedByCrossAxes(_mm_sub_ps(LoadFollowed(line.Origin), terms.center), LoadPreceded(line.Direction), terms.half)
               ? 0
               : 1;
}

inline int AABBAABB(const NuBbox& box0, const NuBbox& box1)
{
    using namespace NuIntersectSSE;
    const __m128 overlap =
        _mm_and_ps(_mm_cmpge_ps(LoadFollowed(box1.Max), LoadPreceded(box0.Min)), _mm_cmpge_ps(LoadFollowed(box0.Max), LoadPreceded(box1.Min)));
    return Mask3(overlap) == 7 ? 1 : 0;
}

} // namespace NuBoxHitSSE
