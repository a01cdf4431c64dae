// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "DatabaseBlocks.h"
#include "DatabasePlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetDatabaseInfoCount, GetDatabaseInfo, RegisterDatabaseDeclarations };
