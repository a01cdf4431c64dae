#pragma once
// Blocks that change how objects are drawn. "Volumetric Fog" writes, each
// frame an object of its group is drawn, the thickness of fog between the
// eye and every vertex below a plane into the coordinates of a fog channel;
// "Replace Rendering" draws the faces of one material with another for the
// length of each draw; "Set Material Effect" gives a material one of the
// render engine's effects, its textures and its parameter. The render
// callbacks hold the behaviour's id and do nothing once it is gone.
#include "NuVector.h"
#include "OXMesh.h"
#include "OXRenderObject.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

struct OXBehaviorContext;

constexpr OXGUID VolumetricFogBlockGuid(0xB0F1CA98, 0xE9DABE5F);
constexpr OXGUID ReplaceRenderingBlockGuid(0x208F0030, 0x652F088E);
constexpr OXGUID SetMaterialEffectBlockGuid(0x3BD73009, 0x7AA01DAC);
constexpr OXGUID MaterialEffectParameterType(0x62C563E3, 0x7323470D);

// The eye, the plane and the view in the object's frame: the plane's normal
// pointing out of the fog, the eye's height above the plane, and the view
// direction scaled so that H · D is a depth in world units.
struct FogFrame
{
    NuVector Eye;
    NuVector Normal;
    NuVector Depth;
    float EyeHeight = 0.0f;
    float Density = 0.0f;
};

// The fog coordinate of a vertex: 0 above the plane, else the density times
// the depth of the part of the eye-to-vertex segment that lies in the fog.
float FogCoordinate(const FogFrame& frame, const NuVector& vertex);

OXERROR CreateVolumetricFogPrototype(OXBehaviorPrototype** result);
OXERROR CreateReplaceRenderingPrototype(OXBehaviorPrototype** result);
OXERROR CreateSetMaterialEffectPrototype(OXBehaviorPrototype** result);

int RunVolumetricFog(const OXBehaviorContext& context);
// Registered per object of the group; the argument is the behaviour's id.
void VolumetricFogPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId);
// The swaps around an object's draw and around a mesh's draw.
void ReplaceRenderingObjectPreRender(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId);
void ReplaceRenderingObjectPostRender(OXRenderContext* renderContext, OXRenderObject* object, void* behaviorId);
void ReplaceRenderingMeshPreRender(OXRenderContext* renderContext, OX3dEntity* entity, OXMesh* mesh,
                                   void* behaviorId);
void ReplaceRenderingMeshPostRender(OXRenderContext* renderContext, OX3dEntity* entity, OXMesh* mesh,
                                    void* behaviorId);
int RunReplaceRendering(const OXBehaviorContext& context);
int RunSetMaterialEffect(const OXBehaviorContext& context);
int SetMaterialEffectCallback(const OXBehaviorContext& context);
