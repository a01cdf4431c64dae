/*
 * Keeps the plug-in infos in one table from which both the count and the lookup by index are
 * taken, so a new row reaches both. Only the manager's row names callbacks; the blocks need no
 * setup per context.
 */
#include "InterfaceManagerPlugin.h"

#include "InterfaceManager.h"
#include "OXContext.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* AuthorText = "Brightfold";

} // namespace

namespace {

const PluginInfoFields Infos[] = {
    { BF_INTERFACE_BLOCKS_GUID, "Routine for Player - Behavior - Interface", AuthorText,
      "Behavior for Interface Manager", OX_PLUGIN_BUILDINGBLOCKS },
    { BF_INTERFACE_MANAGER_GUID, "Brightfold - Interface Manager", AuthorText, "Interface Manager", OX_PLUGIN_MANAGER,
      CreateContextManager<InterfaceManager>, DeleteContextManager<BF_INTERFACE_MANAGER_GUID> },
};

} // namespace

int GetInterfaceManagerInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetInterfaceManagerInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }
