// Creation of a render context on a window, resizing, driver changes, full
// screen, and the projection and viewport of the view.
#include "ROXRenderContext.h"

#include <cmath>

#include "NuWindow.h"
#include "OXContext.h"
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "ROX2dEntity.h"
#include "ROXRenderManager.h"
#include "ROXTexture.h"

namespace {

// SetRenderTarget sets this state to 1 while a texture is the target and back to 0 when drawing
// returns to the window.
constexpr int TextureTargetState = 253;
constexpr uint32_t ClearAllBuffers = ROX_RENDER_CLEARZ | ROX_RENDER_CLEARBACK | ROX_RENDER_CLEARSTENCIL;
// ChangeDriver tests this bit in a driver's 2D capabilities before it touches the present device,
// so a driver without it is refused at no cost.
constexpr uint32_t DriverCanRenderWindowed = 0x1;

struct SavedWindow {
    void* Parent = nullptr;
    OXRECT Rect = {0, 0, 0, 0};
};

// The window's rectangle in its parent's client coordinates (screen
// coordinates for a top-level window).
SavedWindow SaveWindow(void* window)
{
    SavedWindow saved;
    saved.Parent = NuGetParent(window);
    NuGetWindowRect(window, &saved.Rect);
    if (saved.Parent) {
        // For a parent whose client area starts at (100, 50) on the screen, a window at 140, 90,
        // 340, 240 is stored as 40, 40, 240, 190. RestoreWindow can hand those numbers straight to
        // NuMoveWindow once the parent is set.
        OXPOINT topLeft = {saved.Rect.left, saved.Rect.top};
        OXPOINT bottomRight = {saved.Rect.right, saved.Rect.bottom};
        NuScreenToClient(saved.Parent, &topLeft);
        NuScreenToClient(saved.Parent, &bottomRight);
        saved.Rect = {topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    }
    return saved;
}

// Undoes the detaching and moving done for full screen. The parent has to be set before the move,
// because the rectangle is relative to that parent. A null window is ignored.
void RestoreWindow(void* window, void* parent, const OXRECT& rect)
{
    if (!window)
        return;
    NuSetParent(window, parent);
    NuMoveWindow(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 1);
}

// Takes the values from the rasterizer context's own fields, not from the arguments of a request,
// so the settings follow what the device holds after its creation.
void CopySettings(OXRenderContextSettings& settings, const OXRasterizerContext& rasterizerContext)
{
    settings.PosX = rasterizerContext.m_PosX;
    settings.PosY = rasterizerContext.m_PosY;
    settings.Width = rasterizerContext.m_Width;
    settings.Height = rasterizerContext.m_Height;
    settings.Bpp = rasterizerContext.m_Bpp;
    settings.ZBpp = rasterizerContext.m_ZBpp;
    settings.StencilBpp = rasterizerContext.m_StencilBpp;
}

} // namespace

// Makes the device for this context, windowed or full screen. It never replaces a live device, so
// callers that switch mode run DestroyDevice first. The frame rate figures and the stereo
// distances are reset even when the call is then refused. On failure no device is kept, and a
// window already moved for full screen goes back to its old place.
OXERROR ROXRenderContext::Create(void* window, int driverIndex, OXRECT* rect, int fullscreen, int bpp, int zbpp,
                                 int stencilBpp, int refreshRate)
{
    m_SmoothedFps = 0.0f;
    m_FrameCount = 0;
    m_FrameRateWindow = FrameRateUnstarted;
    m_FramesBeforeMeasure = 0;
    m_FrameRateProfiler.Reset();
    m_EyeSeparation = 0.4f;
    m_FocalDistance = 100.0f;
    if (!m_RenderManager)
        return OXERR_NOTINITIALIZED;
    // One full-screen device of any started rasterizer blocks every new device, windowed ones
    // included.
    if (m_RenderManager->GetFullscreenContext())
        return OXERR_ALREADYFULLSCREEN;
    if (m_RasterizerContext)
        return OXERR_NOTINITIALIZED;
    // The software option may swap the index here, so the driver has to be looked up with the
    // result and not with the argument.
    driverIndex = ResolveDriverIndex(driverIndex);
    OXRasterizerDriver* driver = m_RenderManager->GetDriver(driverIndex);
    if (!driver)
        return OXERR_NOTINITIALIZED;

    m_Window = window;
    OXRECT target = {0, 0, 0, 0};
    // Without a rectangle the window's client area is used; without a window as well the target
    // stays empty.
    if (rect)
        target = *rect;
    else if (window)
        NuGetClientRect(window, &target);
    // Resize returns at once while this flag is set, so a size change caused by moving the window
    // below cannot start a second creation. Each exit from here on must clear it.
    m_DeviceChange = 1;

    SavedWindow saved;
    if (!fullscreen) {
        // Recorded only for windowed devices, so a full-screen driver does not replace the one
        // RecreateWindowed goes back to. It is stored before the device exists, which lets Resize
        // try the same driver again later.
        m_DriverIndex = driverIndex;
    } else {
        // Taken before the window is detached, as the old parent and place cannot be read back
        // afterwards. The failure paths below use this local copy.
        saved = SaveWindow(window);
        m_SavedParent = saved.Parent;
        // With no parent, the position 0, 0 of the next call means the corner of the screen and
        // not that of the parent's client area.
        NuSetParent(window, nullptr);
        // GoFullScreen passes a rectangle that starts at 0, 0, so its right and bottom are also
        // the width and height.
        if (!NuMoveWindow(window, 0, 0, target.right, target.bottom, 1)) {
            RestoreWindow(window, saved.Parent, saved.Rect);
            m_DeviceChange = 0;
            return OXERR_INVALIDOPERATION;
        }
    }
    m_Viewport.ViewX = 0;
    m_Viewport.ViewY = 0;
    // A rectangle of 10, 20, 650, 500 gives a 640x480 view. The view starts at 0, 0 because it is
    // relative to the device's surface, not to the parent window.
    m_Viewport.ViewWidth = target.right - target.left;
    m_Viewport.ViewHeight = target.bottom - target.top;

    OXRasterizerContext* rasterizerContext = driver->CreateContext();
    if (rasterizerContext) {
        // The options go in before the rasterizer context's Create runs, so they are in place
        // while the device is made.
        rasterizerContext->m_Antialias = m_RenderManager->GetRenderOption(ROX_OPTION_ANTIALIAS) ? 1 : 0;
        rasterizerContext->m_EnableScreenDump = m_RenderManager->GetRenderOption(ROX_OPTION_ENABLESCREENDUMP) ? 1 : 0;
        rasterizerContext->m_EnsureVertexShader =
            m_RenderManager->GetRenderOption(ROX_OPTION_ENSUREVERTEXSHADER) ? 1 : 0;
    }
    if (!rasterizerContext || !rasterizerContext->Create(window, target.left, target.top, m_Viewport.ViewWidth,
                                                         m_Viewport.ViewHeight, bpp, fullscreen, refreshRate, zbpp,
                                                         stencilBpp)) {
        // A context that was allocated but failed to create its device goes back to the driver
        // that made it; a null one needs no release.
        if (rasterizerContext)
            driver->DestroyContext(rasterizerContext);
        if (fullscreen)
            RestoreWindow(window, saved.Parent, saved.Rect);
        m_DeviceChange = 0;
        return OXERR_CANTCREATERENDERCONTEXT;
    }

    m_Driver = driver;
    m_RasterizerContext = rasterizerContext;
    // The stored mode is set again because the rasterizer context behind it is new.
    SetTransparentMode(m_TransparentMode);
    m_Fullscreen = fullscreen ? 1 : 0;
    CopySettings(m_CurrentSettings, *rasterizerContext);
    // Full-screen devices leave the windowed settings alone, since StopFullscreen rebuilds the
    // window's device from them.
    if (!fullscreen)
        m_WindowedSettings = m_CurrentSettings;
    m_DeviceChange = 0;
    // The new device has received neither matrix nor viewport, so the next UpdateProjection must
    // send both even if nothing else changed.
    m_ProjectionValid = 0;
    m_Valid = 1;
    m_CurrentVertexBuffer = 0;
    m_StartVertex = -1;
    m_VertexBufferLockFlags = 0;
    // Left and right both at -1 mark a saved rectangle that was never filled. GoFullScreen fills
    // it before calling here, so this branch serves a context created directly in full screen: its
    // own size becomes the windowed size to return to.
    if (fullscreen && m_SavedWindowRect.left == -1 && m_SavedWindowRect.right == -1) {
        m_WindowedSettings.PosX = rasterizerContext->m_PosX;
        m_WindowedSettings.PosY = rasterizerContext->m_PosY;
        m_WindowedSettings.Width = rasterizerContext->m_Width;
        m_WindowedSettings.Height = rasterizerContext->m_Height;
        m_SavedWindowRect = {0, 0, rasterizerContext->m_Width, rasterizerContext->m_Height};
    }
    return OX_OK;
}

// With the software option on, a hardware driver or an index without a driver is replaced by the
// preferred software driver, while a software driver that was asked for is kept. With the option
// off the index passes unchecked, so callers still test GetDriver for null.
int ROXRenderContext::ResolveDriverIndex(int driverIndex)
{
    if (m_RenderManager->GetRenderOption(ROX_OPTION_FORCESOFTWARE)) {
        OXRasterizerDriver* requested = m_RenderManager->GetDriver(driverIndex);
        if (!requested || requested->m_Hardware)
            return m_RenderManager->GetPreferredSoftwareDriver();
    }
    return driverIndex;
}

void ROXRenderContext::DestroyDevice()
{
    // Calling this without a device is allowed and only resets the full-screen flag.
    if (!m_RasterizerContext) {
        m_Fullscreen = 0;
        return;
    }
    m_DeviceChange = 1;
    // Textures and sprites drop their pointers to the rasterizer context while it still exists.
    // The manager reads that pointer from this object, so the call must come before the member is
    // set to null.
    if (m_RenderManager)
        m_RenderManager->ForgetRasterizerContext(this);
    // The driver that created the context must also destroy it; m_Driver is therefore set and
    // cleared together with m_RasterizerContext.
    m_Driver->DestroyContext(m_RasterizerContext);
    m_RasterizerContext = nullptr;
    m_Driver = nullptr;
    m_DeviceChange = 0;
    m_Fullscreen = 0;
}

// Window and size.

void ROXRenderContext::ScreenToClient(OXPOINT* point)
{
    if (point)
        NuScreenToClient(m_Window, point);
}

void ROXRenderContext::ClientToScreen(OXPOINT* point)
{
    if (point)
        NuClientToScreen(m_Window, point);
}

void ROXRenderContext::GetWindowRect(NuRect* rect, int screenRelative)
{
    if (!rect)
        return;
    // The rectangle comes from the settings and not from the window, so while a texture is the
    // render target it is 0, 0 with the texture's size.
    OXPOINT topLeft = {m_CurrentSettings.PosX, m_CurrentSettings.PosY};
    OXPOINT bottomRight = {m_CurrentSettings.PosX + m_CurrentSettings.Width,
                           m_CurrentSettings.PosY + m_CurrentSettings.Height};
    if (screenRelative) {
        NuClientToScreen(m_Window, &topLeft);
        NuClientToScreen(m_Window, &bottomRight);
    }
    rect->Set(static_cast<float>(topLeft.x), static_cast<float>(topLeft.y), static_cast<float>(bottomRight.x),
              static_cast<float>(bottomRight.y));
}

OXERROR ROXRenderContext::SetWindowRect(NuRect& rect, uint32_t flags)
{
    // The size is subtracted as floats and then truncated: edges 10.5 and 100.2 give x 10 and
    // width 89, so the right edge becomes 99.
    return Resize(static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right - rect.left),
                  static_cast<int>(rect.bottom - rect.top), flags);
}

