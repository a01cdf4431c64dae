// "Camera Orbit", the older keyboard orbit: the entity moves on its own
// axes by a step proportional to its distance to the centre, is brought
// back to that distance, zooms along its Z axis and turns to the centre.
// The block runs once per activation; a graph loops it every frame.
#include "BlockAccess.h"
#include "CameraBlocks.h"
#include "OXCamera.h"
#include "OXClassRegistry.h"
#include "OXInputManager.h"
#include "OXSceneParameterTypes.h"
#include "OXBuiltinParameterTypes.h"

namespace {

enum Settings {
    KeyZoomInSetting = 0,
    KeyZoomOutSetting,
    KeyRotateUpSetting,
    KeyRotateDownSetting,
    KeyRotateLeftSetting,
    KeyRotateRightSetting,
    KeySpeedSetting,
};

struct OrbitKey
{
    int Setting;
    unsigned Fallback;
};
constexpr OrbitKey ZoomInKey{ KeyZoomInSetting, 201 };
constexpr OrbitKey ZoomOutKey{ KeyZoomOutSetting, 209 };
constexpr OrbitKey UpKey{ KeyRotateUpSetting, 200 };
constexpr OrbitKey DownKey{ KeyRotateDownSetting, 208 };
constexpr OrbitKey LeftKey{ KeyRotateLeftSetting, 203 };
constexpr OrbitKey RightKey{ KeyRotateRightSetting, 205 };
constexpr OrbitKey SpeedKey{ KeySpeedSetting, 54 };
constexpr int LastKey = 255;

// The step per millisecond and unit of distance, three times as much while
// the speed key is down.
constexpr float StepRate = 0.001f;
constexpr float FastStepRate = 0.003f;

// A setting of 0, or one no key has (a key name the input layer does not
// know reads as 256), stands for the key of the fallback.
bool IsDown(const BlockAccess& block, OXInputManager& input, const OrbitKey& key)
{
    const int value = block.Local(key.Setting, 0);
    return input.IsKeyDown(value > 0 && value <= LastKey ? static_cast<unsigned>(value) : key.Fallback) != 0;
}

float DistanceTo(OX3dEntity& entity, const NuVector& centre)
{
    NuVector position;
    entity.GetPosition(&position);
    return (position - centre).Magnitude();
}

int CameraOrbit(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OX3dEntity* entity = block.Target();
    if (!entity)
        return BlockAccess::TargetError;

    NuVector centre;
    if (OX3dEntity* target = block.EntityInput(0))
        target->GetPosition(&centre);
    bool aimsByItself = false;
    if (OXIsChildClassOf(entity, OXCID_TARGETCAMERA)) {
        if (OX3dEntity* aim = OXCamera::Cast(entity)->GetTarget()) {
            aim->SetPosition(&centre, nullptr, 0);
            aimsByItself = true;
        }
    }

    auto* input = block.Find<OXInputManager>(INPUT_MANAGER_GUID);
    if (!input)
        return BlockAccess::NoFunction;

    const float distance = DistanceTo(*entity, centre);
    const float rate = IsDown(block, *input, SpeedKey) ? FastStepRate : StepRate;
    const float step = distance * block.DeltaTime() * rate;

    NuVector move;
    if (IsDown(block, *input, UpKey))
        move.y = step;
    if (IsDown(block, *input, DownKey))
        move.y -= step;
    if (IsDown(block, *input, LeftKey))
        move.x = -step;
    if (IsDown(block, *input, RightKey))
        move.x += step;
    entity->Translate(&move, entity, 0);

    // Back to the distance it had, then the zoom, along its own Z axis.
    const float moved = DistanceTo(*entity, centre);
    move = NuVector(0.0f, 0.0f, moved - distance);
    if (IsDown(block, *input, ZoomInKey))
        move.z += step;
    if (IsDown(block, *input, ZoomOutKey))
        move.z -= step;
    entity->Translate(&move, entity, 0);

    block.SetOutput(0, moved - move.z);
    if (!aimsByItself)
        entity->LookAt(&centre, nullptr, 0);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateCameraOrbitPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Camera Orbit", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Target", OXTYPE_3DENTITY);
        prototype.DeclareOutParameter("Distance", OXTYPE_FLOAT);
        prototype.DeclareSetting("Key Zoom In", OXTYPE_KEYBOARDKEY, "Numpad -");
        prototype.DeclareSetting("Key Zoom Out", OXTYPE_KEYBOARDKEY, "Numpad +");
        prototype.DeclareSetting("Key Rotate Up", OXTYPE_KEYBOARDKEY, "Up Arrow");
        prototype.DeclareSetting("Key Rotate Down", OXTYPE_KEYBOARDKEY, "Down Arrow");
        prototype.DeclareSetting("Key Rotate Left", OXTYPE_KEYBOARDKEY, "Left Arrow");
        prototype.DeclareSetting("Key Rotate Right", OXTYPE_KEYBOARDKEY, "Right Arrow");
        prototype.DeclareSetting("Key Speed x2", OXTYPE_KEYBOARDKEY, "Right Shift");
        prototype.SetBehaviorFlags(TargetableBlock);
        prototype.SetFunction(CameraOrbit);
    });
}
