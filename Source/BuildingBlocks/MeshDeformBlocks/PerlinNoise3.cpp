/*
 * Fills a permutation table and gradient tables from the random generator, then computes smooth
 * noise from them. Noise finds the lattice cell around a point, hashes its eight corners through
 * the permutation to pick gradients, and blends the corner contributions along x, y and z. The
 * tables are written only in the constructor, so their content depends on the generator's state at
 * that moment; Noise just reads them.
 */
#include "PerlinNoise3.h"

#include <cmath>

#include "LODNumbers.h"
#include "NuRandom.h"

namespace {

// With a non-negative NuRand the remainder runs from 0 to 511, so the result lies in -1 up to just
// under 1. A draw of 300 gives 44 / 256 = 0.171875.
float Draw() { return static_cast<float>(NuRand() % (PerlinNoise3::Size * 2) - PerlinNoise3::Size) / PerlinNoise3::Size; }

// A zero gradient stays zero rather than becoming NaN.
template <int N>
void Normalize(float (&vector)[N])
{
    float squared = 0.0f;
    for (float component : vector)
        squared += component * component;
    if (squared <= 0.0f)
        return;
    const float length = std::sqrt(squared);
    for (float& component : vector)
        component /= length;
}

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
    // The bias makes coordinates down to -4096 non-negative, and being a multiple of 256 it leaves
    // the masked cell index unchanged.
    const float t = coordinate + 4096.0f;
    const int whole = ClampToInt(static_cast<double>(t));
    Lattice lattice;
    // The mask is a modulo only because Size is a power of two. High wraps from 255 to 0, so the
    // noise repeats every 256 units.
    lattice.Low = whole & (PerlinNoise3::Size - 1);
    lattice.High = (lattice.Low + 1) & (PerlinNoise3::Size - 1);
    lattice.Near = std::isfinite(t) ? t - static_cast<float>(whole) : 0.0f;
    lattice.Far = lattice.Near - 1.0f;
    return lattice;
}

float At(const float* gradient, float x, float y, float z) { return x * gradient[0] + y * gradient[1] + z * gradient[2]; }

} // namespace

PerlinNoise3::PerlinNoise3()
{
    int index = 0;
    for (; index < Size; ++index) {
        m_Permutation[index] = index;
        m_Gradients1[index] = Draw();
        for (float& component : m_Gradients2[index])
            component = Draw();
        Normalize(m_Gradients2[index]);
        for (float& component : m_Gradients3[index])
            component = Draw();
        Normalize(m_Gradients3[index]);
    }
    // Index enters as Size and the pre-decrement stops at 0, so entries 255 down to 1 are swapped.
    // Swapping keeps each value present exactly once.
    while (--index) {
        const int other = NuRand() % Size;
        const int kept = m_Permutation[index];
        m_Permutation[index] = m_Permutation[other];
        m_Permutation[other] = kept;
    }
    // Noise adds two values of at most 255 without masking, so it reads up to entry 510 and needs
    // this repeated tail. The last two rounds read entries 256 and 257, which the first two rounds
    // have already written.
    for (index = 0; index < Size + 2; ++index) {
        m_Permutation[Size + index] = m_Permutation[index];
        m_Gradients1[Size + index] = m_Gradients1[index];
        for (int component = 0; component < 2; ++component)
            m_Gradients2[Size + index][component] = m_Gradients2[index][component];
        for (int component = 0; component < 3; ++component)
            m_Gradients3[Size + index][component] = m_Gradients3[index][component];
    }
}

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
    const int i = m_Permutation[lx.Low];
    const int j = m_Permutation[lx.High];
    const int b00 = m_Permutation[i + ly.Low];
    const int b10 = m_Permutation[j + ly.Low];
    const int b01 = m_Permutation[i + ly.High];
    const int b11 = m_Permutation[j + ly.High];
    const float sx = SCurve(lx.Near);
    const float sy = SCurve(ly.Near);
    const float sz = SCurve(lz.Near);
    // Blends the four corners of one z face, first along x and then along y. The fractions are
    // relative to each corner, hence Near for the low side and Far for the high side.
    const auto plane = [&](int bz, float rz) {
        const float a = Lerp(sx, At(m_Gradients3[b00 + bz], lx.Near, ly.Near, rz),
                             At(m_Gradients3[b10 + bz], lx.Far, ly.Near, rz));
        const float b = Lerp(sx, At(m_Gradients3[b01 + bz], lx.Near, ly.Far, rz),
                             At(m_Gradients3[b11 + bz], lx.Far, ly.Far, rz));
        return Lerp(sy, a, b);
    };
    return Lerp(sz, plane(lz.Low, lz.Near), plane(lz.High, lz.Far));
}

float PerlinNoise3At(float x, float y, float z) { return PerlinNoise3::Shared().Noise(x, y, z); }
