#include "OXDX9SpriteSplit.h"

namespace {

int64_t PowerOfTwoAtLeast(int64_t size)
{
    int64_t power = 1;
    while (power < size)
        power <<= 1;
    return power;
}

int64_t PowerOfTwoAtMost(int64_t size)
{
    int64_t power = 1;
    while (power * 2 <= size)
        power <<= 1;
    return power;
}

} // namespace

void OXDX9SpriteSplit::Add(int64_t position, int64_t size, int64_t textureSize)
{
    Pieces[Count++] = OXDX9SpritePiece{static_cast<int32_t>(position), static_cast<int32_t>(size),
                                       static_cast<int32_t>(textureSize)};
}

bool OXDX9SpriteSplit::Split(int size, int maxExponent, int minimum)
{
    Count = 0;
    if (size < 0)
        return false;
    const int64_t largest = int64_t{1} << (maxExponent < 0 ? 0 : maxExponent > 32 ? 32 : maxExponent);
    if (size < minimum) {
        Add(0, size, minimum);
        return true;
    }
    if (size <= largest) {
        Add(0, size, PowerOfTwoAtLeast(size));
        return true;
    }
    int64_t position = 0;
    int64_t remainder = size;
    do {
        const int64_t piece = remainder > largest ? largest : PowerOfTwoAtMost(remainder);
        Add(position, piece, piece);
        position += piece;
        remainder -= piece;
    } while (remainder >= minimum && Count < MaximumFullPieces);
    if (remainder == 0)
        return true;
    // What is left after the last full piece keeps a texture of the minimum
    // size when it fits there; a larger rest takes the power of two that
    // holds it, and a rest no texture holds refuses the whole size.
    const int64_t texture = remainder < minimum ? minimum : PowerOfTwoAtLeast(remainder);
    if (texture > largest && remainder >= minimum) {
        Count = 0;
        return false;
    }
    Add(position, remainder, texture);
    return true;
}
