// Textures as render targets, with depth surfaces kept by size class, and
// copies of the back buffer into textures.
#include "OXDX9Formats.h"
#include "OXDX9RasterizerContext.h"
#include "OXDX9RasterizerDriver.h"
#include "OXDX9TextureDesc.h"
#include "OXDX9TextureLevels.h"

#include <algorithm>

namespace {

constexpr int DefaultTargetSize = 256;
// OX_TEXTURE_VALID is among them because SetTexture treats a texture without it as none.
constexpr uint32_t RenderTargetFlags = OX_TEXTURE_RENDERTARGET | OX_TEXTURE_VALID;

// Takes the pointer by reference and leaves it null, so a second call on the same member does
// nothing.
template <class Interface>
void ReleaseAndClear(Interface*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Exponent of the smallest power of two not below the size.
int CeilingLog2(int size)
{
    // Size 256 gives 8 and 257 gives 9; sizes of 1 and below give 0. The 64-bit shift keeps the
    // comparison free of overflow up to exponent 31.
    int exponent = 0;
    while (exponent < 31 && (int64_t{1} << exponent) < size)
        ++exponent;
    return exponent;
}

// A one-level render-target texture (a cube when asked) and its level-0
// surface (of the face).
IDirect3DBaseTexture9* CreateTargetTexture(IDirect3DDevice9* device, UINT width, UINT height, bool cube,
                                           D3DFORMAT format)
{
    HRESULT result;
    IDirect3DBaseTexture9* created = nullptr;
    if (cube) {
        IDirect3DCubeTexture9* texture = nullptr;
        // Targets have to live in the default pool, which Direct3D requires for render-target
        // usage. A cube takes its edge from the width.
        result = device->CreateCubeTexture(width, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, nullptr);
        created = texture;
    } else {
        IDirect3DTexture9* texture = nullptr;
        result = device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture,
                                       nullptr);
        created = texture;
    }
    if (FAILED(result) && created)
        ReleaseAndClear(created);
    return created;
}

// A target texture's descriptor: the colour format's description and flags
// with the render-target ones, and the size.
void DescribeTarget(OXDX9TextureDesc& desc, D3DFORMAT format, int width, int height, bool cube)
{
    // Comes first, so that the size and the target flags are laid over what the format conversion
    // writes.
    D3DFormatToTextureDesc(format, desc);
    desc.Format.Width = width;
    desc.Format.Height = height;
    desc.Flags |= RenderTargetFlags | (cube ? uint32_t{OX_TEXTURE_CUBEMAP} : 0u);
}

RECT RectOf(const NuRect& rect)
{
    // Toward zero, as the integer rectangles of the platform take them.
    return RECT{static_cast<LONG>(rect.left), static_cast<LONG>(rect.top), static_cast<LONG>(rect.right),
                static_cast<LONG>(rect.bottom)};
}

} // namespace

// Hands out a depth surface at least as large as the target, as Direct3D 9 requires, shared by
// targets of the same size class. The cache keeps the reference, so callers must not release the
// result. Null when the size is below 1 or no surface can be created.
IDirect3DSurface9* OXDX9RasterizerContext::GetTargetDepthSurface(int width, int height)
{
    if (!m_Device || width < 1 || height < 1)
        return nullptr;
    const int widthExponent = CeilingLog2(width);
    const int heightExponent = CeilingLog2(height);
    // A 640 by 480 target has exponents 10 and 9, hence class 10 + 16 * 9 = 154 and a surface of
    // 1024 by 512. Classes past the end of the array share the last slot.
    const int sizeClass = std::min(widthExponent + 16 * heightExponent, TargetDepthSurfaceCount - 1);
    IDirect3DSurface9*& slot = m_TargetDepthSurfaces[sizeClass];
    if (slot) {
        // Needed for the shared last slot, whose surface may have been made for a smaller target.
        // One that is too small is released and replaced.
        D3DSURFACE_DESC desc{};
        if (SUCCEEDED(slot->GetDesc(&desc)) && static_cast<int64_t>(desc.Width) >= width &&
            static_cast<int64_t>(desc.Height) >= height)
            return slot;
        ReleaseAndClear(slot);
    }
    const UINT surfaceWidth = static_cast<UINT>(int64_t{1} << widthExponent);
    const UINT surfaceHeight = static_cast<UINT>(int64_t{1} << heightExponent);
    const D3DFORMAT format = m_PresentParams.AutoDepthStencilFormat;
    // Tries the back buffer's depth format with its multisampling, then without it, then D24S8.
    // The && chain stops at the first success.
    if (FAILED(m_Device->CreateDepthStencilSurface(surfaceWidth, surfaceHeight, format, m_PresentParams.MultiSampleType,
                                                   m_PresentParams.MultiSampleQuality, TRUE, &slot, nullptr)) &&
        FAILED(m_Device->CreateDepthStencilSurface(surfaceWidth, surfaceHeight, format, D3DMULTISAMPLE_NONE, 0, TRUE,
                                                   &slot, nullptr)) &&
        FAILED(m_Device->CreateDepthStencilSurface(surfaceWidth, surfaceHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0,
                                                   TRUE, &slot, nullptr)))
        slot = nullptr;
    return slot;
}

