#pragma once
// The library's plug-in record, and the entry points' work, which the
// module exports by name and a host may register in-process.
#include "OXDefines.h"

struct OXPluginInfo;

constexpr OXGUID LOGICS_PLUGIN_GUID(0x6F1369C8, 0x0F561B89);

int GetLogicsPluginInfoCount();
// The one record, filled again on every call whatever the index.
OXPluginInfo* GetLogicsPluginInfo(int index);
