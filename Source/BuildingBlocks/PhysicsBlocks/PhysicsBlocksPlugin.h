#pragma once
// The library's two plug-in infos: the building blocks, and the physics
// manager with the init and exit callbacks that create and delete it. Both
// records are refilled on every call.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID PHYSICS_BLOCKS_PLUGIN_GUID(0x02FA687D, 0x22814521);

int GetPhysicsBlocksInfoCount();
// Null for an index other than 0 and 1.
OXPluginInfo* GetPhysicsBlocksInfo(int index);

OXERROR InitPhysicsManager(OXContext* context);
// The context deletes its managers itself, so an exit may find none.
OXERROR ExitPhysicsManager(OXContext* context);
