#pragma once
// The library's two plug-in infos, the building blocks and the
// level-of-detail manager, served from one record refilled on each call.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

int GetMeshDeformInfoCount();
// Indexes other than 0 and 1 answer the record as it is.
OXPluginInfo* GetMeshDeformInfo(int index);

OXERROR MeshDeformBlocksInit(OXContext* context);
OXERROR MeshDeformBlocksExit(OXContext* context);
OXERROR LODManagerInit(OXContext* context);
