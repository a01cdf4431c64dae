#include "PluginInfoRecord.h"

#include "BlockDeclaration.h"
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
