// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "ToolboxDeclarations.h"
#include "ToolboxPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetToolboxInfoCount, GetToolboxInfo, RegisterToolboxDeclarations };
