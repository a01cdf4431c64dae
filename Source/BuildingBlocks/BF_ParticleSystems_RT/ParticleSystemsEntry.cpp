// The exports the plug-in manager looks up by name.
#include "ParticlePlugin.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return GetParticleInfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return GetParticleInfo(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    RegisterParticleDeclarations(declarations);
}
