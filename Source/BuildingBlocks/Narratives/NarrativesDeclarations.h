#pragma once
// The library's one plug-in record and its twenty-eight declarations, in the
// order it stores them.
#include "OXGUID.h"
#include "XArray.h"

class OXObjectDeclaration;
struct OXPluginInfo;

constexpr OXGUID NARRATIVES_PLUGIN_GUID(0x5BC80700, 0x24183459);

// The same record whatever the index.
OXPluginInfo* NarrativesPluginInfo(int index);
void RegisterNarrativesDeclarations(XArray<OXObjectDeclaration*>* declarations);
