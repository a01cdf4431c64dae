// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "LightsPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetLightsInfoCount, GetLightsInfo, RegisterLightsDeclarations };
