// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "InterfacePlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetInterfacePluginInfoCount, GetInterfacePluginInfo,
                                            RegisterInterfaceDeclarations };
