#pragma once
// A large sprite is cut into tiles, each uploaded into a texture of its own.
#include "OXTextureDesc.h"
#include "XArray.h"

#include <cstdint>

struct OXSpriteTile {
    int32_t TextureIndex;
    int16_t x;
    int16_t y;
    int16_t Width;
    int16_t Height;
    int16_t TextureWidth;
    int16_t TextureHeight;
};
static_assert(sizeof(OXSpriteTile) == 16);

class OXSpriteDesc : public OXTextureDesc
{
public:
    XArray<OXSpriteTile> Tiles;
};