// Moves or resizes the windowed device, and makes it first if there is none. It is refused during
// a device change and in full screen. A zero width or height stands for the window's whole client
// area.
OXERROR ROXRenderContext::Resize(int x, int y, int width, int height, uint32_t flags)
{
    if (m_DeviceChange)
        return OXERR_NOTINITIALIZED;
    if (!m_RasterizerContext) {
        OXRECT rect = {x, y, x + width, y + height};
        // The result is not kept, because the presence of a rasterizer context below tells the
        // same. A zero size passes no rectangle, so Create takes the client area itself. Depths of
        // -1 leave the choice to the rasterizer context.
        Create(m_Window, m_DriverIndex, width && height ? &rect : nullptr, 0, -1, -1, -1, 0);
        if (!m_RasterizerContext)
            return OXERR_NOTINITIALIZED;
    }
    if (m_Fullscreen)
        return OXERR_ALREADYFULLSCREEN;
    if (!(flags & ROX_RESIZE_NOMOVE)) {
        m_CurrentSettings.PosX = x;
        m_CurrentSettings.PosY = y;
    }
    if (!(flags & ROX_RESIZE_NOSIZE)) {
        if (!width || !height) {
            OXRECT client = {0, 0, 0, 0};
            NuGetClientRect(m_Window, &client);
            width = client.right - client.left;
            height = client.bottom - client.top;
        }
        m_CurrentSettings.Width = width;
        m_CurrentSettings.Height = height;
        m_Viewport.ViewX = 0;
        m_Viewport.ViewY = 0;
        m_Viewport.ViewWidth = width;
        m_Viewport.ViewHeight = height;
        // A new size changes the aspect ratio, so the matrix is rebuilt at the next
        // UpdateProjection rather than here.
        m_ProjectionValid = 0;
    }
    const int resized = m_RasterizerContext->Resize(x, y, width, height, flags);
    // The scene list is told on both outcomes, as the settings and the viewport have already been
    // changed.
    m_SceneList->UpdateViewportAspect(0, m_RenderOptions);
    return resized ? OX_OK : OXERR_OUTOFMEMORY;
}

