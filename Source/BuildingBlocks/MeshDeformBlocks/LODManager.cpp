/*
 * Lowers the detail of entities that carry the attribute just before they are drawn, and undoes a
 * fade right after the draw. Play events, SetActive and the attribute callback attach PreRender to
 * an entity; it measures the entity, ComputeDetail turns the size into a face ratio and an alpha,
 * and ApplyLevelOfDetail applies them. A fade adds PostRender, which leads to RestoreFade. The
 * saved mesh, material states and vertex alphas hold one entity at a time, so a faded entity must
 * be restored before the next one is prepared. The attribute type must be registered first; until
 * then lookups find nothing.
 */
#include "LODManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "LODNumbers.h"
#include "MeshDeformTypes.h"
#include "NuBbox.h"
#include "NuColor.h"
#include "NuMatrix.h"
#include "OX3dEntity.h"
#include "OXAttributeManager.h"
#include "OXCamera.h"
#include "OXCharacter.h"
#include "OXContext.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"
#include "OXParameterTypeDesc.h"
#include "OXPatchMesh.h"
#include "OXRenderContext.h"

namespace {

constexpr uint32_t LODFunctionsMask = OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_PostProcess |
                                      OXMANAGER_FUNC_PostClearAll | OXMANAGER_FUNC_OnOXInit |
                                      OXMANAGER_FUNC_OnOXEnd | OXMANAGER_FUNC_OnOXPlay | OXMANAGER_FUNC_OnOXPause |
                                      OXMANAGER_FUNC_OnOXPostReset | OXMANAGER_FUNC_OnPreRender;
// Pins the combined value, so adding or dropping an event in the mask fails the build until this
// number is changed as well.
static_assert(LODFunctionsMask == 0x4203E9);

// Direct3D's numbering of the blend factors.
constexpr int BlendSourceAlpha = 5;
constexpr int BlendInverseSourceAlpha = 6;
// At or below this alpha the entity is not blended at all; its mesh is taken away for the draw.
constexpr float InvisibleAlpha = 0.001f;

// The attribute's objects, copied: callbacks may change the list.
std::vector<OXObject*> AttributeObjects(OXContext* context, int attributeType)
{
    OXAttributeManager* attributes = context ? context->GetAttributeManager() : nullptr;
    // A negative type means the attribute has not been registered yet; the empty result makes the
    // callers' loops do nothing.
    if (!attributes || attributeType < 0)
        return {};
    const XObjectPointerArray& list = attributes->GetGlobalAttributeListPtr(attributeType);
    return std::vector<OXObject*>(list.Begin(), list.End());
}

// Linear in the squared ratios between the two squared thresholds; a step at
// their middle when they meet or cross.
float Interpolate(float squaredRatio, float minimum, float maximum, float low, float high)
{
    const float a = minimum * minimum;
    const float b = maximum * maximum;
    // With thresholds 0.1 and 0.5, a is 0.01 and b is 0.25. A squared ratio of 0.13 lies halfway,
    // so outputs from 0.03 to 1 give 0.5 * 0.97 + 0.03 = 0.515. Ratios outside the range are
    // clamped to its ends. The test also keeps the division away from zero.
    if (b > a)
        return (std::clamp(squaredRatio, a, b) - a) / (b - a) * (high - low) + low;
    return squaredRatio < (a + b) * 0.5f ? low : high;
}

} // namespace

float ComputeScreenFactor(OXRenderContext* renderContext)
{
    OXCamera* camera = renderContext ? renderContext->GetAttachedCamera() : nullptr;
    if (!camera)
        return 1.0f;
    // The extent of the view at distance 1, from an angle in radians. For 90 degrees it is 2 *
    // tan(45°) = 2, which makes the factor 0.25.
    const float width = 2.0f * std::tan(camera->GetFov() * 0.5f);
    return 1.0f / (width * width);
}

