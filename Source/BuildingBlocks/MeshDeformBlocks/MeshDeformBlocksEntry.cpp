// The exports the plug-in manager looks up by name.
#include "MeshDeformDeclarations.h"
#include "MeshDeformPlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetMeshDeformInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetMeshDeformInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterMeshDeformDeclarations(declarations);
}
