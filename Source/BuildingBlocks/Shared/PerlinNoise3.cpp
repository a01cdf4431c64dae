/*
 * Computes gradient noise at a point from the eight corners of the lattice cell around it. Each
 * coordinate is split into two neighbouring lattice indexes and the distances to them; the
 * permutation table hashes the indexes to a gradient per corner, and the corner values are blended
 * along x, then y, then z.
 */
#include "PerlinNoise3.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The truncated lattice coordinate, held to the range of int; 0 for NaN.
int WholePart(float t)
{
    if (std::isnan(t))
        return 0;
    // Converting a float beyond the range of int is undefined, so it is clamped first, in double
    // because float cannot hold INT_MAX exactly.
    return static_cast<int>(
        std::clamp(static_cast<double>(t), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

// Its slope is 0 at both ends, so neighbouring cells join smoothly; 0.25 gives 0.15625.
float SCurve(float t) { return t * t * (3.0f - 2.0f * t); }
float Lerp(float t, float a, float b) { return a + t * (b - a); }

struct Lattice
{
    int Low;
    int High;
    float Near;
    float Far;
};

Lattice Setup(float coordinate)
{
    // The shift makes truncation round down for arguments above -4096: -0.25 becomes 4095.75, so
    // Near is 0.75 and Far is -0.25.
    const float t = coordinate + 4096.0f;
    const int whole = WholePart(t);
    Lattice lattice;
    lattice.Low = whole & (PerlinNoise3::Size - 1);
    lattice.High = (lattice.Low + 1) & (PerlinNoise3::Size - 1);
    lattice.Near = std::isfinite(t) ? t - static_cast<float>(whole) : 0.0f;
    lattice.Far = lattice.Near - 1.0f;
    return lattice;
}

float At(const float* gradient, float x, float y, float z)
{
    return x * gradient[0] + y * gradient[1] + z * gradient[2];
}

} // namespace

const PerlinNoise3& PerlinNoise3::Shared()
{
    static const PerlinNoise3 tables;
    return tables;
}

float PerlinNoise3::Noise(float x, float y, float z) const
{
    const Lattice lx = Setup(x);
    const Lattice ly = Setup(y);
    const Lattice lz = Setup(z);
    const int i = m_Tables.Permutation[lx.Low];
    const int j = m_Tables.Permutation[lx.High];
    // These sums are not masked, so the tables must continue past Size.
    const int b00 = m_Tables.Permutation[i + ly.Low];
    const int b10 = m_Tables.Permutation[j + ly.Low];
    const int b01 = m_Tables.Permutation[i + ly.High];
    const int b11 = m_Tables.Permutation[j + ly.High];
    const float sx = SCurve(lx.Near);
    const float sy = SCurve(ly.Near);
    const float sz = SCurve(lz.Near);
    const auto plane = [&](int bz, float rz) {
        const float a = Lerp(sx, At(m_Tables.Gradients3[b00 + bz], lx.Near, ly.Near, rz),
                             At(m_Tables.Gradients3[b10 + bz], lx.Far, ly.Near, rz));
        const float b = Lerp(sx, At(m_Tables.Gradients3[b01 + bz], lx.Near, ly.Far, rz),
                             At(m_Tables.Gradients3[b11 + bz], lx.Far, ly.Far, rz));
        return Lerp(sy, a, b);
    };
    return Lerp(sz, plane(lz.Low, lz.Near), plane(lz.High, lz.Far));
}

float PerlinNoise3At(float x, float y, float z) { return PerlinNoise3::Shared().Noise(x, y, z); }
