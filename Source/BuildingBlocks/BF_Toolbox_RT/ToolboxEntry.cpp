// The exports the plug-in manager looks up by name.
#include "ToolboxDeclarations.h"
#include "ToolboxPlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetToolboxInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetToolboxInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterToolboxDeclarations(declarations);
}