LODManager::LODManager(OXContext* context) : OXBaseManager(context, LOD_MANAGER_GUID, LODManagerName)
{
    // Without a context neither the manager nor its parameter type is registered, and
    // m_AttributeType stays at -1.
    if (!m_Context)
        return;
    m_Context->RegisterNewManager(this);
    // RegisterAttribute names this parameter type by its GUID, so the type is registered here,
    // ahead of the attribute. The two functions supply the default value and the text form.
    if (OXParameterManager* parameters = m_Context->GetParameterManager()) {
        OXParameterTypeDesc description;
        description.TypeGuid = OXTYPE_LODOPTIONS;
        description.TypeName = "LOD Options";
        description.DefaultSize = sizeof(LODOptions);
        description.CreateFunction = LODOptionsDefault;
        description.StringFunction = LODOptionsText;
        parameters->RegisterParameterType(&description);
    }
}

LODManager::~LODManager() = default;

uint32_t LODManager::GetValidFunctionsMask() { return LODFunctionsMask; }

OXERROR LODManager::OnOXInit()
{
    RegisterAttribute();
    return OX_OK;
}

OXERROR LODManager::PostClearAll()
{
    // Registration is repeated after a clear so that m_AttributeType holds the index the attribute
    // manager gives now.
    RegisterAttribute();
    return OX_OK;
}

void LODManager::RegisterAttribute()
{
    OXAttributeManager* attributes = m_Context ? m_Context->GetAttributeManager() : nullptr;
    if (!attributes)
        return;
    // The category is added before the attribute is assigned to it. The manager passes itself as
    // the callback's argument, and AttributeCallback casts it back.
    attributes->AddCategory(LODAttributeCategory, 0);
    m_AttributeType = attributes->RegisterNewAttributeType(LODAttributeName, OXTYPE_LODOPTIONS, OXCID_3DENTITY,
                                                           OX_ATTRIBUT_SYSTEM);
    attributes->SetAttributeCategory(m_AttributeType, LODAttributeCategory);
    attributes->SetAttributeCallbackFunction(m_AttributeType, AttributeCallback, this);
}

// Tells a start after a reset from a resume. After a reset the settings return to their defaults
// and the manager becomes active; on a resume the earlier settings stay and the callbacks follow
// m_Active.
OXERROR LODManager::OnOXPlay()
{
    if (OXRenderContext* player = m_Context->GetPlayerRenderContext())
        m_ScreenFactor = ComputeScreenFactor(player);
    if (m_Context->IsReseted()) {
        m_GlobalLODFactor = 1.0f;
        m_Active = 0;
        m_BuildNormals = 0;
        AttachCallbacks(1);
        m_Active = 1;
    } else {
        // With m_Active at 0 this takes the detaching path, which also puts the entities back to
        // full detail.
        AttachCallbacks(m_Active);
    }
    return OX_OK;
}

OXERROR LODManager::OnOXPause()
{
    // m_Active is left alone so that OnOXPlay can tell on resuming whether to attach again.
    AttachCallbacks(0);
    return OX_OK;
}

OXERROR LODManager::OnOXPostReset()
{
    // Callbacks are removed and the flag cleared here; the next play after a reset turns the
    // manager on again.
    if (m_Active) {
        AttachCallbacks(0);
        m_Active = 0;
    }
    return OX_OK;
}

OXERROR LODManager::OnPreRender(OXRenderContext* renderContext)
{
    // Refreshes the factor for the context about to be drawn, so contexts whose cameras have
    // different fields of view get their own value. The work is skipped when no entity has the
    // attribute.
    if (m_Active && !AttributeObjects(m_Context, m_AttributeType).empty())
        m_ScreenFactor = ComputeScreenFactor(renderContext);
    return OX_OK;
}

void LODManager::SetActive(int active)
{
    // Passing the current value again does nothing, which keeps the same callback from being added
    // a second time. During a change m_Active still holds the old value.
    if (active != m_Active)
        AttachCallbacks(active);
    m_Active = active;
}

void LODManager::AttachCallbacks(int attach)
{
    for (OXObject* object : AttributeObjects(m_Context, m_AttributeType)) {
        if (attach)
            AttachObject(OXBeObject::Cast(object));
        else
            DetachObject(OXBeObject::Cast(object));
    }
}

// Adds the callback and nothing more; the detail changes when the object is next drawn. Objects
// that are not render objects are passed over.
void LODManager::AttachObject(OXBeObject* object)
{
    if (OXRenderObject* renderObject = OXRenderObject::Cast(object))
        renderObject->AddPreRenderCallback(PreRender, this, 0);
}

