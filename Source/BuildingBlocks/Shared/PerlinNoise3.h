#pragma once
// Gradient noise in three dimensions over the reference tables (see
// GradientNoiseTables.h), one set for the whole library, built on first
// use: only the permutation and the three-component gradients are read.
#include "GradientNoiseTables.h"

class PerlinNoise3
{
public:
    static constexpr int Size = GradientNoiseTables::Size;
    static constexpr int TableSize = GradientNoiseTables::TableSize;

    // The library's tables, built on the first call.
    static const PerlinNoise3& Shared();

    // Builds tables from the generator's current state.
    PerlinNoise3() = default;

    float Noise(float x, float y, float z) const;

    const int* Permutation() const { return m_Tables.Permutation; }
    const float* Gradient(int index) const { return m_Tables.Gradients3[index]; }

private:
    GradientNoiseTables m_Tables;
};

// The one shared table's noise.
float PerlinNoise3At(float x, float y, float z);
