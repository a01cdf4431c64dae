#pragma once
// The library's three plug-in infos (the collision manager, the floor
// manager and the building blocks) with their init and exit callbacks, and
// the parameter and attribute types they register for the whole library.
// One record serves every info: a caller copies what it needs before the
// next call.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID COLLISION_MANAGER_GUID(0x38244712, 0);
constexpr OXGUID COLLISION_BLOCKS_PLUGIN_GUID(0x7EE30A69, 0x6C475C56);

constexpr OXGUID OXTYPE_GEOMETRYPRECISION(0x5F1B2B3C, 0x32AE26B6);
constexpr OXGUID OXTYPE_GEOMETRYPRECISIONBEHAVIORAL(0x5F3B233C, 0x33AE36B6);
constexpr OXGUID OXTYPE_OBSTACLE(0x01238843, 0xFF881C6E);
constexpr OXGUID OXTYPE_IMPACTDATA(0x507F4CA4, 0x548E153C);
constexpr OXGUID OXTYPE_OBJECTEXTENTS(0x193E0D51, 0x54625C8A);

constexpr const char* NodalPathAttributeName = "Nodal Path";

int GetCollisionsInfoCount();
// Indices 0 to 2 refill the record; any other answers it as last filled.
OXPluginInfo* GetCollisionsInfo(int index);

// The init and exit callbacks of the three infos. Managers are deleted by
// the context itself, so an exit meets a manager that is gone already.
OXERROR InitCollisionManager(OXContext* context);
OXERROR ExitCollisionManager(OXContext* context);
OXERROR InitFloorManager(OXContext* context);
OXERROR ExitFloorManager(OXContext* context);
OXERROR InitCollisionBlocks(OXContext* context);
OXERROR ExitCollisionBlocks(OXContext* context);
