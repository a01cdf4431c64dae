// The exports the plug-in manager looks up by name.
#include "GravityDeclarations.h"
#include "OXPluginManager.h"

namespace {

OXPluginInfo& GravityInfo()
{
    static OXPluginInfo info;
    info.Guid = OXGUID(0, 0);
    info.Extension = OXFileExtension("");
    info.Description = "Gravity Buildingblocks";
    info.Author = "Brightfold";
    info.Summary = "Gravity Buildingblocks";
    info.Version = 1;
    info.InitFunction = nullptr;
    info.Type = OX_PLUGIN_BUILDINGBLOCKS;
    info.ExitFunction = nullptr;
    return info;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

// The library has one info, whatever the index.
extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int) { return &GravityInfo(); }

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterGravityDeclarations(declarations);
}
