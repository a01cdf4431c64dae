// The library's one export: its plug-in info, filled on every call.
#include "OXPluginManager.h"
#include "ParameterOps.h"

namespace {

constexpr OXGUID ParameterOpsPluginGuid(0x4C8F620E, 0x64521F0A);

} // namespace

extern "C" OXPluginInfo* OXGetPluginInfo(int)
{
    static OXPluginInfo info;
    info.Guid = ParameterOpsPluginGuid;
    info.Extension = OXFileExtension("");
    info.Description = "Parameters Operations";
    info.Author = "Lumivore";
    info.Summary = "Parameter Operations";
    info.Version = 1;
    info.InitFunction = InitParameterOps;
    info.Type = OX_PLUGIN_MANAGER;
    info.ExitFunction = nullptr;
    return &info;
}
