// The exports the plug-in manager looks up by name.
#include "NarrativesDeclarations.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return 1; }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return NarrativesPluginInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterNarrativesDeclarations(declarations);
}
