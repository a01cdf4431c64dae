// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetControllersInfoCount, GetControllersInfo,
                                            RegisterControllersDeclarations };
