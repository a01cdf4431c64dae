#pragma once
// The Direct3D 9 rasterizer with one context of size by size pixels, on
// whatever Direct3DCreate9 answers, as the rasterizer's benchmarks start
// from; and the read-back of its back buffer that ends their frames.
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"

#include <memory>

class BenchDX9Rasterizer
{
public:
    explicit BenchDX9Rasterizer(int size) : m_Size(size)
    {
        if (!Rasterizer->Start(nullptr))
            return;
        Driver = static_cast<OXDX9RasterizerDriver*>(Rasterizer->GetDriver(0));
        auto* context = static_cast<OXDX9RasterizerContext*>(Driver->CreateContext());
        if (context->Create(nullptr, 0, 0, size, size, 32, 0, 0, 24, 8))
            Context = context;
        else
            Driver->DestroyContext(context);
    }
    ~BenchDX9Rasterizer()
    {
        if (Context)
            Driver->DestroyContext(Context);
    }
    BenchDX9Rasterizer(const BenchDX9Rasterizer&) = delete;
    BenchDX9Rasterizer& operator=(const BenchDX9Rasterizer&) = delete;

    // What a frame's picture costs to have: its copy into system memory.
    void ReadBack() const
    {
        IDirect3DDevice9* device = Context->m_Device;
        IDirect3DSurface9* backBuffer = nullptr;
        IDirect3DSurface9* copy = nullptr;
        const auto size = static_cast<UINT>(m_Size);
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        device->CreateOffscreenPlainSurface(size, size, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
        if (backBuffer && copy)
            device->GetRenderTargetData(backBuffer, copy);
        if (copy)
            copy->Release();
        if (backBuffer)
            backBuffer->Release();
    }

    std::unique_ptr<OXDX9Rasterizer> Rasterizer = std::make_unique<OXDX9Rasterizer>();
    OXDX9RasterizerDriver* Driver = nullptr;
    OXDX9RasterizerContext* Context = nullptr;

private:
    int m_Size;
};
