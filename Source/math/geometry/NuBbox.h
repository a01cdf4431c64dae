#pragma once
// Axis-aligned box. The fields are Max then Min; a box with any Min component
// above its Max component is empty.
#include "NuMatrix.h"
#include "NuVector.h"

#include <emmintrin.h>

#include <cmath>

struct NuBbox
{
    NuVector Max;
    NuVector Min;

    // An empty box, ready to grow by Merge.
    constexpr NuBbox() : Max(-1e30f, -1e30f, -1e30f), Min(1e30f, 1e30f, 1e30f) {}
    constexpr NuBbox(const NuVector& minimum, const NuVector& maximum) : Max(maximum), Min(minimum) {}
    // The cube of half size halfSize about the origin.
    constexpr explicit NuBbox(float halfSize) : Max(halfSize, halfSize, halfSize), Min(-halfSize, -halfSize, -halfSize)
    {}

    void Reset() { *this = NuBbox(); }
    void Set(const NuVector& minimum, const NuVector& maximum)
    {
        Min = minimum;
        Max = maximum;
    }
    void SetCenter(const NuVector& center, const NuVector& halfSize)
    {
        Min = center - halfSize;
        Max = center + halfSize;
    }

    constexpr bool IsValid() const { return Min.x <= Max.x && Min.y <= Max.y && Min.z <= Max.z; }
    constexpr bool IsEmpty() const { return !IsValid(); }

    constexpr NuVector GetCenter() const { return (Max + Min) * 0.5f; }
    constexpr NuVector GetHalfSize() const { return (Max - Min) * 0.5f; }
    constexpr NuVector GetSize() const { return Max - Min; }

    void Merge(const NuVector& point)
    {
        Min = Minimize(Min, point);
        Max = Maximize(Max, point);
    }
    // An empty box adds nothing.
    void Merge(const NuBbox& box)
    {
        if (!box.IsValid())
            return;
        Min = Minimize(Min, box.Min);
        Max = Maximize(Max, box.Max);
    }
    // Clips to the common part; the result is empty when the boxes do not overlap.
    void Intersect(const NuBbox& box)
    {
        Min = Maximize(Min, box.Min);
        Max = Minimize(Max, box.Max);
    }

    constexpr bool IsInside(const NuVector& point) const
    {
        return point.x >= Min.x && point.x <= Max.x && point.y >= Min.y && point.y <= Max.y && point.z >= Min.z &&
               point.z <= Max.z;
    }
    // A valid box lying wholly inside this one.
    constexpr bool IsInside(const NuBbox& box) const { return box.IsValid() && IsInside(box.Min) && IsInside(box.Max); }
    // Boxes sharing at least one point (touching faces count).
    constexpr bool Overlaps(const NuBbox& box) const
    {
        return IsValid() && box.IsValid() && Min.x <= box.Max.x && box.Min.x <= Max.x && Min.y <= box.Max.y &&
               box.Min.y <= Max.y && Min.z <= box.Max.z && box.Min.z <= Max.z;
    }
};
static_assert(sizeof(NuBbox) == 24, "NuBbox crosses deliverables as Max then Min");

constexpr bool operator==(const NuBbox& a, const NuBbox& b) { return a.Max == b.Max && a.Min == b.Min; }
constexpr bool operator!=(const NuBbox& a, const NuBbox& b) { return !(a == b); }

// The axis-aligned box enclosing source after m. An empty source stays empty
// (its absolute half sizes would otherwise turn it into a real box).
inline void TransformBoxAABB(NuBbox& result, const NuBbox& source, const NuMatrix& m)
{
    if (!source.IsValid()) {
        result = source;
        return;
    }
    const __m128 row0 = _mm_loadu_ps(m.Data[0]);
    const __m128 row1 = _mm_loadu_ps(m.Data[1]);
    const __m128 row2 = _mm_loadu_ps(m.Data[2]);
    const NuVector middle = (source.Max + source.Min) * 0.5f;
    const NuVector delta = source.Max - source.Min;
    __m128 center = _mm_mul_ps(_mm_set1_ps(middle.x), row0);
    center = _mm_add_ps(center, _mm_mul_ps(_mm_set1_ps(middle.y), row1));
    center = _mm_add_ps(center, _mm_mul_ps(_mm_set1_ps(middle.z), row2));
    center = _mm_add_ps(center, _mm_loadu_ps(m.Data[3]));
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 half = _mm_and_ps(_mm_mul_ps(_mm_set1_ps(delta.x), row0), magnitude);
    half = _mm_add_ps(half, _mm_and_ps(_mm_mul_ps(_mm_set1_ps(delta.y), row1), magnitude));
    half = _mm_add_ps(half, _mm_and_ps(_mm_mul_ps(_mm_set1_ps(delta.z), row2), magnitude));
    half = _mm_mul_ps(half, _mm_set1_ps(0.5f));
    float maximum[4];
    float minimum[4];
    _mm_storeu_ps(maximum, _mm_add_ps(center, half));
    _mm_storeu_ps(minimum, _mm_sub_ps(center, half));
    result.Max = NuVector(maximum[0], maximum[1], maximum[2]);
    result.Min = NuVector(minimum[0], minimum[1], minimum[2]);
}