// Redirects drawing into a texture, or back to the saved target when texture is 0. A negative
// height asks for a cube, with the width as its edge and cubeFace as the face. The saved target
// doubles as the mark that a redirection is active, so failures after it is taken must release it
// again.
int OXDX9RasterizerContext::SetTargetTexture(int texture, int width, int height, int cubeFace)
{
    if (!m_Device)
        return 0;
    if (m_SceneBegined)
        EndScene();
    if (texture == 0) {
        // On failure the saved surfaces are kept, so the restore can be tried again.
        if (!m_SavedRenderTarget || FAILED(m_Device->SetRenderTarget(0, m_SavedRenderTarget)))
            return 0;
        if (m_SavedDepthSurface)
            m_Device->SetDepthStencilSurface(m_SavedDepthSurface);
        m_TargetTexture = 0;
        ReleaseAndClear(m_SavedRenderTarget);
        ReleaseAndClear(m_SavedDepthSurface);
        return 1;
    }
    // A second target is refused while one is active; otherwise the surface saved first would be
    // overwritten and the way back lost.
    if (texture < 0 || texture >= m_Textures.Size() || m_SavedRenderTarget)
        return 0;
    const bool cube = height < 0;
    if (cube)
        height = width;
    auto* desc = static_cast<OXDX9TextureDesc*>(m_Textures[texture]);
    // Remembered so that a descriptor made for this call can be deleted if the current target
    // cannot be saved.
    const bool createdHere = desc == nullptr;
    if (createdHere) {
        desc = new OXDX9TextureDesc;
        desc->Format.Width = width ? width : DefaultTargetSize;
        desc->Format.Height = height ? height : DefaultTargetSize;
        m_Textures[texture] = desc;
    }
    if (width == 0)
        width = desc->Format.Width;
    if (height == 0)
        height = desc->Format.Height;
    if (FAILED(m_Device->GetRenderTarget(0, &m_SavedRenderTarget)) || !m_SavedRenderTarget) {
        if (createdHere)
            DeleteObject(texture, OX_RASTERIZER_OBJ_TEXTURE);
        ReleaseAndClear(m_SavedRenderTarget);
        return 0;
    }
    // The call fails when no depth surface is bound, which is no error here.
    if (FAILED(m_Device->GetDepthStencilSurface(&m_SavedDepthSurface)))
        m_SavedDepthSurface = nullptr;
    // A texture must not be sampled while it is the render target, and this one may still be bound
    // to a stage.
    UnbindTextureStages(false);

    if (width < 1)
        width = DefaultTargetSize;
    height = cube ? width : height < 1 ? DefaultTargetSize : height;
    const D3DRESOURCETYPE kind = cube ? D3DRTYPE_CUBETEXTURE : D3DRTYPE_TEXTURE;
    const int face = cube ? cubeFace : -1;
    IDirect3DSurface9* surface = nullptr;
    bool reused = false;
    // The existing texture is kept if it is of the right kind, was created as a render target and
    // has exactly this size. Otherwise a new one takes its place.
    if (desc->Texture && desc->Texture->GetType() == kind &&
        SUCCEEDED(OXDX9TextureLevels(desc->Texture, face).Surface(0, &surface))) {
        D3DSURFACE_DESC level{};
        reused = SUCCEEDED(surface->GetDesc(&level)) && (level.Usage & D3DUSAGE_RENDERTARGET) &&
                 static_cast<int>(level.Width) == width && static_cast<int>(level.Height) == height;
        if (!reused)
            ReleaseAndClear(surface);
    }
    const D3DFORMAT format = m_PresentParams.BackBufferFormat;
    if (!reused) {
        ReleaseAndClear(desc->Texture);
        // Cleared before creation, so that after a failure SetTexture does not take the descriptor
        // for a usable texture.
        desc->Flags &= ~OX_TEXTURE_VALID;
        desc->MipMapCount = 0;
        desc->Format.Width = width;
        desc->Format.Height = height;
        desc->Texture = CreateTargetTexture(m_Device, static_cast<UINT>(width), static_cast<UINT>(height), cube, format);
        if (!desc->Texture || FAILED(OXDX9TextureLevels(desc->Texture, face).Surface(0, &surface))) {
            ReleaseAndClear(desc->Texture);
            ReleaseAndClear(m_SavedRenderTarget);
            ReleaseAndClear(m_SavedDepthSurface);
            return 0;
        }
    }
    IDirect3DSurface9* depth = GetTargetDepthSurface(width, height);
    if (FAILED(m_Device->SetRenderTarget(0, surface))) {
        desc->Flags &= ~OX_TEXTURE_VALID;
        surface->Release();
        if (!reused)
            ReleaseAndClear(desc->Texture);
        ReleaseAndClear(m_SavedRenderTarget);
        ReleaseAndClear(m_SavedDepthSurface);
        return 0;
    }
    if (depth)
        m_Device->SetDepthStencilSurface(depth);
    // The device holds its own reference to the bound surface, so the one obtained here can go.
    surface->Release();
    // Set aside so that the count survives whatever DescribeTarget writes.
    const uint32_t mipMapCount = desc->MipMapCount;
    DescribeTarget(*desc, format, width, height, cube);
    desc->MipMapCount = mipMapCount;
    m_TargetTexture = texture;
    return 1;
}

