#pragma once
// The plug-in information records of a block library and of its managers,
// and the declarations of its blocks, each made from rows of data: what
// every library's three exports (info count, info by index, register
// declarations) hand the plug-in manager.
#include <span>

#include "BlockDeclaration.h"
#include "OXDefines.h"
#include "OXErrors.h"
#include "XArray.h"

class OXContext;
class OXObjectDeclaration;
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

// No file extension, version 1.
void FillPluginInfo(OXPluginInfo& info, const PluginInfoFields& fields);

// The same for a library by the libraries' own author.
void FillPluginInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary, int type,
                    OXERROR (*init)(OXContext*) = nullptr, OXERROR (*exit)(OXContext*) = nullptr);

// What "OXGetPluginInfo" answers for an index past the library's records.
enum class InfoIndexRule {
    Null,       // null
    Empty,      // a record left empty
    SameForAll, // the first record, whatever the index
};

// The record of the index, filled from its row into storage of the
// library's own that lives as long as the library.
OXPluginInfo* PluginInfoAt(std::span<const PluginInfoFields> rows, int index, InfoIndexRule rule);

// One declaration per row, in the rows' order.
void RegisterDeclarationRows(XArray<OXObjectDeclaration*>* declarations,
                             std::span<const BlockDeclarationFields> rows);
