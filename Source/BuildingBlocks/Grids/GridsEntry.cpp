// The exports the plug-in manager looks up by name.
#include "GridsDeclarations.h"
#include "GridsPlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetGridsPluginInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetGridsPluginInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterGridsDeclarations(declarations);
}