void LODManager::DetachObject(OXBeObject* object)
{
    OX3dEntity* entity = OX3dEntity::Cast(object);
    if (!entity)
        return;
    entity->RemovePreRenderCallback(PreRender, this);
    if (const LODOptions* options = GetLODOptions(entity)) {
        // The largest face ratio with an alpha of 1 returns the entity to its top detail without
        // starting a fade. The options are copied first so that the values stay fixed while the
        // entity is being changed.
        const LODOptions copy = *options;
        ApplyLevelOfDetail(entity, copy.FacesMag, 1.0f, copy);
    }
}

// Returns a pointer into the attribute's own data, so writing through it changes the entity's
// options. The size test rejects data too short to hold the whole structure. Fetch the pointer
// again after attributes change; do not keep it.
LODOptions* LODManager::GetLODOptions(OXBeObject* object)
{
    if (!object || m_AttributeType < 0)
        return nullptr;
    OXParameterOut* parameter = object->GetAttributeParameter(m_AttributeType);
    if (!parameter || parameter->GetDataSize() < static_cast<int>(sizeof(LODOptions)))
        return nullptr;
    return static_cast<LODOptions*>(parameter->GetReadDataPtr(0));
}

void LODManager::ComputeDetail(float squaredRatio, const LODOptions& options, float& faceRatio, float& alpha)
{
    if (!std::isfinite(squaredRatio)) {
        faceRatio = options.FacesMag;
        alpha = 1.0f;
        return;
    }
    faceRatio = Interpolate(squaredRatio, options.ScreenMin, options.ScreenMag, options.FacesMin, options.FacesMag);
    alpha = 1.0f;
    if (options.Flags & LOD_ALPHA) {
        const float c = options.ScreenAlphaMin * options.ScreenAlphaMin;
        const float d = options.ScreenAlphaMag * options.ScreenAlphaMag;
        // The fade follows the same squared scale as the faces. With alpha thresholds 0.05 and
        // 0.1, c is 0.0025 and d is 0.01, so a squared ratio of 0.00625 gives 0.00375 / 0.0075 =
        // 0.5. Thresholds that meet or cross become a step at their middle.
        if (d > c)
            alpha = squaredRatio < c ? 0.0f : (std::min(squaredRatio, d) - c) / (d - c);
        else
            alpha = squaredRatio < (c + d) * 0.5f ? 0.0f : 1.0f;
    }
}

void LODManager::PreRender(OXRenderContext* renderContext, OXRenderObject* object, void* argument)
{
    auto* manager = static_cast<LODManager*>(argument);
    OX3dEntity* entity = OX3dEntity::Cast(object);
    const LODOptions* found = manager ? manager->GetLODOptions(entity) : nullptr;
    if (!found)
        return;
    // Works on a copy, since the calls below change the entity while the options are still in use.
    const LODOptions options = *found;
    const NuBbox& box = entity->GetBoundingBox(0);
    const NuVector diagonal = box.Max - box.Min;
    const float squaredSize = diagonal.SquareMagnitude();
    OXCamera* camera = renderContext ? renderContext->GetAttachedCamera() : nullptr;
    if (!camera)
        return;
    const NuMatrix& cameraWorld = camera->GetWorldMatrix();
    // Projects the offset between the two origins onto the camera's axis, so this is depth and not
    // straight-line distance: moving sideways at the same depth leaves the detail unchanged.
    const float depth = DotProduct(entity->GetWorldMatrix().GetRow(3) - cameraWorld.GetRow(3), cameraWorld.GetRow(2));
    // The ratio stays squared to avoid a root. A diagonal of 2 at depth 10 with a factor of 0.25
    // gives 4 / 100 * 0.25 = 0.01, a plain ratio of 0.1. Zero depth gives infinity, or NaN for an
    // empty box.
    const float squaredRatio = squaredSize / (depth * depth) * manager->m_ScreenFactor;
    float faceRatio = 0.0f;
    float alpha = 1.0f;
    ComputeDetail(squaredRatio, options, faceRatio, alpha);
    // The global factor scales measured results only, so the full detail chosen for a ratio that
    // is not finite is kept. Products above 1 do no harm to the mesh choice, which is capped, or
    // to the alpha, which fades only below 1.
    if (std::isfinite(squaredRatio)) {
        faceRatio *= manager->m_GlobalLODFactor;
        alpha *= manager->m_GlobalLODFactor;
    }
    manager->ApplyLevelOfDetail(entity, faceRatio, alpha, options);
}

