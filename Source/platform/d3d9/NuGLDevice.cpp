/*
 * Runs the life of the Direct3D 9 device on its OpenGL context: creation, loss and Reset, swap
 * surfaces, bound targets, Clear and Present. Create completes the parameters, makes a context and
 * gives it to a device, which sets OpenGL's conventions and allocates the back buffer. State
 * setters change members and raise bits in m_Dirty, and the drawing code brings OpenGL up to date
 * later. Clear and Present call OpenGL at once, so they raise the bits of whatever they disturbed.
 * Objects register with the device, so that Reset can ask them for objections and the destructor
 * can cut them loose.
 */
#include "NuGLDevice.h"

#include "NuGLBuffer.h"
#include "NuGLObject.h"
#include "NuGLStateBlock.h"
#include "NuGLSurface.h"
#include "NuGLTexture.h"
#include "NuGLVertexDeclaration.h"
#include "OxDisplay.h"
#include "OxWindow.h"

#include <SDL.h>

#include <algorithm>

namespace {

// The result is null when neither window was given, and callers have to cope with that.
HWND DeviceWindow(const D3DPRESENT_PARAMETERS& parameters, HWND focusWindow)
{
    return parameters.hDeviceWindow ? parameters.hDeviceWindow : focusWindow;
}

// The window's client area within the SDL window that shows it (a child
// window is a region of its top-level window), top row first.
bool ClientRegion(HWND window, RECT& region)
{
    // The region's corner is the client corner on the screen less the SDL window's position. A
    // child at (300, 250) in a window at (100, 200) with a 640x480 client area gives (200, 50,
    // 840, 530). On failure region keeps its value, which Present uses as its default.
    OxPlatform::WindowRectangle client{};
    SDL_Window* native = static_cast<SDL_Window*>(OxPlatform::NativeWindowOf(window));
    if (!native || !OxPlatform::GetClientRectangle(window, client))
        return false;
    int x = 0;
    int y = 0;
    OxPlatform::ClientToScreen(window, x, y);
    int nativeX = 0;
    int nativeY = 0;
    SDL_GetWindowPosition(native, &nativeX, &nativeY);
    region = RECT{x - nativeX, y - nativeY, x - nativeX + client.right, y - nativeY + client.bottom};
    return true;
}

} // namespace

