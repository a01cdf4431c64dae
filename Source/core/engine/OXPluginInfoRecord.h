#pragma once
// The plug-in information records a library hands the plug-in manager
// ("OXGetPluginInfo"), each made from a row of data. Inline, so that every
// plug-in fills its records itself, the readers that link NuMath alone
// included; the records live in the library's own storage.
#include <cstddef>
#include <iterator>
#include <span>

#include "OXDefines.h"
#include "OXPluginManager.h"

struct PluginInfoFields
{
    OXGUID Guid;
    const char* Description = nullptr;
    const char* Author = nullptr;
    const char* Summary = nullptr;
    OX_PLUGIN_TYPE Type = 0;
    OXPLUGININITFCT Init = nullptr;
    OXPLUGININITFCT Exit = nullptr;
    // The file extension a reader serves; empty for libraries and managers.
    const char* Extension = "";
    uint32_t Version = 1;
};

inline void FillPluginInfo(OXPluginInfo& info, const PluginInfoFields& fields)
{
    info.Guid = fields.Guid;
    info.Extension = OXFileExtension(fields.Extension);
    info.Description = fields.Description;
    info.Author = fields.Author;
    info.Summary = fields.Summary;
    info.Version = fields.Version;
    info.InitFunction = fields.Init;
    info.Type = fields.Type;
    info.ExitFunction = fields.Exit;
}

// What "OXGetPluginInfo" answers, by how the library keeps its records.
enum class InfoIndexRule {
    // A record per row, all filled again on every call; null past the rows.
    EachRow,
    // One record, filled from the row asked for; past the rows it keeps
    // what the last call filled.
    OneRecord,
    // One record, filled from the first row whatever the index.
    SameForAll,
};

// The record of the index. With EachRow the library keeps one record per
// row in records, otherwise one; either way records that live as long as
// the library.
inline OXPluginInfo* PluginInfoAt(std::span<const PluginInfoFields> rows, std::span<OXPluginInfo> records, int index,
                                  InfoIndexRule rule)
{
    if (rows.empty() || records.empty())
        return nullptr;
    const bool inside = index >= 0 && static_cast<size_t>(index) < rows.size();
    switch (rule) {
    case InfoIndexRule::EachRow:
        for (size_t row = 0; row < rows.size() && row < records.size(); ++row)
            FillPluginInfo(records[row], rows[row]);
        return inside && static_cast<size_t>(index) < records.size() ? &records[static_cast<size_t>(index)] : nullptr;
    case InfoIndexRule::OneRecord:
        if (inside)
            FillPluginInfo(records[0], rows[static_cast<size_t>(index)]);
        return &records[0];
    case InfoIndexRule::SameForAll:
        FillPluginInfo(records[0], rows[0]);
        return &records[0];
    }
    return nullptr;
}

// The same for rows a library keeps at namespace scope, in records of that
// table's own: one per row for EachRow, else one.
template <const auto& Rows>
OXPluginInfo* PluginInfoOf(int index, InfoIndexRule rule)
{
    static OXPluginInfo records[std::size(Rows)];
    const std::span<OXPluginInfo> kept = rule == InfoIndexRule::EachRow ? std::span(records) : std::span(records, 1);
    return PluginInfoAt(Rows, kept, index, rule);
}
