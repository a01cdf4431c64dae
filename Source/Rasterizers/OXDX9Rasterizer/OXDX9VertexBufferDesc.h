#pragma once
#include "NuD3D9.h"
#include "OXVertexBufferDesc.h"

// A vertex buffer of the context, owning its Direct3D buffer.
class OXDX9VertexBufferDesc : public OXVertexBufferDesc
{
public:
    OXDX9VertexBufferDesc() = default;
    ~OXDX9VertexBufferDesc() override
    {
        if (Buffer)
            Buffer->Release();
    }
    OXDX9VertexBufferDesc(const OXDX9VertexBufferDesc&) = delete;
    OXDX9VertexBufferDesc& operator=(const OXDX9VertexBufferDesc&) = delete;

    IDirect3DVertexBuffer9* Buffer = nullptr;
};
