// The device of a context: creation on a window, presentation, resizing,
// recovery from a lost device and destruction.
#include "OXDX9RasterizerContext.h"

#include "NuWindow.h"
#include "OXDX9Formats.h"
#include "OXDX9IndexBufferDesc.h"
#include "OXDX9Rasterizer.h"
#include "OXDX9RasterizerDriver.h"
#include "OXDX9TextureDesc.h"

#include <vector>

namespace {

constexpr DWORD ProcessingFlags = 0x4000;
constexpr DWORD SoftwareProcessing = ProcessingFlags | D3DCREATE_SOFTWARE_VERTEXPROCESSING;
constexpr DWORD HardwareProcessing = ProcessingFlags | D3DCREATE_HARDWARE_VERTEXPROCESSING;
constexpr uint32_t DriverDataVersion = 0x900;
// Bits of the flags of Resize: the first leaves the stored position alone, the second ends the
// call before the device is touched.
constexpr uint32_t KeepPosition = 0x1;
constexpr uint32_t PositionOnly = 0x2;
constexpr int MaximumSamples = 16;

// Gives back one reference and nulls the pointer, so releasing the same member twice does nothing
// the second time.
template <class Interface>
void ReleaseAndClear(Interface*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

void DepthBitsOfFormat(D3DFORMAT format, int32_t& depthBits, int32_t& stencilBits)
{
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        depthBits = 16;
        stencilBits = 0;
        break;
    case D3DFMT_D32:
        depthBits = 32;
        stencilBits = 0;
        break;
    case D3DFMT_D15S1:
        depthBits = 16;
        stencilBits = 1;
        break;
    case D3DFMT_D24S8:
        depthBits = 24;
        stencilBits = 8;
        break;
    case D3DFMT_D24X8:
        depthBits = 24;
        stencilBits = 0;
        break;
    default:
        // Unknown depth formats count as 32 bits; the stencil bits stay.
        depthBits = 32;
        break;
    }
}

// Whether the surface is level 0 of the texture (any face of a cube texture).
bool IsLevelZeroOf(IDirect3DBaseTexture9* texture, IDirect3DSurface9* surface)
{
    if (!texture || !surface)
        return false;
    bool found = false;
    if (texture->GetType() == D3DRTYPE_CUBETEXTURE) {
        auto* cube = static_cast<IDirect3DCubeTexture9*>(texture);
        for (DWORD face = 0; face < 6 && !found; ++face) {
            IDirect3DSurface9* level = nullptr;
            // The call adds a reference to the surface. It is given back right after the pointers
            // are compared, since a surface still held would make a later Reset fail.
            if (SUCCEEDED(cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &level)) && level) {
                found = level == surface;
                level->Release();
            }
        }
    } else if (texture->GetType() == D3DRTYPE_TEXTURE) {
        IDirect3DSurface9* level = nullptr;
        if (SUCCEEDED(static_cast<IDirect3DTexture9*>(texture)->GetSurfaceLevel(0, &level)) && level) {
            found = level == surface;
            level->Release();
        }
    }
    return found;
}

} // namespace

// A null driver is accepted here; Create then returns 0 and no device ever exists.
OXDX9RasterizerContext::OXDX9RasterizerContext(OXDX9RasterizerDriver* driver)
    : OXRasterizerContext(driver), m_Rasterizer(driver ? driver->GetDX9Rasterizer() : nullptr), m_DX9Driver(driver)
{
}

