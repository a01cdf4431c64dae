// The exports the plug-in manager looks up by name.
#include "PhysicsBlocksPlugin.h"
#include "PhysicsDeclarations.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetPhysicsBlocksInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetPhysicsBlocksInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterPhysicsDeclarations(declarations);
}
