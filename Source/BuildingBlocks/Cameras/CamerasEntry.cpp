// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "CameraDeclarations.h"
#include "CamerasPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetCamerasInfoCount, GetCamerasInfo, RegisterCamerasDeclarations };