NuGLDevice* NuGLDevice::Create(IDirect3D9* direct3D, const NuD3D9AdapterProfile& adapter, HWND focusWindow,
                               DWORD behaviorFlags, D3DPRESENT_PARAMETERS& parameters, HRESULT& result)
{
    result = adapter.CheckBehaviorFlags(behaviorFlags);
    if (FAILED(result))
        return nullptr;
    result = adapter.CompletePresentParameters(focusWindow, parameters);
    if (FAILED(result))
        return nullptr;
    const HWND window = DeviceWindow(parameters, focusWindow);
    std::unique_ptr<NuGLContext> context = NuGLContext::Create(window ? OxPlatform::NativeWindowOf(window) : nullptr);
    if (!context) {
        result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    NuGLDevice* device = new NuGLDevice(direct3D, adapter, focusWindow, behaviorFlags, std::move(context));
    if (!device->InitializeContextState() || !device->CreateSwapSurfaces(parameters)) {
        // The new device holds one reference, so this runs the destructor, which takes down
        // whatever part of the set-up was reached, the context included.
        device->Release();
        result = D3DERR_NOTAVAILABLE;
        return nullptr;
    }
    // EnterFullscreen looks its window up in m_Parameters, so they must be stored first.
    // ResetState in turn needs the swap surfaces, whose size becomes the default viewport.
    device->m_Parameters = parameters;
    device->ResetState();
    device->EnterFullscreen(!parameters.Windowed);
    result = D3D_OK;
    return device;
}

NuGLDevice::NuGLDevice(IDirect3D9* direct3D, const NuD3D9AdapterProfile& adapter, HWND focusWindow,
                       DWORD behaviorFlags, std::unique_ptr<NuGLContext> context)
    : m_Direct3D(direct3D), m_Adapter(adapter), m_FocusWindow(focusWindow), m_BehaviorFlags(behaviorFlags),
      m_Context(std::move(context))
{
    m_Direct3D->AddRef();
    m_PureDevice = (behaviorFlags & D3DCREATE_PUREDEVICE) != 0;
    // There is no back buffer yet, so the state starts without depth and with a 1x1 viewport;
    // ResetState puts in the real size.
    m_State.SetDefaults(false, 1, 1);
}

// Goes from the users to the used: bindings, swap surfaces, surviving objects, programs, OpenGL
// names, then the context and last the Direct3D object. The glDelete calls need the context, so it
// must outlast them.
NuGLDevice::~NuGLDevice()
{
    MakeCurrent();
    EnterFullscreen(false);
    ReleaseBindings();
    DestroySwapSurfaces();
    // Objects still referenced outlive the device without it.
    const std::vector<NuGLObject*> survivors = m_Objects;
    // A copy is walked because an object that calls Unregister while being orphaned would reorder
    // m_Objects under the loop.
    for (NuGLObject* object : survivors)
        object->Orphan();
    m_Objects.clear();
    m_Programs.Clear(true);
    glDeleteFramebuffers(1, &m_DrawFramebuffer);
    glDeleteFramebuffers(2, m_ScratchFramebuffers);
    glDeleteVertexArrays(1, &m_VertexArray);
    glDeleteSamplers(NuGLStageCount, m_Samplers);
    m_Context.reset();
    m_Direct3D->Release();
}

ULONG NuGLDevice::AddRef()
{
    return ++m_References;
}

// A call that comes when the count is already zero, for instance during destruction, returns at
// once instead of wrapping the unsigned count round.
ULONG NuGLDevice::Release()
{
    if (m_References == 0)
        return 0;
    // The local copy is what gets returned, since the members are gone after the delete.
    const ULONG left = --m_References;
    if (left == 0)
        delete this;
    return left;
}

// Must succeed before the device makes OpenGL calls; it is also false when there is no context.
bool NuGLDevice::MakeCurrent()
{
    return m_Context && m_Context->MakeCurrent();
}

void NuGLDevice::Register(NuGLObject* object)
{
    m_Objects.push_back(object);
}

// Fills the gap with the last entry, so the order is not kept: removing B from A, B, C, D leaves
// A, D, C. The search starts at the back, where the newest objects are, and an unknown object is
// ignored.
void NuGLDevice::Unregister(NuGLObject* object)
{
    auto found = std::find(m_Objects.rbegin(), m_Objects.rend(), object);
    if (found != m_Objects.rend()) {
        *found = m_Objects.back();
        m_Objects.pop_back();
    }
}

// Only the lowest bit counts, so the index stays within the two framebuffers for any argument.
GLuint NuGLDevice::ScratchFramebuffer(int which)
{
    return m_ScratchFramebuffers[which & 1];
}

bool NuGLDevice::InitializeContextState()
{
    if (!MakeCurrent())
        return false;
    // Depth runs from 0 to 1 in Direct3D clip space, so projection matrices can be uploaded
    // unchanged.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Under the upper-left origin, Direct3D's clockwise on the screen is
    // OpenGL's clockwise too.
    glFrontFace(GL_CW);
    // Rows are taken as tightly packed. With OpenGL's default alignment of 4, a row of three
    // 16-bit texels would be read as 8 bytes instead of 6.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glCreateFramebuffers(1, &m_DrawFramebuffer);
    glCreateFramebuffers(2, m_ScratchFramebuffers);
    glCreateVertexArrays(1, &m_VertexArray);
    // This vertex array and the samplers below stay bound; later code edits them by name and need
    // not bind them again.
    glBindVertexArray(m_VertexArray);
    glCreateSamplers(NuGLStageCount, m_Samplers);
    for (UINT stage = 0; stage < NuGLStageCount; ++stage)
        glBindSampler(stage, m_Samplers[stage]);
    return glGetError() == GL_NO_ERROR;
}

// On failure the surface that could not be allocated stays in its member, where
// DestroySwapSurfaces finds it later.
bool NuGLDevice::CreateSwapSurfaces(const D3DPRESENT_PARAMETERS& parameters)
{
    // Types 0 and 1 (none and non-maskable) give a plain surface; from 2 on the type is itself the
    // sample count.
    const UINT samples = parameters.MultiSampleType >= 2 ? static_cast<UINT>(parameters.MultiSampleType) : 0u;
    m_BackBuffer = new NuGLSurface(this, NuGLSurface::Kind::Color, parameters.BackBufferFormat,
                                   parameters.BackBufferWidth, parameters.BackBufferHeight, D3DPOOL_DEFAULT, samples, true);
    if (!m_BackBuffer->Allocate())
        return false;
    if (parameters.EnableAutoDepthStencil) {
        m_AutoDepthStencil =
            new NuGLSurface(this, NuGLSurface::Kind::Depth, parameters.AutoDepthStencilFormat,
                            parameters.BackBufferWidth, parameters.BackBufferHeight, D3DPOOL_DEFAULT, samples, true);
        if (!m_AutoDepthStencil->Allocate())
            return false;
    }
    // The swap surfaces are bound without taking a reference, so CountsBindings must be false for
    // them, or ReleaseBindings would release one too many.
    m_RenderTarget = m_BackBuffer;
    m_DepthStencil = m_AutoDepthStencil;
    m_Dirty |= DirtyFramebuffer;
    return true;
}

void NuGLDevice::DestroySwapSurfaces()
{
    for (NuGLSurface** surface : {&m_BackBuffer, &m_AutoDepthStencil}) {
        if (!*surface)
            continue;
        if (m_RenderTarget == *surface)
            m_RenderTarget = nullptr;
        if (m_DepthStencil == *surface)
            m_DepthStencil = nullptr;
        // The member is emptied first, so nothing called from here can reach the surface through
        // the device, and the pointer is not used after Disown.
        NuGLSurface* going = *surface;
        *surface = nullptr;
        going->Orphan();
        going->Disown();
    }
}

void NuGLDevice::ResetState()
{
    ReleaseBindings();
    m_State.SetDefaults(m_AutoDepthStencil != nullptr, m_BackBuffer ? m_BackBuffer->Width() : 1,
                        m_BackBuffer ? m_BackBuffer->Height() : 1);
    // A null program makes the next draw look one up, in step with glUseProgram(0) below.
    // m_BoundTextures is left alone, because it records what OpenGL has bound and that has not
    // changed.
    m_Program = nullptr;
    m_LayoutValid = false;
    m_Dirty = DirtyAll;
    m_DirtySamplerStages = 0xFF;
    // Fresh numbers make every cached program's uniforms count as out of date.
    for (uint64_t& version : m_Versions)
        version = m_NextVersion++;
    if (MakeCurrent())
        glUseProgram(0);
}

// Each slot is emptied before its reference is given up, so a release that destroys the object
// cannot leave a dangling pointer in the state.
void NuGLDevice::ReleaseBindings()
{
    for (UINT stage = 0; stage < NuGLStageCount; ++stage)
        if (NuGLTextureStorage* texture = m_State.Textures[stage]) {
            m_State.Textures[stage] = nullptr;
            texture->ReleaseReference();
        }
    for (NuGLStreamSource& stream : m_State.Streams)
        if (NuGLVertexBuffer* buffer = stream.Buffer) {
            stream = NuGLStreamSource{};
            buffer->ReleaseReference();
        }
    if (NuGLIndexBuffer* indices = m_State.Indices) {
        m_State.Indices = nullptr;
        indices->ReleaseReference();
    }
    if (NuGLVertexDeclaration* declaration = m_State.Declaration) {
        m_State.Declaration = nullptr;
        declaration->ReleaseReference();
    }
    for (NuGLSurface** slot : {&m_RenderTarget, &m_DepthStencil}) {
        NuGLSurface* surface = *slot;
        *slot = nullptr;
        if (surface && surface->CountsBindings())
            surface->Release();
    }
    // The targets fall back to the swap surfaces, which may be null; a state block still being
    // recorded is dropped as well.
    m_RenderTarget = m_BackBuffer;
    m_DepthStencil = m_AutoDepthStencil;
    if (m_RecordingBlock) {
        NuGLStateBlock* block = m_RecordingBlock;
        m_RecordingBlock = nullptr;
        block->ReleaseReference();
    }
    m_Dirty = DirtyAll;
}

void NuGLDevice::EnterFullscreen(bool fullscreen)
{
    if (fullscreen == m_Fullscreen)
        return;
    const HWND window = DeviceWindow(m_Parameters, m_FocusWindow);
    if (window)
        OxPlatform::SetWindowFullscreen(window, fullscreen);
    m_Fullscreen = fullscreen;
}

void NuGLDevice::SimulateDeviceLoss()
{
    m_Loss = Loss::Lost;
}

// Loss moves from None to Lost, then to Resettable here, and back to None in a successful Reset.
// On a device that is not lost the call does nothing.
void NuGLDevice::AllowDeviceReset()
{
    if (m_Loss == Loss::Lost)
        m_Loss = Loss::Resettable;
}

HRESULT NuGLDevice::TestCooperativeLevel()
{
    switch (m_Loss) {
    case Loss::Lost:
        return D3DERR_DEVICELOST;
    case Loss::Resettable:
        return D3DERR_DEVICENOTRESET;
    default:
        return D3D_OK;
    }
}

HRESULT NuGLDevice::GetDirect3D(IDirect3D9** direct3D)
{
    if (!direct3D)
        return D3DERR_INVALIDCALL;
    m_Direct3D->AddRef();
    *direct3D = m_Direct3D;
    return D3D_OK;
}

HRESULT NuGLDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = m_Adapter.Caps;
    return D3D_OK;
}

