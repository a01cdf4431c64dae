#include "PluginInfoRecord.h"

#include "BlockDeclaration.h"
#include "OXDeclarationRegistry.h"
#include "OXPluginManager.h"

void FillPluginInfo(OXPluginInfo& info, const PluginInfoFields& fields)
{
    info.Guid = fields.Guid;
    info.Extension = OXFileExtension("");
    info.Description = fields.Description;
    info.Author = fields.Author;
    info.Summary = fields.Summary;
    info.Version = 1;
    info.InitFunction = fields.Init;
    info.Type = static_cast<OX_PLUGIN_TYPE>(fields.Type);
    info.ExitFunction = fields.Exit;
}

void FillPluginInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary, int type,
                    OXERROR (*init)(OXContext*), OXERROR (*exit)(OXContext*))
{
    FillPluginInfo(info, PluginInfoFields{ guid, description, LumivoreAuthorName, summary, type, init, exit });
}

OXPluginInfo* PluginInfoAt(std::span<const PluginInfoFields> rows, int index, InfoIndexRule rule)
{
    // Every library links its own copy of this file (hidden visibility), so
    // the record is the library's.
    static OXPluginInfo info;
    const bool inside = index >= 0 && static_cast<size_t>(index) < rows.size();
    if (!inside && rule == InfoIndexRule::Null)
        return nullptr;
    if (!inside && (rule == InfoIndexRule::Empty || rows.empty())) {
        info = OXPluginInfo();
        return &info;
    }
    if (!inside)
        index = 0;
    FillPluginInfo(info, rows[static_cast<size_t>(index)]);
    return &info;
}

void RegisterDeclarationRows(XArray<OXObjectDeclaration*>* declarations,
                             std::span<const BlockDeclarationFields> rows)
{
    for (const BlockDeclarationFields& fields : rows)
        OXStoreDeclaration(declarations, DeclareBuildingBlock(fields));
}
