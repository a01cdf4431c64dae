// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "InterfaceDeclarations.h"
#include "InterfaceManagerPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetInterfaceManagerInfoCount, GetInterfaceManagerInfo,
                                            RegisterInterfaceManagerDeclarations };
