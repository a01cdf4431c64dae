/*
 * Draws a caster as a black shape on a white texture, seen from a light, and fades it with
 * distance. RenderShadowTexture records the background material's colour and texture, the attached
 * camera and the render states, then has FitCamera aim and move the shadow camera. Once the
 * texture is the render target, DrawSilhouette walks the entity tree and lays the fade over it.
 * What was recorded is put back at the end even when the target could not be set, but the shadow
 * camera keeps its new place and orientation.
 */
#include <algorithm>
#include <cmath>

#include "NuBbox.h"
#include "NuColor.h"
#include "NuTransformPoints.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXLight.h"
#include "OXMaterial.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXTexture.h"
#include "RenderStateRecord.h"
#include "ScreenQuads.h"
#include "ShadowCaster.h"

namespace {

// The Save call in RenderShadowTexture lists these same states. A state that the silhouette draw
// changes without being in that list would leak into the rest of the frame.
enum SilhouetteRenderState : int {
    DepthTestState = 7,
    DepthWriteState = 14,
    AlphaTestState = 15,
    SourceBlendState = 19,
    DestinationBlendState = 20,
    CullState = 22,
    DepthFunctionState = 23,
    AlphaBlendState = 27,
    FogState = 28,
    TexturePerspectiveState = 128,
};
constexpr uint32_t CullClockwise = 2;
constexpr uint32_t BlendZero = 1;
constexpr uint32_t BlendOne = 2;
// Render options the texture's render leaves out, and the clear it makes.
constexpr uint32_t UseCameraRatio = 8;
constexpr uint32_t BufferSwapping = 128;
constexpr uint32_t ClearDepthBackViewport = 0x130;
constexpr uint32_t HierarchicalHide = 0x200;
constexpr float MinimumFadeRange = 0.0001f;
constexpr float LookedAtCosine = 0.9999f;

// The material colours the silhouette draw replaces, one save area a mesh.
struct SavedColors
{
    NuColor Diffuse;
    NuColor Emissive;
    NuColor Ambient;
};
static_assert(sizeof(SavedColors) == 48);

// Runs before a material group is drawn. The colours are saved first because the material itself
// is changed, and it is made current again afterwards so that the draw takes up the black.
void BlackenGroup(OXRenderContext* renderContext, OX3dEntity*, OXMesh*, OXMaterial* material, void* argument)
{
    if (!material || !argument)
        return;
    auto* saved = static_cast<SavedColors*>(argument);
    saved->Diffuse = material->GetDiffuse();
    saved->Emissive = material->GetEmissive();
    saved->Ambient = material->GetAmbient();
    const NuColor black(0.0f, 0.0f, 0.0f, 1.0f);
    material->SetDiffuse(black);
    material->SetEmissive(black);
    material->SetAmbient(black);
    material->SetAsCurrent(renderContext, 1, 0);
}

// Skips the same null cases as BlackenGroup, so it never writes back colours that were not saved.
void RestoreGroup(OXRenderContext*, OX3dEntity*, OXMesh*, OXMaterial* material, void* argument)
{
    if (!material || !argument)
        return;
    const auto* saved = static_cast<const SavedColors*>(argument);
    material->SetDiffuse(saved->Diffuse);
    material->SetEmissive(saved->Emissive);
    material->SetAmbient(saved->Ambient);
}

// The caster is one flat colour, so the order of its faces does not matter and depth is neither
// tested nor written. Blending is off so that the black replaces the white outright.
void SetSilhouetteStates(OXRenderContext& renderContext)
{
    renderContext.SetCurrentMaterial(nullptr, 1);
    renderContext.SetState(AlphaTestState, 0);
    renderContext.SetState(TexturePerspectiveState, 0);
    renderContext.SetState(CullState, CullClockwise);
    renderContext.SetState(SourceBlendState, BlendOne);
    renderContext.SetState(DestinationBlendState, BlendZero);
    renderContext.SetState(AlphaBlendState, 0);
    renderContext.SetState(DepthTestState, 0);
    renderContext.SetState(DepthWriteState, 0);
}

// Puts the camera at the light looking at the caster's box, then back along
// its view until the box fills it; answers the box's extent across the view.
void FitCamera(OXCamera& camera, OXLight& light, const NuBbox& box, ShadowSilhouette& silhouette)
{
    NuVector lightPosition;
    light.GetPosition(&lightPosition, nullptr);
    const NuVector centre = box.GetCenter();
    camera.SetPosition(&lightPosition, nullptr, 0);
    camera.LookAt(&centre, nullptr, 0);
    // LookAt keeps the world's up and will not turn a camera to look
    // straight up or down, as at a caster right under its light.
    const NuVector toCentre = centre - lightPosition;
    NuVector axis;
    camera.GetOrientation(&axis, nullptr, nullptr, nullptr);
    // A cosine below 0.9999 means the view is more than about 0.8 degrees off the centre. A light
    // exactly at the centre gives no direction to normalize, so that case keeps what LookAt left.
    if (toCentre.SquareMagnitude() > 0.0f && axis.Dot(Normalize(toCentre)) < LookedAtCosine) {
        const NuVector direction = Normalize(toCentre);
        // The world's z axis serves as up here because the y axis would be parallel to a vertical
        // view.
        const NuVector north(0.0f, 0.0f, 1.0f);
        camera.SetOrientation(&direction, &north, nullptr, nullptr, 0);
    }
    // The corners are taken in the camera's own space, so x and y measure across the view and z
    // measures depth.
    NuVector corners[8];
    GetTransformedBoxCorners(box, camera.GetInverseWorldMatrix(), corners);
    NuVector lowest = corners[0];
    NuVector highest = corners[0];
    for (const NuVector& corner : corners) {
        lowest = Minimize(lowest, corner);
        highest = Maximize(highest, corner);
    }
    silhouette.Width = highest.x - lowest.x;
    silhouette.Height = highest.y - lowest.y;
    // Half the larger extent over the tangent of half the field of view is the distance at which
    // that extent just fits. With extents 2 and 1 and a field of 0.2, this is 1 / tan(0.1), about
    // 9.97.
    const float reach = std::max(silhouette.Width, silhouette.Height) / 2.0f / std::tan(camera.GetFov() / 2.0f);
    // Moves along the camera's own z axis until the box's nearest depth equals the reach: a
    // nearest depth of 50 with a reach of 9.97 moves it 40.03 forward, and a negative result moves
    // it back. Width and Height stay valid because x and y do not change.
    camera.Translate(0.0f, 0.0f, lowest.z - reach, &camera, 0);
}

void DrawSilhouette(OX3dEntity& caster, OXRenderContext& renderContext, OXCamera& camera, OXTexture& texture,
                    float tint, bool soft)
{
    SetSilhouetteStates(renderContext);
    // These three matrices are kept here because the drawing below overwrites them, the world
    // matrix once for each mesh drawn.
    const NuMatrix view = renderContext.GetViewTransformationMatrix();
    const NuMatrix projection = renderContext.GetProjectionTransformationMatrix();
    const NuMatrix world = renderContext.GetWorldTransformationMatrix();
    renderContext.SetViewTransformationMatrix(camera.GetInverseWorldMatrix());
    NuMatrix cameraProjection;
    camera.ComputeProjectionMatrix(cameraProjection);
    renderContext.SetProjectionTransformationMatrix(cameraProjection);
    DrawCasterHierarchy(caster, renderContext);
    // The silhouette lightens towards white as the light goes away.
    const NuRect whole(0.0f, 0.0f, static_cast<float>(texture.GetWidth()), static_cast<float>(texture.GetHeight()));
    const NuColor fade(tint, tint, tint, tint);
    DrawTintQuad(renderContext, whole, fade, fade);
    if (soft)
        DrawTintQuad(renderContext, whole, NuColor(1.0f, 1.0f, 1.0f, 1.0f), NuColor(0.2f, 0.2f, 0.2f, 1.0f));
    renderContext.SetWorldTransformationMatrix(world);
    renderContext.SetProjectionTransformationMatrix(projection);
    renderContext.SetViewTransformationMatrix(view);
    renderContext.SetState(DepthTestState, 1);
}

} // namespace

