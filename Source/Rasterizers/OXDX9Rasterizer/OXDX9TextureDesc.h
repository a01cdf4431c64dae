#pragma once
#include "NuD3D9.h"
#include "OXTextureDesc.h"

// A texture of the context, owning its Direct3D texture (a cube texture
// when the descriptor has the cube-map flag).
class OXDX9TextureDesc : public OXTextureDesc
{
public:
    OXDX9TextureDesc() = default;
    ~OXDX9TextureDesc() override
    {
        if (Texture)
            Texture->Release();
    }
    OXDX9TextureDesc(const OXDX9TextureDesc&) = delete;
    OXDX9TextureDesc& operator=(const OXDX9TextureDesc&) = delete;

    IDirect3DBaseTexture9* Texture = nullptr;
};
