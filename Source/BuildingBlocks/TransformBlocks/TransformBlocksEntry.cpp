// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "TransformBlocksPlugin.h"
#include "TransformDeclarations.h"

const BlockLibraryExports ThisBlockLibrary{ GetTransformBlocksInfoCount, GetTransformBlocksInfo,
                                            RegisterTransformDeclarations };