void LODManager::ApplyLevelOfDetail(OX3dEntity* entity, float faceRatio, float alpha, const LODOptions& options)
{
    if (!entity)
        return;
    // The mesh is chosen first because the fade, progressive and patch steps below work on
    // whichever mesh is current.
    if ((options.Flags & LOD_MULTIPLEMESHES) && entity->GetMeshCount() >= 2) {
        int most = 0;
        for (int index = 0; index < entity->GetMeshCount(); ++index)
            if (OXMesh* mesh = entity->GetMesh(index))
                most = std::max(most, mesh->GetFaceCount());
        const int target = std::min(most, ClampToInt(static_cast<double>(most) * faceRatio));
        OXMesh* chosen = nullptr;
        int best = most;
        for (int index = 0; index < entity->GetMeshCount(); ++index) {
            OXMesh* mesh = entity->GetMesh(index);
            const int difference = mesh ? mesh->GetFaceCount() - target : -1;
            // Picks the mesh with the fewest faces that still reaches the target. For 1000, 400
            // and 100 faces and a ratio of 0.3 the target is 300, the differences are 700, 100 and
            // -200, and the 400-face mesh wins. Missing meshes count as -1 and drop out; on a tie
            // the first one stays. If none qualifies, the current mesh is kept.
            if (difference >= 0 && difference < best) {
                best = difference;
                chosen = mesh;
            }
        }
        if (chosen)
            entity->SetCurrentMesh(chosen, 0);
    }
    if ((options.Flags & LOD_CHARACTERANIMATION) && entity->GetClassID() == OXCID_CHARACTER)
        if (OXCharacter* character = OXCharacter::Cast(entity))
            character->SetAnimationLevelOfDetail(faceRatio);

    OXMesh* mesh = entity->GetCurrentMesh();
    // Saved after the choice above, so a hidden entity gets back the mesh picked for this draw.
    m_SavedMesh = mesh;
    if (!mesh)
        return;
    if ((options.Flags & LOD_ALPHA) && alpha < 1.0f) {
        entity->AddPostRenderCallback(PostRender, this, 1);
        if (!(alpha > InvisibleAlpha)) {
            // A null mesh hides the entity for this draw. RestoreFade recognises that state and
            // returns the saved mesh without touching the materials.
            entity->SetCurrentMesh(nullptr, 0);
            return;
        }
        m_MaterialStates.Resize(std::max(mesh->GetMaterialCount(), 0));
        for (int index = 0; index < m_MaterialStates.Size(); ++index) {
            OXMaterial* material = mesh->GetMaterial(index);
            // A missing material keeps its slot, so the saved states stay aligned with the mesh's
            // material indices.
            if (!material)
                continue;
            NuColor diffuse = material->GetDiffuse();
            m_MaterialStates[index] = LODMaterialState{ diffuse.a, material->GetSourceBlend(), material->GetDestBlend(),
                                                        material->AlphaBlendEnabled() };
            material->SetSourceBlend(BlendSourceAlpha);
            material->SetDestBlend(BlendInverseSourceAlpha);
            material->EnableAlphaBlend(1);
            // Scales the material's own alpha instead of replacing it: 0.8 at a fade of 0.5
            // becomes 0.4. The original value has been saved just above.
            diffuse.a *= alpha;
            material->SetDiffuse(diffuse);
        }
        uint32_t stride = 0;
        auto* colors = mesh->GetLitMode() == 0 ? static_cast<uint8_t*>(mesh->GetColorsPtr(&stride)) : nullptr;
        if (colors) {
            m_VertexAlphas.Resize(std::max(mesh->GetVertexCount(), 0));
            for (int index = 0; index < m_VertexAlphas.Size(); ++index) {
                // Alpha is the fourth byte of a vertex's colour, and stride is the number of bytes
                // from one vertex to the next. An alpha of 200 at a fade of 0.5 becomes 100.
                uint8_t& vertexAlpha = colors[static_cast<size_t>(index) * stride + 3];
                m_VertexAlphas[index] = vertexAlpha;
                vertexAlpha = static_cast<uint8_t>(ClampToInt(static_cast<double>(vertexAlpha) * alpha));
            }
            mesh->ColorsChanged();
        } else {
            // Emptying the list stops RestoreFade from writing alphas saved from an earlier mesh
            // into this one.
            m_VertexAlphas.Resize(0);
        }
    }
    if (mesh->IsProgressive()) {
        // A mesh of 1000 vertices at a ratio of 0.25 is drawn with 250. This branch returns, so a
        // progressive mesh never reaches the patch step.
        mesh->SetRenderedVertexCount(ClampToInt(static_cast<double>(mesh->GetVertexCount()) * faceRatio));
        if (m_BuildNormals)
            mesh->SetFlags(mesh->GetFlags() + OX_MESH_PROGRESSIVE_NORMALS);
        return;
    }
    if ((options.Flags & LOD_PATCHMESH) && mesh->GetClassID() == OXPatchMesh::ClassID)
        if (OXPatchMesh* patch = OXPatchMesh::Cast(mesh))
            patch->SetTessellationLevel(PatchLevel(faceRatio));
}

