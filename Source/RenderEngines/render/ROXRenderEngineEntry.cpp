/*
 * Connects the render engine to the plug-in system. OXGetPluginInfo finds the rasterizers and
 * registers the engine's classes, then hands out a record that names the init and exit callbacks.
 * RenderEngineInit creates the render manager, whose constructor starts the rasterizers found
 * before. RenderEngineExit closes them and then releases their libraries.
 */
#include "ROXRenderEngineEntry.h"

#include <new>

#include "OXContext.h"
#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"
#include "OXRasterizerDiscovery.h"
#include "ROXClassRegistration.h"
#include "ROXMeshGeometry.h"
#include "ROXRenderManager.h"

namespace {

constexpr OXGUID RenderEnginePluginGuid(0x0AABCF63, 0x00000000);

OXPluginInfo& RenderEngineInfo()
{
    // A static object, because the caller gets a pointer to it that must outlive the call.
    static OXPluginInfo info;
    return info;
}

constexpr PluginInfoFields RenderEngineFields{
    RenderEnginePluginGuid, "Default Render Engine", "Lumivore",      "Lumivore Default Rendering Engine",
    OX_PLUGIN_RENDERENGINE, RenderEngineInit,        RenderEngineExit
};

} // namespace

extern "C" OXPluginInfo* OXGetPluginInfo(int)
{
    DiscoverRasterizers();
    RegisterRenderEngineClasses();
    InitMeshGeometryFunctions();
    OXPluginInfo& info = RenderEngineInfo();
    FillPluginInfo(info, RenderEngineFields);
    return &info;
}

OXERROR RenderEngineInit(OXContext* context)
{
    // A missing context is no error here; there is simply nothing to create.
    if (!context)
        return OX_OK;
    // The manager registers itself with the context, which owns it from then on.
    if (!new (std::nothrow) ROXRenderManager(context))
        context->OutputToConsole("Render engine: the render manager could not be created", 1);
    return OX_OK;
}

OXERROR RenderEngineExit(OXContext* context)
{
    // A rasterizer's objects must not outlive the code of its library.
    if (OXRenderManager* manager = context ? context->GetRenderManager() : nullptr)
        static_cast<ROXRenderManager*>(manager)->CloseRasterizers();
    // Runs even without a context or manager, but always after the rasterizers were closed.
    GetRasterizerDiscovery().ReleaseLibraries();
    return OX_OK;
}
