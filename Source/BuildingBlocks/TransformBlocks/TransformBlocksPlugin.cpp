#include "TransformBlocksPlugin.h"

#include "OXPluginManager.h"

namespace {

constexpr int InfoCount = 2;

void FillInfo(OXPluginInfo& info, OXGUID guid, const char* description, const char* summary, OX_PLUGIN_TYPE type)
{
    info.Guid = guid;
    info.Extension = OXFileExtension("");
    info.Description = description;
    info.Author = "Lumivore";
    info.Summary = summary;
    info.Version = 1;
    info.InitFunction = nullptr;
    info.Type = type;
    info.ExitFunction = nullptr;
}

} // namespace

int GetTransformBlocksInfoCount() { return InfoCount; }

OXPluginInfo* GetTransformBlocksInfo(int index)
{
    static OXPluginInfo infos[InfoCount];
    FillInfo(infos[0], TRANSFORM_BLOCKS_PLUGIN_GUID, "3D Transformation building blocks", "3D Transformations",
             OX_PLUGIN_BUILDINGBLOCKS);
    FillInfo(infos[1], PORTALS_MANAGER_GUID, "Portals Manager", "Portals Manager", OX_PLUGIN_MANAGER);
    return index >= 0 && index < InfoCount ? &infos[index] : nullptr;
}
