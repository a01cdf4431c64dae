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
    static const PluginInfoFields Infos[] = {
        { TRANSFORM_BLOCKS_PLUGIN_GUID, "3D Transformation building blocks", LumivoreAuthorName, "3D Transformations",
          OX_PLUGIN_BUILDINGBLOCKS },
        { PORTALS_MANAGER_GUID, "Portals Manager", LumivoreAuthorName, "Portals Manager", OX_PLUGIN_MANAGER,
          InitPortalsManager, ExitPortalsManager },
    };
    static OXPluginInfo records[std::size(Infos)];
    return PluginInfoAt(Infos, records, index, InfoIndexRule::EachRow);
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
