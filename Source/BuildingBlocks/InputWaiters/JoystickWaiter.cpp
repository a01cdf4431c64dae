/*
 * Polls one joystick per frame and turns its state into output activations. Both block functions
 * begin with StartWaiter, which settles every early return, then call Exchange to publish the new
 * readings, and end with OXBR_ACTIVATENEXTFRAME so that they run again until the Off input
 * arrives. The output parameters double as the memory of the previous frame, so Exchange has to
 * read them before it writes.
 */
#include "InputBlockAccess.h"
#include "InputWaiters.h"
#include "Nu2DVector.h"
#include "NuVector.h"
#include "OXInputManager.h"

namespace {

constexpr int PositionOutput = 0;
constexpr int RotationOutput = 1;
constexpr int SlidersOutput = 2;
constexpr int PovOutput = 3;
constexpr int IdleOutput = 0;

// What the joystick reads this frame, beside what the outputs held before.
struct JoystickReading
{
    NuVector Position;
    NuVector Rotation;
    Nu2DVector Sliders;
    // A negative angle counts as no direction held; it is also the fallback when the previous
    // angle cannot be read from its output.
    float Pov = -1.0f;

    // The axis number is also the bit number in the axis masks, so the order of this array has to
    // follow the mask bits: bit 4 is Rotation.y. The index is not checked and must lie in 0 to
    // JoyAxisCount - 1.
    float Axis(int axis) const
    {
        const float axes[JoyAxisCount] = { Position.x, Position.y, Position.z, Rotation.x,
                                           Rotation.y, Rotation.z, Sliders.x,  Sliders.y };
        return axes[axis];
    }
};

// The checks both versions make first; the joystick number, or -1 when the
// block is to return result.
int StartWaiter(const OXBehaviorContext& context, OXInputManager*& input, int& result)
{
    OXBehavior& behavior = *context.Behavior;
    // Tested first, so the block can be switched off even when it has no owner, manager or
    // joystick.
    if (TakeOffInput(behavior)) {
        result = OXBR_OK;
        return -1;
    }
    if (!behavior.GetOwner()) {
        result = OXBR_TARGETERROR;
        return -1;
    }
    input = FindInputManager(context);
    // Set ahead of the two tests below, so that a missing manager and a missing joystick both
    // return it; callers ignore it when they get a joystick number.
    result = InputBlockFailure;
    if (!input)
        return -1;
    const int joystick = InputValue(behavior, 0, 0);
    return IsJoystickReady(context, *input, joystick) ? joystick : -1;
}

// Reads the previous values from the outputs and publishes the new ones.
JoystickReading Exchange(OXBehavior& behavior, OXInputManager& input, int joystick, JoystickReading& previous)
{
    // The outputs still hold the last run's values here; the SetOutputValue calls below overwrite
    // them.
    previous.Position = OutputValue(behavior, PositionOutput, NuVector());
    previous.Rotation = OutputValue(behavior, RotationOutput, NuVector());
    previous.Sliders = OutputValue(behavior, SlidersOutput, Nu2DVector());
    previous.Pov = OutputValue(behavior, PovOutput, -1.0f);
    JoystickReading now;
    input.GetJoystickPosition(joystick, &now.Position);
    input.GetJoystickRotation(joystick, &now.Rotation);
    input.GetJoystickSliders(joystick, &now.Sliders);
    input.GetJoystickPointOfViewAngle(joystick, &now.Pov);
    SetOutputValue(behavior, PositionOutput, now.Position);
    SetOutputValue(behavior, RotationOutput, now.Rotation);
    SetOutputValue(behavior, SlidersOutput, now.Sliders);
    SetOutputValue(behavior, PovOutput, now.Pov);
    return now;
}

// Strict on both sides: with a threshold of 0.5, a value of 0.5 does not count and -0.6 does.
bool Beyond(float value, float threshold) { return value < -threshold || value > threshold; }

} // namespace

