#pragma once
// The distance kernel table: the common set-up of the pair queries and the
// three point queries. Both variants give the same results; the current one
// follows the effective SIMD back end.
#include <atomic>

struct NuVector;
struct NuRay;

// Terms of Q(s, t) = a00 s^2 + 2 a01 s t + a11 t^2 + 2 b0 s + 2 b1 t + c, the
// squared distance between the point s of the first shape and t of the second.
struct NuDistancePairTerms
{
    float a00;
    float a01;
    float a11;
    float b0;
    float b1;
    float c;
    float det; // |a00 a11 - a01^2|, unnormalised
};

struct NuDistanceKernelTable
{
    void (*PairTerms)(const NuRay& first, const NuRay& second, NuDistancePairTerms& terms);
    float (*PointLine)(const NuVector& point, const NuRay& line, float* t);
    float (*PointRay)(const NuVector& point, const NuRay& ray, float* t);
    float (*PointSegment)(const NuVector& point, const NuRay& segment, float* t);
};

extern const NuDistanceKernelTable NuDistanceKernelsReference;
extern const NuDistanceKernelTable NuDistanceKernelsVector;

// The current variant; the reference one until the first selection.
extern std::atomic<const NuDistanceKernelTable*> NuDistanceKernelsSelected;

inline const NuDistanceKernelTable& NuDistanceKernels()
{
    return *NuDistanceKernelsSelected.load(std::memory_order_relaxed);
}

// Selector of NuKernelModule::Distance: the reference variant for back end 1
// ("none"), the vector variant for every other back end.
void NuSelectDistanceKernels(int effectiveBackend);
