// The four members of the orbit family: their input steps, pins and
// settings, and the callbacks that mark them not started and enable their
// parameters. Nothing rotates or zooms while the block returns after "Off";
// without the input manager the steps change no offset, while returns run.
#include <cmath>

#include "BlockAccess.h"
#include "CameraBlocks.h"
#include "OXBehavior.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterLocal.h"
#include "OXInputManager.h"
#include "OXSceneParameterTypes.h"
#include "OrbitRoutine.h"

using namespace cameraorbit;

namespace {

constexpr uint32_t CreateMessage = 7;
// FamilyCallback and MouseCallback test for these three messages; handling a further one needs its
// bit here as well.
constexpr uint32_t FamilyCallbackMask = 0xA40; // Create, Load, SettingsEdited

// "Mouse Camera Orbit" after the common pins.
enum MouseInputs { ResumeInput = 2 };
// Index 2 because "On" and "Off", with their exits, take 0 and 1 in DeclareOrbitCommon.
enum MouseOutputs { ExitResumeOutput = 2 };
// The mouse wheel's delta times the zoom speed and the frame time in
// milliseconds, over this, is the zoom of a frame.
constexpr float WheelZoomDivisor = 10000.0f;

// "Generic Camera Orbit".
enum GenericInputs { MoveLeftInput = 2, MoveRightInput, MoveUpInput, MoveDownInput, ZoomInInput, ZoomOutInput };
// Locals and settings share one numbering, so a member's own begin after the five that
// DeclareOrbitCommon declares.
enum GenericLocals { ReturningLocal = FirstMemberLocal };

// "Joystick Camera Orbit".
enum JoystickSettings {
    // Same order as the DeclareSetting calls of the joystick prototype.
    JoystickNumberSetting = FirstMemberLocal,
    ZoomInButtonSetting,
    ZoomOutButtonSetting,
    InverseUpDownSetting,
    ThresholdSetting,
};

// "Keyboard Camera Orbit", with the keys a setting of 0 stands for.
enum KeyboardSettings {
    // Same order as the DeclareSetting calls of the keyboard prototype.
    KeyRotateLeftSetting = FirstMemberLocal,
    KeyRotateRightSetting,
    KeyRotateUpSetting,
    KeyRotateDownSetting,
    KeyZoomInSetting,
    KeyZoomOutSetting,
};
constexpr unsigned LeftArrowKey = 203;
constexpr unsigned RightArrowKey = 205;
constexpr unsigned UpArrowKey = 200;
constexpr unsigned DownArrowKey = 208;
constexpr unsigned PageUpKey = 201;
constexpr unsigned PageDownKey = 209;
constexpr int LastKey = 255;

// Frame times are in milliseconds and speeds per second: 20 ms at 100 degrees per second turns 2
// degrees.
float Seconds(const OrbitStep& step) { return step.FrameTime / 1000.0f; }

// A setting of 0, or one no key has (a key name the input layer does not
// know reads as 256), stands for the key of the fallback.
unsigned KeySetting(const BlockAccess& block, int setting, unsigned fallback)
{
    const int key = block.Local(setting, 0);
    return key > 0 && key <= LastKey ? static_cast<unsigned>(key) : fallback;
}

// Mouse motion is subtracted from the two angles, the wheel from the radius. The camera returns
// only while the block is stopping; a mouse at rest leaves it where it is, unlike the other three
// members.
void MouseStep(OrbitStep& step)
{
    BlockAccess& block = step.Block;
    // The test of Returns comes first because the "Resume" pin is removed when the block does not
    // return.
    if (step.Returns && block.Take(ResumeInput)) {
        // The mouse takes the camera back instead of the return.
        block.Fire(ExitResumeOutput);
        // Clearing the flag here lets the mouse act in this very step and keeps the return below
        // from running.
        step.Stopping = false;
    }
    const OrbitSettings settings = ReadOrbitSettings(block);
    const float dt = Seconds(step);
    NuVector& offsets = step.Offsets;
    if (!step.Stopping && step.Input) {
        NuVector motion;
        step.Input->GetMouseRelativePosition(&motion);
        // Motion is scaled by the frame time too: 10 units at 100 degrees per second and 20 ms
        // turn 20 degrees.
        const float rotation = settings.MoveSpeed * dt;
        offsets.x -= motion.x * rotation;
        offsets.y -= motion.y * rotation;
        // A wheel delta of 120 at speed 40 and 20 ms gives 120 * 40 * 20 / 10000 = 9.6.
        if (motion.z != 0.0f)
            offsets.z -= motion.z * settings.ZoomSpeed * step.FrameTime / WheelZoomDivisor;
        if (settings.Limits)
            ClampOffsets(offsets, settings);
    }
    if (step.Stopping && step.Returns)
        ReturnOffsets(offsets, settings, dt);
}

// Driven by input pins, which it consumes itself, so a movement lasts only as long as the graph
// keeps pulsing them. Order matters: the pins are read, then consumed, then the return and the
// zoom are decided.
void GenericStep(OrbitStep& step)
{
    BlockAccess& block = step.Block;
    const OrbitSettings settings = ReadOrbitSettings(block);
    const float dt = Seconds(step);
    NuVector& offsets = step.Offsets;
    // Kept in a variable because the pins are consumed before the second use.
    const bool moving = block.IsActive(MoveLeftInput) || block.IsActive(MoveRightInput) ||
                        block.IsActive(MoveUpInput) || block.IsActive(MoveDownInput);
    if (moving && !step.Stopping) {
        // A movement starts the wait over, so the next idle frame again holds the return back.
        block.SetLocal(ReturningLocal, 0);
        const float rotation = settings.MoveSpeed * dt;
        // Each direction is applied on its own, so opposite pins cancel out unless a limit cuts
        // one of them short.
        if (block.IsActive(MoveLeftInput))
            StepUp(offsets.x, rotation, settings.MaxHorizontal, settings.Limits);
        if (block.IsActive(MoveRightInput))
            StepDown(offsets.x, rotation, settings.MinHorizontal, settings.Limits);
        if (block.IsActive(MoveUpInput))
            StepUp(offsets.y, rotation, settings.MaxVertical, settings.Limits);
        if (block.IsActive(MoveDownInput))
            StepDown(offsets.y, rotation, settings.MinVertical, settings.Limits);
    }
    // Consumed while stopping as well, so no old pulse moves the camera later.
    for (int input : { MoveLeftInput, MoveRightInput, MoveUpInput, MoveDownInput })
        block.Consume(input);
    if (!moving || step.Stopping) {
        // Only the angles are tested; a zoom alone does not start a return.
        if (step.Returns && (offsets.x != 0.0f || offsets.y != 0.0f)) {
            // The return waits one idle frame, which a pulse in between delays again.
            if (!block.BoolLocal(ReturningLocal, false)) {
                // The first idle frame only sets the flag and leaves. The zoom below is passed
                // over too, and its pins stay active for the next step.
                block.SetLocal(ReturningLocal, 1);
                return;
            }
            ReturnOffsets(offsets, settings, dt);
        } else if (step.Stopping) {
            // Stopping with nothing to turn back: x doubles as the state marker, and NotStarted
            // there says the orbit is over.
            offsets.x = NotStarted;
        }
    }
    if (!step.Stopping)
        Zoom(offsets, settings, dt, block.IsActive(ZoomInInput), block.IsActive(ZoomOutInput));
    block.Consume(ZoomInInput);
    block.Consume(ZoomOutInput);
}

// The stick turns the camera at a rate set by its deflection. With the stick inside the threshold,
// or with no input manager, the step counts as idle and the return runs if it is enabled.
void JoystickStep(OrbitStep& step)
{
    BlockAccess& block = step.Block;
    const OrbitSettings settings = ReadOrbitSettings(block);
    const float dt = Seconds(step);
    NuVector& offsets = step.Offsets;
    const int joystick = block.Local(JoystickNumberSetting, 0);
    const float threshold = block.Local(ThresholdSetting, 0.1f);
    bool moved = false;
    if (!step.Stopping && step.Input) {
        NuVector stick;
        step.Input->GetJoystickPosition(joystick, &stick);
        // One axis past the threshold lets both through: at 0.1, a stick at (0.5, 0.05) also
        // applies the 0.05.
        if (std::fabs(stick.x) > threshold || std::fabs(stick.y) > threshold) {
            moved = true;
            const float rotation = settings.MoveSpeed * dt;
            // Flips the vertical axis alone; horizontal motion keeps its sign.
            const float upDown = block.BoolLocal(InverseUpDownSetting, false) ? -1.0f : 1.0f;
            offsets.x += stick.x * rotation;
            offsets.y += stick.y * rotation * upDown;
            if (settings.Limits)
                ClampOffsets(offsets, settings);
        }
    }
    // Covers both a released stick and a stopping block, since moved stays false while stopping.
    if (!moved && step.Returns)
        ReturnOffsets(offsets, settings, dt);
    // The zoom buttons work whether or not the stick is moved, but not once the block is stopping.
    if (!step.Stopping && step.Input) {
        const bool zoomIn = step.Input->IsJoystickButtonDown(joystick, block.Local(ZoomInButtonSetting, 1)) != 0;
        const bool zoomOut = step.Input->IsJoystickButtonDown(joystick, block.Local(ZoomOutButtonSetting, 2)) != 0;
        Zoom(offsets, settings, dt, zoomIn, zoomOut);
    }
}

// Held keys turn the camera at a constant speed, and it returns in the first frame without a
// rotation key, with no idle frame as in GenericStep.
void KeyboardStep(OrbitStep& step)
{
    BlockAccess& block = step.Block;
    const OrbitSettings settings = ReadOrbitSettings(block);
    const float dt = Seconds(step);
    NuVector& offsets = step.Offsets;
    OXInputManager* input = step.Input;
    const auto down = [&](int setting, unsigned fallback) {
        // Without an input manager every key counts as up, which leaves the return free to run.
        return input && input->IsKeyDown(KeySetting(block, setting, fallback)) != 0;
    };
    const bool left = down(KeyRotateLeftSetting, LeftArrowKey);
    const bool right = down(KeyRotateRightSetting, RightArrowKey);
    const bool up = down(KeyRotateUpSetting, UpArrowKey);
    const bool downward = down(KeyRotateDownSetting, DownArrowKey);
    const bool rotating = left || right || up || downward;
    if (rotating && !step.Stopping) {
        const float rotation = settings.MoveSpeed * dt;
        // The signs are opposite to GenericStep: here right and down raise the offsets, there left
        // and up do.
        if (right)
            StepUp(offsets.x, rotation, settings.MaxHorizontal, settings.Limits);
        if (left)
            StepDown(offsets.x, rotation, settings.MinHorizontal, settings.Limits);
        if (downward)
            StepUp(offsets.y, rotation, settings.MaxVertical, settings.Limits);
        if (up)
            StepDown(offsets.y, rotation, settings.MinVertical, settings.Limits);
    }
    // A held rotation key does not hold off the return once the block is stopping.
    if ((!rotating || step.Stopping) && step.Returns)
        ReturnOffsets(offsets, settings, dt);
    if (!step.Stopping)
        Zoom(offsets, settings, dt, down(KeyZoomInSetting, PageUpKey), down(KeyZoomOutSetting, PageDownKey));
}

// The four blocks share RunOrbit and differ in the step function they hand it, which changes the
// offsets for one frame.
int MouseCameraOrbit(const OXBehaviorContext& context) { return RunOrbit(context, MouseStep); }
int GenericCameraOrbit(const OXBehaviorContext& context) { return RunOrbit(context, GenericStep); }
int JoystickCameraOrbit(const OXBehaviorContext& context) { return RunOrbit(context, JoystickStep); }
int KeyboardCameraOrbit(const OXBehaviorContext& context) { return RunOrbit(context, KeyboardStep); }

// Creation and loading both put the orbit back to not started, so a loaded composition does not
// carry on in the middle of an orbit. Edited settings only update which parameters are enabled.
int FamilyCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage == CreateMessage || context.CallbackMessage == OXCB_LOAD)
        MarkNotStarted(behavior, true);
    else if (context.CallbackMessage == OXCB_SETTINGSEDITED)
        EnableOrbitParameters(behavior);
    return 0;
}

