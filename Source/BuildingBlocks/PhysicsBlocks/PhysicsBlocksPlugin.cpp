#include "PhysicsBlocksPlugin.h"

#include <new>

#include "OXContext.h"
#include "OXIpionManager.h"
#include "OXPluginManager.h"

namespace {

constexpr int InfoCount = 2;
constexpr const char* PluginAuthor = "BRIGHTFOLD";

void FillInfo(OXPluginInfo& info, OXGUID guid, const char* description, OX_PLUGIN_TYPE type, OXPLUGININITFCT init,
              OXPLUGININITFCT exit)
{
    info.Guid = guid;
    info.Extension = OXFileExtension("");
    info.Description = description;
    info.Author = PluginAuthor;
    info.Summary = description;
    info.Version = 1;
    info.InitFunction = init;
    info.Type = type;
    info.ExitFunction = exit;
}

} // namespace

int GetPhysicsBlocksInfoCount() { return InfoCount; }

OXPluginInfo* GetPhysicsBlocksInfo(int index)
{
    static OXPluginInfo infos[InfoCount];
    FillInfo(infos[0], PHYSICS_BLOCKS_PLUGIN_GUID, "Physics Building Blocks", OX_PLUGIN_BUILDINGBLOCKS, nullptr,
             nullptr);
    FillInfo(infos[1], BF_PHYSICS_MANAGER_GUID, "Physics Manager", OX_PLUGIN_MANAGER, InitPhysicsManager,
             ExitPhysicsManager);
    return index >= 0 && index < InfoCount ? &infos[index] : nullptr;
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
