// The plug-in entry of the sound manager: "OXGetPluginInfo" only.
#include <new>

#include "DSoundManager.h"
#include "OXContext.h"
#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"

namespace {

constexpr OXGUID SoundManagerPluginGuid(0x77135393, 0x225C679A);
constexpr const char* ManagerName = "DirectX Sound Manager";

OXERROR SoundManagerInit(OXContext* context)
{
    if (!context)
        return OXERR_INVALIDPARAMETER;
    DSoundManager* manager = new (std::nothrow) DSoundManager(context);
    if (!manager)
        return OXERR_OUTOFMEMORY;
    context->RegisterNewManager(manager);
    return OX_OK;
}

// The library may be unloaded while its context lives on: the device and
// its pump thread go first, as when the context ends.
OXERROR SoundManagerExit(OXContext* context)
{
    if (!context)
        return OXERR_INVALIDPARAMETER;
    if (DSoundManager* manager = static_cast<DSoundManager*>(context->GetManagerByName(ManagerName))) {
        manager->OnOXEnd();
        delete manager;
    }
    return OX_OK;
}

OXPluginInfo& SoundManagerInfo()
{
    static OXPluginInfo info = [] {
        OXPluginInfo made;
        FillPluginInfo(made, { SoundManagerPluginGuid, ManagerName, "Lumivore", ManagerName, OX_PLUGIN_MANAGER,
                               SoundManagerInit, SoundManagerExit });
        return made;
    }();
    return info;
}

} // namespace

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int) { return &SoundManagerInfo(); }