HRESULT NuGLDevice::GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode)
{
    if (swapChain != 0 || !mode)
        return D3DERR_INVALIDCALL;
    *mode = m_Adapter.DesktopMode;
    // Fullscreen replaces size and format, while the refresh rate remains the desktop's.
    if (!m_Parameters.Windowed) {
        mode->Width = m_Parameters.BackBufferWidth;
        mode->Height = m_Parameters.BackBufferHeight;
        mode->Format = m_Parameters.BackBufferFormat;
    }
    return D3D_OK;
}

HRESULT NuGLDevice::Reset(D3DPRESENT_PARAMETERS* presentParameters)
{
    if (!presentParameters)
        return D3DERR_INVALIDCALL;
    if (m_Loss == Loss::Lost)
        return D3DERR_DEVICELOST;
    // Work is done on a copy, so the caller's structure changes only on success.
    D3DPRESENT_PARAMETERS parameters = *presentParameters;
    HRESULT result = m_Adapter.CompletePresentParameters(m_FocusWindow, parameters);
    if (FAILED(result))
        return result;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    // Bindings go before the objects are asked, since an object kept alive by its binding alone
    // would otherwise block the reset. If one still objects, the swap surfaces are untouched but
    // the bindings stay empty.
    ReleaseBindings();
    for (NuGLObject* object : m_Objects)
        if (object->BlocksReset())
            return D3DERR_INVALIDCALL;
    DestroySwapSurfaces();
    if (!CreateSwapSurfaces(parameters)) {
        // TestCooperativeLevel now answers D3DERR_DEVICENOTRESET, so the application can try Reset
        // again.
        m_Loss = Loss::Resettable;
        return D3DERR_NOTAVAILABLE;
    }
    EnterFullscreen(!parameters.Windowed);
    m_Parameters = parameters;
    *presentParameters = parameters;
    ResetState();
    m_Loss = Loss::None;
    m_InScene = false;
    return D3D_OK;
}

