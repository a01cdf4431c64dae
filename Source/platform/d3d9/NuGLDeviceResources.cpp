// Creation of textures, buffers, surfaces, declarations and shaders, and
// the copies between surfaces, of the OpenGL device.
#include "NuGLDevice.h"

#include "NuD3D9Formats.h"
#include "NuGLBuffer.h"
#include "NuGLSurface.h"
#include "NuGLTexture.h"
#include "NuGLVertexDeclaration.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Subtracting one flips the lowest set bit and the zeros below it, so the AND is zero only for a
// single set bit: 64 & 63 is 0, but 96 & 95 leaves 64. Zero would pass that test too, so it is
// refused first.
bool IsPowerOfTwo(UINT value)
{
    return value && (value & (value - 1)) == 0;
}

// Counts the mip levels down to 1x1 by halving the larger side with integer division. For 640x480
// the sizes 640, 320, 160, 80, 40, 20, 10, 5 and 2 each add one to the initial level, giving 10.
// The smaller side never matters, since it reaches 1 no later.
UINT FullChainLength(UINT width, UINT height)
{
    UINT levels = 1;
    for (UINT size = std::max(width, height); size > 1; size /= 2)
        ++levels;
    return levels;
}

// D3DPOOL_SCRATCH and out-of-range values fail here, so the textures and buffers that use this
// check exist in only these three pools.
bool AcceptedPool(D3DPOOL pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM;
}

// The strict comparisons turn away empty and inverted rectangles. Because left and top are tested
// for negative values first, right and bottom are known to be positive before the casts, so a
// negative coordinate cannot wrap into a large unsigned one.
bool Inside(const RECT& rect, UINT width, UINT height)
{
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           static_cast<UINT>(rect.right) <= width && static_cast<UINT>(rect.bottom) <= height;
}

// Usage and pool of a texture: render targets live in the default pool,
// and neither they nor dynamic textures are managed.
bool TextureUsageOffered(DWORD usage, D3DPOOL pool)
{
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    const bool dynamic = (usage & D3DUSAGE_DYNAMIC) != 0;
    // Usage bits other than these two, such as D3DUSAGE_AUTOGENMIPMAP, fail the whole request
    // instead of being ignored. A dynamic texture may still be in system memory, while a render
    // target may not.
    return !(usage & ~(D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC)) && !(renderTarget && dynamic) && AcceptedPool(pool) &&
           !((renderTarget || dynamic) && pool == D3DPOOL_MANAGED) && !(renderTarget && pool != D3DPOOL_DEFAULT);
}

RECT WholeSurface(const NuGLSurface& surface)
{
    return RECT{0, 0, static_cast<LONG>(surface.Width()), static_cast<LONG>(surface.Height())};
}

} // namespace

HRESULT NuGLDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, HANDLE* sharedHandle)
{
    // Shared handles are not offered. On this path the output pointer is left as it was; later
    // failures leave it null, because it is cleared next and set again only once allocation has
    // succeeded.
    if (!texture || sharedHandle)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3DCAPS9& caps = m_Adapter.Caps;
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (width == 0 || height == 0 || width > caps.MaxTextureWidth || height > caps.MaxTextureHeight ||
        !TextureUsageOffered(usage, pool))
        return D3DERR_INVALIDCALL;
    // The size limits follow the capabilities in m_Adapter, so a change to the reported caps also
    // changes which textures can be created here.
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)))
        return D3DERR_INVALIDCALL;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height)
        return D3DERR_INVALIDCALL;
    if (renderTarget ? !m_Adapter.OffersRenderTargetFormat(format) : !m_Adapter.OffersTextureFormat(format))
        return D3DERR_INVALIDCALL;
    // Zero levels asks for the full chain, and an explicit count may not exceed it. A 256x64
    // texture therefore accepts 1 to 9 levels, and 0 is turned into 9 when the object is
    // constructed.
    const UINT fullChain = FullChainLength(width, height);
    if (levels > fullChain)
        return D3DERR_INVALIDCALL;
    // The context is made current only after the arguments have passed, so a bad request reports
    // D3DERR_INVALIDCALL even when the device is lost. It has to come before Allocate, which needs
    // a current context for its OpenGL work.
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    auto* created = new NuGLTexture(this, false, width, height, levels ? levels : fullChain, usage, format, pool);
    // The object is reference counted, so a failed allocation is undone with Release and not with
    // delete. The caller sees only the null written earlier.
    if (!created->Allocate()) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    *texture = created;
    return D3D_OK;
}

