// The exports the plug-in manager looks up by name.
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetLogicsPluginInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetLogicsPluginInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterLogicsDeclarations(declarations);
}
