/*
 * Fills the permutation and gradient tables from the shared random generator, shuffles the
 * permutation, then extends each table past its end. The number and order of draws decide the
 * result, so an added, dropped or moved draw changes the tables a seed gives.
 */
#include "GradientNoiseTables.h"

#include <cmath>

#include "NuRandom.h"

namespace {

constexpr int Size = GradientNoiseTables::Size;

// A value in [-1, 1) of 1/256 steps.
float RandomGradient() { return static_cast<float>((NuRand() % (Size * 2)) - Size) / Size; }

// A zero vector is left as it is rather than becoming NaN.
template <int Dimensions>
void Normalize(float (&vector)[Dimensions])
{
    float squares = 0.0f;
    for (float component : vector)
        squares += component * component;
    if (squares <= 0.0f)
        return;
    const float length = std::sqrt(squares);
    for (float& component : vector)
        component /= length;
}

} // namespace

GradientNoiseTables::GradientNoiseTables()
{
    for (int index = 0; index < Size; ++index) {
        Permutation[index] = index;
        Gradients1[index] = RandomGradient();
        for (float& component : Gradients2[index])
            component = RandomGradient();
        Normalize(Gradients2[index]);
        for (float& component : Gradients3[index])
            component = RandomGradient();
        Normalize(Gradients3[index]);
    }
    for (int index = Size - 1; index > 0; --index) {
        // The partner comes from the whole table, not just the entries up to index; another range
        // would change the shuffle.
        const int other = NuRand() % Size;
        const int32_t kept = Permutation[index];
        Permutation[index] = Permutation[other];
        Permutation[other] = kept;
    }
    // Ascending order matters: the last two steps read entries 256 and 257, which the first two
    // wrote, so entry 512 equals entry 0.
    for (int index = 0; index < Size + 2; ++index) {
        Permutation[Size + index] = Permutation[index];
        Gradients1[Size + index] = Gradients1[index];
        for (int component = 0; component < 2; ++component)
            Gradients2[Size + index][component] = Gradients2[index][component];
        for (int component = 0; component < 3; ++component)
            Gradients3[Size + index][component] = Gradients3[index][component];
    }
}