// A hierarchically hidden entity ends its whole branch, while one that is merely invisible, or has
// no mesh, is skipped itself and its children are still visited.
void DrawCasterHierarchy(OX3dEntity& entity, OXRenderContext& renderContext)
{
    if (entity.GetObjectFlags() & HierarchicalHide)
        return;
    OXMesh* mesh = entity.GetCurrentMesh();
    if (entity.IsVisible() && mesh && mesh->IsVisible()) {
        renderContext.SetWorldTransformationMatrix(entity.GetWorldMatrix());
        // One save area serves all groups of the mesh, which relies on each group being restored
        // before the next is blackened. It lives on the stack, so both callbacks must be removed
        // before this block ends.
        SavedColors saved;
        mesh->AddMaterialGroupPreRenderCallback(BlackenGroup, &saved, 0);
        mesh->AddMaterialGroupPostRenderCallback(RestoreGroup, &saved, 0);
        mesh->Render(&renderContext, &entity);
        mesh->RemoveMaterialGroupPreRenderCallback(BlackenGroup, &saved);
        mesh->RemoveMaterialGroupPostRenderCallback(RestoreGroup, &saved);
    }
    for (int child = 0; child < entity.GetChildrenCount(); ++child)
        if (OX3dEntity* next = entity.GetChild(child))
            DrawCasterHierarchy(*next, renderContext);
}

