/*
 * Describes the library to the plug-in system through one constant table, with a row for the
 * blocks and a row for the manager. The count and the lookup both read that table, so they stay in
 * step when a row changes.
 */
#include "DatabasePlugin.h"

#include "DatabaseManager.h"
#include "OXContext.h"
#include "OXPluginManager.h"
#include "PluginInfoRecord.h"

namespace {

constexpr const char* Description = "Manages databases";
constexpr const char* Author = "BRIGHTFOLD";

} // namespace

namespace {

const PluginInfoFields Infos[] = {
    { OXGUID(0, 0), Description, Author, "BF Database Building Blocks", OX_PLUGIN_BUILDINGBLOCKS },
    { BF_DATABASE_MANAGER_GUID, Description, Author, "BF Database-Manager", OX_PLUGIN_MANAGER,
      CreateContextManager<DatabaseManager>, DeleteContextManager<BF_DATABASE_MANAGER_GUID> },
};

} // namespace

int GetDatabaseInfoCount() { return static_cast<int>(std::size(Infos)); }

OXPluginInfo* GetDatabaseInfo(int index) { return PluginInfoOf<Infos>(index, InfoIndexRule::EachRow); }
