#pragma once
// How one dimension of a sprite is cut into pieces, each kept in a texture
// of its own: textures are limited in size and often powers of two.
#include <cstdint>

struct OXDX9SpritePiece {
    int32_t Position;
    int32_t Size;        // sprite pixels the piece covers
    int32_t TextureSize; // of its texture, whose first Size texels it uses
};

class OXDX9SpriteSplit
{
public:
    static constexpr int MaximumFullPieces = 15;
    static constexpr int MaximumPieces = MaximumFullPieces + 1;

    // Splits a size with textures of at most 2^maxExponent and at least
    // minimum texels. False, with no pieces, for a negative size or one
    // that the pieces cannot cover.
    bool Split(int size, int maxExponent, int minimum);

    int Count = 0;
    OXDX9SpritePiece Pieces[MaximumPieces] = {};

private:
    void Add(int64_t position, int64_t size, int64_t textureSize);
};
