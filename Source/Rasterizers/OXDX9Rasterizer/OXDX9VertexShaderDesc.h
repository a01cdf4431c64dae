#pragma once
#include "NuD3D9.h"
#include "OXDX9ShaderCode.h"
#include "OXVertexShaderDesc.h"

class OXDX9RasterizerContext;

// A vertex shader of the context: its own copy of the function code and the
// Direct3D shader made from it (null while the device was lost).
class OXDX9VertexShaderDesc : public OXVertexShaderDesc
{
public:
    OXDX9VertexShaderDesc(const uint32_t* code, uint32_t sizeInBytes, OXDX9RasterizerContext* owner) : Owner(owner)
    {
        Function = CopyShaderCode(code, sizeInBytes);
        FunctionSize = sizeInBytes;
    }
    ~OXDX9VertexShaderDesc() override
    {
        if (Shader)
            Shader->Release();
        delete[] Function;
    }
    OXDX9VertexShaderDesc(const OXDX9VertexShaderDesc&) = delete;
    OXDX9VertexShaderDesc& operator=(const OXDX9VertexShaderDesc&) = delete;

    HRESULT CreateShader(IDirect3DDevice9* device)
    {
        return device->CreateVertexShader(reinterpret_cast<const DWORD*>(Function), &Shader);
    }
    void ReleaseShader()
    {
        if (Shader)
            Shader->Release();
        Shader = nullptr;
    }

    IDirect3DVertexShader9* Shader = nullptr;
    OXDX9RasterizerContext* Owner = nullptr;
};