// Tears down in dependency order: unbind everything from the device, put back the saved render
// target, release the state blocks, then the buffers, surfaces, declarations and other objects,
// and the device last. m_Busy makes calls such as Clear or Resize return at once in the meantime.
OXDX9RasterizerContext::~OXDX9RasterizerContext()
{
    m_Busy = 1;
    if (m_Rasterizer && m_Rasterizer->m_FullscreenContext == this)
        m_Rasterizer->m_FullscreenContext = nullptr;
    if (m_Device) {
        if (m_SceneBegined)
            EndScene();
        for (DWORD stage = 0; stage < StageCount; ++stage)
            m_Device->SetTexture(stage, nullptr);
        m_Device->SetIndices(nullptr);
        for (UINT stream = 0; stream < StreamCount; ++stream)
            m_Device->SetStreamSource(stream, nullptr, 0, 0);
        m_CurrentVertexShader = 0;
        m_Device->SetVertexShader(nullptr);
        m_CurrentPixelShader = 0;
        m_Device->SetPixelShader(nullptr);
        // A texture may still be the render target; the original target goes back before the
        // objects are flushed.
        if (m_SavedRenderTarget) {
            m_Device->SetRenderTarget(0, m_SavedRenderTarget);
            m_Device->SetDepthStencilSurface(m_SavedDepthSurface);
        }
        // Has to run while m_Device is set, because ReleaseStateBlocks does nothing without a
        // device.
        ReleaseStateBlocks();
        m_Device->SetIndices(nullptr);
    }
    for (OXDX9IndexBufferDesc*& buffer : m_DynamicIndexBuffers) {
        delete buffer;
        buffer = nullptr;
    }
    for (IDirect3DSurface9*& surface : m_TargetDepthSurfaces)
        ReleaseAndClear(surface);
    ReleaseAndClear(m_ScreenBackup);
    ReleaseDeclarations();
    FlushObjects(OX_RASTERIZER_OBJ_ALL);
    ReleaseAndClear(m_SavedRenderTarget);
    ReleaseAndClear(m_SavedDepthSurface);
    ReleaseAndClear(m_Device);
    m_Busy = 0;
}

