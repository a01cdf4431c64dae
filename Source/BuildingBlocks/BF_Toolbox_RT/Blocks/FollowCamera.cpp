#include "FollowCamera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "NuMatrix.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXSceneParameterTypes.h"
#include "BlockAccess.h"
#include "LocalWrite.h"
#include "ValuePrefetch.h"

namespace {

enum Inputs { OnInput = 0, StopInput };
enum Outputs { ExitOnOutput = 0, ExitStopOutput };
enum Parameters {
    TargetEntityParameter = 0,
    ViewOffsetParameter,
    ViewAttenuationParameter,
    CameraOffsetParameter,
    CameraAttenuationParameter,
    FovParameter,
    BackAttenuationParameter,
};
enum Locals { TimeBasedSetting = 0, InitActPosSetting, ViewPosOldLocal, CamPosOldLocal, OldDeltaTimeLocal, InitLocal };

// A camera whose X axis came out mirrored is set right before it moves.
void UnmirrorWorldMatrix(OXCamera& camera)
{
    // Copied only when it changes, which is seldom.
    if (camera.GetWorldMatrix()[0][0] >= 0.0f)
        return;
    NuMatrix matrix = camera.GetWorldMatrix();
    matrix[0][0] = std::fabs(matrix[0][0]);
    matrix[3][3] = std::fabs(matrix[3][3]);
    camera.SetWorldMatrix(matrix);
}

// The view and camera goals: the offsets placed by the entity's world
// matrix, read once for both (a transformation without a referential is
// that product); the origin without an entity.
struct Goals
{
    NuVector View;
    NuVector Camera;
};
Goals GoalPoints(OX3dEntity* entity, const NuVector& viewOffset, const NuVector& cameraOffset)
{
    if (!entity)
        return Goals();
    const NuMatrix& world = entity->GetWorldMatrix();
    return Goals{ NuMultiplyVector(world, viewOffset), NuMultiplyVector(world, cameraOffset) };
}

int RunFollowCamera(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    // The locals are read only after the camera and the entity have been
    // reached through chains of their own; their lines come in meanwhile.
    PrefetchLocals<12, ViewPosOldLocal, CamPosOldLocal>(*context.Behavior);
    PrefetchLocals<4, TimeBasedSetting, OldDeltaTimeLocal>(*context.Behavior);
    // The inputs too: all are read before the camera moves.
    PrefetchInputs<12, TargetEntityParameter, CameraOffsetParameter + 1>(*context.Behavior);
    PrefetchInputs<4, CameraAttenuationParameter, BackAttenuationParameter + 1 - CameraAttenuationParameter>(
        *context.Behavior);
    OXCamera* camera = OXCamera::Cast(context.Behavior->GetTarget());
    if (!camera)
        return BlockAccess::TargetError;
    // Every call on the camera reads the interface's table pointer, on a
    // line of its own at the object's end: that load starts now.
    __builtin_prefetch(camera);
    OX3dEntity* entity = block.EntityInput(TargetEntityParameter);
    // The first inputs in one pass over their kept sources where each holds
    // its value in itself (the entity's id is read and left); one by one
    // otherwise.
    OX_ID entityId = 0;
    NuVector viewOffset;
    float viewAttenuation = 1.0f;
    NuVector cameraOffset;
    if (!block.ReadHeldInputs(entityId, viewOffset, viewAttenuation, cameraOffset)) [[unlikely]] {
        viewOffset = block.Input(ViewOffsetParameter, NuVector());
        viewAttenuation = block.Input(ViewAttenuationParameter, 1.0f);
        cameraOffset = block.Input(CameraOffsetParameter, NuVector());
    }
    // The later ones likewise. The camera's own angle is the fallback only
    // where the input has no value of its own to copy: an input without a
    // source takes the route below.
    float cameraAttenuation = 1.0f;
    BlockAccess::SourcedInput<float> heldFov;
    float backAttenuation = 0.25f;
    float fov;
    if (block.ReadHeldInputsFrom<CameraAttenuationParameter>(cameraAttenuation, heldFov, backAttenuation))
        [[likely]] {
        fov = heldFov.Value;
    } else {
        cameraAttenuation = block.Input(CameraAttenuationParameter, 1.0f);
        if (const void* held = block.HeldInput<float>(FovParameter))
            std::memcpy(&fov, held, sizeof(fov));
        else
            fov = block.Input(FovParameter, camera->GetFov());
        backAttenuation = block.Input(BackAttenuationParameter, 0.25f);
    }

    UnmirrorWorldMatrix(*camera);
    camera->SetFov(fov);

    if (block.Take(StopInput)) {
        block.Fire(ExitStopOutput);
        return BlockAccess::Done;
    }
    const Goals goals = GoalPoints(entity, viewOffset, cameraOffset);
    const NuVector& viewGoal = goals.View;
    const NuVector& cameraGoal = goals.Camera;
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        NuVector start = cameraGoal;
        if (block.BoolLocal(InitLocal, true))
            camera->GetPosition(&start);
        WriteLocal(block, ViewPosOldLocal, viewGoal);
        WriteLocal(block, CamPosOldLocal, start);
        WriteLocal(block, OldDeltaTimeLocal, block.DeltaTime());
    }
    // The two points are written again at the end, through the locals found
    // here while every read and write of a local between takes its held
    // route (so runs nothing); the camera's moves change matrices, its scene
    // node and the render manager's list, never a block's parameters.
    NuVector lookAt = NuVector();
    NuVector position = NuVector();
    OXParameter* viewPosOldLocal = ReadLocalToWriteAgain(block, ViewPosOldLocal, lookAt);
    OXParameter* camPosOldLocal = ReadLocalToWriteAgain(block, CamPosOldLocal, position);
    bool settled = viewPosOldLocal && camPosOldLocal;

