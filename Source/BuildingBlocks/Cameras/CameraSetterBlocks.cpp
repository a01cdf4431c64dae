// The blocks that set one property of a camera or pick the viewing camera.
#include <cmath>

#include "BlockAccess.h"
#include "CameraBlocks.h"
#include "CamerasPlugin.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXRenderContext.h"
#include "OXSceneParameterTypes.h"

namespace {

// SetCameraTarget compares for equality with this, so just this one version gets the older
// behaviour.
constexpr uint32_t FirstVersion = 0x00010000;
// Blocks with a version below this hold the zoom as a percentage; from here on it is a plain
// factor.
constexpr uint32_t PercentZoomBelow = 0x00020000;
constexpr float PercentToFraction = 0.01f;
// Half the width of 36 mm film: the lens of focal length f sees 2 atan(18 / f).
constexpr float HalfFilmWidth = 18.0f;
// 50 degrees in radians, the unit SetFov of the camera takes; the same angle as the prototype's
// default.
constexpr float FiftyDegrees = 0.87266463f;

// Null stands for a target that cannot be used as a camera; the callers answer it with
// TargetError.
OXCamera* TargetCamera(const BlockAccess& block) { return OXCamera::Cast(block.TargetObject()); }

// The setters share this pin pair, so a block here differs only in its parameters, flags and
// function.
void DeclareInOut(OXBehaviorPrototype& prototype)
{
    prototype.DeclareInput("In");
    prototype.DeclareOutput("Out");
}

// Works on the render context instead of a target. Without a render context the output is set to
// null and the block still succeeds, so a graph must be ready for an empty camera.
int GetCurrentCamera(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXRenderContext* renderContext = block.RenderContext();
    block.SetOutputObject(0, renderContext ? renderContext->GetAttachedCamera() : nullptr);
    return BlockAccess::Done;
}

// The target is checked before Switch, so a target that is no camera ends the block before its
// pins are handled.
int SetAsActiveCamera(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    block.Switch();
    // Having no render context is no error: nothing is attached and the block is done.
    if (OXRenderContext* renderContext = block.RenderContext())
        renderContext->AttachViewpointToCamera(camera);
    return BlockAccess::Done;
}

// Behaves in two ways by block version, so that older compositions keep their result. A missing
// entity is an error in the first version, but removes the target in later ones.
int SetCameraTarget(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    block.Switch();
    OX3dEntity* entity = block.EntityInput(0);
    if (block.Version() == FirstVersion) {
        // The first version moves a target the camera has instead of replacing it.
        if (!entity)
            return BlockAccess::ParameterError;
        NuVector position;
        entity->GetPosition(&position);
        // Here the camera keeps its target object, which jumps to the entity's position once; it
        // does not follow the entity afterwards. Only a camera without a target takes the entity
        // itself.
        if (OX3dEntity* current = camera->GetTarget()) {
            current->SetPosition(&position, nullptr, 0);
            return BlockAccess::Done;
        }
        camera->SetTarget(entity);
        return BlockAccess::Done;
    }
    // Only a plain 3D entity becomes the target; anything else removes it.
    const bool plainEntity = entity && entity->GetClassID() == OXCID_3DENTITY;
    camera->SetTarget(plainEntity ? entity : nullptr);
    return BlockAccess::Done;
}

// Both planes are written on each run, and the fallbacks repeat the defaults of the prototype.
// Input 0 is the near plane, input 1 the far one.
int SetClippingPlanes(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    camera->SetNearClip(block.Input(0, 0.1f));
    camera->SetFarClip(block.Input(1, 200.0f));
    block.Switch();
    return BlockAccess::Done;
}

// The angle goes to the camera in radians, unconverted.
int SetFov(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    camera->SetFov(block.Input(0, FiftyDegrees));
    block.Switch();
    return BlockAccess::Done;
}

int SetProjection(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    block.Switch();
    // The number is handed on unchanged, so the values that CamerasInit gives "Projection Mode"
    // have to agree with the engine's projection constants.
    camera->SetProjectionType(block.Input(0, static_cast<int>(OX_PERSPECTIVEPROJECTION)));
    return BlockAccess::Done;
}

// Turns a lens length into a field of view: 50 mm gives 2 atan(18 / 50), about 39.6 degrees, and
// 18 mm gives 90. Longer lenses see less, so the picture is magnified.
int SetZoom(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    const float focalLength = block.Input(0, 50.0f);
    // Written as a negated comparison so that NaN is refused along with zero and negative lengths.
    if (!(focalLength > 0.0f))
        return BlockAccess::ParameterError;
    camera->SetFov(2.0f * std::atan(HalfFilmWidth / focalLength));
    block.Switch();
    return BlockAccess::Done;
}

int OrthographicZoom(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    float zoom = block.Input(0, 1.0f);
    // An older block that stores 150 ends up with the factor 1.5, the same as a newer one that
    // stores 1.5.
    if (block.Version() < PercentZoomBelow)
        zoom *= PercentToFraction;
    camera->SetOrthographicZoom(zoom);
    return BlockAccess::Done;
}

// Moves the camera along its own Z axis, whichever way it faces, because it is passed as its own
// reference.
int Dolly(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXCamera* camera = TargetCamera(block);
    if (!camera)
        return BlockAccess::TargetError;
    block.Switch();
    const float translation = block.Input(0, 1.0f);
    const bool hierarchy = block.BoolInput(1, true);
    // The last argument is the inverse of "Hierarchy": TRUE passes 0, the value Vertigo and Camera
    // Orbit use for their moves.
    camera->Translate(0.0f, 0.0f, translation, camera, hierarchy ? 0 : 1);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateGetCurrentCameraPrototype(OXBehaviorPrototype** result)
{
    // No TargetableBlock flag here, unlike the other blocks of this group: the function never asks
    // for a target.
    return MakeBlockPrototype(result, "Get Current Camera", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.DeclareOutParameter("Current Camera", CAMERAS_TYPE_CAMERA);
        prototype.SetFunction(GetCurrentCamera);
    });
}

OXERROR CreateSetAsActiveCameraPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set As Active Camera", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetAsActiveCamera);
    });
}

