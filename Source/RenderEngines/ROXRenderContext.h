#pragma once
// A render context: a window (or a part of it) drawn through one rasterizer
// context of one driver. It owns one bit of the render manager's pool of
// render-context masks while it lives.
#include "NuRect.h"
#include "OXRasterizerTypes.h"
#include "OXRenderContext.h"
#include "OXRenderStats.h"

#include <cstdint>

class OXRasterizerContext;
class OXRasterizerDriver;
class ROXRenderManager;

class ROXRenderContext : public OXRenderContext
{
public:
    explicit ROXRenderContext(OXContext* context);
    ~ROXRenderContext() override;

    OX_CLASSID GetClassID() override { return m_ClassID; }

    // Sets the context up on a window: `rect` or, when null, the window's
    // client rectangle.
    OXERROR Create(void* window, int driverIndex, OXRECT* rect, int fullscreen, int bpp, int zbpp, int stencilBpp,
                   int refreshRate);

    void* GetWindowHandle() const { return m_Window; }
    int GetDriverIndex() const { return m_DriverIndex; }
    int IsFullScreen() const { return m_Fullscreen; }
    OXRasterizerContext* GetRasterizerContext() const { return m_RasterizerContext; }
    uint32_t GetRenderContextMask() const { return m_RenderContextMask; }
    const OXViewportData& GetViewport() const { return m_Viewport; }
    OXRenderStats& GetStats() { return m_Stats; }

    static OXObject* CreateInstance(OXContext* context);
    static const char* GetClassNameA() { return "Render Context"; }
    static void Register();
    static const char* GetDependencies(int index, int mode);
    static int GetDependenciesCount(int mode);
    static ROXRenderContext* Cast(OXObject* object);

    static inline OX_CLASSID m_ClassID = 12;

private:
    void DestroyRasterizerContext();

    ROXRenderManager* m_RenderManager = nullptr;
    void* m_Window = nullptr;
    int32_t m_DriverIndex = 0;
    int32_t m_Fullscreen = 0;
    int32_t m_Valid = 0;
    OXRasterizerDriver* m_Driver = nullptr;
    OXRasterizerContext* m_RasterizerContext = nullptr;
    OXViewportData m_Viewport;
    OXRenderStats m_Stats;
    uint32_t m_RenderContextMask = 0;
};
