/*
 * Runs a joystick waiter in two versions that share one frame: check the block and the device,
 * read the joystick, publish the reading to the output parameters, then let the version's own step
 * fire outputs. The output parameters double as memory, since the earlier reading is taken from
 * them just before they are overwritten. The newer version numbers its outputs from the settings,
 * and the rebuild that names those pins must walk axes, point of view and buttons in the same
 * order. A run that passes its checks asks to be activated again next frame.
 */
#include <cstdio>

#include "InputBlocks.h"
#include "InputWaiters.h"
#include "Nu2DVector.h"
#include "NuVector.h"
#include "OXBehaviorIO.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXInputManager.h"

namespace {

constexpr int PositionOutput = 0;
constexpr int RotationOutput = 1;
constexpr int SlidersOutput = 2;
constexpr int PovOutput = 3;
constexpr int IdleOutput = 0;
constexpr const char* AxisPinNames[JoyAxisCount] = {
    "Axis X Moved",     "Axis Y Moved",     "Axis Z Moved",   "Rotation X Moved",
    "Rotation Y Moved", "Rotation Z Moved", "Slider 1 Moved", "Slider 2 Moved",
};

// What the joystick reads this frame, beside what the outputs held before.
struct JoystickReading
{
    NuVector Position;
    NuVector Rotation;
    Nu2DVector Sliders;
    // A negative angle counts as centred.
    float Pov = -1.0f;

    float Axis(int axis) const
    {
        // The order is that of the Joy Axis bits and of AxisPinNames: index 6 is bit 0x40, the
        // first slider. Changing one means changing all three.
        const float axes[JoyAxisCount] = { Position.x, Position.y, Position.z, Rotation.x,
                                           Rotation.y, Rotation.z, Sliders.x,  Sliders.y };
        return axes[axis];
    }
};

// The checks both versions make first; the joystick number, or -1 when the
// block is to return result.
int StartWaiter(BlockAccess& block, OXInputManager*& input, int& result)
{
    // Off is handled before the owner and device checks, so a waiter can be stopped even when
    // those would fail.
    if (block.Take(InputBlockOffInput)) {
        result = BlockAccess::Done;
        return -1;
    }
    if (!block.Behavior().GetOwner()) {
        result = BlockAccess::TargetError;
        return -1;
    }
    input = FindInputManager(block);
    // Set before the two remaining checks, so a missing manager and an unattached joystick give
    // the same result.
    result = BlockAccess::NoFunction;
    if (!input)
        return -1;
    const int joystick = block.Input(0, 0);
    return IsJoystickReady(block, *input, joystick) ? joystick : -1;
}

// Reads the previous values from the outputs and publishes the new ones.
JoystickReading Exchange(BlockAccess& block, OXInputManager& input, int joystick, JoystickReading& previous)
{
    // The old values must be read before the SetOutput calls below, or relative moves would
    // compare the new reading with itself.
    previous.Position = block.Output(PositionOutput, NuVector());
    previous.Rotation = block.Output(RotationOutput, NuVector());
    previous.Sliders = block.Output(SlidersOutput, Nu2DVector());
    previous.Pov = block.Output(PovOutput, -1.0f);
    JoystickReading now;
    input.GetJoystickPosition(joystick, &now.Position);
    input.GetJoystickRotation(joystick, &now.Rotation);
    input.GetJoystickSliders(joystick, &now.Sliders);
    input.GetJoystickPointOfViewAngle(joystick, &now.Pov);
    block.SetOutput(PositionOutput, now.Position);
    block.SetOutput(RotationOutput, now.Rotation);
    block.SetOutput(SlidersOutput, now.Sliders);
    block.SetOutput(PovOutput, now.Pov);
    return now;
}

// The threshold itself does not count: with 0.5, a value of 0.5 is not beyond and 0.51 is.
bool Beyond(float value, float threshold) { return value < -threshold || value > threshold; }

// One frame of a waiter past its checks: the joystick read and published,
// beside what its outputs held before.
struct WaiterFrame
{
    OXInputManager* Input = nullptr;
    int Joystick = -1;
    NuVector Sensitivity;
    JoystickReading Previous;
    JoystickReading Now;
};

// The checks and the reading both versions make first, then the version's
// own tests: step(block, frame) answers the block's result.
template <class Step>
int RunWaiter(const OXBehaviorContext& context, Step&& step)
{
    BlockAccess block(context);
    WaiterFrame frame;
    int result = 0;
    frame.Joystick = StartWaiter(block, frame.Input, result);
    // A negative number means that the checks have already chosen the result; the joystick is not
    // read and the outputs keep their values.
    if (frame.Joystick < 0)
        return result;
    frame.Sensitivity = block.Local(0, NuVector(0.5f, 0.5f, 0.5f));
    frame.Now = Exchange(block, *frame.Input, frame.Joystick, frame.Previous);
    return step(block, frame);
}

} // namespace

