#pragma once
// The light library's plug-in record (index 0 only; it has no init or exit
// work) and its eleven declarations, in the order compositions and the
// plug-in manager see them.
#include "OXDefines.h"
#include "XArray.h"

class OXObjectDeclaration;
struct OXPluginInfo;

constexpr OXGUID LIGHTS_PLUGIN_GUID(0x3CEC69EC, 0x194E1B23);

int GetLightsInfoCount();
OXPluginInfo* GetLightsInfo(int index);
void RegisterLightsDeclarations(XArray<OXObjectDeclaration*>* declarations);
