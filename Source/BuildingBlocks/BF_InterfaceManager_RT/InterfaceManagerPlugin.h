#pragma once
// The library's two plug-in infos: the game's blocks and the interface
// manager, whose callbacks make and delete one manager per context.
#include "OXDefines.h"

struct OXPluginInfo;

constexpr OXGUID BF_INTERFACE_BLOCKS_GUID(0x1B5171D8, 0x41B60E5F);

int GetInterfaceManagerInfoCount();
// Null for an index other than 0 and 1.
OXPluginInfo* GetInterfaceManagerInfo(int index);
