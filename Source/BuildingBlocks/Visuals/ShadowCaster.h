#pragma once
// "ShadowCaster": the silhouette of its target (the caster and its
// hierarchy) seen from a light, rendered each frame into a private texture
// and laid on every object of the current scene carrying "Shadow Caster
// Receiver", as an extra channel of the receiver's current mesh that
// multiplies the screen by the texture. The channel's coordinates are
// projected from the light, and faces outside the shadow, turned away from
// the light or nearer to it than the caster leave the channel.
#include <cstdint>

#include "NuFrustum.h"
#include "NuMatrix.h"
#include "OXBehaviorPrototype.h"
#include "OXDefines.h"

class OX3dEntity;
class OXBeObject;
class OXCamera;
class OXLight;
class OXMesh;
class OXRenderContext;
class OXTexture;

constexpr const char* ShadowCasterCameraName = "ShadowCaster Camera";
constexpr const char* ShadowCasterTextureName = "ShadowCaster Texture";
constexpr const char* ShadowCasterMaterialName = "SC Material";
// The shadow camera's field of view, in radians.
constexpr float ShadowCasterFov = 0.2f;
constexpr int ShadowCasterDefaultSize = 64;

// The record of the block's first local: its three companions by object id
// and the attribute type of the receivers. Never saved with meaning: it is
// made again on Create and Load.
struct ShadowCasterData
{
    int32_t CameraId = 0;
    int32_t TextureId = 0;
    int32_t MaterialId = 0;
    int32_t ReceiverAttribute = -1;
    int32_t Unused[4] = {};
};
static_assert(sizeof(ShadowCasterData) == 32, "the local's size is part of the composition format");

// Vertex classification against the light's view.
enum ShadowVertexFlags : uint32_t {
    OutsideLeft = 0x10,
    OutsideRight = 0x20,
    OutsideBottom = 0x40,
    OutsideTop = 0x80,
    NearerThanCaster = 0x100,
    BeyondFarClip = 0x200,
};

OXERROR CreateShadowCasterPrototype(OXBehaviorPrototype** result);

// The texture side for a "Shadow Resolution Size": the setting raised to a
// power of two from its lowest set bit, 64 for a size below 1, at most
// 4096.
int ShadowTextureSize(int setting);

// What the silhouette render found.
struct ShadowSilhouette
{
    bool InRange = false;
    // The caster's extent across the light's view.
    float Width = 0.0f;
    float Height = 0.0f;
};

// Renders the caster's silhouette from the light into the texture and
// leaves the render context as it found it.
ShadowSilhouette RenderShadowTexture(OX3dEntity& caster, OXRenderContext& renderContext, OXTexture& texture,
                                     OXLight& light, OXCamera& camera, float minimum, float maximum, bool soft);
// The caster and its descendants drawn in flat black, skipping subtrees
// hidden hierarchically.
void DrawCasterHierarchy(OX3dEntity& entity, OXRenderContext& renderContext);

// The receiver channel's coordinates and classification of one receiver
// mesh in the light's space (receiver-local to light space by the matrix),
// for a directional light by the silhouette's extent, else through the
// light frustum from the caster's depth to the far clip.
struct ShadowProjection
{
    bool Directional = false;
    float Width = 1.0f;
    float Height = 1.0f;
    // The depth of the caster's barycentre in light space.
    float CasterDepth = 0.0f;
    float FarClip = 100.0f;
    // tan(fov / 2) of the shadow camera.
    float Spread = 0.0f;
};
// One (u, v) pair and one flag word per point.
void ProjectReceiverPoints(const ShadowProjection& projection, const NuMatrix& receiverToLight, const void* points,
                           uint32_t pointStride, int count, float* coordinates, uint32_t coordinateStride,
                           uint32_t* flags);

// Event 1: the attribute was set on the object; 0: removed from it, when
// every channel of its current mesh whose material is named "SC Material"
// goes, whichever block made it.
void ShadowReceiverAttributeCallback(int attributeType, int event, OXBeObject* object, void* userData);