OXERROR CreateSetCameraTargetPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Camera Target", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // SetCameraTarget reads this as entity input 0.
        prototype.DeclareInParameter("Target", OXTYPE_3DENTITY);
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetCameraTarget);
    });
}

OXERROR CreateSetClippingPlanesPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Clipping Planes", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // The order matters: the function reads near as 0 and far as 1.
        prototype.DeclareInParameter("Near Clip", OXTYPE_FLOAT, "0.1");
        prototype.DeclareInParameter("Far Clip", OXTYPE_FLOAT, "200");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetClippingPlanes);
    });
}

OXERROR CreateSetFovPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set FOV", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // The default reads as 50 degrees, the angle FiftyDegrees holds.
        prototype.DeclareInParameter("Angle", OXTYPE_ANGLE, "0:50");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetFov);
    });
}

OXERROR CreateSetProjectionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Projection", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // The default is given by name, so it must match an entry of the enumeration CamerasInit
        // registers.
        prototype.DeclareInParameter("Projection Type", CAMERAS_TYPE_PROJECTIONMODE, "Orthographic");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetProjection);
    });
}

OXERROR CreateSetZoomPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Set Zoom", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // In millimetres, since SetZoom sets it against half the width of 36 mm film.
        prototype.DeclareInParameter("Focal Length (mm)", OXTYPE_FLOAT, "50");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(SetZoom);
    });
}

OXERROR CreateOrthographicZoomPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Orthographic Zoom", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // A factor, where 1 is the neutral value; blocks below PercentZoomBelow hold a percentage
        // instead.
        prototype.DeclareInParameter("Zoom", OXTYPE_FLOAT, "1");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(OrthographicZoom);
    });
}

OXERROR CreateDollyPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Dolly", [](OXBehaviorPrototype& prototype) {
        DeclareInOut(prototype);
        // Read by position, the distance as 0 and the flag as 1.
        prototype.DeclareInParameter("Translation Value", OXTYPE_FLOAT, "1.0");
        prototype.DeclareInParameter("Hierarchy", OXTYPE_BOOL, "TRUE");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(Dolly);
    });
}
