#pragma once
// The level-of-detail manager: every 3D entity with the "LOD Object"
// attribute gets a pre-render callback that measures how large the entity
// looks through the drawing context's camera and lowers its detail: one of
// its meshes by face count, a character's animation detail, a progressive
// mesh's vertex count, a patch mesh's tessellation, and a fade by alpha
// whose material and vertex-colour changes last for that one draw.
#include <cstdint>

#include "LODOptions.h"
#include "OXBaseManager.h"
#include "XArray.h"

class OX3dEntity;
class OXBeObject;
class OXMesh;
class OXRenderObject;

constexpr const char* LODManagerName = "LOD (Level Of Detail)";
constexpr const char* LODAttributeName = "LOD Object";
constexpr const char* LODAttributeCategory = "LOD (Level Of Detail)";

// A material's state before a fade changed it.
struct LODMaterialState
{
    float DiffuseAlpha = 1.0f;
    int32_t SourceBlend = 0;
    int32_t DestBlend = 0;
    int32_t AlphaBlend = 0;
};
static_assert(sizeof(LODMaterialState) == 16, "one saved material state is four 32-bit fields");

class LODManager : public OXBaseManager
{
public:
    explicit LODManager(OXContext* context);
    ~LODManager() override;

    OXERROR PostClearAll() override;
    OXERROR OnOXInit() override;
    OXERROR OnOXPostReset() override;
    OXERROR OnOXPause() override;
    OXERROR OnOXPlay() override;
    OXERROR OnPreRender(OXRenderContext* renderContext) override;
    uint32_t GetValidFunctionsMask() override;

    void RegisterAttribute();
    int GetAttributeType() const { return m_AttributeType; }

    void SetActive(int active);
    int IsActive() const { return m_Active; }
    void AttachCallbacks(int attach);
    void DetachObject(OXBeObject* object);
    // The options the object's attribute holds; null without the attribute.
    LODOptions* GetLODOptions(OXBeObject* object);
    void ApplyLevelOfDetail(OX3dEntity* entity, float faceRatio, float alpha, const LODOptions& options);

    float GetScreenFactor() const { return m_ScreenFactor; }
    float GetGlobalLODFactor() const { return m_GlobalLODFactor; }
    void SetGlobalLODFactor(float factor) { m_GlobalLODFactor = factor; }
    int GetBuildNormals() const { return m_BuildNormals; }
    void SetBuildNormals(int build) { m_BuildNormals = build; }

    // The face ratio and alpha for a squared screen ratio; a ratio that is
    // not finite (an entity in the camera's plane, an empty box) gets full
    // detail.
    static void ComputeDetail(float squaredRatio, const LODOptions& options, float& faceRatio, float& alpha);

    // Render callbacks, the manager as argument.
    static void PreRender(OXRenderContext* renderContext, OXRenderObject* object, void* manager);
    static void PostRender(OXRenderContext* renderContext, OXRenderObject* object, void* manager);
    static void AttributeCallback(int attributeType, int set, OXBeObject* object, void* manager);

private:
    void AttachObject(OXBeObject* object);
    void RestoreFade(OX3dEntity* entity);

    int m_AttributeType = -1;
    float m_ScreenFactor = 1.0f;
    XArray<LODMaterialState> m_MaterialStates;
    XArray<uint8_t> m_VertexAlphas;
    OXMesh* m_SavedMesh = nullptr;
    int m_Active = 0;
    float m_GlobalLODFactor = 1.0f;
    int m_BuildNormals = 0;
};

// 1 / (2 tan(fov / 2))² of the context's camera; 1 without one.
float ComputeScreenFactor(OXRenderContext* renderContext);