// Outputs are numbered without gaps over what the masks select: axes first, then the hat, then
// buttons, starting at 1. With axis bits 0 and 1, no hat and button bits 0 and 2, the axes use
// outputs 1 and 2 and the buttons 3 and 4. The counter must therefore advance for each selected
// item, fired or not.
int JoystickWaiterFunction(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    OXInputManager* input = nullptr;
    int result = 0;
    const int joystick = StartWaiter(context, input, result);
    if (joystick < 0)
        return result;
    const NuVector sensitivity = LocalValue(behavior, 0, NuVector(0.5f, 0.5f, 0.5f));
    const int axes = LocalValue(behavior, 1, JoyAxisX | JoyAxisY);
    const int relative = LocalValue(behavior, 3, 0);
    JoystickReading previous;
    const JoystickReading now = Exchange(behavior, *input, joystick, previous);

    bool fired = false;
    auto fire = [&](int output) {
        behavior.ActivateOutput(output, 1);
        fired = true;
    };
    int output = 1;
    for (int axis = 0; axis < JoyAxisCount; ++axis) {
        const int bit = 1 << axis;
        if (!(axes & bit))
            continue;
        const bool isRelative = (relative & bit) != 0;
        // A relative axis is judged by its change since the last run against sensitivity.y, an
        // absolute one by its position against sensitivity.x. Moving from 0.2 to 0.9 tests -0.7,
        // which fires at 0.5; the direction of the change does not matter.
        const float tested = isRelative ? previous.Axis(axis) - now.Axis(axis) : now.Axis(axis);
        if (Beyond(tested, isRelative ? sensitivity.y : sensitivity.x))
            fire(output);
        ++output;
    }
    if (axes & JoyPov) {
        // The hat owns two outputs, direction held and centred. An absolute hat fires one of them
        // on every run, a relative one only when the angle changed.
        if (!((relative & JoyPov) && now.Pov == previous.Pov))
            fire(now.Pov >= 0.0f ? output : output + 1);
        output += 2;
    }
    const uint32_t chosen = static_cast<uint32_t>(LocalValue(behavior, 2, 0));
    const uint32_t pressed = input->GetJoystickButtonsState(joystick);
    for (int button = 0; button < 32; ++button) {
        const uint32_t bit = 1u << button;
        if (!(chosen & bit))
            continue;
        if (pressed & bit)
            fire(output);
        ++output;
    }
    // Idle means that no selected axis, hat or button fired in this run.
    if (!fired)
        behavior.ActivateOutput(IdleOutput, 1);
    return OXBR_ACTIVATENEXTFRAME;
}

// The ten fixed outputs: up, down, left, right, then buttons 1 to 6.
int JoystickWaiterFunctionV1(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    OXInputManager* input = nullptr;
    int result = 0;
    const int joystick = StartWaiter(context, input, result);
    if (joystick < 0)
        return result;
    // Here x and y are the thresholds of the horizontal and vertical axes, not the absolute and
    // relative thresholds of JoystickWaiterFunction.
    const NuVector sensitivity = LocalValue(behavior, 0, NuVector(0.5f, 0.5f, 0.5f));
    JoystickReading previous;
    // Called for the output parameters it publishes and for the current position; the previous
    // values play no part in this version.
    const JoystickReading now = Exchange(behavior, *input, joystick, previous);
    const uint32_t pressed = input->GetJoystickButtonsState(joystick);
    for (int button = 0; button < 6; ++button)
        if (pressed & (1u << button))
            behavior.ActivateOutput(4 + button, 1);
    if (now.Position.y < -sensitivity.y)
        behavior.ActivateOutput(0, 1);
    if (now.Position.y > sensitivity.y)
        behavior.ActivateOutput(1, 1);
    if (now.Position.x < -sensitivity.x)
        behavior.ActivateOutput(2, 1);
    if (now.Position.x > sensitivity.x)
        behavior.ActivateOutput(3, 1);
    return OXBR_ACTIVATENEXTFRAME;
}
