#pragma once
// SSE helpers shared by the vector variants of the geometry queries. A
// NuVector is 12 bytes, so loads and stores never touch a fourth float.
// Every helper keeps the operation order of the scalar code (dot products
// sum x, then y, then z), so the vector kernels round exactly as the
// reference kernels do.
#include "NuVector.h"

#include <emmintrin.h>

namespace NuIntersectSSE {

// The pair loads and stores are builtins, so they carry no alignment or
// aliasing assumption about the floats they move.
inline __m128 Load(const NuVector& v)
{
    const __m128 xy = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(&v.x));
    return _mm_movelh_ps(xy, _mm_load_ss(&v.z));
}

// One load for a vector that another float follows in the same object (Max
// of a NuBbox, Origin of a NuRay): lane 3 holds that float, so only x, y
// and z lanes of results that use it may count.
inline __m128 LoadFollowed(const NuVector& v) { return _mm_loadu_ps(&v.x); }

// One load and a shuffle for a vector that follows another float in the
// same object (Min of a NuBbox, Direction of a NuRay); lane 3 repeats z.
inline __m128 LoadPreceded(const NuVector& v)
{
    const __m128 wide = _mm_loadu_ps(&v.x - 1);
    return _mm_shuffle_ps(wide, wide, _MM_SHUFFLE(3, 3, 2, 1));
}

inline void Store(NuVector& v, __m128 value)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(&v.x), value);
    _mm_store_ss(&v.z, _mm_movehl_ps(value, value));
}

inline NuVector ToVector(__m128 value)
{
    NuVector v;
    Store(v, value);
    return v;
}

template <int X, int Y, int Z, int W>
inline __m128 Swizzle(__m128 value)
{
    return _mm_shuffle_ps(value, value, _MM_SHUFFLE(W, Z, Y, X));
}

inline __m128 SplatX(__m128 value) { return Swizzle<0, 0, 0, 0>(value); }
inline __m128 SplatY(__m128 value) { return Swizzle<1, 1, 1, 1>(value); }
inline __m128 SplatZ(__m128 value) { return Swizzle<2, 2, 2, 2>(value); }

// (a.x*b.x + a.y*b.y) + a.z*b.z in lane 0.
inline __m128 Dot(__m128 a, __m128 b)
{
    const __m128 product = _mm_mul_ps(a, b);
    const __m128 sum = _mm_add_ss(product, Swizzle<1, 1, 1, 1>(product));
    return _mm_add_ss(sum, _mm_movehl_ps(product, product));
}

// (v.x + v.y) + v.z in lane 0.
inline __m128 Sum3(__m128 v) { return _mm_add_ss(_mm_add_ss(v, Swizzle<1, 1, 1, 1>(v)), _mm_movehl_ps(v, v)); }

// Lanes where mask is set take a, the others b.
inline __m128 Select(__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }

// The point p (lanes x, y, z) transformed by the rows of a matrix:
// ((p.x row0 + p.y row1) + p.z row2) + row3, the order of NuMultiplyVector.
inline __m128 TransformPoint(__m128 p, const float (&rows)[4][4])
{
    __m128 sum = _mm_mul_ps(SplatX(p), _mm_loadu_ps(rows[0]));
    sum = _mm_add_ps(sum, _mm_mul_ps(SplatY(p), _mm_loadu_ps(rows[1])));
    sum = _mm_add_ps(sum, _mm_mul_ps(SplatZ(p), _mm_loadu_ps(rows[2])));
    return _mm_add_ps(sum, _mm_loadu_ps(rows[3]));
}

inline float DotScalar(__m128 a, __m128 b) { return _mm_cvtss_f32(Dot(a, b)); }

// The three dot products a.b0, a.b1, a.b2 in lanes 0 to 2 (lane 3 is 0 for
// vectors loaded by Load).
inline __m128 Dot3Lanes(__m128 a, __m128 b0, __m128 b1, __m128 b2)
{
    __m128 p0 = _mm_mul_ps(a, b0);
    __m128 p1 = _mm_mul_ps(a, b1);
    __m128 p2 = _mm_mul_ps(a, b2);
    __m128 p3 = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(p0, p1, p2, p3);
    return _mm_add_ps(_mm_add_ps(p0, p1), p2);
}

// a x b with the component order of NuVector::Cross.
inline __m128 Cross(__m128 a, __m128 b)
{
    const __m128 left = _mm_mul_ps(Swizzle<1, 2, 0, 3>(a), Swizzle<2, 0, 1, 3>(b));
    const __m128 right = _mm_mul_ps(Swizzle<2, 0, 1, 3>(a), Swizzle<1, 2, 0, 3>(b));
    return _mm_sub_ps(left, right);
}

inline __m128 Absolute(__m128 value) { return _mm_and_ps(value, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); }

// Bits 0 to 2 of a comparison mask: the x, y and z lanes.
inline int Mask3(__m128 comparison) { return _mm_movemask_ps(comparison) & 7; }

} // namespace NuIntersectSSE
