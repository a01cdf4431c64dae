#include "TransformBlocksPlugin.h"

#include <new>

#include "PluginInfoRecord.h"
#include "OXContext.h"
#include "OXPluginManager.h"
#include "PortalsManager.h"

namespace {

constexpr int InfoCount = 2;

} // namespace

int GetTransformBlocksInfoCount() { return InfoCount; }

OXPluginInfo* GetTransformBlocksInfo(int index)
{
    static OXPluginInfo infos[InfoCount];
    FillPluginInfo(infos[0], TRANSFORM_BLOCKS_PLUGIN_GUID, "3D Transformation building blocks",
                   "3D Transformations", OX_PLUGIN_BUILDINGBLOCKS);
    FillPluginInfo(infos[1], PORTALS_MANAGER_GUID, "Portals Manager", "Portals Manager", OX_PLUGIN_MANAGER,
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