int JoystickWaiterFunction(const OXBehaviorContext& context)
{
    return RunWaiter(context, [](BlockAccess& block, const WaiterFrame& frame) {
        const JoystickReading& previous = frame.Previous;
        const JoystickReading& now = frame.Now;
        const NuVector& sensitivity = frame.Sensitivity;
        const int axes = block.Local(1, JoyAxisX | JoyAxisY);
        const int relative = block.Local(3, 0);

        bool fired = false;
        auto fire = [&](int output) {
            block.Fire(output);
            fired = true;
        };
        // Output 0 is the idle pin, so the chosen pins start at 1. With axis X, the point of view
        // and button 1 chosen, X is 1, the point of view takes 2 and 3, and the button is 4.
        int output = 1;
        for (int axis = 0; axis < JoyAxisCount; ++axis) {
            const int bit = 1 << axis;
            if (!(axes & bit))
                continue;
            const bool isRelative = (relative & bit) != 0;
            // A relative axis tests the change since the reading held in the outputs, an absolute
            // one its deflection. The outputs are refreshed each run, so slow drift does not add
            // up: steps of 0.05 never pass a threshold of 0.1.
            const float tested = isRelative ? previous.Axis(axis) - now.Axis(axis) : now.Axis(axis);
            // Here the vector's components are not per axis: x is the threshold for absolute axes
            // and y the one for relative axes.
            if (Beyond(tested, isRelative ? sensitivity.y : sensitivity.x))
                fire(output);
            // Advances for a chosen axis even when it did not fire, which keeps later pins at
            // fixed numbers.
            ++output;
        }
        if (axes & JoyPov) {
            // In relative mode an unchanged angle stays silent; otherwise one of the two pins
            // fires on every run, so the idle pin does not.
            if (!((relative & JoyPov) && now.Pov == previous.Pov))
                fire(now.Pov >= 0.0f ? output : output + 1);
            output += 2;
        }
        const uint32_t chosen = static_cast<uint32_t>(block.Local(2, 0));
        const uint32_t pressed = frame.Input->GetJoystickButtonsState(frame.Joystick);
        for (int button = 0; button < 32; ++button) {
            const uint32_t bit = 1u << button;
            if (!(chosen & bit))
                continue;
            // Tests the held state, not the press, so a held button fires on each run.
            if (pressed & bit)
                fire(output);
            ++output;
        }
        if (!fired)
            block.Fire(IdleOutput);
        return BlockAccess::ActivateNextFrame;
    });
}

// The ten fixed outputs: up, down, left, right, then buttons 1 to 6.
int JoystickWaiterFunctionV1(const OXBehaviorContext& context)
{
    return RunWaiter(context, [](BlockAccess& block, const WaiterFrame& frame) {
        const NuVector& sensitivity = frame.Sensitivity;
        const JoystickReading& now = frame.Now;
        const uint32_t pressed = frame.Input->GetJoystickButtonsState(frame.Joystick);
        // Buttons fire before the directions, on outputs 4 to 9.
        for (int button = 0; button < 6; ++button)
            if (pressed & (1u << button))
                block.Fire(4 + button);
        // Unlike in the newer version, y and x are here the thresholds of their own axes. Nothing
        // fires for an idle stick.
        if (now.Position.y < -sensitivity.y)
            block.Fire(0);
        if (now.Position.y > sensitivity.y)
            block.Fire(1);
        if (now.Position.x < -sensitivity.x)
            block.Fire(2);
        if (now.Position.x > sensitivity.x)
            block.Fire(3);
        return BlockAccess::ActivateNextFrame;
    });
}