ShadowSilhouette RenderShadowTexture(OX3dEntity& caster, OXRenderContext& renderContext, OXTexture& texture,
                                     OXLight& light, OXCamera& camera, float minimum, float maximum, bool soft)
{
    ShadowSilhouette silhouette;
    OXMaterial* background = renderContext.GetBackgroundMaterial();
    OXCamera* attached = renderContext.GetAttachedCamera();
    OXTexture* backgroundTexture = background ? background->GetTexture(0) : nullptr;
    const NuColor backgroundColor = background ? background->GetDiffuse() : NuColor();
    RenderStateRecord states;
    states.Save(renderContext, { DepthTestState, DepthWriteState, AlphaTestState, SourceBlendState,
                                 DestinationBlendState, CullState, DepthFunctionState, AlphaBlendState, FogState,
                                 TexturePerspectiveState });

    const NuBbox box = caster.GetHierarchicalBox(0);
    NuVector lightPosition;
    light.GetPosition(&lightPosition, nullptr);
    const float distance = (lightPosition - box.GetCenter()).Magnitude();
    // Runs from 0 at the minimum distance to 1 at the maximum: with limits 10 and 50, a distance
    // of 30 gives 20 / 40 = 0.5. The floor on the divisor avoids a division by zero when the
    // limits are equal.
    const float tint = std::clamp((std::min(distance, maximum) - minimum) / std::max(maximum - minimum, MinimumFadeRange),
                                  0.0f, 1.0f);
    silhouette.InRange = distance < maximum;
    // Clearing paints the texture white.
    if (background) {
        background->SetDiffuse(NuColor(1.0f, 1.0f, 1.0f, 1.0f));
        background->SetTexture0(nullptr);
    }
    // Runs even out of range, so the returned extents are always filled in.
    FitCamera(camera, light, box, silhouette);
    renderContext.AttachViewpointToCamera(&camera);
    if (renderContext.SetRenderTarget(&texture, 0)) {
        const uint32_t options = renderContext.GetCurrentRenderOptions() & ~(UseCameraRatio | BufferSwapping);
        renderContext.PrepareCameras(options);
        // The clear is made out of range too, so an earlier silhouette does not linger in the
        // texture.
        renderContext.Clear(ClearDepthBackViewport, 0);
        if (silhouette.InRange)
            DrawSilhouette(caster, renderContext, camera, texture, tint, soft);
        renderContext.BackToFront(options);
        renderContext.SetRenderTarget(nullptr, 0);
    }
    if (attached)
        renderContext.AttachViewpointToCamera(attached);
    else
        renderContext.DetachViewpointFromCamera();
    // The cameras are prepared again because the earlier call set the context up for the shadow
    // camera and the texture.
    renderContext.PrepareCameras(renderContext.GetCurrentRenderOptions());
    if (background) {
        background->SetTexture0(backgroundTexture);
        background->SetDiffuse(backgroundColor);
    }
    states.Restore(renderContext);
    return silhouette;
}
