/*
 * Gives the sky boxes their common steps for drawing, showing and moving a box that surrounds the
 * camera. A box's pre-render callback turns its argument back into a behaviour, calls
 * WidenProjection and places the box at the followed camera; its post-render callback must put the
 * saved projection back, or the rest of the scene is drawn with the widened one. The remaining
 * functions serve the behaviour itself. No state is kept here: it lives in the behaviour's record,
 * the entity and the render context.
 */
#include "BoxSupport.h"

#include <cmath>

#include "BlockAccess.h"
#include "NuColor.h"
#include "NuRect.h"
#include "OX3dEntity.h"
#include "OXCamera.h"
#include "OXContext.h"
#include "OXMesh.h"
#include "OXRenderContext.h"
#include "OXScene.h"

namespace environmentbox {

namespace {

constexpr double WidePi = 3.141592654;
// Near plane 1 and far plane 200: far / (far - near), in the row-vector form.
constexpr float DepthScale = 1.0050251f;

// Whether the colour there was another.
bool WriteColor(uint8_t* where, uint32_t color)
{
    uint32_t previous = 0;
    // Copied by bytes because an address computed from a stride need not be aligned for a 32-bit
    // read.
    std::memcpy(&previous, where, sizeof(previous));
    if (previous == color)
        return false;
    std::memcpy(where, &color, sizeof(color));
    return true;
}

} // namespace

void* BehaviorArgument(const OXBehavior& behavior)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(behavior.GetID()));
}

OXBehavior* BehaviorOfArgument(OXRenderContext* renderContext, void* argument)
{
    OXContext* context = renderContext ? renderContext->GetOXContext() : nullptr;
    const auto id = static_cast<OX_ID>(reinterpret_cast<uintptr_t>(argument));
    return OXBehavior::Cast(OXGetObject(context, id));
}

void WidenProjection(OXRenderContext& renderContext, float distortion, NuMatrix& saved)
{
    NuRect view;
    renderContext.GetViewRect(&view);
    const float width = view.right - view.left;
    const float height = view.bottom - view.top;
    saved = renderContext.GetProjectionTransformationMatrix();
    // The caller's copy is filled before this return, so restoring it afterwards is correct even
    // when nothing was widened.
    if (height == 0.0f)
        return;
    const float scale = saved[0][0];
    // The scale is the cotangent of the horizontal half-angle; 0 stands for a quarter turn and
    // would otherwise divide by zero.
    const double halfAngle = scale != 0.0f ? std::atan(1.0 / scale) : WidePi / 2.0;
    const double fullAngle = std::fabs(2.0 * halfAngle);
    // With scale 1 the full angle is 90 degrees; distortion 0.2 adds a fifth of the remaining 90,
    // giving 108, so the half-angle is 54 and the new scale about 0.727.
    const double widened = ((WidePi - fullAngle) * distortion + fullAngle) * 0.5;
    NuMatrix projection;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            projection[row][column] = 0.0f;
    projection[0][0] = static_cast<float>(std::cos(widened) / std::sin(widened));
    // Keeps the picture's proportions: an 800 by 600 view turns 0.727 into about 0.969.
    projection[1][1] = projection[0][0] * width / height;
    projection[2][2] = DepthScale;
    projection[2][3] = 1.0f;
    // Depth 1 gives 0 and depth 200 gives 1 after the division by depth.
    projection[3][2] = -DepthScale;
    renderContext.SetProjectionTransformationMatrix(projection);
}

OX3dEntity* FollowedCamera(OXRenderContext* renderContext)
{
    if (!renderContext)
        return nullptr;
    if (OXCamera* camera = renderContext->GetAttachedCamera())
        return camera;
    return renderContext->GetViewpoint();
}

void ShowClearingBox(OXContext* context, OX3dEntity& entity, bool show)
{
    if ((entity.IsVisible() != 0) != show)
        entity.Show(show ? OX_SHOW : OX_HIDE);
    if (OXRenderContext* player = context ? context->GetPlayerRenderContext() : nullptr)
        player->SetClearBackground(show ? 0 : 1);
}

void MoveToCurrentScene(const OXBehaviorContext& context, OX3dEntity& entity, void (*hide)(OXContext*, OX3dEntity&))
{
    // Runs downwards because each removal shortens the list being walked.
    for (int index = entity.GetSceneInCount() - 1; index >= 0; --index)
        if (OXScene* scene = entity.GetSceneIn(index))
            scene->RemoveObjectFromScene(&entity, 1);
    OXScene* scene = context.Context ? context.Context->GetCurrentScene() : nullptr;
    OXBeObject* owner = context.Behavior->GetOwner();
    if (!scene || !owner)
        return;
    // The entity has already left its scenes, so returning here leaves it in none.
    if (!owner->IsInScene(scene) && owner->GetClassID() != OXCID_LEVEL)
        return;
    scene->AddObjectToScene(&entity, 1);
    if (!context.Behavior->IsParentScriptActiveInScene(scene))
        hide(context.Context, entity);
}

float ReadDistortion(const OXBehaviorContext& context, int parameter, float fallback)
{
    const BlockAccess block(context);
    const float distortion = block.Input(parameter, fallback);
    return distortion > 1.0f ? 1.0f : distortion;
}

void PaintVertices(const OXBehaviorContext& context, OX3dEntity& entity, int filteringParameter,
                   int additionalParameter)
{
    OXMesh* mesh = entity.GetCurrentMesh();
    if (!mesh)
        return;
    const BlockAccess block(context);
    const NuColor filtering = block.Input(filteringParameter, NuColor(1.0f, 1.0f, 1.0f, 0.5f));
    const NuColor additional = block.Input(additionalParameter, NuColor());
    const uint32_t diffuse = filtering.ToARGB();
    const uint32_t specular = additional.ToARGB();
    uint32_t diffuseStride = 0;
    uint32_t specularStride = 0;
    auto* colors = static_cast<uint8_t*>(mesh->GetColorsPtr(&diffuseStride));
    auto* speculars = static_cast<uint8_t*>(mesh->GetSpecularColorsPtr(&specularStride));
    const int count = mesh->GetVertexCount();
    // Colours the vertices already have leave the mesh's buffers as they are.
    bool changed = false;
    for (int vertex = 0; vertex < count; ++vertex) {
        // WriteColor stands on the right of |= so that it runs for each vertex; a short-circuiting
        // "changed ||" would stop painting after the first change.
        changed |= colors && WriteColor(colors + static_cast<size_t>(vertex) * diffuseStride, diffuse);
        changed |= speculars && WriteColor(speculars + static_cast<size_t>(vertex) * specularStride, specular);
    }
    if (changed)
        mesh->ColorsChanged();
}

} // namespace environmentbox