// Takes the same steps as CreateTexture with a single edge length. The square-only capability
// needs no test because the faces are square by construction, but cube support itself must be
// reported by the adapter.
HRESULT NuGLDevice::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** texture, HANDLE* sharedHandle)
{
    if (!texture || sharedHandle)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const D3DCAPS9& caps = m_Adapter.Caps;
    const bool renderTarget = (usage & D3DUSAGE_RENDERTARGET) != 0;
    if (!(caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP) || edgeLength == 0 || edgeLength > caps.MaxTextureWidth ||
        !TextureUsageOffered(usage, pool))
        return D3DERR_INVALIDCALL;
    if ((caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !IsPowerOfTwo(edgeLength))
        return D3DERR_INVALIDCALL;
    if (renderTarget ? !m_Adapter.OffersRenderTargetFormat(format) : !m_Adapter.OffersTextureFormat(format))
        return D3DERR_INVALIDCALL;
    const UINT fullChain = FullChainLength(edgeLength, edgeLength);
    if (levels > fullChain)
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    auto* created = new NuGLCubeTexture(this, true, edgeLength, edgeLength, levels ? levels : fullChain, usage, format, pool);
    if (!created->Allocate()) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    *texture = created;
    return D3D_OK;
}

HRESULT NuGLDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** buffer, HANDLE* sharedHandle)
{
    if (!buffer || sharedHandle)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const DWORD offered = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                          D3DUSAGE_POINTS;
    // An FVF of zero is valid and means no fixed vertex layout, so the size checks are skipped.
    // With an FVF, a computed size of zero is refused and the buffer must hold at least one
    // vertex: 16-byte vertices need a length of 16 or more.
    const UINT vertexSize = fvf ? NuD3D9VertexSize(fvf) : 0;
    if (length == 0 || (usage & ~offered) || !AcceptedPool(pool) || (fvf && (vertexSize == 0 || length < vertexSize)))
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    auto* created = new NuGLVertexBuffer(this, length, usage, fvf, pool);
    if (!created->Allocate()) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    *buffer = created;
    return D3D_OK;
}

HRESULT NuGLDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** buffer, HANDLE* sharedHandle)
{
    if (!buffer || sharedHandle)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    const DWORD offered = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC | D3DUSAGE_SOFTWAREPROCESSING | D3DUSAGE_DONOTCLIP |
                          D3DUSAGE_POINTS;
    // Only 16-bit indices are accepted, so the smallest buffer is 2 bytes, one index. Requests for
    // D3DFMT_INDEX32 fail here, and callers must keep their vertex numbers within 16 bits.
    if (length < 2 || format != D3DFMT_INDEX16 || (usage & ~offered) || !AcceptedPool(pool))
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    auto* created = new NuGLIndexBuffer(this, length, usage, pool);
    if (!created->Allocate()) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    *buffer = created;
    return D3D_OK;
}

HRESULT NuGLDevice::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality, BOOL discard,
                                              IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    (void)discard;
    if (!surface || sharedHandle)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    if (width == 0 || height == 0 || width > m_Adapter.Caps.MaxTextureWidth ||
        height > m_Adapter.Caps.MaxTextureHeight || !m_Adapter.OffersDepthFormat(format))
        return D3DERR_INVALIDCALL;
    // Stays zero unless the adapter fills it in, and then every quality is refused. Valid
    // qualities run from 0 to one less than the reported number of levels, so with one level only
    // quality 0 passes.
    DWORD qualityLevels = 0;
    if (multiSample != D3DMULTISAMPLE_NONE &&
        (FAILED(m_Adapter.CheckDeviceMultiSampleType(D3DDEVTYPE_HAL, format, TRUE, multiSample, &qualityLevels)) ||
         multisampleQuality >= qualityLevels))
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    // From 2 upwards the D3DMULTISAMPLE_TYPE value is itself the sample count, so
    // D3DMULTISAMPLE_4_SAMPLES passes 4. The values 0 and 1 are not counts and become 0. The
    // checked quality is not handed on.
    auto* created = new NuGLSurface(this, NuGLSurface::Kind::Depth, format, width, height, D3DPOOL_DEFAULT,
                                    multiSample >= 2 ? static_cast<UINT>(multiSample) : 0u, false);
    if (!created->Allocate()) {
        created->Release();
        return E_OUTOFMEMORY;
    }
    *surface = created;
    return D3D_OK;
}

