// The exports the plug-in manager looks up by name.
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetControllersInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetControllersInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterControllersDeclarations(declarations);
}
