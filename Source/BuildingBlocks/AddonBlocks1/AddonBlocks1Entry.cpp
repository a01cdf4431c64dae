// The exports the plug-in manager looks up by name.
#include "AddonBlocksPlugin.h"
#include "AddonDeclarations.h"
#include "BlockLibraryEntry.h"

const BlockLibraryExports ThisBlockLibrary{ GetAddonBlocksInfoCount, GetAddonBlocksInfo,
                                            RegisterAddonBlocksDeclarations };
