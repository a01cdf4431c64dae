#pragma once
// Shared by the NuIntersect tests: random shapes, long double helpers and
// a loop that runs a check under each kernel variant.
#include "NuIntersectKernels.h"
#include "NuSIMDBackend.h"
#include "NuVector.h"

#include <cmath>
#include <cstring>
#include <random>

namespace NuIntersectTesting {

using Real = long double;

struct Point
{
    Real x, y, z;
    Real operator[](int axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
};

inline Point ToPoint(const NuVector& v) { return { v.x, v.y, v.z }; }
inline Point operator+(const Point& a, const Point& b) { return { a.x + b.x, a.y + b.y, a.z + b.z }; }
inline Point operator-(const Point& a, const Point& b) { return { a.x - b.x, a.y - b.y, a.z - b.z }; }
inline Point operator*(const Point& a, Real s) { return { a.x * s, a.y * s, a.z * s }; }
inline Real Dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point Cross(const Point& a, const Point& b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}
inline Real Distance(const Point& a, const NuVector& b)
{
    const Point d = a - ToPoint(b);
    return std::sqrt(Dot(d, d));
}

inline std::mt19937 MakeGenerator(unsigned seed = 20251218u) { return std::mt19937(seed); }

inline float RandomFloat(std::mt19937& generator, float low, float high)
{
    return std::uniform_real_distribution<float>(low, high)(generator);
}

inline NuVector RandomVector(std::mt19937& generator, float extent)
{
    return NuVector(RandomFloat(generator, -extent, extent), RandomFloat(generator, -extent, extent),
                    RandomFloat(generator, -extent, extent));
}

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameBits(const NuVector& a, const NuVector& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Runs check(useVector) with the reference tables and then the vector ones,
// and leaves the tables at the effective back end.
template <typename Check>
void ForEachVariant(Check check)
{
    for (int backend : { 1, 2 }) {
        NuSelectIntersectionKernels(backend);
        check(backend != 1);
    }
    NuSelectIntersectionKernels(NuGetSIMDEffectiveBackend());
}

} // namespace NuIntersectTesting