HRESULT NuGLDevice::Present(const RECT* sourceRect, const RECT* destinationRect, HWND destinationWindow,
                            const void* dirtyRegion)
{
    if (destinationWindow || dirtyRegion)
        return D3DERR_INVALIDCALL;
    if (m_Loss != Loss::None)
        return D3DERR_DEVICELOST;
    if (!MakeCurrent() || !m_BackBuffer)
        return D3DERR_DEVICELOST;
    // A context without a window has nowhere to show the picture, which counts as success.
    if (!m_Context->Window())
        return D3D_OK;
    int drawableWidth = 0;
    int drawableHeight = 0;
    m_Context->DrawableSize(drawableWidth, drawableHeight);
    // The region has its top row first and is turned over in the blit by subtracting from the
    // drawable's height. With a height of 600, top 50 and bottom 530 become 550 and 70, and the
    // reversed pair flips the picture.
    RECT region{0, 0, drawableWidth, drawableHeight};
    if (!m_Fullscreen)
        ClientRegion(DeviceWindow(m_Parameters, m_FocusWindow), region);
    if (destinationRect)
        region = RECT{region.left + destinationRect->left, region.top + destinationRect->top,
                      region.left + destinationRect->right, region.top + destinationRect->bottom};
    RECT source{0, 0, static_cast<LONG>(m_BackBuffer->Width()), static_cast<LONG>(m_BackBuffer->Height())};
    if (sourceRect)
        source = *sourceRect;
    const GLuint read = ScratchFramebuffer(0);
    if (!m_BackBuffer->AttachResolved(read))
        return D3DERR_DEVICELOST;
    // An unscaled copy uses the nearest filter, which keeps the pixels exact; only a change of
    // size needs blending.
    const bool scaled = source.right - source.left != region.right - region.left ||
                        source.bottom - source.top != region.bottom - region.top;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Blits obey the scissor test, which could cut the picture.
    glDisable(GL_SCISSOR_TEST);
    // The back buffer's first row is the top; the window's is the bottom.
    glBlitNamedFramebuffer(read, 0, source.left, source.top, source.right, source.bottom, region.left,
                           drawableHeight - region.top, region.right, drawableHeight - region.bottom,
                           GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
    m_Context->Swap();
    // The window's framebuffer is bound now, so the next draw must bind the device's own again.
    m_Dirty |= DirtyFramebuffer;
    return D3D_OK;
}

HRESULT NuGLDevice::GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** surface)
{
    if (swapChain != 0 || backBuffer != 0 || type != D3DBACKBUFFER_TYPE_MONO || !surface || !m_BackBuffer)
        return D3DERR_INVALIDCALL;
    m_BackBuffer->AddRef();
    *surface = m_BackBuffer;
    return D3D_OK;
}

