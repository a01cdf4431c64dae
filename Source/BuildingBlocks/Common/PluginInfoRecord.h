#pragma once
// Fills one plug-in information record of a block library or of one of its
// managers: no file extension, version 1.
#include "OXDefines.h"
#include "OXErrors.h"

class OXContext;
struct OXPluginInfo;

struct PluginInfoFields
{
    OXGUID Guid;
    const char* Description = nullptr;
    const char* Author = nullptr;
    const char* Summary = nullptr;
    int Type = 0;
    OXERROR (*Init)(OXContext*) = nullptr;
    OXERROR (*Exit)(OXContext*) = nullptr;
};

void FillPluginInfo(OXPluginInfo& info, const PluginInfoFields& fields);

// The same for a library by the libraries' own author.
void FillPluginInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary, int type,
                    OXERROR (*init)(OXContext*) = nullptr, OXERROR (*exit)(OXContext*) = nullptr);
