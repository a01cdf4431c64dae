#include "DatabasePlugin.h"

#include "DatabaseManager.h"
#include "OXContext.h"
#include "OXPluginManager.h"

namespace {

constexpr int InfoCount = 2;

OXERROR InitDatabaseManager(OXContext* context)
{
    new DatabaseManager(context);
    return OX_OK;
}

OXERROR ExitDatabaseManager(OXContext* context)
{
    delete context->GetManagerByGuid(BF_DATABASE_MANAGER_GUID);
    return OX_OK;
}

void FillInfo(OXPluginInfo& info, OXGUID guid, const char* summary, OX_PLUGIN_TYPE type, OXPLUGININITFCT init,
              OXPLUGININITFCT exit)
{
    info.Guid = guid;
    info.Extension = OXFileExtension("");
    info.Description = "Manages databases";
    info.Author = "BRIGHTFOLD";
    info.Summary = summary;
    info.Version = 1;
    info.InitFunction = init;
    info.Type = type;
    info.ExitFunction = exit;
}

} // namespace

int GetDatabaseInfoCount() { return InfoCount; }

OXPluginInfo* GetDatabaseInfo(int index)
{
    static OXPluginInfo infos[InfoCount];
    FillInfo(infos[0], OXGUID(0, 0), "BF Database Building Blocks", OX_PLUGIN_BUILDINGBLOCKS, nullptr, nullptr);
    FillInfo(infos[1], BF_DATABASE_MANAGER_GUID, "BF Database-Manager", OX_PLUGIN_MANAGER, InitDatabaseManager,
             ExitDatabaseManager);
    return index >= 0 && index < InfoCount ? &infos[index] : nullptr;
}
