// Object creation, and the operations on textures, sprites, render targets
// and screen copies. This context offers no textures or sprites: each of
// those operations fails, and the render engine draws without them.
#include "OXDX9RasterizerContext.h"

int OXDX9RasterizerContext::CreateObject(int index, uint32_t objectType, void* desc)
{
    if (index < 0 || index >= m_VertexBuffers.Size())
        return 0;
    switch (objectType) {
    case OX_RASTERIZER_OBJ_TEXTURE:
        return CreateTextureObject(index, static_cast<const OXTextureDesc*>(desc));
    case OX_RASTERIZER_OBJ_SPRITE:
        return CreateSpriteObject(index, static_cast<const OXSpriteDesc*>(desc));
    case OX_RASTERIZER_OBJ_VERTEXBUFFER:
        return CreateVertexBufferObject(index, static_cast<const OXVertexBufferDesc*>(desc));
    case OX_RASTERIZER_OBJ_INDEXBUFFER:
        return CreateIndexBufferObject(index, static_cast<const OXIndexBufferDesc*>(desc));
    case OX_RASTERIZER_OBJ_VERTEXSHADER:
        return CreateVertexShaderObject(index, static_cast<const OXVertexShaderDesc*>(desc));
    case OX_RASTERIZER_OBJ_PIXELSHADER:
        return CreatePixelShaderObject(index, static_cast<const OXPixelShaderDesc*>(desc));
    default:
        return 0;
    }
}

int OXDX9RasterizerContext::CreateTextureObject(int, const OXTextureDesc*)
{
    return 0;
}

int OXDX9RasterizerContext::CreateSpriteObject(int, const OXSpriteDesc*)
{
    return 0;
}

int OXDX9RasterizerContext::SetTexture(int, int)
{
    return 0;
}

int OXDX9RasterizerContext::SetTextureStageState(int, int, uint32_t)
{
    return 0;
}

int OXDX9RasterizerContext::LoadTexture(int, const NuImageDescEx&, int)
{
    return 0;
}

int OXDX9RasterizerContext::LoadCubeMapTexture(int, const NuImageDescEx&, int, int)
{
    return 0;
}

int OXDX9RasterizerContext::LoadTextureFromFile(int, const char*, const OXTextureFileLoadDesc*)
{
    return 0;
}

int OXDX9RasterizerContext::CopyToTexture(int, NuRect*, NuRect*, int)
{
    return 0;
}

int OXDX9RasterizerContext::SetTargetTexture(int, int, int, int)
{
    return 0;
}

int OXDX9RasterizerContext::DrawSprite(int, NuRect*, NuRect*)
{
    return 0;
}

int OXDX9RasterizerContext::CopyToMemory(NuRect*, int, NuImageDescEx&)
{
    return 0;
}

int OXDX9RasterizerContext::CopyFromMemory(NuRect*, int, const NuImageDescEx&)
{
    return 0;
}
