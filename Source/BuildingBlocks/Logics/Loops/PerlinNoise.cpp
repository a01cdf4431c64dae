#include "PerlinNoise.h"

#include <cmath>

#include "NuRandom.h"

namespace {

// A value in [-1, 1) of 1/256 steps.
float RandomGradient()
{
    return static_cast<float>((NuRand() % (PerlinNoise::Size * 2)) - PerlinNoise::Size) / PerlinNoise::Size;
}

template <int Dimensions>
void Normalize(float (&vector)[Dimensions])
{
    float squares = 0.0f;
    for (float component : vector)
        squares += component * component;
    const float length = std::sqrt(squares);
    // A zero vector is left as it is.
    if (length == 0.0f)
        return;
    for (float& component : vector)
        component /= length;
}

} // namespace

PerlinNoise::PerlinNoise()
{
    for (int index = 0; index < Size; ++index) {
        m_Permutation[index] = index;
        m_Gradients1[index] = RandomGradient();
        for (float& component : m_Gradients2[index])
            component = RandomGradient();
        Normalize(m_Gradients2[index]);
        for (float& component : m_Gradients3[index])
            component = RandomGradient();
        Normalize(m_Gradients3[index]);
    }
    for (int index = Size - 1; index > 0; --index) {
        const int other = NuRand() % Size;
        const int32_t kept = m_Permutation[index];
        m_Permutation[index] = m_Permutation[other];
        m_Permutation[other] = kept;
    }
    for (int index = 0; index < Size + 2; ++index) {
        m_Permutation[Size + index] = m_Permutation[index];
        m_Gradients1[Size + index] = m_Gradients1[index];
        for (int component = 0; component < 2; ++component)
            m_Gradients2[Size + index][component] = m_Gradients2[index][component];
        for (int component = 0; component < 3; ++component)
            m_Gradients3[Size + index][component] = m_Gradients3[index][component];
    }
}

double PerlinNoise::Noise1(double t) const
{
    // The lattice is shifted so that small negative arguments stay positive.
    const double shifted = t + 4096.0;
    if (!std::isfinite(shifted))
        return 0.0;
    // Only the low byte of the lattice point matters; it is taken from the
    // truncated value in double precision, which any argument fits.
    const double lattice = std::trunc(shifted);
    const int low = static_cast<int>(static_cast<int64_t>(std::fmod(lattice, 256.0)) & (Size - 1));
    const int next = (low + 1) & (Size - 1);
    const double fraction = shifted - lattice;
    const double curve = fraction * fraction * (3.0 - 2.0 * fraction);
    const double before = fraction * m_Gradients1[m_Permutation[low]];
    const double after = (fraction - 1.0) * m_Gradients1[m_Permutation[next]];
    return before + curve * (after - before);
}

float PerlinNoise::Noise(double x, double alpha, double beta, int harmonics) const
{
    double sum = 0.0;
    double scale = 1.0;
    for (int harmonic = 0; harmonic < harmonics; ++harmonic) {
        // Once x or the scale has overflowed every further term is 0, so a
        // count of harmonics in the millions stops there.
        if (!std::isfinite(x) || !std::isfinite(scale))
            break;
        sum += Noise1(x) / scale;
        scale *= alpha;
        x *= beta;
    }
    return static_cast<float>(sum);
}

const PerlinNoise& PerlinNoise::Shared()
{
    static const PerlinNoise table;
    return table;
}