// Every output pointer may be null. The depths come from the settings, so they are filled in even
// without a device, when the returned format is UNKNOWN_PF.
NU_PIXELFORMAT ROXRenderContext::GetPixelFormat(int* bpp, int* zbpp, int* stencilBpp)
{
    if (bpp)
        *bpp = m_CurrentSettings.Bpp;
    if (zbpp)
        *zbpp = m_CurrentSettings.ZBpp;
    if (stencilBpp)
        *stencilBpp = m_CurrentSettings.StencilBpp;
    if (!m_RasterizerContext)
        return UNKNOWN_PF;
    if (m_RasterizerContext->m_PixelFormat != UNKNOWN_PF)
        return m_RasterizerContext->m_PixelFormat;
    // A rasterizer that does not know its back buffer's format: its colour
    // depth names the format of a window back buffer.
    switch (m_RasterizerContext->m_Bpp) {
    case 32:
        return _32_RGB888;
    case 24:
        return _24_RGB888;
    case 16:
        return _16_RGB565;
    default:
        return UNKNOWN_PF;
    }
}

void ROXRenderContext::SetViewRect(NuRect& rect)
{
    m_Viewport.ViewX = static_cast<int32_t>(rect.left);
    m_Viewport.ViewY = static_cast<int32_t>(rect.top);
    m_Viewport.ViewWidth = static_cast<int32_t>(rect.right - rect.left);
    m_Viewport.ViewHeight = static_cast<int32_t>(rect.bottom - rect.top);
    // Forced, because writing the viewport does not clear m_ProjectionValid and an unforced call
    // could return without sending it.
    UpdateProjection(1);
}

