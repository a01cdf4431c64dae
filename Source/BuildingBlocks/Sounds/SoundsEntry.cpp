// The exports the plug-in manager looks up by name.
#include "SoundsDeclarations.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return SoundsPluginInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterSoundsDeclarations(declarations);
}
