/*
 * Hands out one static record carrying the library's GUID, names and category, with the init and
 * exit callbacks that register and unregister its parameter types.
 */
#include "LogicsPlugin.h"

#include "LogicsTypes.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

int GetLogicsPluginInfoCount() { return 1; }

namespace {

const PluginInfoFields Info[] = { { LOGICS_PLUGIN_GUID, "Logic building blocks", LumivoreAuthorName, "Logics",
                                    OX_PLUGIN_BUILDINGBLOCKS, LogicsInit, LogicsExit } };

} // namespace

OXPluginInfo* GetLogicsPluginInfo(int index) { return PluginInfoOf<Info>(index, InfoIndexRule::SameForAll); }