void ROXRenderContext::GetViewRect(NuRect* rect)
{
    if (!rect)
        return;
    rect->Set(static_cast<float>(m_Viewport.ViewX), static_cast<float>(m_Viewport.ViewY),
              static_cast<float>(m_Viewport.ViewX + m_Viewport.ViewWidth),
              static_cast<float>(m_Viewport.ViewY + m_Viewport.ViewHeight));
}

// Driver and full screen.

int ROXRenderContext::ChangeDriver(int driverIndex)
{
    // Asking for the driver already in use returns 0, the same as a refusal: 1 means only that a
    // new device was made.
    if (m_Fullscreen || driverIndex == m_DriverIndex || !m_RenderManager)
        return 0;
    // An index of -1 rebuilds the device on the present driver and skips the software option.
    driverIndex = driverIndex == -1 ? m_DriverIndex : ResolveDriverIndex(driverIndex);
    OXRasterizerDriver* driver = m_RenderManager->GetDriver(driverIndex);
    if (!driver || !(driver->m_2DCaps.Caps & DriverCanRenderWindowed))
        return 0;

    // This snapshot is what the fallback at the end rebuilds from, so it must be taken before the
    // device is destroyed.
    if (m_RasterizerContext)
        CopySettings(m_WindowedSettings, *m_RasterizerContext);
    // Without a device there is no old driver, and the fallback then tries the requested one a
    // second time.
    OXRasterizerDriver* oldDriver = m_Driver ? m_Driver : driver;
    m_DeviceChange = 1;
    // The old device goes before the new one is made, so the two never share the window.
    if (m_RasterizerContext) {
        m_RenderManager->ForgetRasterizerContext(this);
        m_Driver->DestroyContext(m_RasterizerContext);
        m_RasterizerContext = nullptr;
        m_Driver = nullptr;
    }
    m_ProjectionValid = 0;

    OXRasterizerContext* created = driver->CreateContext();
    if (created) {
        created->m_EnableScreenDump = m_RenderManager->GetRenderOption(ROX_OPTION_ENABLESCREENDUMP) ? 1 : 0;
        created->m_Antialias = m_RenderManager->GetRenderOption(ROX_OPTION_ANTIALIAS) ? 1 : 0;
        if (created->Create(m_Window, m_CurrentSettings.PosX, m_CurrentSettings.PosY, m_CurrentSettings.Width,
                            m_CurrentSettings.Height, m_CurrentSettings.Bpp, 0, 0, m_CurrentSettings.ZBpp,
                            m_CurrentSettings.StencilBpp)) {
            m_Driver = driver;
            m_RasterizerContext = created;
            m_DriverIndex = driverIndex;
            CopySettings(m_CurrentSettings, *created);
            SetTransparentMode(m_TransparentMode);
            m_DeviceChange = 0;
            return 1;
        }
        driver->DestroyContext(created);
    }

    // The new driver failed, so the old one gets a fresh device with the windowed settings. The
    // result is still 0. If this fails too, the context is left without a device, and a later
    // Resize creates one from m_DriverIndex, which has not changed.
    OXRasterizerContext* restored = oldDriver->CreateContext();
    if (restored) {
        restored->m_Antialias = m_RenderManager->GetRenderOption(ROX_OPTION_ANTIALIAS) ? 1 : 0;
        const OXRenderContextSettings& windowed = m_WindowedSettings;
        if (restored->Create(m_Window, windowed.PosX, windowed.PosY, windowed.Width, windowed.Height, windowed.Bpp, 0,
                             0, windowed.ZBpp, windowed.StencilBpp)) {
            m_Driver = oldDriver;
            m_RasterizerContext = restored;
        } else {
            oldDriver->DestroyContext(restored);
        }
    }
    m_DeviceChange = 0;
    return 0;
}

