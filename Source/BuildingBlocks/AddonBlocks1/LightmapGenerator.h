#pragma once
// Bakes, for a set of receiving 3D objects, textures of the light and the
// shadows that a set of lights casts onto their faces, with occluders that
// block or tint the light. Every face group of a receiving mesh gets a
// lightmap laid out on its two longest axes; the group lightmaps of one
// object are packed into one atlas. The results (one record per object,
// its patches with texture, vertices and triangles) stay until the next
// Generate, LoadResults, ClearResults or the generator's end, and own their
// textures.
#include <cstdint>
#include <memory>
#include <vector>

#include "NuColor.h"
#include "NuVector.h"
#include "OXDefines.h"

class LightmapFaceGrouping;
class OX3dEntity;
class OXBeObject;
class OXContext;
class OXGroup;
class OXLight;
class OXMesh;
class OXObject;
class OXRenderContext;
class OXRenderObject;
class OXStateChunk;
class OXTexture;
struct LightmapFaceGroup;
struct OXRayIntersectionDesc;

// Stored byte for byte in the results chunk.
struct LightmapVertex
{
    float Position[3];
    uint32_t Diffuse;
    uint32_t Specular;
    float U;
    float V;
    uint32_t SourceVertex;
};
static_assert(sizeof(LightmapVertex) == 32, "saved as 32-byte records");

struct LightmapPatch
{
    OX_ID Texture = 0;
    std::vector<LightmapVertex> Vertices;
    // Three per triangle, indexing the patch's vertices.
    std::vector<uint16_t> Indices;
    // The receiving mesh's face of each triangle; loaded patches have none.
    std::vector<uint16_t> SourceFaces;
};

struct LightmapObjectRecord
{
    OX_ID Object = 0;
    std::vector<LightmapPatch> Patches;
};

// The identifier of the results chunk.
constexpr uint32_t LightmapResultsIdentifier = 4510204;
// The most vertices and faces a receiving mesh may have: indices are 16-bit.
constexpr int LightmapMaxElements = 65535;

class LightmapGenerator
{
public:
    explicit LightmapGenerator(OXContext* context);
    // Destroys the result textures with the results.
    ~LightmapGenerator();
    LightmapGenerator(const LightmapGenerator&) = delete;
    LightmapGenerator& operator=(const LightmapGenerator&) = delete;

    OXContext* Context() const { return m_Context; }

    // Without a group, the 3D objects of the context.
    void SetReceivers(OXGroup* group, int first, int count);
    void SetOccluders(OXGroup* group);
    // The group's lights; without one every light, then every target light.
    void SetLights(OXGroup* group);
    void Generate(float resolution, float thresholdCosine, int supersampling, int blurPasses);

    const std::vector<LightmapObjectRecord>& Results() const { return m_Records; }
    void PackObjectLightmaps(LightmapObjectRecord& record);
    // With destroyTextures, the patch textures are destroyed too; without,
    // they are left to the scene.
    void ClearResults(bool destroyTextures);
    void SaveResults(OXStateChunk& chunk) const;
    // Replaces the results. Counts beyond what the chunk holds end the
    // reading; a patch whose reference is not a texture, or with an index
    // at or beyond its vertex count, is dropped; a truncated chunk keeps
    // what was read before.
    void LoadResults(OXStateChunk& chunk);
    void SetTexturesNotSaved(int notSaved);

    // Drawing over the receiving objects (post-render callbacks).
    void SetShowPolygons(int show) { m_ShowPolygons = show; }
    int ShowPolygons() const { return m_ShowPolygons; }
    void SetOpacity(uint32_t argb) { m_Opacity = argb; }
    uint32_t Opacity() const { return m_Opacity; }
    void AddRenderCallbacks();
    void RemoveRenderCallbacks();
    static void DrawLightmaps(OXRenderContext* renderContext, OXRenderObject* object, void* generator);
    // Records whose objects vanished are dropped from drawing during the
    // render; their textures go here, outside rendering.
    void DestroyVanishedTextures();

    // New "LM <name>" objects carrying the lightmaps in channel 0.
    void BuildLightmapObjects(OXContext* context);

private:
    struct ActiveLight
    {
        OXLight* Light;
        std::vector<OX3dEntity*> Occluders;
    };

    void GenerateObject(OX3dEntity& entity, OXMesh& mesh, float resolution, float thresholdCosine, int blurPasses);
    void LayOutGroup(LightmapObjectRecord& record, int groupIndex, float resolution);
    void ComputeReceiverPlane(const LightmapPatch& patch);
    void ComputeRectangle();
    void SelectLights();
    void SelectOccluders();
    void FillLightmap(LightmapPatch& patch, int blurPasses);

public:
    // Texel work on the current group, for the baking steps and their tests.
    void ComputePlanarTexels(uint32_t* texels, int width, int height);
    void ComputeCurvedTexels(uint32_t* texels, int width, int height);
    void LightPoint(NuColor& sum, const NuVector& point, const NuVector& normal);
    int TraceShadowRay(OX3dEntity* receiver, const NuVector& start, const NuVector& end, NuColor& filter);
    int FilterThroughOccluder(OX3dEntity& occluder, const OXRayIntersectionDesc& hit, NuColor& filter);
    uint32_t TexelValue(const NuColor& sum) const;

private:
    OXTexture* TextureOf(OX_ID id) const;
    void DestroyTexture(OX_ID id, uint32_t options) const;
    void AddToLevelAndScene(OXObject* object) const;
    LightmapPatch MergePlacedPatches(LightmapObjectRecord& record, OXTexture& atlas, int side);

    OXContext* m_Context;
    std::vector<LightmapObjectRecord> m_Records;
    std::vector<OX3dEntity*> m_Receivers;
    std::vector<OX3dEntity*> m_Occluders;
    std::vector<OXLight*> m_Lights;
    std::vector<ActiveLight> m_ActiveLights;
    int m_CurrentLight = 0;
    int m_ShowPolygons = 0;
    uint32_t m_Opacity = 0xFFFFFFFF;
    std::vector<OX_ID> m_VanishedTextures;

    // The object being processed and its current group.
    std::unique_ptr<LightmapFaceGrouping> m_Grouping;
    const LightmapFaceGroup* m_Group = nullptr;
    std::vector<char> m_GroupFaces;
    int m_AxisU = 0;
    int m_AxisV = 1;
    NuVector m_A, m_B, m_C, m_D;
    NuVector m_PlaneNormal;
    // The direction the rectangle's corners were projected along.
    NuVector m_RectangleNormal;
    float m_PlaneDistance = 0.0f;
    OX3dEntity* m_Entity = nullptr;
    OXMesh* m_Mesh = nullptr;
    NuVector m_Scale;
    NuColor m_Ambient;
    int m_Supersampling = 1;
    float m_InverseSupersampling = 1.0f;
};

// One 3 × 3 pass over the interior texels, each of the four bytes the
// weighted sum of the neighbours of the image as it was, divided (the
// kernel's sum when divisor is 0, 1 when that is 0). Kernel order: (x−1,
// y−1), (x−1, y), (x−1, y+1), (x, y−1), (x, y), (x, y+1), (x+1, y−1), …
void FilterTexels3x3(uint32_t* texels, int width, int height, const int kernel[9], int divisor);
void FilterTexture3x3(OXTexture& texture, const int kernel[9], int divisor);
// The one-texel border continued linearly from the two texels inside it,
// rows first, then columns; each colour clamped, alpha 255.
void ExtrapolateBorderTexels(uint32_t* texels, int width, int height);
// The smallest power of two not below the value; 0 for 0 or less.
int LightmapPowerOfTwo(int value);
