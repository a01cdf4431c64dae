/*
 * Copies parameter values into plain buffers and fills plug-in info records for the block
 * libraries.
 */
#include "BlockParameters.h"

#include <algorithm>
#include <cstring>

#include "BlockDeclaration.h"
#include "OXParameter.h"

bool ReadParameterBytes(OXParameter* parameter, void* buffer, int size)
{
    const void* value = parameter ? parameter->GetReadDataPtr(1) : nullptr;
    if (!value)
        return false;
    // A negative size counts as 0. A 4-byte value read into an 8-byte buffer writes 4 bytes and
    // leaves the caller's preset in the others.
    std::memcpy(buffer, value, static_cast<size_t>(std::clamp(parameter->GetDataSize(), 0, size)));
    return true;
}

void FillPluginInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary,
                    OX_PLUGIN_TYPE type, OXPLUGININITFCT init, OXPLUGININITFCT exit)
{
    info.Guid = guid;
    info.Extension = OXFileExtension("");
    info.Description = description;
    info.Author = LumivoreAuthorName;
    info.Summary = summary;
    info.Version = 1;
    info.InitFunction = init;
    info.Type = type;
    info.ExitFunction = exit;
}
