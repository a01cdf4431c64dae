#pragma once
// Gradient noise in three dimensions over one set of tables for the whole
// library, built on first use from NuMath's generator in the reference
// order of draws (the one- and two-component tables are drawn too, so the
// three-component gradients and the permutation get the reference's values).

class PerlinNoise3
{
public:
    static constexpr int Size = 256;
    static constexpr int TableSize = Size + Size + 2;

    // The library's tables, built on the first call.
    static const PerlinNoise3& Shared();

    // Builds tables from the generator's current state.
    PerlinNoise3();

    float Noise(float x, float y, float z) const;

    const int* Permutation() const { return m_Permutation; }
    const float* Gradient(int index) const { return m_Gradients3[index]; }

private:
    int m_Permutation[TableSize];
    float m_Gradients1[TableSize];
    float m_Gradients2[TableSize][2];
    float m_Gradients3[TableSize][3];
};

// The one shared table's noise.
float PerlinNoise3At(float x, float y, float z);
