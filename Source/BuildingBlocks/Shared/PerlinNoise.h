#pragma once
// One-dimensional gradient noise over the reference tables (see
// GradientNoiseTables.h): only the permutation and the one-component
// gradients are read.
#include <cstdint>

#include "GradientNoiseTables.h"

class PerlinNoise
{
public:
    static constexpr int Size = GradientNoiseTables::Size;
    static constexpr int TableSize = GradientNoiseTables::TableSize;

    // Draws the tables from the process's random generator.
    PerlinNoise() = default;

    // 0 at every whole number.
    double Noise1(double t) const;
    // The sum over the harmonics of noise1(x) / alpha^i, x scaled by beta at
    // each step; 0 for no harmonics.
    float Noise(double x, double alpha, double beta, int harmonics) const;

    const int32_t* Permutation() const { return m_Tables.Permutation; }
    const float* Gradients() const { return m_Tables.Gradients1; }

    // The library's tables, drawn on first use and kept until the library
    // is unloaded. Blocks run on one thread only, so no lock guards them.
    static const PerlinNoise& Shared();

private:
    GradientNoiseTables m_Tables;
};
