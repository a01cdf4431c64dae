// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "GridsDeclarations.h"
#include "GridsPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetGridsPluginInfoCount, GetGridsPluginInfo, RegisterGridsDeclarations };