// Copies from the back buffer, not from the current render target.
int OXDX9RasterizerContext::CopyToTexture(int texture, NuRect* source, NuRect* destination, int cubeFace)
{
    OXDX9TextureDesc* desc = TextureOf(texture);
    if (!desc || !m_Device)
        return 0;
    const bool cube = (desc->Flags & OX_TEXTURE_CUBEMAP) != 0;
    if (cube && (cubeFace < 0 || cubeFace > 5))
        return 0;
    const int face = cube ? cubeFace : -1;
    // The texture's size serves as the default for both rectangles, so without a source the copy
    // takes that much from the back buffer's top left corner.
    const RECT whole{0, 0, desc->Format.Width, desc->Format.Height};
    RECT to = destination ? RectOf(*destination) : whole;
    const RECT from = source ? RectOf(*source) : whole;
    IDirect3DSurface9* backBuffer = nullptr;
    IDirect3DSurface9* surface = nullptr;
    if (FAILED(m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer)
        return 0;
    if (FAILED(OXDX9TextureLevels(desc->Texture, face).Surface(0, &surface))) {
        backBuffer->Release();
        return 0;
    }
    // A source smaller in both directions is copied unscaled: 100 by 50 into 256 by 256 fills 100
    // by 50 at the destination's corner. If just one side is smaller, the copy is stretched.
    if (from.right - from.left < to.right - to.left && from.bottom - from.top < to.bottom - to.top) {
        to.right = to.left + (from.right - from.left);
        to.bottom = to.top + (from.bottom - from.top);
    }
    HRESULT copied = m_Device->StretchRect(backBuffer, &from, surface, &to, D3DTEXF_NONE);
    surface->Release();
    if (FAILED(copied) && (desc->Flags & OX_TEXTURE_MANAGED)) {
        // A managed texture cannot receive a copy: it becomes a render
        // target of the same size, which can.
        const int width = desc->Format.Width;
        const int height = desc->Format.Height;
        const D3DFORMAT format = m_PresentParams.BackBufferFormat;
        // The old image is not carried over, so what lies outside the copied rectangle, other cube
        // faces included, is undefined afterwards.
        ReleaseAndClear(desc->Texture);
        desc->Texture = CreateTargetTexture(m_Device, static_cast<UINT>(width), static_cast<UINT>(height), cube, format);
        DescribeTarget(*desc, format, width, height, cube);
        // The replacement has a single level, whatever the managed texture had.
        desc->MipMapCount = 0;
        if (desc->Texture && SUCCEEDED(OXDX9TextureLevels(desc->Texture, face).Surface(0, &surface))) {
            copied = m_Device->StretchRect(backBuffer, &from, surface, &to, D3DTEXF_NONE);
            surface->Release();
        }
    }
    backBuffer->Release();
    return SUCCEEDED(copied) ? 1 : 0;
}
