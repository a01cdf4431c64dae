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

int GetInterfaceManagerInfoCount() { return InfoCount; }

OXPluginInfo* GetInterfaceManagerInfo(int index)
{
    static const PluginInfoFields Infos[] = {
        { BF_INTERFACE_BLOCKS_GUID, "Routine for Player - Behavior - Interface", AuthorText,
          "Behavior for Interface Manager", OX_PLUGIN_BUILDINGBLOCKS },
        { BF_INTERFACE_MANAGER_GUID, "Brightfold - Interface Manager", AuthorText, "Interface Manager",
          OX_PLUGIN_MANAGER, InitInterfaceManager, ExitInterfaceManager },
    };
    static OXPluginInfo records[std::size(Infos)];
    return PluginInfoAt(Infos, records, index, InfoIndexRule::EachRow);
}
