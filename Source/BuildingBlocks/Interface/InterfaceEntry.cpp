// The exports the plug-in manager looks up by name.
#include "InterfacePlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetInterfacePluginInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetInterfacePluginInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterInterfaceDeclarations(declarations);
}
