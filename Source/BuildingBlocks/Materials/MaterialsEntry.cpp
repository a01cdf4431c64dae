// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "MaterialsPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetMaterialsInfoCount, GetMaterialsInfo, RegisterMaterialsDeclarations };
