// The exports the plug-in manager looks up by name.
#include "BlockLibraryEntry.h"
#include "MeshDeformDeclarations.h"
#include "MeshDeformPlugin.h"

const BlockLibraryExports ThisBlockLibrary{ GetMeshDeformInfoCount, GetMeshDeformInfo, RegisterMeshDeformDeclarations };
