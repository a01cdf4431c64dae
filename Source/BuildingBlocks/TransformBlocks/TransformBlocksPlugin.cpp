#include "TransformBlocksPlugin.h"

#include <new>

#include "OXContext.h"
#include "OXPluginManager.h"
#include "PortalsManager.h"

namespace {

constexpr int InfoCount = 2;

void FillInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary, OX_PLUGIN_TYPE type,
              OXPLUGININITFCT init, OXPLUGININITFCT exit)
{
    info.Guid = guid;
    info.Extension = OXFileExtension("");
    info.Description = description;
    info.Author = "Lumivore";
    info.Summary = summary;
    info.Version = 1;
    info.InitFunction = init;
    info.Type = type;
    info.ExitFunction = exit;
}

} // namespace

int GetTransformBlocksInfoCount() { return InfoCount; }

OXPluginInfo* GetTransformBlocksInfo(int index)
{
    static OXPluginInfo infos[InfoCount];
    FillInfo(infos[0], TRANSFORM_BLOCKS_PLUGIN_GUID, "3D Transformation building blocks", "3D Transformations",
             OX_PLUGIN_BUILDINGBLOCKS, nullptr, nullptr);
    FillInfo(infos[1], PORTALS_MANAGER_GUID, "Portals Manager", "Portals Manager", OX_PLUGIN_MANAGER,
             InitPortalsManager, ExitPortalsManager);
    return index >= 0 && index < InfoCount ? &infos[index] : nullptr;
}

OXERROR InitPortalsManager(OXContext* context)
{
    // The manager registers itself with the context, which owns it from then on.
    if (context)
        new (std::nothrow) PortalsManager(context);
    return OX_OK;
}

OXERROR ExitPortalsManager(OXContext* context)
{
    if (context)
        delete context->GetManagerByGuid(PORTALS_MANAGER_GUID);
    return OX_OK;
}