// Gives screen coordinates for a top-level window and coordinates in the parent's client area for
// a child, the form in which Create hands them to NuMoveWindow. A child at screen (110, 220) whose
// parent's client area starts at (100, 200) gives (10, 20).
void OXDX9RasterizerContext::ReadWindowPlacement(void* window, OXRECT& rectangle)
{
    NuGetWindowRect(window, &rectangle);
    if (void* parent = NuGetParent(window)) {
        OXPOINT topLeft{rectangle.left, rectangle.top};
        OXPOINT bottomRight{rectangle.right, rectangle.bottom};
        NuScreenToClient(parent, &topLeft);
        NuScreenToClient(parent, &bottomRight);
        rectangle = OXRECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
}

// Starts from a zeroed structure, so the depth format and the multisample fields are still open
// afterwards; Create fills them in next. The refresh rate is forced to 0 in a window, as Direct3D
// requires, and the discard swap effect is the one that permits multisampling.
void OXDX9RasterizerContext::FillPresentParameters(void* window, int width, int height, int fullscreen,
                                                   int refreshRate, D3DFORMAT backBufferFormat)
{
    m_PresentParams = D3DPRESENT_PARAMETERS{};
    m_PresentParams.BackBufferWidth = static_cast<UINT>(width);
    m_PresentParams.BackBufferHeight = static_cast<UINT>(height);
    m_PresentParams.BackBufferFormat = backBufferFormat;
    m_PresentParams.BackBufferCount = 1;
    m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParams.hDeviceWindow = window;
    m_PresentParams.Windowed = fullscreen ? FALSE : TRUE;
    m_PresentParams.EnableAutoDepthStencil = TRUE;
    m_PresentParams.Flags = 0;
    m_PresentParams.FullScreen_RefreshRateInHz = fullscreen ? static_cast<UINT>(refreshRate) : 0;
    m_PresentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
}

// Vertices are processed in software when the hardware lacks transform and lighting, or when
// vertex shaders are demanded and it has none of version 1.0. The pure device flag is added only
// on the hardware path, since Direct3D does not allow it with software processing.
DWORD OXDX9RasterizerContext::BehaviorFlags() const
{
    const D3DCAPS9& caps = m_DX9Driver->m_Caps;
    if (!m_DX9Driver->m_HasTnL || (caps.VertexShaderVersion < D3DVS_VERSION(1, 0) && m_EnsureVertexShader))
        return SoftwareProcessing;
    return HardwareProcessing | ((caps.DevCaps & D3DDEVCAPS_PUREDEVICE) ? D3DCREATE_PUREDEVICE : 0);
}

// Chooses the formats, creates the device, reads back what was really created, sets the initial
// states and fills the caches. Each early return must clear m_Busy first; left at 1, it would make
// Resize, Clear and BackToFront refuse to work.
int OXDX9RasterizerContext::Create(void* window, int x, int y, int width, int height, int bpp, int fullscreen,
                                   int refreshRate, int zbpp, int stencilBpp)
{
    m_Busy = 1;
    // A child window goes full screen through the top-level window that
    // shows it, so its style stays as it is (no WS_CHILD to take away).
    OXRECT placement{};
    // Read before the device exists, so that a windowed window can be put back in this place
    // afterwards.
    if (window)
        ReadWindowPlacement(window, placement);
    IDirect3D9* direct3D = m_DX9Driver ? m_DX9Driver->Direct3D() : nullptr;
    if (!direct3D || !m_DX9Driver->m_Initialised) {
        m_Busy = 0;
        return 0;
    }
    const D3DFORMAT backBufferFormat = m_DX9Driver->FindDisplayFormat(bpp, !fullscreen);
    if (backBufferFormat == D3DFMT_UNKNOWN) {
        m_Busy = 0;
        return 0;
    }
    FillPresentParameters(window, width, height, fullscreen, refreshRate, backBufferFormat);
    m_PresentParams.AutoDepthStencilFormat = m_DX9Driver->FindDepthFormat(backBufferFormat, zbpp, stencilBpp);
    if (m_PresentParams.AutoDepthStencilFormat == D3DFMT_UNKNOWN) {
        m_Busy = 0;
        return 0;
    }
    // Must follow FillPresentParameters: it reads the back buffer format and windowed mode set
    // there and writes sample fields that the call clears.
    SelectMultisample();
    const DWORD flags = BehaviorFlags();
    m_SoftwareVertexProcessing = (flags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) ? 1 : 0;
    void* focusWindow = m_Rasterizer ? m_Rasterizer->m_MainWindow : nullptr;
    HRESULT result = direct3D->CreateDevice(m_DX9Driver->m_Adapter, D3DDEVTYPE_HAL, focusWindow, flags,
                                            &m_PresentParams, &m_Device);
    // SelectMultisample asked only about the back buffer format, not the depth format, so creation
    // can still fail; one more attempt is made without multisampling.
    if (FAILED(result) && m_PresentParams.MultiSampleType != D3DMULTISAMPLE_NONE) {
        m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
        m_PresentParams.MultiSampleQuality = 0;
        result = direct3D->CreateDevice(m_DX9Driver->m_Adapter, D3DDEVTYPE_HAL, focusWindow, flags, &m_PresentParams,
                                        &m_Device);
    }
    if (FAILED(result) || !m_Device) {
        m_Device = nullptr;
        m_Busy = 0;
        return 0;
    }
    // Restores the placement and size read at the start; the requested width and height apply to
    // the back buffer, not to the window.
    if (window && !fullscreen)
        NuMoveWindow(window, placement.left, placement.top, placement.right - placement.left,
                     placement.bottom - placement.top, 1);
    m_PosX = x;
    m_PosY = y;
    m_Window = window;
    m_Fullscreen = fullscreen ? 1 : 0;
    m_RefreshRate = refreshRate;
    // The device exists by now, so a failure from here on has to release it as well.
    if (!UpdateSurfaceInfo() || !SetInitialRenderStates()) {
        ReleaseDevice();
        m_Busy = 0;
        return 0;
    }
    FillDriverData();
    ResetStateCaches();
    UpdateObjectArrays(m_Rasterizer);
    ResetStreamCache();
    // Registered only once everything has succeeded. The destructor and ReleaseDevice clear the
    // entry only if it still names this context.
    if (m_Fullscreen && m_Rasterizer)
        m_Rasterizer->m_FullscreenContext = this;
    m_Busy = 0;
    return 1;
}

// An m_Antialias of 0 turns multisampling off, and values outside 2 to 16 count as 2. The search
// then goes downwards: 8 on a device that supports only 4 tries 8, 7, 6, 5 and settles on 4. If
// nothing fits, the fields keep the values for no multisampling.
void OXDX9RasterizerContext::SelectMultisample()
{
    m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_PresentParams.MultiSampleQuality = 0;
    int samples = m_Antialias;
    if (samples == 0)
        return;
    if (samples < 2 || samples > MaximumSamples)
        samples = 2;
    IDirect3D9* direct3D = m_DX9Driver->Direct3D();
    for (int count = samples; count >= 2; --count) {
        DWORD qualityLevels = 0;
        if (SUCCEEDED(direct3D->CheckDeviceMultiSampleType(m_DX9Driver->m_Adapter, D3DDEVTYPE_HAL,
                                                           m_PresentParams.BackBufferFormat, m_PresentParams.Windowed,
                                                           static_cast<D3DMULTISAMPLE_TYPE>(count), &qualityLevels))) {
            m_PresentParams.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(count);
            // Quality runs from 0 to the reported number of levels minus 1, so 4 levels give the
            // highest quality, 3.
            m_PresentParams.MultiSampleQuality = qualityLevels ? qualityLevels - 1 : 0;
            return;
        }
    }
}

// Takes size and depths from the surfaces themselves rather than from the request, so the members
// describe what the device really has. Clear relies on m_ZBpp and m_StencilBpp to know which
// buffers exist.
int OXDX9RasterizerContext::UpdateSurfaceInfo()
{
    IDirect3DSurface9* backBuffer = nullptr;
    D3DSURFACE_DESC desc{};
    if (!m_Device || FAILED(m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) || !backBuffer)
        return 0;
    const HRESULT described = backBuffer->GetDesc(&desc);
    // Released before the result is tested, so the failure path keeps no reference that would
    // block a later Reset.
    backBuffer->Release();
    if (FAILED(described))
        return 0;
    m_PixelFormat = D3DFormatToPixelFormat(desc.Format);
    m_Bpp = NuGetPixelFormatInfo(m_PixelFormat).BitsPerPixel;
    m_Width = static_cast<int32_t>(desc.Width);
    m_Height = static_cast<int32_t>(desc.Height);
    IDirect3DSurface9* depth = nullptr;
    // Having no depth surface is a valid state: the bits become 0 and the call succeeds.
    if (FAILED(m_Device->GetDepthStencilSurface(&depth)) || !depth) {
        m_ZBpp = 0;
        m_StencilBpp = 0;
        return 1;
    }
    const HRESULT depthDescribed = depth->GetDesc(&desc);
    depth->Release();
    if (FAILED(depthDescribed))
        return 0;
    DepthBitsOfFormat(desc.Format, m_ZBpp, m_StencilBpp);
    return 1;
}

// All three states are set before the results are looked at, so one failure does not keep the
// others from being tried.
int OXDX9RasterizerContext::SetInitialRenderStates()
{
    const int normalize = SetRenderState(NU_RS_NORMALIZENORMALS, 1);
    const int localViewer = SetRenderState(NU_RS_LOCALVIEWER, 1);
    const int colorVertex = SetRenderState(NU_RS_COLORVERTEX, 0);
    return normalize && localViewer && colorVertex ? 1 : 0;
}

// The device pointer is stored without an extra reference, so whoever reads it through
// GetDriverData must not release it. It is filled again after each successful reset.
void OXDX9RasterizerContext::FillDriverData()
{
    m_DriverData = OXDX9DriverData{};
    m_DriverData.Slots[OXDX9DriverData::DeviceSlot] = m_Device;
    m_DriverData.Version = DriverDataVersion;
    if (!m_Device)
        return;
    IDirect3DSurface9* surface = nullptr;
    if (SUCCEEDED(m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface)))
        ReleaseAndClear(surface);
    if (SUCCEEDED(m_Device->GetDepthStencilSurface(&surface)))
        ReleaseAndClear(surface);
}

