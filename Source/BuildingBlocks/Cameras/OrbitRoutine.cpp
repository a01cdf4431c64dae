// The orbit routine, step by step: "Off", the target and the centre, the
// start capture, the member's input step, the not-started test, the nudge
// off the vertical quarter turn, wrapping and storing the offsets, placing,
// aiming, and the end of a return.
#include "OrbitRoutine.h"

#include <algorithm>
#include <cmath>

#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXInputManager.h"
#include "OXParameterLocal.h"

namespace cameraorbit {

namespace {

// Vectors this short are left as they are rather than normalised.
constexpr float ShortSquaredLength = 1.0f / 8388608.0f;
constexpr float NudgeRange = 0.0002f;
constexpr float Nudge = 0.0001f;

const NuVector NotStartedInitial(NotStarted, NotStarted, NotStarted);

NuVector NormalisedUnlessShort(const NuVector& vector)
{
    const float squared = vector.SquareMagnitude();
    return squared > ShortSquaredLength ? vector / std::sqrt(squared) : vector;
}

float ClampUnit(float value) { return std::clamp(value, -1.0f, 1.0f); }

// The orbit's place of the angles and radius, in the referential's frame.
NuVector OrbitPoint(const NuVector& centre, float horizontal, float vertical, float radius)
{
    return centre + NuVector(std::sin(vertical) * std::cos(horizontal), std::cos(vertical),
                             std::sin(vertical) * std::sin(horizontal)) *
                        radius;
}

// 3. The initial angles and radius of the entity's place; the offsets
// start at zero.
void Start(BlockAccess& block, OX3dEntity& entity, const NuVector& centre, OX3dEntity* referential)
{
    NuVector position;
    entity.GetPosition(&position, referential);
    NuVector toEntity = position - centre;
    const float radius = toEntity.Magnitude();
    toEntity = NormalisedUnlessShort(toEntity);
    float vertical = std::acos(ClampUnit(toEntity.y));
    const NuVector flat = NormalisedUnlessShort(NuVector(toEntity.x, 0.0f, toEntity.z));
    float horizontal = std::acos(ClampUnit(flat.x));
    if (flat.z < 0.0f)
        horizontal = -horizontal;
    NuVector up;
    entity.GetOrientation(nullptr, &up, nullptr, nullptr);
    if (up.y < 0.0f) {
        // The same place, seen by an entity that keeps its up axis down.
        vertical = -vertical;
        horizontal = std::fmod(horizontal + Pi, TwoPi);
    }
    block.SetLocal(InitialLocal, NuVector(horizontal, vertical, radius));
    block.SetLocal(OffsetsLocal, NuVector());
    block.SetLocal(StoppingLocal, 0);
}

// 6. A vertical offset of exactly a quarter turn is moved off it, towards
// the side the horizontal range allows.
void NudgeOffQuarterTurn(const BlockAccess& block, NuVector& offsets)
{
    if (offsets.y != HalfPi && offsets.y != -HalfPi)
        return;
    const float minimum = block.Input(MinHorizontalParameter, -HalfPi);
    const float maximum = block.Input(MaxHorizontalParameter, HalfPi);
    if (maximum - minimum <= NudgeRange)
        return;
    const float side = offsets.y > 0.0f ? 1.0f : -1.0f;
    offsets.y += maximum >= side * HalfPi + Nudge ? Nudge : -Nudge;
}

// The referential's Y axis made perpendicular to the direction keeps the
// entity upright on every side of the centre; straight above or below, the
// axis pointing away from the entity's side serves. An entity started
// upside down (a negative V0) keeps its up axis down.
NuVector UpVector(const NuVector& direction, float horizontal, float vertical, float initialVertical)
{
    const NuVector axis(0.0f, 1.0f, 0.0f);
    NuVector up = axis - direction * axis.Dot(direction);
    if (up.SquareMagnitude() <= ShortSquaredLength) {
        const float side = -std::cos(vertical);
        up = NuVector(side * std::cos(horizontal), 0.0f, side * std::sin(horizontal));
    }
    up = NormalisedUnlessShort(up);
    return std::signbit(initialVertical) ? -up : up;
}

// 9. A target camera with a target aims by its target, which goes to the
// centre; any other entity turns its Z axis to the centre.
void Aim(OX3dEntity& entity, const NuVector& centre, const NuVector& position, OX3dEntity* referential,
         float horizontal, float vertical, float initialVertical)
{
    if (OXIsChildClassOf(&entity, OXCID_TARGETCAMERA)) {
        if (OXCamera* camera = OXCamera::Cast(&entity); camera && camera->GetTarget()) {
            camera->GetTarget()->SetPosition(&centre, referential, 1);
            return;
        }
    }
    const NuVector direction = NormalisedUnlessShort(centre - position);
    const NuVector up = UpVector(direction, horizontal, vertical, initialVertical);
    entity.SetOrientation(&direction, &up, nullptr, referential, 0);
}

} // namespace

OrbitSettings ReadOrbitSettings(const BlockAccess& block)
{
    OrbitSettings settings;
    settings.MoveSpeed = block.Input(MoveSpeedParameter, settings.MoveSpeed);
    settings.ReturnSpeed = block.Input(ReturnSpeedParameter, settings.ReturnSpeed);
    settings.MinHorizontal = block.Input(MinHorizontalParameter, settings.MinHorizontal);
    settings.MaxHorizontal = block.Input(MaxHorizontalParameter, settings.MaxHorizontal);
    settings.MinVertical = block.Input(MinVerticalParameter, settings.MinVertical);
    settings.MaxVertical = block.Input(MaxVerticalParameter, settings.MaxVertical);
    settings.ZoomSpeed = block.Input(ZoomSpeedParameter, settings.ZoomSpeed);
    settings.ZoomMin = block.Input(ZoomMinParameter, settings.ZoomMin);
    settings.ZoomMax = block.Input(ZoomMaxParameter, settings.ZoomMax);
    settings.Limits = block.BoolLocal(LimitsSetting, true);
    return settings;
}

int RunOrbit(const OXBehaviorContext& context, OrbitInputStep inputStep)
{
    BlockAccess block(context);
    // 1. "Off" starts the return, or ends the block when there is none.
    const bool returns = block.BoolLocal(ReturnsSetting, true);
    if (block.Take(OffInput)) {
        const NuVector offsets = block.Local(OffsetsLocal, NuVector());
        block.SetLocal(StoppingLocal, 1);
        if (!returns || (offsets.x == 0.0f && offsets.y == 0.0f)) {
            block.Fire(ExitOffOutput);
            return BlockAccess::Done;
        }
    }

    // 2. The entity and the centre.
    OX3dEntity* entity = block.Target();
    if (!entity)
        return BlockAccess::TargetError;
    const NuVector centre = block.Input(TargetPositionParameter, NuVector());
    OX3dEntity* referential = block.EntityInput(TargetReferentialParameter);

    // 3. "On" captures the start; the entity moves from the next frame on.
    if (block.Take(OnInput)) {
        block.Fire(ExitOnOutput);
        Start(block, *entity, centre, referential);
        return BlockAccess::ActivateNextFrame;
    }

    // 4. The member's input step.
    const NuVector initial = block.Local(InitialLocal, NotStartedInitial);
    NuVector offsets = block.Local(OffsetsLocal, NuVector());
    const bool wasStopping = block.BoolLocal(StoppingLocal, false);
    bool stopping = wasStopping;
    OrbitStep step{ block, block.Find<OXInputManager>(INPUT_MANAGER_GUID), offsets, block.DeltaTime(), returns,
                    stopping };
    inputStep(step);
    if (stopping != wasStopping)
        block.SetLocal(StoppingLocal, stopping ? 1 : 0);

    // 5. Not started, or nothing left to do.
    if (initial.x == NotStarted || offsets.x == NotStarted)
        return BlockAccess::Done;

    // 6 and 7. The offsets, kept within a turn and stored.
    NudgeOffQuarterTurn(block, offsets);
    offsets.x = std::fmod(offsets.x, TwoPi);
    offsets.y = std::fmod(offsets.y, TwoPi);
    block.SetLocal(OffsetsLocal, offsets);

    // 8. The place on the sphere.
    const float horizontal = initial.x + offsets.x;
    const float vertical = initial.y + offsets.y;
    const NuVector position = OrbitPoint(centre, horizontal, vertical, initial.z + offsets.z);
    entity->SetPosition(&position, referential, 0);

    // 9. Looking at the centre.
    Aim(*entity, centre, position, referential, horizontal, vertical, initial.y);

    // 10. A return ends when both angles are back.
    if (stopping && offsets.x == 0.0f && offsets.y == 0.0f) {
        block.Fire(ExitOffOutput);
        return BlockAccess::Done;
    }
    return BlockAccess::ActivateNextFrame;
}

void ReturnOffsets(NuVector& offsets, const OrbitSettings& settings, float dt)
{
    const float step = settings.ReturnSpeed * dt;
    for (float* value : { &offsets.x, &offsets.y }) {
        if (*value > 0.0f)
            *value = std::max(0.0f, *value - step);
        else if (*value < 0.0f)
            *value = std::min(0.0f, *value + step);
    }
}

void ClampOffsets(NuVector& offsets, const OrbitSettings& settings)
{
    // Written as max then min so that crossed limits settle on the maximum.
    offsets.x = std::min(std::max(offsets.x, settings.MinHorizontal), settings.MaxHorizontal);
    offsets.y = std::min(std::max(offsets.y, settings.MinVertical), settings.MaxVertical);
    offsets.z = std::min(std::max(offsets.z, -settings.ZoomMax), -settings.ZoomMin);
}

void StepUp(float& value, float step, float maximum, bool limits)
{
    value += limits ? std::min(step, maximum - value) : step;
}

void StepDown(float& value, float step, float minimum, bool limits)
{
    value -= limits ? std::min(step, value - minimum) : step;
}

void Zoom(NuVector& offsets, const OrbitSettings& settings, float dt, bool zoomIn, bool zoomOut)
{
    const float step = settings.ZoomSpeed * dt;
    if (zoomIn)
        StepDown(offsets.z, step, -settings.ZoomMax, settings.Limits);
    if (zoomOut)
        StepUp(offsets.z, step, -settings.ZoomMin, settings.Limits);
}

void MarkNotStarted(OXBehavior& behavior, bool clearOffsets)
{
    behavior.SetLocalParameterValue(InitialLocal, &NotStartedInitial, static_cast<int>(sizeof(NuVector)));
    if (clearOffsets) {
        const NuVector zero;
        behavior.SetLocalParameterValue(OffsetsLocal, &zero, static_cast<int>(sizeof(NuVector)));
    }
}

void EnableOrbitParameters(OXBehavior& behavior)
{
    int returns = 1;
    int limits = 1;
    ReadParameterValue(behavior.GetLocalParameter(ReturnsSetting), &returns, static_cast<int>(sizeof(returns)));
    ReadParameterValue(behavior.GetLocalParameter(LimitsSetting), &limits, static_cast<int>(sizeof(limits)));
    behavior.EnableInputParameter(ReturnSpeedParameter, returns);
    for (int parameter : { MinHorizontalParameter, MaxHorizontalParameter, MinVerticalParameter,
                           MaxVerticalParameter, ZoomMinParameter, ZoomMaxParameter })
        behavior.EnableInputParameter(parameter, limits);
}

} // namespace cameraorbit