// Swaps the windowed device for a full-screen one. The windowed settings, parent and rectangle are
// saved first, then the device is destroyed, since Create refuses while one exists. After a
// failure the window and its device are rebuilt, but the caller still gets the full-screen error.
OXERROR ROXRenderContext::GoFullScreen(int width, int height, int bpp, int driverIndex, int refreshRate)
{
    if (m_Fullscreen || !m_RenderManager || m_RenderManager->GetFullscreenContext())
        return OXERR_ALREADYFULLSCREEN;
    // Read from the live device; DestroyDevice below would leave nothing to read.
    if (m_RasterizerContext)
        CopySettings(m_WindowedSettings, *m_RasterizerContext);
    const SavedWindow saved = SaveWindow(m_Window);
    m_SavedParent = saved.Parent;
    m_SavedWindowRect = saved.Rect;
    DestroyDevice();

    OXRECT rect = {0, 0, width, height};
    const OXERROR error = Create(m_Window, driverIndex, &rect, 1, bpp, 0, 0, refreshRate);
    if (error == OX_OK) {
        m_SceneList->UpdateViewportAspect(1, m_RenderOptions);
        // Both buffers start black, whatever the background would draw.
        m_RasterizerContext->Clear(ClearAllBuffers, 0, 1.0f, 0, 0, nullptr);
        // Swaps the buffers so that the second clear reaches the other one.
        m_RasterizerContext->BackToFront((m_RenderOptions & ROX_RENDER_WAITVBL) ? 1 : 0);
        m_RasterizerContext->Clear(ClearAllBuffers, 0, 1.0f, 0, 0, nullptr);
        return OX_OK;
    }
    // Create puts the window back only when it fails after moving it. Doing so again is harmless
    // and covers its early returns.
    RestoreWindow(m_Window, saved.Parent, saved.Rect);
    if (RecreateWindowed() != OX_OK && m_Context)
        m_Context->OutputToConsole("Error: full screen failed and the windowed render context could not be restored",
                                   1);
    return error;
}

