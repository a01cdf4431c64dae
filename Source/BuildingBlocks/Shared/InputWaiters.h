#pragma once
// The key and joystick waiters' behaviour functions and the key waiter's
// callback, shared by every library that offers such a waiter.
//
// The key waiter: input 0 "In", output 0 "Out", local 0 "Wait For Any Key";
// the key is input parameter 0 when waiting for one key and output
// parameter 0 when waiting for any.
//
// The joystick waiter: inputs "On" and "Off"; input parameter 0 the joystick
// number; output parameters 0 position, 1 rotation, 2 sliders, 3 hat angle;
// locals 0 the sensitivity vector, 1 the axis outputs and 3 the relative
// moves ("Joy Axis" flags), 2 the button outputs ("Filter" flags). Behaviours
// saved before the outputs were chosen by settings run the first version.
#include "OXBehaviorContext.h"

class BlockAccess;

// "Joy Axis" bits, in the order of the waiter's outputs.
constexpr int JoyAxisX = 0x1;
constexpr int JoyAxisY = 0x2;
constexpr int JoyAxisZ = 0x4;
constexpr int JoyRotationX = 0x8;
constexpr int JoyRotationY = 0x10;
constexpr int JoyRotationZ = 0x20;
constexpr int JoySlider1 = 0x40;
constexpr int JoySlider2 = 0x80;
constexpr int JoyPov = 0x100;
constexpr int JoyAxisCount = 8;

int KeyWaiterFunction(const OXBehaviorContext& context);
int KeyWaiterAnyKeyFunction(const OXBehaviorContext& context);
int KeyWaiterCallback(const OXBehaviorContext& context);

int JoystickWaiterFunction(const OXBehaviorContext& context);
int JoystickWaiterFunctionV1(const OXBehaviorContext& context);

// The joystick waiter's outputs after "Joystick Idle", named for the chosen
// axes and buttons (made or deleted to match).
void RebuildJoystickWaiterOutputs(BlockAccess& block);
