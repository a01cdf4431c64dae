#include "DatabasePlugin.h"

#include "DatabaseManager.h"
#include "OXContext.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

constexpr int InfoCount = 2;
constexpr const char* Description = "Manages databases";
constexpr const char* Author = "BRIGHTFOLD";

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

} // namespace

int GetDatabaseInfoCount() { return InfoCount; }

OXPluginInfo* GetDatabaseInfo(int index)
{
    static const PluginInfoFields Infos[] = {
        { OXGUID(0, 0), Description, Author, "BF Database Building Blocks", OX_PLUGIN_BUILDINGBLOCKS },
        { BF_DATABASE_MANAGER_GUID, Description, Author, "BF Database-Manager", OX_PLUGIN_MANAGER, InitDatabaseManager,
          ExitDatabaseManager },
    };
    static OXPluginInfo records[std::size(Infos)];
    return PluginInfoAt(Infos, records, index, InfoIndexRule::EachRow);
}