    int timeBased = 1;
    settled &= ReadLocalToWriteAgain(block, TimeBasedSetting, timeBased) != nullptr;
    if (timeBased != 0) {
        float previous = 0.0f;
        OXParameter* oldDeltaTimeLocal = ReadLocalToWriteAgain(block, OldDeltaTimeLocal, previous);
        settled &= oldDeltaTimeLocal != nullptr;
        const float smoothed = SmoothedFrameTime(block.DeltaTime(), previous);
        viewAttenuation = std::clamp(smoothed * viewAttenuation * 0.07f, 0.0f, 1.0f);
        cameraAttenuation = std::clamp(smoothed * cameraAttenuation * 0.07f, 0.0f, 1.0f);
        WriteLocalAgain(block, oldDeltaTimeLocal, OldDeltaTimeLocal, smoothed);
    }
    if (!settled) {
        viewPosOldLocal = nullptr;
        camPosOldLocal = nullptr;
    }
    lookAt += (viewGoal - lookAt) * viewAttenuation;
    position += (cameraGoal - position) * cameraAttenuation;
    // Too close to the look-at point: pulled back towards the camera goal.
    if (Magnitude(lookAt - position) < Magnitude(cameraOffset))
        position += (cameraGoal - position) * backAttenuation;

    camera->SetPosition(&position);
    camera->LookAt(&lookAt);
    WriteLocalAgain(block, viewPosOldLocal, ViewPosOldLocal, lookAt);
    WriteLocalAgain(block, camPosOldLocal, CamPosOldLocal, position);
    return BlockAccess::ActivateNextFrame;
}

int FollowCameraCallback(const OXBehaviorContext& context)
{
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
    case OXCB_NEWSCENE:
    case OXCB_ACTIVATESCRIPT:
        if (context.Behavior)
            BlockAccess(context).SetLocal(InitLocal, 1);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

float SmoothedFrameTime(float deltaTime, float previous)
{
    if (previous > 1.1f * deltaTime)
        deltaTime *= 1.1f;
    const float next = previous >= 0.9f * deltaTime ? deltaTime : 0.9f * deltaTime;
    return (4.0f * previous + next) * 0.2f;
}

OXERROR CreateFollowCameraPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF FollowCamera", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Stop");
        prototype.DeclareOutput("Exit On");
        prototype.DeclareOutput("Exit Stop");
        prototype.DeclareInParameter("Target Entity", OXTYPE_3DENTITY);
        prototype.DeclareInParameter("View Offset", OXTYPE_VECTOR);
        prototype.DeclareInParameter("View Attenuation", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("Camera Offset", OXTYPE_VECTOR);
        prototype.DeclareInParameter("Camera Attenuation", OXTYPE_PERCENTAGE, "100");
        prototype.DeclareInParameter("FOV Angle", OXTYPE_ANGLE, "0:50");
        prototype.DeclareInParameter("Back Attenuation", OXTYPE_PERCENTAGE, "25");
        prototype.DeclareSetting("Time Based", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Init actPos", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter("ViewPosOld", OXTYPE_VECTOR);
        prototype.DeclareLocalParameter("CamPosOld", OXTYPE_VECTOR);
        prototype.DeclareLocalParameter("oldDeltaTime", OXTYPE_FLOAT);
        prototype.DeclareLocalParameter("init", OXTYPE_BOOL, "true");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(RunFollowCamera);
        prototype.SetBehaviorCallbackFct(FollowCameraCallback, AllCallbackMessages);
    });
}
