/*
 * Forwards three exports to ThisBlockLibrary, which each library defines; C linkage keeps their
 * names unmangled for a lookup by name.
 */
#include "BlockLibraryEntry.h"

extern "C" __attribute__((visibility("default"))) int OXGetPluginInfoCount() { return ThisBlockLibrary.InfoCount(); }

extern "C" __attribute__((visibility("default"))) OXPluginInfo* OXGetPluginInfo(int index)
{
    return ThisBlockLibrary.Info(index);
}

extern "C" __attribute__((visibility("default"))) void
RegisterBehaviorDeclarations(XArray<OXObjectDeclaration*>* declarations)
{
    ThisBlockLibrary.RegisterDeclarations(declarations);
}
