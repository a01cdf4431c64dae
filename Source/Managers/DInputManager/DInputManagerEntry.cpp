// The plug-in entry: one manager plug-in, so "OXGetPluginInfo" alone.
#include "DInputKeyboardKeyType.h"
#include "DInputManager.h"
#include "DInputMouseOperations.h"
#include "OXContext.h"
#include "OXPluginInfoRecord.h"
#include "OXPluginManager.h"

#include <new>

namespace {

// The key type and the mouse operations are registered before the manager is created. A null
// context is accepted and changes nothing.
OXERROR InitInputManager(OXContext* context)
{
    if (!context)
        return OX_OK;
    RegisterKeyboardKeyType(context);
    RegisterMouseOperations(context);
    // The manager registers itself with the context, which owns it from then on.
    new (std::nothrow) DInputManager(context);
    return OX_OK;
}

OXERROR ExitInputManager(OXContext* context)
{
    if (!context)
        return OX_OK;
    // The manager is looked up by name because no pointer to it was kept. Deleting a null result
    // has no effect.
    delete context->GetManagerByName(DINPUT_MANAGER_NAME);
    UnRegisterKeyboardKeyType(context);
    UnRegisterMouseOperations(context);
    return OX_OK;
}

OXPluginInfo& InputManagerInfo()
{
    // Built on the first call and kept until the program ends, so the pointer given to the host
    // stays valid.
    static OXPluginInfo info;
    return info;
}

} // namespace

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int)
{
    OXPluginInfo& info = InputManagerInfo();
    FillPluginInfo(info, { INPUT_MANAGER_GUID, "DirectX Keyboard/Mouse/Joystick Manager", "Lumivore",
                           "DirectX Input Manager", OX_PLUGIN_MANAGER, InitInputManager, ExitInputManager, "", 2 });
    return &info;
}