HRESULT NuGLDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, HANDLE* sharedHandle)
{
    if (!surface || sharedHandle)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // A plain surface may use either a texture format or a render target format, as it can be the
    // partner of both: UpdateSurface copies from it and GetRenderTargetData copies into it. Both
    // of those need it in D3DPOOL_SYSTEMMEM.
    const bool offered = m_Adapter.OffersTextureFormat(format) || m_Adapter.OffersRenderTargetFormat(format);
    if (width == 0 || height == 0 || width > m_Adapter.Caps.MaxTextureWidth ||
        height > m_Adapter.Caps.MaxTextureHeight || !offered || pool == D3DPOOL_MANAGED)
        return D3DERR_INVALIDCALL;
    *surface = new NuGLSurface(this, NuGLSurface::Kind::Plain, format, width, height, pool, 0, false);
    return D3D_OK;
}

HRESULT NuGLDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                  const POINT* destinationPoint)
{
    // The cast gives null for a null pointer as well as for a surface of another class, so one
    // test covers both. The owner check then keeps out surfaces that belong to another device.
    auto* from = dynamic_cast<NuGLSurface*>(source);
    auto* to = dynamic_cast<NuGLSurface*>(destination);
    // The copy goes one way only, from a plain system memory surface to a default pool surface
    // that is neither plain nor depth. Formats must match because the pixels are passed on without
    // conversion.
    if (!from || !to || from->OwningDevice() != this || to->OwningDevice() != this ||
        from->GetKind() != NuGLSurface::Kind::Plain || from->Pool() != D3DPOOL_SYSTEMMEM ||
        to->GetKind() == NuGLSurface::Kind::Plain || to->GetKind() == NuGLSurface::Kind::Depth ||
        to->Pool() != D3DPOOL_DEFAULT || from->Format() != to->Format())
        return D3DERR_INVALIDCALL;
    const RECT read = sourceRect ? *sourceRect : WholeSurface(*from);
    const POINT at = destinationPoint ? *destinationPoint : POINT{0, 0};
    // The destination takes its size from the source rectangle, so this copy never scales. Reading
    // (16, 8, 48, 40) to the point (100, 50) writes (100, 50, 132, 82). Both rectangles are
    // checked before any pixel address is formed.
    const RECT write{at.x, at.y, at.x + read.right - read.left, at.y + read.bottom - read.top};
    if (!Inside(read, from->Width(), from->Height()) || !Inside(write, to->Width(), to->Height()))
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    const D3DFORMAT format = from->Format();
    const UINT pitch = from->PlainPitch();
    // Compressed formats store 4x4 pixel blocks, so a read can begin only where a block begins.
    // With a side of 1 the remainders are always zero and other formats pass.
    const UINT blockSide = NuD3D9IsCompressed(format) ? 4 : 1;
    if (read.left % blockSide || read.top % blockSide)
        return D3DERR_INVALIDCALL;
    // The pitch covers one row of blocks, so top is divided by the block side first. The row pitch
    // of the pixels left of the rectangle serves as the byte offset within the row. For DXT1 with
    // left 8 and top 4, that is one pitch plus two 8-byte blocks.
    const uint8_t* start = from->PlainPixels() + (read.top / blockSide) * pitch +
                           NuD3D9RowPitch(format, static_cast<UINT>(read.left));
    if (!to->WritePixels(write, start, pitch))
        return D3DERR_INVALIDCALL;
    m_Dirty |= DirtyFramebuffer;
    return D3D_OK;
}

