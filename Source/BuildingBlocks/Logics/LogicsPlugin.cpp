#include "LogicsPlugin.h"

#include "LogicsTypes.h"
#include "OXPluginManager.h"

int GetLogicsPluginInfoCount() { return 1; }

OXPluginInfo* GetLogicsPluginInfo(int)
{
    static OXPluginInfo info;
    info.Guid = LOGICS_PLUGIN_GUID;
    info.Extension = OXFileExtension("");
    info.Description = "Logic building blocks";
    info.Author = "Lumivore";
    info.Summary = "Logics";
    info.Version = 1;
    info.InitFunction = LogicsInit;
    info.Type = OX_PLUGIN_BUILDINGBLOCKS;
    info.ExitFunction = LogicsExit;
    return &info;
}