// Acts only for the context whose device is the full-screen one. Device, window and new device
// follow in that order: the window must be back in its parent before the windowed device is
// created on it.
OXERROR ROXRenderContext::StopFullscreen()
{
    if (!m_RenderManager || !m_RasterizerContext || m_RenderManager->GetFullscreenContext() != m_RasterizerContext)
        return OXERR_NOTINITIALIZED;
    if (!m_Fullscreen)
        return OX_OK;
    m_Fullscreen = 0;
    DestroyDevice();
    RestoreWindow(m_Window, m_SavedParent, m_SavedWindowRect);
    const OXERROR error = RecreateWindowed();
    m_SceneList->UpdateViewportAspect(0, m_RenderOptions);
    return error;
}

OXERROR ROXRenderContext::RecreateWindowed()
{
    const OXRenderContextSettings& windowed = m_WindowedSettings;
    // Create takes corners and subtracts them again: position 10 with width 640 becomes a right
    // edge of 650 and then 640 once more.
    OXRECT rect = {windowed.PosX, windowed.PosY, windowed.PosX + windowed.Width, windowed.PosY + windowed.Height};
    return Create(m_Window, m_DriverIndex, &rect, 0, windowed.Bpp, windowed.ZBpp, windowed.StencilBpp, 0);
}

// Projection and render target.

