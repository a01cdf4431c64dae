#pragma once
// The library's four plug-in infos (the blocks, then the time, debug and
// DX managers), refilled on every call, with their init and exit callbacks:
// the blocks' info registers and removes the library's parameter types, the
// others create and delete their manager.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID BF_TOOLBOX_PLUGIN_GUID(0x64DB589F, 0x00330BCE);

// The library's parameter types.
constexpr OXGUID BF_PROXIMITY_FLAGS_GUID(0x4A820522, 0x260C34A9);
constexpr OXGUID BF_CHECKAXIS_FLAGS_GUID(0x56D95DA6, 0x09CE65AF);
constexpr OXGUID BF_SET2DSPRITE_FLAGS_GUID(0x5EA45694, 0x71FA6627);
constexpr OXGUID BF_SET3DSPRITE_FLAGS_GUID(0x02CF773D, 0x425A4084);
constexpr OXGUID BF_AXIS_ENUM_GUID(0x2EF660C2, 0x207766D5);
constexpr OXGUID BF_MAPPING_ENUM_GUID(0x5848550B, 0x0ABF5EA5);
constexpr OXGUID BF_SHADOW_STRUCT_GUID(0x1C0138D7, 0x1A1609EF);

int GetToolboxInfoCount();
// Null for an index outside 0 to 3.
OXPluginInfo* GetToolboxInfo(int index);

OXERROR InitToolboxTypes(OXContext* context);
OXERROR ExitToolboxTypes(OXContext* context);
OXERROR InitTimeManager(OXContext* context);
OXERROR ExitTimeManager(OXContext* context);
OXERROR InitDebugManager(OXContext* context);
OXERROR ExitDebugManager(OXContext* context);
OXERROR InitDXManager(OXContext* context);
OXERROR ExitDXManager(OXContext* context);
