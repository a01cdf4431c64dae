#pragma once
#include "NuD3D9.h"
#include "OXDX9ShaderCode.h"
#include "OXPixelShaderDesc.h"

class OXDX9RasterizerContext;

// A pixel shader of the context: its own copy of the function code and the
// Direct3D shader made from it (null while the device was lost).
class OXDX9PixelShaderDesc : public OXPixelShaderDesc
{
public:
    OXDX9PixelShaderDesc(const uint32_t* code, uint32_t sizeInBytes, OXDX9RasterizerContext* owner) : Owner(owner)
    {
        Function = CopyShaderCode(code, sizeInBytes);
        FunctionSize = sizeInBytes;
    }
    ~OXDX9PixelShaderDesc() override
    {
        if (Shader)
            Shader->Release();
        delete[] Function;
    }
    OXDX9PixelShaderDesc(const OXDX9PixelShaderDesc&) = delete;
    OXDX9PixelShaderDesc& operator=(const OXDX9PixelShaderDesc&) = delete;

    HRESULT CreateShader(IDirect3DDevice9* device)
    {
        return device->CreatePixelShader(reinterpret_cast<const DWORD*>(Function), &Shader);
    }
    void ReleaseShader()
    {
        if (Shader)
            Shader->Release();
        Shader = nullptr;
    }

    IDirect3DPixelShader9* Shader = nullptr;
    OXDX9RasterizerContext* Owner = nullptr;
};
