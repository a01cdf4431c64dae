/*
 * Describes the block library and the portal manager as two plug-ins, and creates and deletes the
 * manager through the functions its row names.
 */
#include "TransformBlocksPlugin.h"

#include <new>

#include "OXContext.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"
#include "PortalsManager.h"

namespace {

// A row's position is its index: 0 the blocks, 1 the manager.
const PluginInfoFields Infos[] = {
    { TRANSFORM_BLOCKS_PLUGIN_GUID, "3D Transformation building blocks", LumivoreAuthorName, "3D Transformations",
      OX_PLUGIN_BUILDINGBLOCKS },
    { PORTALS_MANAGER_GUID, "Portals Manager", LumivoreAuthorName, "Portals Manager", OX_PLUGIN_MANAGER,
      InitPortalsManager, ExitPortalsManager },
};

} // namespace

int GetTransformBlocksInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetTransformBlocksInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }

OXERROR InitPortalsManager(OXContext* context)
{
    // The manager registers itself with the context, which owns it from then on.
    if (context)
        new (std::nothrow) PortalsManager(context);
    // OX_OK is returned even if nothing was created.
    return OX_OK;
}

OXERROR ExitPortalsManager(OXContext* context)
{
    // Deleting null does nothing, so a lookup without a result is harmless.
    if (context)
        delete context->GetManagerByGuid(PORTALS_MANAGER_GUID);
    return OX_OK;
}