HRESULT NuGLDevice::GetRasterStatus(UINT swapChain, D3DRASTER_STATUS* status)
{
    if (swapChain != 0 || !status)
        return D3DERR_INVALIDCALL;
    // The layer never waits for the vertical blank and cannot see it.
    return D3DERR_NOTAVAILABLE;
}

HRESULT NuGLDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget)
{
    auto* surface = dynamic_cast<NuGLSurface*>(renderTarget);
    if (index != 0 || !surface || surface->OwningDevice() != this || !surface->IsRenderTarget())
        return D3DERR_INVALIDCALL;
    // Setting the same target again skips the counting but still resets the viewport below. A new
    // one is referenced before the old one is released.
    if (surface != m_RenderTarget) {
        if (surface->CountsBindings())
            surface->AddRef();
        NuGLSurface* previous = m_RenderTarget;
        m_RenderTarget = surface;
        if (previous && previous->CountsBindings())
            previous->Release();
    }
    // Direct3D sets the viewport to the whole new target.
    m_State.Viewport = D3DVIEWPORT9{0, 0, surface->Width(), surface->Height(), 0.0f, 1.0f};
    InvalidateViewport();
    m_Dirty |= DirtyFramebuffer;
    return D3D_OK;
}

HRESULT NuGLDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget)
{
    if (index != 0 || !renderTarget)
        return D3DERR_INVALIDCALL;
    if (!m_RenderTarget)
        return D3DERR_NOTFOUND;
    m_RenderTarget->AddRef();
    *renderTarget = m_RenderTarget;
    return D3D_OK;
}

