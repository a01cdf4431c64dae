// The exports the plug-in manager looks up by name.
#include "TransformBlocksPlugin.h"
#include "TransformDeclarations.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetTransformBlocksInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetTransformBlocksInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterTransformDeclarations(declarations);
}