namespace {

// The output at the index gets the name, made when missing.
void NameOutput(OXBehavior& behavior, int index, const char* name)
{
    // Adding appends at the end, so indices must be named in ascending order for a new pin to land
    // at its index.
    if (OXBehaviorIO* pin = behavior.GetOutput(index))
        pin->SetName(name);
    else
        behavior.AddOutput(name);
}

} // namespace

void RebuildJoystickWaiterOutputs(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const int axes = block.Local(1, JoyAxisX | JoyAxisY);
    // The idle pin at 0 is left alone. Existing pins are renamed in place, so a pin keeps its
    // position and not its meaning when the settings change.
    int output = 1;
    for (int axis = 0; axis < JoyAxisCount; ++axis)
        if (axes & (1 << axis))
            NameOutput(behavior, output++, AxisPinNames[axis]);
    if (axes & JoyPov) {
        NameOutput(behavior, output++, "Point Of View Moved");
        NameOutput(behavior, output++, "Point Of View Centered");
    }
    const uint32_t buttons = static_cast<uint32_t>(block.Local(2, 0));
    for (int button = 1; button <= 32; ++button) {
        // Buttons are counted from 1 for the name, while the mask starts at bit 0: button 3 is bit
        // 0x4.
        if (!(buttons & (1u << (button - 1))))
            continue;
        char name[32];
        std::snprintf(name, sizeof(name), "Button %d Pressed", button);
        NameOutput(behavior, output++, name);
    }
    // Deleting from the end leaves the indices of the pins just named unchanged.
    while (behavior.GetOutputCount() > output)
        behavior.DeleteOutput(behavior.GetOutputCount() - 1);
}

int RunJoystickWaiterCallback(const OXBehaviorContext& context, uint32_t layoutMessage)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    constexpr uint32_t SecondVersion = 0x00020000;
    const bool second = block.Version() >= SecondVersion;
    if (context.CallbackMessage == layoutMessage || context.CallbackMessage == OXCB_SETTINGSEDITED) {
        // First-version behaviours keep their pins, because their function fires fixed output
        // numbers.
        if (second)
            RebuildJoystickWaiterOutputs(block);
    } else if (context.CallbackMessage == OXCB_LOAD && !second) {
        block.Behavior().SetFunction(JoystickWaiterFunctionV1);
    }
    return 0;
}

void DeclareJoystickWaiter(OXBehaviorPrototype& prototype, OXGUID axisType, OXGUID buttonType,
                           const char* slidersDefault)
{
    // The order of declaration sets the indices the code reads by: Off is input 1, and the
    // settings are locals 0 to 3, with the relative moves last.
    prototype.DeclareInput("On");
    prototype.DeclareInput("Off");
    prototype.DeclareOutput("Joystick Idle");
    prototype.DeclareOutput("Axis X Moved");
    prototype.DeclareOutput("Axis Y Moved");
    prototype.DeclareInParameter("Joystick Number", OXTYPE_INT, "0");
    prototype.DeclareOutParameter("Analog Position", OXTYPE_VECTOR, "0,0,0");
    prototype.DeclareOutParameter("Rotation", OXTYPE_VECTOR, "0,0,0");
    prototype.DeclareOutParameter("Sliders", OXTYPE_2DVECTOR, slidersDefault);
    prototype.DeclareOutParameter("Point Of View", OXTYPE_ANGLE);
    prototype.DeclareSetting("Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.1,0.5");
    prototype.DeclareSetting("Axis Outputs", axisType, "Axis X,Axis Y");
    prototype.DeclareSetting("Button Outputs", buttonType, "1");
    prototype.DeclareSetting("Relative Moves", axisType, "Slider 1,Slider 2,POV");
}