HRESULT NuGLDevice::SetDepthStencilSurface(IDirect3DSurface9* depthStencil)
{
    auto* surface = dynamic_cast<NuGLSurface*>(depthStencil);
    // Null is allowed and unbinds depth, while a surface of another class or device is refused.
    if (depthStencil && (!surface || surface->OwningDevice() != this || surface->GetKind() != NuGLSurface::Kind::Depth))
        return D3DERR_INVALIDCALL;
    if (surface != m_DepthStencil) {
        if (surface && surface->CountsBindings())
            surface->AddRef();
        NuGLSurface* previous = m_DepthStencil;
        m_DepthStencil = surface;
        if (previous && previous->CountsBindings())
            previous->Release();
    }
    // Depth test, stencil test and depth bias are derived from this surface, so they must be
    // worked out again.
    m_Dirty |= DirtyFramebuffer | DirtyDepth | DirtyStencil | DirtyRaster;
    return D3D_OK;
}

HRESULT NuGLDevice::GetDepthStencilSurface(IDirect3DSurface9** depthStencil)
{
    if (!depthStencil)
        return D3DERR_INVALIDCALL;
    *depthStencil = nullptr;
    if (!m_DepthStencil)
        return D3DERR_NOTFOUND;
    m_DepthStencil->AddRef();
    *depthStencil = m_DepthStencil;
    return D3D_OK;
}

HRESULT NuGLDevice::BeginScene()
{
    // Scenes do not nest. The draw calls are refused outside a scene, but Clear is not.
    if (m_InScene)
        return D3DERR_INVALIDCALL;
    m_InScene = true;
    return D3D_OK;
}

HRESULT NuGLDevice::EndScene()
{
    if (!m_InScene)
        return D3DERR_INVALIDCALL;
    m_InScene = false;
    return D3D_OK;
}

HRESULT NuGLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if (flags == 0 || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_TARGET) && !m_RenderTarget)
        return D3DERR_INVALIDCALL;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_DepthStencil)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !m_DepthStencil->HasStencil())
        return D3DERR_INVALIDCALL;
    // A lost device swallows the call and reports success, as the draw calls do.
    if (m_Loss != Loss::None)
        return D3D_OK;
    if (!MakeCurrent())
        return D3DERR_DEVICELOST;
    BindFramebuffer();
    const D3DVIEWPORT9& viewport = m_State.Viewport;
    const RECT area{static_cast<LONG>(viewport.X), static_cast<LONG>(viewport.Y),
                    static_cast<LONG>(viewport.X + viewport.Width), static_cast<LONG>(viewport.Y + viewport.Height)};
    GLbitfield mask = 0;
    // glClear obeys the write masks, so each mask is opened for the buffer being cleared. The
    // dirty bits raised at the end bring the application's masks back.
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as ARGB: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255,
        // about 0.5.
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f, static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f, static_cast<float>(color >> 24) / 255.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    glEnable(GL_SCISSOR_TEST);
    // Without rectangles the whole viewport is cleared; rectangles are cut to it.
    const DWORD rectangleCount = rects ? count : 0;
    // The maximum with 1 gives a single pass when there are no rectangles. With a viewport from 0
    // to 100, a rectangle from 80 to 140 clears 80 to 100, and one wholly outside is skipped.
    for (DWORD index = 0; index < std::max<DWORD>(rectangleCount, 1); ++index) {
        RECT clear = area;
        if (rectangleCount) {
            clear.left = std::max(area.left, rects[index].x1);
            clear.top = std::max(area.top, rects[index].y1);
            clear.right = std::min(area.right, rects[index].x2);
            clear.bottom = std::min(area.bottom, rects[index].y2);
        }
        if (clear.right <= clear.left || clear.bottom <= clear.top)
            continue;
        glScissor(clear.left, clear.top, clear.right - clear.left, clear.bottom - clear.top);
        glClear(mask);
    }
    // ApplyFixedStates does not touch the scissor test, so leaving it on would cut later draws.
    glDisable(GL_SCISSOR_TEST);
    m_Dirty |= DirtyBlend | DirtyDepth | DirtyStencil;
    if (flags & D3DCLEAR_TARGET)
        MarkRenderTargetDrawn();
    return D3D_OK;
}

void NuGLDevice::MarkRenderTargetDrawn()
{
    // Swap surfaces are of kind Color or Depth and have no container to tell.
    if (m_RenderTarget && m_RenderTarget->GetKind() == NuGLSurface::Kind::Level)
        m_RenderTarget->MarkContainerRendered();
}