HRESULT NuGLDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destination)
{
    auto* from = dynamic_cast<NuGLSurface*>(renderTarget);
    auto* to = dynamic_cast<NuGLSurface*>(destination);
    // The target is read back whole and pixel for pixel into system memory, so format and both
    // dimensions must be equal; there is no conversion, scaling or partial read.
    if (!from || !to || from->OwningDevice() != this || to->OwningDevice() != this || !from->IsRenderTarget() ||
        to->GetKind() != NuGLSurface::Kind::Plain || to->Pool() != D3DPOOL_SYSTEMMEM ||
        from->Format() != to->Format() || from->Width() != to->Width() || from->Height() != to->Height())
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    if (!from->ReadPixels(WholeSurface(*from), to->PlainPixels(), to->PlainPitch()))
        return D3DERR_INVALIDCALL;
    m_Dirty |= DirtyFramebuffer;
    return D3D_OK;
}

HRESULT NuGLDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* destination,
                                const RECT* destinationRect, D3DTEXTUREFILTERTYPE filter)
{
    auto* from = dynamic_cast<NuGLSurface*>(source);
    auto* to = dynamic_cast<NuGLSurface*>(destination);
    // The filter test relies on the enum order: none, point and linear pass, while anisotropic and
    // the higher values are refused.
    if (!from || !to || from->OwningDevice() != this || to->OwningDevice() != this || filter > D3DTEXF_LINEAR)
        return D3DERR_INVALIDCALL;
    const bool depth = from->GetKind() == NuGLSurface::Kind::Depth;
    // Only render targets receive a stretched copy; depth surfaces copy whole.
    if (depth ? (to->GetKind() != NuGLSurface::Kind::Depth || sourceRect || destinationRect ||
                 from->Format() != to->Format() || from->Width() != to->Width() || from->Height() != to->Height())
              : (!from->IsRenderTarget() || !to->IsRenderTarget()))
        return D3DERR_INVALIDCALL;
    const RECT read = sourceRect ? *sourceRect : WholeSurface(*from);
    const RECT write = destinationRect ? *destinationRect : WholeSurface(*to);
    if (!Inside(read, from->Width(), from->Height()) || !Inside(write, to->Width(), to->Height()))
        return D3DERR_INVALIDCALL;
    const bool sameSize = read.right - read.left == write.right - write.left && read.bottom - read.top == write.bottom - write.top;
    // OpenGL refuses a blit into a multisampled framebuffer when the two rectangles differ in
    // size, so the case is reported here before any OpenGL work is done.
    if (to->Samples() && !sameSize)
        return D3DERR_INVALIDCALL;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    // Two different scratch framebuffers are needed, since source and destination are attached at
    // the same time for the blit.
    const GLuint readFramebuffer = ScratchFramebuffer(0);
    const GLuint drawFramebuffer = ScratchFramebuffer(1);
    if (!from->AttachResolved(readFramebuffer))
        return D3DERR_INVALIDCALL;
    // A combined depth and stencil format must be attached at the joint attachment point, or the
    // stencil half of the blit would have nothing to write to. The mask below makes the same
    // choice.
    to->Attach(drawFramebuffer, depth ? (to->HasStencil() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT)
                                      : GL_COLOR_ATTACHMENT0);
    // OpenGL applies the scissor test to blits as well, so a scissor rectangle left over from
    // drawing would clip the copy.
    glDisable(GL_SCISSOR_TEST);
    const GLbitfield mask = depth ? GL_DEPTH_BUFFER_BIT | (to->HasStencil() ? GL_STENCIL_BUFFER_BIT : 0) : GL_COLOR_BUFFER_BIT;
    // Linear filtering is dropped for depth because OpenGL raises an error for a depth or stencil
    // blit with any filter but GL_NEAREST. Depth copies are never scaled, so the result is the
    // same.
    glBlitNamedFramebuffer(readFramebuffer, drawFramebuffer, read.left, read.top, read.right, read.bottom, write.left,
                           write.top, write.right, write.bottom, mask,
                           filter == D3DTEXF_LINEAR && !depth ? GL_LINEAR : GL_NEAREST);
    to->MarkContainerRendered();
    m_Dirty |= DirtyFramebuffer;
    return D3D_OK;
}

