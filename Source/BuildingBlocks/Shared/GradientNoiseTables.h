#pragma once
// The tables of the reference gradient noise: a permutation of 256 entries
// and gradients of one, two and three components, each table followed by a
// copy of its first 258 entries. Every value comes from NuMath's generator
// in the reference order of draws (for each entry its one-, two- and then
// three-component gradient, the last two normalised; then the permutation
// shuffled), so a seed gives the reference's tables.
#include <cstdint>

struct GradientNoiseTables
{
    static constexpr int Size = 256;
    static constexpr int TableSize = Size + Size + 2;

    // Draws the tables from the generator's current state.
    GradientNoiseTables();

    int32_t Permutation[TableSize] = {};
    float Gradients1[TableSize] = {};
    float Gradients2[TableSize][2] = {};
    float Gradients3[TableSize][3] = {};
};
