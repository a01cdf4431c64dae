#include "LogicsPlugin.h"

#include "LogicsTypes.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

int GetLogicsPluginInfoCount() { return 1; }

OXPluginInfo* GetLogicsPluginInfo(int index)
{
    static constexpr PluginInfoFields Info[] = { { LOGICS_PLUGIN_GUID, "Logic building blocks", LumivoreAuthorName,
                                                   "Logics", OX_PLUGIN_BUILDINGBLOCKS, LogicsInit, LogicsExit } };
    static OXPluginInfo record;
    return PluginInfoAt(Info, std::span(&record, 1), index, InfoIndexRule::SameForAll);
}
