#pragma once
// A large sprite is cut into tiles, each uploaded into a texture of its own.
#include "OXTextureDesc.h"
#include "XArray.h"

#include <cstdint>

class OXRasterizer;

// A tile covers Width by Height sprite pixels from (x, y), held in the top
// left of its texture of TextureWidth by TextureHeight.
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

// Width and height are the sprite's. The tile textures are objects of the
// context in their own right: deleting the sprite frees the list only.
class OXSpriteDesc : public OXTextureDesc
{
public:
    XArray<OXSpriteTile> Tiles;
    OXRasterizer* Rasterizer = nullptr; // owns the tiles' texture indices
};
