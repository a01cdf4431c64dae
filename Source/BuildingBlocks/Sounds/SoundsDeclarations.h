#pragma once
// The library's one plug-in record, whose init and exit callbacks register
// and remove the "Sound Type" enumeration, and its fourteen declarations in
// the order it stores them.
#include "OXErrors.h"
#include "OXGUID.h"
#include "XArray.h"

class OXContext;
class OXObjectDeclaration;
struct OXPluginInfo;

constexpr OXGUID SOUNDS_PLUGIN_GUID(0x63E37796, 0x586F0B92);
// Its values are the wave sound types: 1 background, 2 point.
constexpr OXGUID SOUND_TYPE_GUID(0x413648DD, 0x47515700);

// The same record whatever the index.
OXPluginInfo* SoundsPluginInfo(int index);
void RegisterSoundsDeclarations(XArray<OXObjectDeclaration*>* declarations);
OXERROR SoundsInit(OXContext* context);
OXERROR SoundsExit(OXContext* context);
