// The exports the plug-in manager looks up by name.
#include "CollisionDeclarations.h"
#include "CollisionsPlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetCollisionsInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetCollisionsInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterCollisionDeclarations(declarations);
}
