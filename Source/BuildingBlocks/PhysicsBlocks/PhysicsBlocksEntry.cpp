// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "PhysicsBlocksPlugin.h"
#include "PhysicsDeclarations.h"

const BlockLibraryExports ThisBlockLibrary{ GetPhysicsBlocksInfoCount, GetPhysicsBlocksInfo, RegisterPhysicsDeclarations };