void* OXDX9RasterizerContext::GetDriverData()
{
    return &m_DriverData;
}

// Used when Create fails after the device was made; the context gives up its full-screen entry
// along with the device.
void OXDX9RasterizerContext::ReleaseDevice()
{
    if (m_Rasterizer && m_Rasterizer->m_FullscreenContext == this)
        m_Rasterizer->m_FullscreenContext = nullptr;
    ReleaseAndClear(m_Device);
}

// Changes position and back buffer size. A width or height of 0 is taken from the client area of
// the window. The new size needs a device reset, so all resources that cannot survive one are
// dropped first. The call returns 0 while the context is busy or has no device.
int OXDX9RasterizerContext::Resize(int x, int y, int width, int height, uint32_t flags)
{
    if (m_Busy || !m_Device)
        return 0;
    if (m_SceneBegined)
        EndScene();
    // Done while m_Width and m_Height still hold the old size, so the whole old area is marked.
    if (m_TransparentMode) {
        NuRect whole(0.0f, 0.0f, static_cast<float>(m_Width), static_cast<float>(m_Height));
        AddDirtyRect(&whole);
    }
    ReleaseAndClear(m_ScreenBackup);
    if (!(flags & KeepPosition)) {
        m_PosX = x;
        m_PosY = y;
    }
    if (flags & PositionOnly)
        return 1;
    // Only the side that is 0 is replaced: width 0 and height 480 over a client area 640 wide
    // gives 640 by 480.
    if (width == 0 || height == 0) {
        OXRECT client{};
        if (!m_Window || !NuGetClientRect(m_Window, &client))
            return 0;
        if (width == 0)
            width = client.right - client.left;
        if (height == 0)
            height = client.bottom - client.top;
    }
    if (width <= 0 || height <= 0)
        return 0;
    // Kept for the second attempt, should the device refuse the new size.
    const UINT oldWidth = m_PresentParams.BackBufferWidth;
    const UINT oldHeight = m_PresentParams.BackBufferHeight;
    m_PresentParams.BackBufferWidth = static_cast<UINT>(width);
    m_PresentParams.BackBufferHeight = static_cast<UINT>(height);
    OnDeviceLost();
    // Chosen anew each time, because an earlier failed resize may have switched multisampling off.
    SelectMultisample();
    // If the reset fails, the old size is tried once more without multisampling. When that works
    // the call still returns 1, and m_Width and m_Height tell which size is in force.
    if (FAILED(ResetDevice())) {
        m_PresentParams.BackBufferWidth = oldWidth;
        m_PresentParams.BackBufferHeight = oldHeight;
        m_PresentParams.MultiSampleType = D3DMULTISAMPLE_NONE;
        m_PresentParams.MultiSampleQuality = 0;
        if (FAILED(ResetDevice()))
            return 0;
    }
    FillDriverData();
    ResetStateCaches();
    return 1;
}

