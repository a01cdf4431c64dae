// The library's one export: its plug-in info, filled on every call.
#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"
#include "ParameterOps.h"

namespace {

constexpr OXGUID ParameterOpsPluginGuid(0x4C8F620E, 0x64521F0A);

} // namespace

extern "C" OXPluginInfo* OXGetPluginInfo(int)
{
    static OXPluginInfo info;
    FillPluginInfo(info, { ParameterOpsPluginGuid, "Parameters Operations", "Lumivore", "Parameter Operations",
                           OX_PLUGIN_MANAGER, InitParameterOps });
    return &info;
}