void ROXRenderContext::UpdateProjection(int force)
{
    // Without force this costs nothing while the matrix is current. With no device the flag stays
    // unset, so the work is done once a device exists.
    if (!m_RasterizerContext || (!force && m_ProjectionValid))
        return;
    // A zero-height viewport (a minimised window) has no aspect ratio: the
    // previous projection stays.
    if (m_Viewport.ViewHeight == 0)
        return;
    const float aspect = static_cast<float>(m_Viewport.ViewWidth) / static_cast<float>(m_Viewport.ViewHeight);
    NuMatrix& m = m_ProjectionMatrix;
    m.Clear();
    if (m_Perspective) {
        const float halfFov = m_Fov * 0.5f;
        // The field of view spans the width, and the height follows from the aspect. For 90
        // degrees, m_Fov being in radians, on 800x600 this gives 1, and the next line gives 1.333.
        m[0][0] = std::cos(halfFov) / std::sin(halfFov);
        m[1][1] = aspect * m[0][0];
        // Maps depth to 0 at the near plane and 1 at the far plane after the division by z. With
        // planes 1 and 100 the terms are 1.0101 and -1.0101: z = 1 gives 0, and z = 100 gives 100
        // / 100 = 1.
        m[2][2] = m_FarPlane / (m_FarPlane - m_NearPlane);
        m[3][2] = -m[2][2] * m_NearPlane;
        m[2][3] = 1.0f;
        m[3][3] = 0.0f;
    } else {
        // Parallel view: w stays 1, so size does not depend on distance, and depth is linear.
        // Planes 1 and 101 give 0.01 and -0.01, which puts z = 101 at 1.
        m[0][0] = m_Zoom;
        m[1][1] = aspect * m_Zoom;
        m[2][2] = 1.0f / (m_FarPlane - m_NearPlane);
        m[3][2] = -m_NearPlane * m[2][2];
        m[3][3] = 1.0f;
    }
    m_RasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, m_ProjectionMatrix);
    m_RasterizerContext->SetViewport(&m_Viewport);
    m_ProjectionValid = 1;
    const NuRect area(0.0f, 0.0f, static_cast<float>(m_CurrentSettings.Width),
                      static_cast<float>(m_CurrentSettings.Height));
    // The 2D roots cover the whole surface, not just the view rectangle.
    for (int background : {1, 0})
        if (ROX2dEntity* root = Get2dRoot(background))
            root->SetRect(area);
}

// Narrows drawing to a rectangle and shifts the projection so that points keep the pixels they had
// in the full view. The members m_Viewport and m_ProjectionMatrix are left as they are, so
// UpdateProjection(1) brings the full view back.
void ROXRenderContext::ApplyClipRect(NuRect* rect)
{
    if (!rect || !m_RasterizerContext)
        return;
    const int left = static_cast<int>(rect->left);
    const int top = static_cast<int>(rect->top);
    const int right = static_cast<int>(rect->right);
    const int bottom = static_cast<int>(rect->bottom);
    // An empty rectangle still gets a 1x1 viewport and divides by 1, so a
    // degenerate place neither fails the viewport nor divides by zero.
    const int width = right - left > 1 ? right - left : 1;
    const int height = bottom - top > 1 ? bottom - top : 1;
    OXViewportData viewport = m_Viewport;
    viewport.ViewX = left;
    viewport.ViewY = top;
    viewport.ViewWidth = width;
    viewport.ViewHeight = height;
    m_RasterizerContext->SetViewport(&viewport);

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float vx = static_cast<float>(m_Viewport.ViewX);
    const float vy = static_cast<float>(m_Viewport.ViewY);
    const float vw = static_cast<float>(m_Viewport.ViewWidth);
    const float vh = static_cast<float>(m_Viewport.ViewHeight);
    NuMatrix projection;
    projection.Clear();
    // The scale grows as the rectangle shrinks: a 400 pixel wide part of an 800 pixel view doubles
    // it, which keeps objects at their size in pixels.
    projection[0][0] = m_ProjectionMatrix[0][0] * vw / w;
    projection[1][1] = m_ProjectionMatrix[1][1] * vh / h;
    // Shifts the centre. For the left half, 0 to 400 of 800, this is -(400 - 800) / 400 = 1, so
    // the middle of the view falls on the rectangle's right edge. The vertical term has the
    // opposite sign because pixel rows count downwards.
    projection[2][0] = -(static_cast<float>(right + left) - 2.0f * vx - vw) / w;
    projection[2][1] = (static_cast<float>(bottom + top) - 2.0f * vy - vh) / h;
    projection[2][2] = m_FarPlane / (m_FarPlane - m_NearPlane);
    projection[2][3] = 1.0f;
    projection[3][2] = -projection[2][2] * m_NearPlane;
    m_RasterizerContext->SetTransformMatrix(OX_MATRIX_PROJECTION, projection);
}