void OXDX9RasterizerContext::ClearDirtyRects()
{
    m_DirtyRects.Clear();
    m_DirtyWholeScreen = 0;
}

// Clears only buffers that exist, since Direct3D fails the whole call when asked for a depth or
// stencil buffer that is not there. In transparent mode the colour is left alone. If nothing
// remains to be cleared, the call counts as a success.
int OXDX9RasterizerContext::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil, int rectCount,
                                  NuRect* rects)
{
    if (m_Busy || !m_Device)
        return 0;
    DWORD clearFlags = 0;
    if ((flags & OX_CLEAR_COLOR) && m_Bpp > 0 && !m_TransparentMode)
        clearFlags |= D3DCLEAR_TARGET;
    if ((flags & OX_CLEAR_STENCIL) && m_StencilBpp)
        clearFlags |= D3DCLEAR_STENCIL;
    if ((flags & OX_CLEAR_DEPTH) && m_ZBpp)
        clearFlags |= D3DCLEAR_ZBUFFER;
    if (!clearFlags)
        return 1;
    // A negative count or a null array turns the call into a clear without rectangles, which
    // covers the whole viewport.
    if (rectCount < 0 || !rects)
        rectCount = 0;
    std::vector<D3DRECT> areas(static_cast<size_t>(rectCount));
    for (int index = 0; index < rectCount; ++index)
        // Toward zero, as the integer rectangles of the platform take them.
        areas[static_cast<size_t>(index)] = D3DRECT{static_cast<LONG>(rects[index].left), static_cast<LONG>(rects[index].top),
                                                    static_cast<LONG>(rects[index].right),
                                                    static_cast<LONG>(rects[index].bottom)};
    const HRESULT result = m_Device->Clear(static_cast<DWORD>(rectCount), rectCount ? areas.data() : nullptr,
                                           clearFlags, color, z, stencil);
    // The dirty rectangles are forgotten only after a successful clear without rectangles that
    // asked for colour; a partial clear leaves them in place.
    if (SUCCEEDED(result) && rectCount == 0 && (flags & OX_CLEAR_COLOR))
        ClearDirtyRects();
    return SUCCEEDED(result) ? 1 : 0;
}

