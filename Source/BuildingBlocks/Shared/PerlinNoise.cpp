#include "PerlinNoise.h"

#include <cmath>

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
    const double before = fraction * m_Tables.Gradients1[m_Tables.Permutation[low]];
    const double after = (fraction - 1.0) * m_Tables.Gradients1[m_Tables.Permutation[next]];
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
