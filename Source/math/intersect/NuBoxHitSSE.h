#pragma once
// The hit-only box tests of the vector kernels and the ray and segment tests
// with points, inline so that the exports of NuIntersect run them in the
// caller when the vector kernels are current.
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
// or line (direction d, relative origin p or its exact negation) against
// half sizes h. Lane i crosses axes i and i + 1 (so lanes 0, 1, 2 hold the
// z, x and y axes): |d[i] p[i+1] - d[i+1] p[i]| against
// h[i] |d[i+1]| + h[i+1] |d[i]|, the products, difference and sum of the
// scalar test, with one shuffle of each of p, d and h.
inline bool SeparatedByCrossAxes(__m128 p, __m128 d, __m128 h)
{
    using namespace NuIntersectSSE;
    const __m128 pNext = Swizzle<1, 2, 0, 3>(p);
    const __m128 dNext = Swizzle<1, 2, 0, 3>(d);
    const __m128 hNext = Swizzle<1, 2, 0, 3>(h);
    const __m128 distance = Absolute(_mm_sub_ps(_mm_mul_ps(d, pNext), _mm_mul_ps(dNext, p)));
    const __m128 radius = _mm_add_ps(_mm_mul_ps(h, Absolute(dNext)), _mm_mul_ps(hNext, Absolute(d)));
    return Mask3(_mm_cmpgt_ps(distance, radius)) != 0;
}

inline int RayBox(const NuRay& ray, const NuBbox& box)
{
    using namespace NuIntersectSSE;
    const BoxTerms terms = LoadBox(box);
    const __m128 d = LoadPreceded(ray.Direction);
    // The centre seen from the origin, -p exactly: (-p) d <= 0 is p d >= 0,
    // and the cross axes take |d x p| either way.
    const __m128 q = _mm_sub_ps(terms.center, LoadFollowed(ray.Origin));
    const __m128 receding =
        _mm_and_ps(_mm_cmpgt_ps(Absolute(q), terms.half), _mm_cmple_ps(_mm_mul_ps(q, d), _mm_setzero_ps()));
    if (Mask3(receding))
        return 0;
    return SeparatedByCrossAxes(q, d, terms.half) ? 0 : 1;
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
    return SeparatedByCrossAxes(_mm_sub_ps(LoadFollowed(line.Origin), terms.center), LoadPreceded(line.Direction),
                                terms.half)
               ? 0
               : 1;
}

inline int AABBAABB(const NuBbox& box0, const NuBbox& box1)
{
    using namespace NuIntersectSSE;
    const __m128 overlap = _mm_and_ps(_mm_cmpge_ps(LoadFollowed(box1.Max), LoadPreceded(box0.Min)),
                                      _mm_cmpge_ps(LoadFollowed(box0.Max), LoadPreceded(box1.Min)));
    return Mask3(overlap) == 7 ? 1 : 0;
}

// No crossing yet: beyond every parameter a box test keeps.
constexpr float kFarParameter = 1e30f;

// The slab parameters in lanes x, y, z, before any ordering, with the
// parallel and the negative directions as lane masks.
struct SlabLanes
{
    __m128 first;
    __m128 second;
    __m128 parallel;
    __m128 negative;
};

// Nothing when a parallel axis lies outside its slab.
inline bool CrossSlabs(const NuRay& ray, const NuBbox& box, SlabLanes& lanes)
{
    using namespace NuIntersectSSE;
    const __m128 origin = LoadFollowed(ray.Origin);
    const __m128 d = LoadPreceded(ray.Direction);
    const __m128 min = LoadPreceded(box.Min);
    const __m128 max = LoadFollowed(box.Max);
    const __m128 parallel = _mm_cmplt_ps(Absolute(d), _mm_set1_ps(NuEpsilon));
    const __m128 insideSlab = _mm_and_ps(_mm_cmple_ps(min, origin), _mm_cmple_ps(origin, max));
    if (Mask3(_mm_andnot_ps(insideSlab, parallel)))
        return false;
    // Parallel lanes divide by a direction taken as 1; their results are unused.
    const __m128 divisor = Select(parallel, _mm_set1_ps(1.0f), d);
    const __m128 inverse = _mm_div_ps(_mm_set1_ps(1.0f), divisor);
    const __m128 t1 = _mm_mul_ps(_mm_sub_ps(min, origin), inverse);
    const __m128 t2 = _mm_mul_ps(_mm_sub_ps(max, origin), inverse);
    const __m128 swapped = _mm_cmpgt_ps(t1, t2);
    lanes.first = Select(swapped, t2, t1);
    lanes.second = Select(swapped, t1, t2);
    lanes.parallel = parallel;
    lanes.negative = _mm_cmplt_ps(d, _mm_setzero_ps());
    return true;
}

struct SlabCrossing
{
    float parameter;
    int axis;
    float sign;
};

