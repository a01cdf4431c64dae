#include "InterfaceManagerPlugin.h"

#include "InterfaceManager.h"
#include "OXContext.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

constexpr int InfoCount = 2;
constexpr const char* AuthorText = "Brightfold";

OXERROR InitInterfaceManager(OXContext* context)
{
    new InterfaceManager(context);
    return OX_OK;
}

OXERROR ExitInterfaceManager(OXContext* context)
{
    delete context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID);
    return OX_OK;
}

} // namespace

int GetInterfaceInfoCount() { return InfoCount; }

OXPluginInfo* GetInterfaceInfo(int index)
{
    static OXPluginInfo infos[InfoCount];
    FillPluginInfo(infos[0], {BF_INTERFACE_BLOCKS_GUID, "Routine for Player - Behavior - Interface", AuthorText,
                              "Behavior for Interface Manager", OX_PLUGIN_BUILDINGBLOCKS});
    FillPluginInfo(infos[1], {BF_INTERFACE_MANAGER_GUID, "Brightfold - Interface Manager", AuthorText,
                              "Interface Manager", OX_PLUGIN_MANAGER, InitInterfaceManager, ExitInterfaceManager});
    return index >= 0 && index < InfoCount ? &infos[index] : nullptr;
}
