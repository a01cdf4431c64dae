#pragma once
#include "NuD3D9.h"
#include "OXIndexBufferDesc.h"

// A buffer of 16-bit indices of the context, owning its Direct3D buffer.
class OXDX9IndexBufferDesc : public OXIndexBufferDesc
{
public:
    OXDX9IndexBufferDesc() = default;
    ~OXDX9IndexBufferDesc() override
    {
        if (Buffer)
            Buffer->Release();
    }
    OXDX9IndexBufferDesc(const OXDX9IndexBufferDesc&) = delete;
    OXDX9IndexBufferDesc& operator=(const OXDX9IndexBufferDesc&) = delete;

    IDirect3DIndexBuffer9* Buffer = nullptr;
};