// Sends drawing into a texture, or back to the window when the texture is null. A second texture
// is refused while one is set, so callers must return to the window in between.
int ROXRenderContext::SetRenderTarget(OXTexture* textureInterface, int cubeFace)
{
    auto* texture = static_cast<ROXTexture*>(textureInterface);
    if ((m_RenderTarget && texture) || !m_RasterizerContext)
        return 0;
    m_RenderTargetCubeFace = cubeFace;
    int done = 0;
    // A negative height makes the rasterizer render into the face of a cube
    // texture; any other height would replace the cube by a plain target.
    // Movie textures have always been asked for with -1 too.
    if (texture) {
        const bool negativeHeight = texture->IsCubeMap() || texture->GetMovieReader();
        done = m_RasterizerContext->SetTargetTexture(texture->GetRstTextureIndex(), texture->GetWidth(),
                                                     negativeHeight ? -1 : texture->GetHeight(), cubeFace);
    } else {
        done = m_RasterizerContext->SetTargetTexture(0, 0, 0, cubeFace);
    }
    // A refusal by the rasterizer is accepted if the driver has a device capability bit above the
    // low seven. The texture is then still the target, but flagged in m_RenderTargetByCopy.
    if (!done && !(m_Driver && (m_Driver->m_3DCaps.DevCaps & ~0x7Fu)))
        return 0;
    if (texture) {
        m_RenderTarget = texture;
        m_RenderTargetByCopy = done ? 0 : 1;
        // The settings describe the texture while it is the target, so GetWindowRect and the 2D
        // roots use its size.
        m_CurrentSettings.PosX = 0;
        m_CurrentSettings.PosY = 0;
        m_CurrentSettings.Width = texture->GetWidth();
        m_CurrentSettings.Height = texture->GetHeight();
    } else {
        m_RenderTarget = nullptr;
        m_RenderTargetByCopy = 0;
        // Reads the window's values back from the rasterizer context, which undoes the texture's
        // size.
        CopySettings(m_CurrentSettings, *m_RasterizerContext);
    }
    m_Viewport.ViewX = 0;
    m_Viewport.ViewY = 0;
    m_Viewport.ViewWidth = m_CurrentSettings.Width;
    m_Viewport.ViewHeight = m_CurrentSettings.Height;
    SetState(TextureTargetState, texture ? 1 : 0);
    // Forced, since the target's size and aspect may both differ from those of the last matrix.
    UpdateProjection(1);
    return 1;
}

// The manager's PreClearAll calls this for each render context. Callbacks and attached objects go
// first, then the view is widened to the whole surface again.
void ROXRenderContext::ResetForClearAll()
{
    ClearCallbacks();
    DetachAll();
    m_Viewport.ViewX = 0;
    m_Viewport.ViewY = 0;
    m_Viewport.ViewWidth = m_CurrentSettings.Width;
    m_Viewport.ViewHeight = m_CurrentSettings.Height;
    if (m_RasterizerContext)
        m_RasterizerContext->SetViewport(&m_Viewport);
}

void ROXRenderContext::ClearCallbacks()
{
    for (OXRenderCallbackList& list : m_CallbackLists) {
        // The manager's registrations hold the address of this list, so they are withdrawn before
        // the list is emptied.
        if (m_RenderManager)
            m_RenderManager->RemoveTemporaryCallbacks(&list);
        list.m_PreCallbacks.Clear();
        list.m_PostCallbacks.Clear();
        delete list.m_Callback;
        // Set to null so that a second call deletes nothing.
        list.m_Callback = nullptr;
    }
}
