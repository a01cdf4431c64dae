#pragma once
// The library's one plug-in info and the flags types it registers with each
// context: hidden from the list of types offered to authors, yet usable by
// name and GUID (the game toolbox's settings use two of them).
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID CONTROLLERS_PLUGIN_GUID(0x344366E3, 0x35F23B0A);
constexpr OXGUID CONTROLLERS_TYPE_MOUSEEVENT(0x7ABE0373, 0x1C366A1B);
constexpr OXGUID CONTROLLERS_TYPE_JOYAXIS(0x1ED64A6A, 0x5A24059A);
constexpr OXGUID CONTROLLERS_TYPE_KEYBOARDSECTION(0x7A4347DD, 0x59A82CCE);
// The core's "Filter" flags: item n has the bit n - 1.
constexpr OXGUID CONTROLLERS_TYPE_FILTER(0x4A5D4963, 0x4D28883F);

int GetControllersInfoCount();
// The same record for every index, refilled on each call.
OXPluginInfo* GetControllersInfo(int index);

OXERROR ControllersInit(OXContext* context);
OXERROR ControllersExit(OXContext* context);
