/*
 * Fills two plug-in infos field by field and hands them out by index. Only the second has
 * callbacks, which create a context's manager and later delete it.
 */
#include "InterfacePlugin.h"

#include "InterfaceManager.h"
#include "OXContext.h"
#include "OXPluginManager.h"

namespace {

constexpr int InfoCount = 2;
constexpr const char* AuthorText = "Brightfold";

OXERROR InitInterfaceManager(OXContext* context)
{
    // The pointer isn't kept here: the constructor registers the manager with the context, and
    // ExitInterfaceManager finds it there by its GUID.
    new InterfaceManager(context);
    return OX_OK;
}

OXERROR ExitInterfaceManager(OXContext* context)
{
    delete context->GetManagerByGuid(BF_INTERFACE_MANAGER_GUID);
    return OX_OK;
}

void FillInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary, OX_PLUGIN_TYPE type,
              OXERROR (*init)(OXContext*), OXERROR (*exit)(OXContext*))
{
    info.Guid = guid;
    info.Extension = OXFileExtension("");
    info.Description = description;
    info.Author = AuthorText;
    info.Summary = summary;
    info.Version = 1;
    info.InitFunction = init;
    info.Type = type;
    info.ExitFunction = exit;
}

} // namespace

int GetInterfaceInfoCount() { return InfoCount; }

OXPluginInfo* GetInterfaceInfo(int index)
{
    // The static array outlives the call, so callers get a pointer they must not delete. Both
    // entries are filled again on each request, even for an index that yields null.
    static OXPluginInfo infos[InfoCount];
    FillInfo(infos[0], BF_INTERFACE_BLOCKS_GUID, "Routine for Player - Behavior - Interface",
             "Behavior for Interface Manager", OX_PLUGIN_BUILDINGBLOCKS, nullptr, nullptr);
    FillInfo(infos[1], BF_INTERFACE_MANAGER_GUID, "Brightfold - Interface Manager", "Interface Manager",
             OX_PLUGIN_MANAGER, InitInterfaceManager, ExitInterfaceManager);
    return index >= 0 && index < InfoCount ? &infos[index] : nullptr;
}