// "Resume" and "Exit Resume" exist only while the block returns.
void AdaptResumePins(OXBehavior& behavior)
{
    // Starts as 1, the same as the declared default of "Returns".
    int returns = 1;
    ReadParameterValue(behavior.GetLocalParameter(ReturnsSetting), &returns, static_cast<int>(sizeof(returns)));
    // The pin counts show whether the pair is there, so editing other settings neither deletes nor
    // creates it twice. The pair is last in both lists, so the indices of "On" and "Off" stay put.
    if (!returns && behavior.GetOutputCount() == 3) {
        behavior.DeleteInput(ResumeInput);
        behavior.DeleteOutput(ExitResumeOutput);
    } else if (returns && behavior.GetInputCount() == 2) {
        behavior.CreateInput("Resume");
        behavior.CreateOutput("Exit Resume");
    }
}

// As FamilyCallback, but it passes false to MarkNotStarted and also adapts the "Resume" pins after
// a settings edit.
int MouseCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (context.CallbackMessage == CreateMessage || context.CallbackMessage == OXCB_LOAD) {
        MarkNotStarted(behavior, false);
    } else if (context.CallbackMessage == OXCB_SETTINGSEDITED) {
        EnableOrbitParameters(behavior);
        AdaptResumePins(behavior);
    }
    return 0;
}

