/*
 * Binds a window to a rasterizer context made by one of the render manager's drivers, and undoes
 * that on destruction. The constructor takes a mask from the manager, Create picks the driver and
 * builds the rasterizer context, and the destructor gives both back. m_RasterizerContext marks the
 * state: it is null until Create succeeds, and m_Driver is set and cleared together with it.
 */
#include "ROXRenderContext.h"

#include <new>

#include "NuWindow.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXRasterizer.h"
#include "OXRasterizerContext.h"
#include "OXRasterizerDriver.h"
#include "ROXRenderManager.h"

ROXRenderContext::ROXRenderContext(OXContext* context) : OXRenderContext(context)
{
    m_RenderManager = context ? static_cast<ROXRenderManager*>(context->GetRenderManager()) : nullptr;
    // Without a manager the object still exists, but Create refuses to run.
    if (!m_RenderManager)
        return;
    m_RenderContextMask = m_RenderManager->TakeRenderContextMask();
    // A mask of 0 matches no render object, since membership is tested by ANDing masks.
    if (!m_RenderContextMask)
        context->OutputToConsole("Error: no more render context mask available", 1);
}

ROXRenderContext::~ROXRenderContext()
{
    // Goes before the mask is released, while the context still holds everything it took from the
    // manager.
    DestroyRasterizerContext();
    if (m_RenderManager)
        m_RenderManager->ReleaseRenderContextMask(m_RenderContextMask);
}

OXERROR ROXRenderContext::Create(void* window, int driverIndex, OXRECT* rect, int fullscreen, int bpp, int zbpp,
                                 int stencilBpp, int refreshRate)
{
    if (!m_RenderManager)
        return OXERR_NOTINITIALIZED;
    // One fullscreen context blocks the creation of any other, windowed ones included.
    if (m_RenderManager->GetFullscreenContext())
        return OXERR_ALREADYFULLSCREEN;
    // A second Create does not replace a live rasterizer context; it fails and leaves it as it is.
    if (m_RasterizerContext)
        return OXERR_NOTINITIALIZED;
    // When software is forced, a hardware driver or an unknown index is swapped for the preferred
    // software driver. Without the option, an unknown index fails below.
    if (m_RenderManager->GetRenderOption(ROX_OPTION_FORCESOFTWARE)) {
        OXRasterizerDriver* requested = m_RenderManager->GetDriver(driverIndex);
        if (!requested || requested->m_Hardware)
            driverIndex = m_RenderManager->GetPreferredSoftwareDriver();
    }
    OXRasterizerDriver* driver = m_RenderManager->GetDriver(driverIndex);
    if (!driver)
        return OXERR_NOTINITIALIZED;

    // The window and viewport are stored before the steps that can fail, so they keep the new
    // values even when Create returns an error.
    m_Window = window;
    OXRECT target = {0, 0, 0, 0};
    if (rect)
        target = *rect;
    else if (window)
        NuGetClientRect(window, &target);
    // A fullscreen Create leaves the index of the last windowed one in place, or 0 if there was
    // none.
    if (!fullscreen)
        m_DriverIndex = driverIndex;
    m_Viewport.ViewX = 0;
    m_Viewport.ViewY = 0;
    // A rectangle of 10, 20, 650, 500 gives 640 by 480. Its left and top go to the rasterizer
    // context, while the viewport itself starts at 0, 0.
    m_Viewport.ViewWidth = target.right - target.left;
    m_Viewport.ViewHeight = target.bottom - target.top;

    OXRasterizerContext* rasterizerContext = driver->CreateContext();
    if (!rasterizerContext)
        return OXERR_CANTCREATERENDERCONTEXT;
    rasterizerContext->m_Antialias = m_RenderManager->GetRenderOption(ROX_OPTION_ANTIALIAS) ? 1 : 0;
    rasterizerContext->m_EnableScreenDump = m_RenderManager->GetRenderOption(ROX_OPTION_ENABLESCREENDUMP) ? 1 : 0;
    rasterizerContext->m_EnsureVertexShader = m_RenderManager->GetRenderOption(ROX_OPTION_ENSUREVERTEXSHADER) ? 1 : 0;
    if (!rasterizerContext->Create(window, target.left, target.top, m_Viewport.ViewWidth, m_Viewport.ViewHeight, bpp,
                                   fullscreen, refreshRate, zbpp, stencilBpp)) {
        // The members have not been set yet, so the half-made context must go back to its driver
        // here or it would leak.
        driver->DestroyContext(rasterizerContext);
        return OXERR_CANTCREATERENDERCONTEXT;
    }
    m_Driver = driver;
    m_RasterizerContext = rasterizerContext;
    m_Fullscreen = fullscreen ? 1 : 0;
    m_Valid = 1;
    return OX_OK;
}

void ROXRenderContext::DestroyRasterizerContext()
{
    // Makes the call harmless when Create never ran or failed.
    if (!m_RasterizerContext)
        return;
    // Told first, while m_RasterizerContext still points to a live object.
    if (m_RenderManager)
        m_RenderManager->ForgetRasterizerContext(this);
    // The rasterizer may record this context as its fullscreen one; that pointer would dangle
    // after the destroy below.
    OXRasterizer* rasterizer = m_RasterizerContext->GetRasterizer();
    if (rasterizer && rasterizer->m_FullscreenContext == m_RasterizerContext)
        rasterizer->m_FullscreenContext = nullptr;
    m_Driver->DestroyContext(m_RasterizerContext);
    m_RasterizerContext = nullptr;
    m_Driver = nullptr;
    m_Fullscreen = 0;
    m_Valid = 0;
}

OXObject* ROXRenderContext::CreateInstance(OXContext* context) { return new (std::nothrow) ROXRenderContext(context); }

// 47 is ROXRenderObject's class ID.
void ROXRenderContext::Register() { OXClassNeedNotificationFrom(m_ClassID, 47); }

const char* ROXRenderContext::GetDependencies(int, int) { return nullptr; }

int ROXRenderContext::GetDependenciesCount(int) { return 0; }

ROXRenderContext* ROXRenderContext::Cast(OXObject* object)
{
    // static_cast checks nothing at run time, so the class test has to come first; an object of
    // another class gives null.
    return OXIsChildClassOf(object, m_ClassID) ? static_cast<ROXRenderContext*>(object) : nullptr;
}