// Calling it again inside a scene succeeds without reaching the device, which does not allow
// nested scenes.
int OXDX9RasterizerContext::BeginScene()
{
    if (m_SceneBegined)
        return 1;
    if (!m_Device || FAILED(m_Device->BeginScene()))
        return 0;
    m_SceneBegined = 1;
    return 1;
}

int OXDX9RasterizerContext::EndScene()
{
    if (!m_SceneBegined)
        return 1;
    // Reset before the device is called, so a failed EndScene is not repeated by the next caller.
    m_SceneBegined = 0;
    if (!m_Device)
        return 0;
    return SUCCEEDED(m_Device->EndScene()) ? 1 : 0;
}

// Ends an open scene, presents the back buffer and recovers from a lost device. While the device
// cannot be reset yet the call returns 0, and a later call tries again. A 1 after a recovery means
// that the device works again, not that this frame was shown.
int OXDX9RasterizerContext::BackToFront(int waitVerticalBlank)
{
    if (m_Busy || !m_Device)
        return 0;
    if (m_SceneBegined)
        EndScene();
    // Present itself does not wait, as the interval is immediate, so a windowed context polls the
    // raster status here. The loop also ends if the query fails, which keeps a lost device from
    // hanging it.
    if (waitVerticalBlank && !m_Fullscreen && m_TargetTexture == 0) {
        D3DRASTER_STATUS status{};
        while (SUCCEEDED(m_Device->GetRasterStatus(0, &status)) && !status.InVBlank) {
        }
    }
    const HRESULT presented = m_Device->Present(nullptr, nullptr, nullptr, nullptr);
    if (presented != D3DERR_DEVICELOST)
        return SUCCEEDED(presented) ? 1 : 0;
    // Lost: nothing is released until the device can be reset.
    if (m_Device->TestCooperativeLevel() != D3DERR_DEVICENOTRESET)
        return 0;
    // The resources go first because Reset fails while any of them exists; afterwards the driver
    // data and state blocks are built again.
    OnDeviceLost();
    if (FAILED(ResetDevice()))
        return 0;
    FillDriverData();
    ResetStateCaches();
    return 1;
}

// The device lets go of its declaration before the declarations are released. Setting m_CurrentFVF
// to 0 drops the remembered vertex format, which belonged to them.
void OXDX9RasterizerContext::ReleaseDeclarations()
{
    if (m_Device)
        m_Device->SetVertexDeclaration(nullptr);
    for (IDirect3DVertexDeclaration9*& declaration : m_VertexDeclarations)
        ReleaseAndClear(declaration);
    m_VertexDeclarations.Clear();
    m_CurrentFVF = 0;
}

// First half of a recovery: releases what would make Reset fail, and leaves the reset itself to
// ResetDevice. It does nothing while m_Busy is set.
void OXDX9RasterizerContext::OnDeviceLost()
{
    if (m_Busy || !m_Device)
        return;
    ReleaseDeclarations();
    ReleaseStateBlocks();
    ReleaseDefaultPoolResources();
    ResetStreamCache();
}

// Deletes the textures that are not managed, as they would not survive a reset. Their slots are
// set to null rather than removed, so the other textures keep their indices.
void OXDX9RasterizerContext::UnbindTextureTargets()
{
    IDirect3DSurface9* current = nullptr;
    if (FAILED(m_Device->GetRenderTarget(0, &current)))
        current = nullptr;
    IDirect3DSurface9* backBuffer = nullptr;
    for (OXTextureDesc*& entry : m_Textures) {
        if (!entry || (entry->Flags & OX_TEXTURE_MANAGED))
            continue;
        auto* texture = static_cast<OXDX9TextureDesc*>(entry);
        // A texture that is the current render target is replaced by the back buffer before it is
        // deleted, since the device would otherwise keep its surface alive.
        if ((texture->Flags & OX_TEXTURE_RENDERTARGET) && IsLevelZeroOf(texture->Texture, current)) {
            if (!backBuffer)
                m_Device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
            m_Device->SetRenderTarget(0, backBuffer);
        }
        delete entry;
        entry = nullptr;
    }
    // Both pointers came with a reference of their own; keeping either would make the following
    // Reset fail.
    ReleaseAndClear(backBuffer);
    ReleaseAndClear(current);
}

