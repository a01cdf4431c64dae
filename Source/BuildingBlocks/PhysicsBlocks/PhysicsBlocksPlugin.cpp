#include "PhysicsBlocksPlugin.h"

#include <iterator>
#include <new>

#include "OXContext.h"
#include "OXIpionManager.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* PluginAuthor = "BRIGHTFOLD";

const PluginInfoFields Infos[] = {
    { PHYSICS_BLOCKS_PLUGIN_GUID, "Physics Building Blocks", PluginAuthor, "Physics Building Blocks",
      OX_PLUGIN_BUILDINGBLOCKS, nullptr, nullptr },
    { BF_PHYSICS_MANAGER_GUID, "Physics Manager", PluginAuthor, "Physics Manager", OX_PLUGIN_MANAGER,
      InitPhysicsManager, ExitPhysicsManager },
};
constexpr int InfoCount = static_cast<int>(std::size(Infos));

} // namespace

int GetPhysicsBlocksInfoCount() { return InfoCount; }

// Both records are filled on every call: a caller may keep the other one.
OXPluginInfo* GetPhysicsBlocksInfo(int index)
{
    static OXPluginInfo records[InfoCount];
    for (int record = 0; record < InfoCount; ++record)
        FillPluginInfo(records[record], Infos[record]);
    return index >= 0 && index < InfoCount ? &records[index] : nullptr;
}

OXERROR InitPhysicsManager(OXContext* context)
{
    // The manager registers itself with the context, which owns it from then on.
    if (context)
        new (std::nothrow) OXIpionManager(context);
    return OX_OK;
}

OXERROR ExitPhysicsManager(OXContext* context)
{
    if (context)
        delete context->GetManagerByGuid(BF_PHYSICS_MANAGER_GUID);
    return OX_OK;
}
