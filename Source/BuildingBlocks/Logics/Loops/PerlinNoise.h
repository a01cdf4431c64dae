#pragma once
// One-dimensional gradient noise over a table of 256 gradients and a
// permutation, made as in the reference gradient noise: every draw comes
// from the process's random generator in the reference order, the two- and
// three-dimensional gradients included, so a seed gives the same table as
// the original.
#include <cstdint>

class PerlinNoise
{
public:
    static constexpr int Size = 256;
    static constexpr int TableSize = Size + Size + 2;

    // Draws the table from the process's random generator.
    PerlinNoise();

    // 0 at every whole number.
    double Noise1(double t) const;
    // The sum over the harmonics of noise1(x) / alpha^i, x scaled by beta at
    // each step; 0 for no harmonics.
    float Noise(double x, double alpha, double beta, int harmonics) const;

    const int32_t* Permutation() const { return m_Permutation; }
    const float* Gradients() const { return m_Gradients1; }

    // The library's table, drawn on first use and kept until the library is
    // unloaded. Blocks run on one thread only, so no lock guards it.
    static const PerlinNoise& Shared();

private:
    int32_t m_Permutation[TableSize] = {};
    float m_Gradients1[TableSize] = {};
    // Drawn and normalised for the order of the draws; the noise uses only g1.
    float m_Gradients2[TableSize][2] = {};
    float m_Gradients3[TableSize][3] = {};
};
