// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "VisualsDeclarations.h"
#include "VisualsPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetVisualsInfoCount, GetVisualsInfo, RegisterVisualsDeclarations };