// The pins, parameters, locals and settings every member starts with.
void DeclareOrbitCommon(OXBehaviorPrototype& prototype)
{
    // The order fixes the indices the shared routine and the members use; a member adds its own
    // pins and settings after this call.
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Exit On");
    prototype.DeclareOutput("Exit Off");
    prototype.DeclareInParameter("Target Position", OXTYPE_VECTOR);
    prototype.DeclareInParameter("Target Referential", OXTYPE_3DENTITY);
    prototype.DeclareInParameter("Move Speed", OXTYPE_ANGLE, "0:100");
    prototype.DeclareInParameter("Return Speed", OXTYPE_ANGLE, "0:200");
    prototype.DeclareInParameter("Min Horizontal", OXTYPE_ANGLE, "0:-180");
    prototype.DeclareInParameter("Max Horizontal", OXTYPE_ANGLE, "0:180");
    prototype.DeclareInParameter("Min Vertical", OXTYPE_ANGLE, "0:-180");
    prototype.DeclareInParameter("Max Vertical", OXTYPE_ANGLE, "0:180");
    prototype.DeclareInParameter("Zoom Speed", OXTYPE_FLOAT, "40");
    prototype.DeclareInParameter("Zoom Min", OXTYPE_FLOAT, "-40");
    prototype.DeclareInParameter("Zoom Max", OXTYPE_FLOAT, "10");
    // x and y hold the angles and z the radius, as the step functions use their offsets.
    prototype.DeclareLocalParameter("Initial Angles & Radius", OXTYPE_VECTOR);
    prototype.DeclareLocalParameter("Rotation Angles & Radius", OXTYPE_VECTOR);
    // TRUE from the start, so a new block does not count as running.
    prototype.DeclareLocalParameter("Stopping", OXTYPE_BOOL, "TRUE");
    prototype.DeclareSetting("Limits", OXTYPE_BOOL, "TRUE");
    prototype.DeclareSetting("Returns", OXTYPE_BOOL, "TRUE");
    prototype.SetBehaviorFlags(TargetableBlock);
}

} // namespace

OXERROR CreateMouseCameraOrbitPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mouse Camera Orbit", [](OXBehaviorPrototype& prototype) {
        DeclareOrbitCommon(prototype);
        // Present from the start because "Returns" defaults to TRUE; AdaptResumePins removes the
        // pair when that is switched off.
        prototype.DeclareInput("Resume");
        prototype.DeclareOutput("Exit Resume");
        prototype.SetFunction(MouseCameraOrbit);
        prototype.SetBehaviorCallbackFct(MouseCallback, FamilyCallbackMask);
    });
}

OXERROR CreateGenericCameraOrbitPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Generic Camera Orbit", [](OXBehaviorPrototype& prototype) {
        DeclareOrbitCommon(prototype);
        // The list follows GenericInputs, from 2 for "Move Left" to 7 for "Zoom Out".
        for (const char* name : { "Move Left", "Move Right", "Move Up", "Move Down", "Zoom In", "Zoom Out" })
            prototype.DeclareInput(name);
        // Must come first after the common locals, since ReturningLocal equals FirstMemberLocal.
        prototype.DeclareLocalParameter("Returning", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(GenericCameraOrbit);
        prototype.SetBehaviorCallbackFct(FamilyCallback, FamilyCallbackMask);
    });
}

OXERROR CreateJoystickCameraOrbitPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Joystick Camera Orbit", [](OXBehaviorPrototype& prototype) {
        DeclareOrbitCommon(prototype);
        prototype.DeclareSetting("Joystick Number", OXTYPE_INT, "0");
        prototype.DeclareSetting("Zoom In Button", OXTYPE_INT, "1");
        prototype.DeclareSetting("Zoom Out Button", OXTYPE_INT, "2");
        prototype.DeclareSetting("Inverse Up / Down", OXTYPE_BOOL, "FALSE");
        // The stick deflection that is still ignored; the same value is the fallback in
        // JoystickStep.
        prototype.DeclareSetting("Threshold", OXTYPE_FLOAT, "0.1");
        prototype.SetFunction(JoystickCameraOrbit);
        prototype.SetBehaviorCallbackFct(FamilyCallback, FamilyCallbackMask);
    });
}

OXERROR CreateKeyboardCameraOrbitPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Keyboard Camera Orbit", [](OXBehaviorPrototype& prototype) {
        DeclareOrbitCommon(prototype);
        prototype.DeclareSetting("Key Rotate Left", OXTYPE_KEYBOARDKEY, "Left Arrow");
        prototype.DeclareSetting("Key Rotate Right", OXTYPE_KEYBOARDKEY, "Right Arrow");
        prototype.DeclareSetting("Key Rotate Up", OXTYPE_KEYBOARDKEY, "Up Arrow");
        prototype.DeclareSetting("Key Rotate Down", OXTYPE_KEYBOARDKEY, "Down Arrow");
        // Should the input layer not know this name or "NEXT", KeySetting falls back to PageUpKey
        // and PageDownKey.
        prototype.DeclareSetting("Key Zoom In", OXTYPE_KEYBOARDKEY, "PREVIOUS");
        prototype.DeclareSetting("Key Zoom Out", OXTYPE_KEYBOARDKEY, "NEXT");
        prototype.SetFunction(KeyboardCameraOrbit);
        prototype.SetBehaviorCallbackFct(FamilyCallback, FamilyCallbackMask);
    });
}
