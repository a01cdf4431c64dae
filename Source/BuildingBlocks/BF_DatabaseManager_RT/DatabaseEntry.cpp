// The exports the plug-in manager looks up by name.
#include "DatabaseBlocks.h"
#include "DatabasePlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetDatabaseInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetDatabaseInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterDatabaseDeclarations(declarations);
}
