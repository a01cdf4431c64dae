#pragma once
// The environment library's plug-in record (the same for every index; no
// init or exit work) and its eight declarations, in the order compositions
// and the plug-in manager see them.
#include "OXDefines.h"
#include "XArray.h"

class OXObjectDeclaration;
struct OXPluginInfo;

constexpr OXGUID ENVIRONMENT_PLUGIN_GUID(0x45567F5B, 0x74CD0CC3);

int GetEnvironmentInfoCount();
OXPluginInfo* GetEnvironmentInfo(int index);
void RegisterEnvironmentDeclarations(XArray<OXObjectDeclaration*>* declarations);