// Unbinds everything, puts back the saved render target and then frees the unmanaged textures,
// buffers and shaders. It runs twice in a resize, from OnDeviceLost and again from ResetDevice;
// slots that are already null are passed over.
void OXDX9RasterizerContext::ReleaseDefaultPoolResources()
{
    if (m_Busy || !m_Device)
        return;
    const DWORD stages = m_DX9Driver->m_Caps.MaxSimultaneousTextures;
    for (DWORD stage = 0; stage < stages; ++stage)
        m_Device->SetTexture(stage, nullptr);
    m_Device->SetIndices(nullptr);
    for (UINT stream = 0; stream < StreamCount; ++stream)
        m_Device->SetStreamSource(stream, nullptr, 0, 0);
    m_Device->SetVertexShader(nullptr);
    m_Device->SetPixelShader(nullptr);
    // The saved surfaces are released as well, because they belong to the device as it was before
    // the reset. m_TargetTexture returns to 0, so no texture counts as the target.
    if (m_SavedRenderTarget) {
        m_Device->SetRenderTarget(0, m_SavedRenderTarget);
        if (m_SavedDepthSurface)
            m_Device->SetDepthStencilSurface(m_SavedDepthSurface);
        ReleaseAndClear(m_SavedRenderTarget);
        ReleaseAndClear(m_SavedDepthSurface);
        m_TargetTexture = 0;
    }
    UnbindTextureTargets();
    for (IDirect3DSurface9*& surface : m_TargetDepthSurfaces)
        ReleaseAndClear(surface);
    FlushObjects(OX_RASTERIZER_OBJ_VERTEXBUFFER | OX_RASTERIZER_OBJ_INDEXBUFFER | OX_RASTERIZER_OBJ_VERTEXSHADER |
                 OX_RASTERIZER_OBJ_PIXELSHADER);
    ReleaseDynamicIndexBuffers();
    ResetStreamCache();
}

// Needs a device, and the state blocks must be gone already: OnDeviceLost releases them, this
// method does not. E_FAIL means that the reset itself worked but the surfaces could not be read or
// the initial states not set.
HRESULT OXDX9RasterizerContext::ResetDevice()
{
    ReleaseDefaultPoolResources();
    const HRESULT result = m_Device->Reset(&m_PresentParams);
    if (FAILED(result))
        return result;
    // A reset device is back at its default states, whatever the cache
    // remembers, so the initial states must reach it again.
    ResetRenderStateCache();
    if (!UpdateSurfaceInfo() || !SetInitialRenderStates())
        return E_FAIL;
    return D3D_OK;
}

// Old blocks are released before new ones are recorded, so no pointer is overwritten while it
// still holds a reference. On a device that is not operational nothing is recorded and the slots
// stay null.
void OXDX9RasterizerContext::ResetStateCaches()
{
    ResetRenderStateCache();
    ReleaseStateBlocks();
    if (m_Device && SUCCEEDED(m_Device->TestCooperativeLevel()))
        RecordStateBlocks();
}

// Without a device it returns at once, so it has to be called before m_Device is cleared.
void OXDX9RasterizerContext::ReleaseStateBlocks()
{
    if (!m_Device)
        return;
    for (auto& stages : m_MinFilterBlocks)
        for (IDirect3DStateBlock9*& block : stages)
            ReleaseAndClear(block);
    for (auto& stages : m_MagFilterBlocks)
        for (IDirect3DStateBlock9*& block : stages)
            ReleaseAndClear(block);
    for (auto& stages : m_BlendBlocks)
        for (IDirect3DStateBlock9*& block : stages)
            ReleaseAndClear(block);
}

// Choosing a draw buffer is not supported here; the answer is 0 for any value.
int OXDX9RasterizerContext::SetDrawBuffer(int)
{
    return 0;
}
