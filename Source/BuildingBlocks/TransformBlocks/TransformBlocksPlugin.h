#pragma once
// The library's two plug-in infos: the building blocks and the portal
// manager. Both records are filled on every call.
#include "OXDefines.h"
#include "OXErrors.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID TRANSFORM_BLOCKS_PLUGIN_GUID(0x3C936933, 0x6A5B71C9);
constexpr OXGUID PORTALS_MANAGER_GUID(0x2AF20FE2, 0x3C0570A7);

int GetTransformBlocksInfoCount();
// Null for an index other than 0 and 1.
OXPluginInfo* GetTransformBlocksInfo(int index);

// One portal manager per context; the exit finds it by its GUID.
OXERROR InitPortalsManager(OXContext* context);
OXERROR ExitPortalsManager(OXContext* context);
