// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "LogicsDeclarations.h"
#include "LogicsPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetLogicsPluginInfoCount, GetLogicsPluginInfo, RegisterLogicsDeclarations };
