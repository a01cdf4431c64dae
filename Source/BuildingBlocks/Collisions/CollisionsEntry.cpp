// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "CollisionDeclarations.h"
#include "CollisionsPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetCollisionsInfoCount, GetCollisionsInfo, RegisterCollisionDeclarations };
