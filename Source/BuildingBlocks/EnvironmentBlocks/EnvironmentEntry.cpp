// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "EnvironmentPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetEnvironmentInfoCount, GetEnvironmentInfo, RegisterEnvironmentDeclarations };
