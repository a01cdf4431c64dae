#pragma once
// The library's one plug-in info, and what its context callbacks register:
// the attribute types of stencil shadows ("Shadow Stencil Caster" on 3D
// objects, the hidden per-mesh "SSCMesh") and the enumerations of the
// time and hardware blocks.
#include "OXDefines.h"

class OXBeObject;
class OXContext;
struct OXPluginInfo;

constexpr OXGUID ADDONBLOCKS_PLUGIN_GUID(0x42C66D45, 0x4D7C47F6);

constexpr OXGUID ADDON_TYPE_FRAMERATE(0x5E4C1DCF, 0x662C4495);
constexpr OXGUID ADDON_TYPE_BEHAVIORALRATE(0x677F3843, 0x4E7A3FD0);
constexpr OXGUID ADDON_TYPE_RASTERIZERAPI(0x0EBE7D72, 0x04A07B9F);

// Shared with the stencil shadow block, which finds the types again by
// name on every use.
extern const char* const ShadowStencilCasterAttribute;
extern const char* const SSCMeshAttribute;

int GetAddonBlocksInfoCount();
// The same record for every index, refilled on each call.
OXPluginInfo* GetAddonBlocksInfo(int index);

// Registration results are not looked at: a name or GUID already known
// keeps its earlier registration.
OXERROR InitAddonBlocks(OXContext* context);
// Unregisters the two attribute types by name and the three enumerations
// by GUID.
OXERROR ExitAddonBlocks(OXContext* context);

// A caster's meshes get "SSCMesh" with the caster attribute and lose it
// with it; a mesh's "SSCMesh" holds its silhouette data, built when the
// attribute is set and freed when it goes.
void ShadowCasterAttributeCallback(int attributeType, int event, OXBeObject* object, void* userData);
void SSCMeshAttributeCallback(int attributeType, int event, OXBeObject* object, void* userData);