inline void WriteBoxPoints(const NuRay& ray, const SlabCrossing& in, const SlabCrossing& out, NuVector& inPoint,
                           NuVector* outPoint, NuVector* inNormal, NuVector* outNormal)
{
    using namespace NuIntersectSSE;
    const __m128 origin = LoadFollowed(ray.Origin);
    const __m128 d = LoadPreceded(ray.Direction);
    Store(inPoint, _mm_add_ps(origin, _mm_mul_ps(d, _mm_set1_ps(in.parameter))));
    if (outPoint)
        Store(*outPoint, _mm_add_ps(origin, _mm_mul_ps(d, _mm_set1_ps(out.parameter))));
    if (inNormal) {
        *inNormal = NuVector();
        (*inNormal)[in.axis] = in.sign;
    }
    if (outNormal) {
        *outNormal = NuVector();
        (*outNormal)[out.axis] = out.sign;
    }
}

// The entry is the largest first parameter and the exit the smallest second
// one, each on the first axis that reaches it, as a walk over the axes in
// order keeps them (strictly passing its running value, which NaN never
// does); with none, the walk's starting crossing on axis 0. The interval
// only narrows axis by axis, so one check at the end rejects what a check
// after every axis would.
inline int SlabBox(const NuRay& ray, const NuBbox& box, bool segment, NuVector& inPoint, NuVector* outPoint,
                   NuVector* inNormal, NuVector* outNormal)
{
    using namespace NuIntersectSSE;
    // Outside a slab of a box the right way round and not moving towards it
    // (parallel or away): both crossings of that slab lie behind the
    // origin, and so does the exit.
    const __m128 origin = LoadFollowed(ray.Origin);
    const __m128 d = LoadPreceded(ray.Direction);
    const __m128 min = LoadPreceded(box.Min);
    const __m128 max = LoadFollowed(box.Max);
    const __m128 zero = _mm_setzero_ps();
    const __m128 receding =
        _mm_and_ps(_mm_cmple_ps(min, max), _mm_or_ps(_mm_and_ps(_mm_cmplt_ps(origin, min), _mm_cmple_ps(d, zero)),
                                                     _mm_and_ps(_mm_cmpgt_ps(origin, max), _mm_cmpge_ps(d, zero))));
    if (Mask3(receding))
        return 0;
    SlabLanes lanes;
    if (!CrossSlabs(ray, box, lanes))
        return 0;
    const __m128 xyz = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    const __m128 lowest = _mm_set1_ps(-kFarParameter);
    const __m128 highest = _mm_set1_ps(kFarParameter);
    const __m128 crossing = _mm_andnot_ps(lanes.parallel, xyz);
    const __m128 entering = _mm_and_ps(crossing, _mm_cmpgt_ps(lanes.first, lowest));
    const __m128 leaving = _mm_and_ps(crossing, _mm_cmplt_ps(lanes.second, highest));
    // Lane 3 holds the starting crossing.
    const __m128 entries = Select(entering, lanes.first, lowest);
    const __m128 exits = Select(leaving, lanes.second, highest);
    const __m128 entry = _mm_max_ps(_mm_max_ps(entries, Swizzle<1, 0, 0, 0>(entries)), Swizzle<2, 2, 1, 1>(entries));
    const __m128 exit = _mm_min_ps(_mm_min_ps(exits, Swizzle<1, 0, 0, 0>(exits)), Swizzle<2, 2, 1, 1>(exits));
    const int inLane = __builtin_ctz(
        static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(entries, SplatX(entry)), entering))) | 8u);
    const int outLane = __builtin_ctz(
        static_cast<unsigned>(_mm_movemask_ps(_mm_and_ps(_mm_cmpeq_ps(exits, SplatX(exit)), leaving))) | 8u);
    // Normals face against the travel; the starting crossings' are -1 and +1.
    const __m128 negative = _mm_and_ps(lanes.negative, xyz);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 minusOne = _mm_set1_ps(-1.0f);
    alignas(16) float entryLanes[4], exitLanes[4], inSigns[4], outSigns[4];
    _mm_store_ps(entryLanes, entries);
    _mm_store_ps(exitLanes, exits);
    _mm_store_ps(inSigns, Select(negative, one, minusOne));
    _mm_store_ps(outSigns, Select(_mm_or_ps(negative, _mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1))), one, minusOne));
    const SlabCrossing in = { entryLanes[inLane], inLane == 3 ? 0 : inLane, inSigns[inLane] };
    const SlabCrossing out = { exitLanes[outLane], outLane == 3 ? 0 : outLane, outSigns[outLane] };
    if (in.parameter > out.parameter || out.parameter < NuEpsilon)
        return 0;
    if (segment && (in.parameter > 1.0f || (in.parameter < NuEpsilon && out.parameter > 1.0f)))
        return 0;
    WriteBoxPoints(ray, in, out, inPoint, outPoint, inNormal, outNormal);
    return in.parameter <= NuEpsilon ? -1 : 1;
}

inline int RayBoxPoints(const NuRay& ray, const NuBbox& box, NuVector& inPoint, NuVector* outPoint, NuVector* inNormal,
                        NuVector* outNormal)
{
    return SlabBox(ray, box, false, inPoint, outPoint, inNormal, outNormal);
}

inline int SegmentBoxPoints(const NuRay& segment, const NuBbox& box, NuVector& inPoint, NuVector* outPoint,
                            NuVector* inNormal, NuVector* outNormal)
{
    return SlabBox(segment, box, true, inPoint, outPoint, inNormal, outNormal);
}

} // namespace NuBoxHitSSE