void LODManager::PostRender(OXRenderContext*, OXRenderObject* object, void* argument)
{
    if (auto* manager = static_cast<LODManager*>(argument))
        manager->RestoreFade(OX3dEntity::Cast(object));
}

void LODManager::RestoreFade(OX3dEntity* entity)
{
    if (!entity)
        return;
    OXMesh* mesh = entity->GetCurrentMesh();
    // No current mesh means the entity was hidden, so there are no material or vertex changes to
    // undo.
    if (!mesh) {
        if (m_SavedMesh)
            entity->SetCurrentMesh(m_SavedMesh, 0);
        return;
    }
    // The smaller count keeps the loop inside both lists if the mesh's materials changed in number
    // since the save.
    const int materials = std::min(mesh->GetMaterialCount(), m_MaterialStates.Size());
    for (int index = 0; index < materials; ++index) {
        OXMaterial* material = mesh->GetMaterial(index);
        if (!material)
            continue;
        const LODMaterialState& state = m_MaterialStates[index];
        material->SetSourceBlend(state.SourceBlend);
        material->SetDestBlend(state.DestBlend);
        material->EnableAlphaBlend(state.AlphaBlend);
        // The colour is read again and only its alpha replaced, so a change to red, green or blue
        // made during the draw survives.
        NuColor diffuse = material->GetDiffuse();
        diffuse.a = state.DiffuseAlpha;
        material->SetDiffuse(diffuse);
    }
    uint32_t stride = 0;
    auto* colors = mesh->GetLitMode() == 0 ? static_cast<uint8_t*>(mesh->GetColorsPtr(&stride)) : nullptr;
    if (!colors)
        return;
    const int vertices = std::min(mesh->GetVertexCount(), m_VertexAlphas.Size());
    for (int index = 0; index < vertices; ++index)
        colors[static_cast<size_t>(index) * stride + 3] = m_VertexAlphas[index];
}

// Outside play, a newly set attribute gets the flags that fit its entity: character, several
// meshes or a patch mesh. Flags are only added, and the alpha fade is left to the user. During
// play the entity gets its render callback at once if the manager is active.
void LODManager::AttributeCallback(int, int set, OXBeObject* object, void* argument)
{
    auto* manager = static_cast<LODManager*>(argument);
    if (!manager || !object)
        return;
    if (!set) {
        manager->DetachObject(object);
        return;
    }
    OXContext* context = manager->GetOXContext();
    if (context && !context->IsPlaying()) {
        OX3dEntity* entity = OX3dEntity::Cast(object);
        LODOptions* options = manager->GetLODOptions(object);
        if (!entity || !options)
            return;
        if (entity->GetClassID() == OXCID_CHARACTER)
            options->Flags |= LOD_CHARACTERANIMATION;
        if (entity->GetMeshCount() > 1)
            options->Flags |= LOD_MULTIPLEMESHES;
        if (OXMesh* mesh = entity->GetCurrentMesh(); mesh && mesh->GetClassID() == OXPatchMesh::ClassID)
            options->Flags |= LOD_PATCHMESH;
    } else if (manager->m_Active) {
        manager->AttachObject(object);
    }
}
