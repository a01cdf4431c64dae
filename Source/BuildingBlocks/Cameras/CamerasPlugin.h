#pragma once
// The camera library's one plug-in record, whatever the index, and the two
// enumerations its init callback registers and its exit callback removes.
#include "OXDefines.h"

class OXContext;
struct OXPluginInfo;

constexpr OXGUID CAMERAS_PLUGIN_GUID(0x12D94EBA, 0x47057415);
constexpr OXGUID CAMERAS_TYPE_PROJECTIONMODE(0x1EE22148, 0x602C1CA1);
constexpr OXGUID CAMERAS_TYPE_MOUSEBUTTON(0x1FF24D5A, 0x122F2C1F);
// The render engine's parameter type of cameras.
constexpr OXGUID CAMERAS_TYPE_CAMERA(0x3CF24D6F, 0x216204F9);

int GetCamerasInfoCount();
OXPluginInfo* GetCamerasInfo(int index);
OXERROR CamerasInit(OXContext* context);
OXERROR CamerasExit(OXContext* context);