HRESULT NuGLDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** declaration)
{
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> kept;
    for (int index = 0;; ++index) {
        // Bounds the scan when the end marker is missing. Up to MAXD3DDECLLENGTH elements are
        // allowed plus the marker, which may therefore sit at that index itself.
        if (index > MAXD3DDECLLENGTH)
            return D3DERR_INVALIDCALL;
        const D3DVERTEXELEMENT9& element = elements[index];
        // The element is stored before the end test, so the kept list includes the end marker, and
        // a declaration holding nothing but the marker is accepted.
        kept.push_back(element);
        if (element.Stream == 0xFF)
            break;
        // Only inputs of the fixed-function pipeline are offered: two colors, index 0 and 1, and
        // one texture coordinate set per stage. Tangents, binormals and other usages make the
        // whole declaration fail.
        const bool usageOffered =
            element.Usage == D3DDECLUSAGE_POSITION || element.Usage == D3DDECLUSAGE_BLENDWEIGHT ||
            element.Usage == D3DDECLUSAGE_BLENDINDICES || element.Usage == D3DDECLUSAGE_NORMAL ||
            element.Usage == D3DDECLUSAGE_PSIZE || (element.Usage == D3DDECLUSAGE_COLOR && element.UsageIndex < 2) ||
            (element.Usage == D3DDECLUSAGE_TEXCOORD && element.UsageIndex < NuGLStageCount);
        if (element.Stream >= NuGLStreamCount || NuD3D9ElementSize(element.Type) == 0 ||
            element.Method != D3DDECLMETHOD_DEFAULT || !usageOffered)
            return D3DERR_INVALIDCALL;
        // Each pair of usage and usage index may occur once, even across different streams, as
        // otherwise two elements would feed the same vertex input. Comparing with the earlier
        // elements is enough, because each later one makes its own check.
        for (int other = 0; other < index; ++other)
            if (elements[other].Usage == element.Usage && elements[other].UsageIndex == element.UsageIndex)
                return D3DERR_INVALIDCALL;
    }
    *declaration = new NuGLVertexDeclaration(this, std::move(kept));
    return D3D_OK;
}

HRESULT NuGLDevice::CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader)
{
    // The output is cleared before the other argument is examined, so a caller who ignores the
    // result still holds null and not a stale pointer.
    if (shader)
        *shader = nullptr;
    if (!function || !shader)
        return D3DERR_INVALIDCALL;
    // Shaders are not executed by this layer; the engine selects only the
    // fixed-function pipeline.
    return D3DERR_NOTAVAILABLE;
}

HRESULT NuGLDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader)
{
    if (shader)
        *shader = nullptr;
    if (!function || !shader)
        return D3DERR_INVALIDCALL;
    return D3DERR_NOTAVAILABLE;
}

HRESULT NuGLDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    // As creation never yields a shader, null is the only value that can be set, and setting it
    // succeeds so that callers can select the fixed-function pipeline in the usual way.
    // GetVertexShader correspondingly reports null.
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT NuGLDevice::GetVertexShader(IDirect3DVertexShader9** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    return D3D_OK;
}

HRESULT NuGLDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    return shader ? D3DERR_INVALIDCALL : D3D_OK;
}

HRESULT NuGLDevice::GetPixelShader(IDirect3DPixelShader9** shader)
{
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    return D3D_OK;
}

HRESULT NuGLDevice::SetVertexShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
    const UINT registers = 256;
    // Comparing the count with the registers left avoids the overflow that adding start and count
    // could cause. From register 250 a count of 6 passes and 7 fails. Valid constants are accepted
    // and then dropped, since no shader reads them.
    if (!data || startRegister >= registers || vector4fCount > registers - startRegister)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT NuGLDevice::SetPixelShaderConstantF(UINT startRegister, const float* data, UINT vector4fCount)
{
    // The same range check with a smaller register file: from register 220 at most 4 vectors fit.
    // Here too the data is not stored.
    const UINT registers = 224;
    if (!data || startRegister >= registers || vector4fCount > registers - startRegister)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}
