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
#include <cstdint>

#include "OXBehaviorContext.h"
#include "OXDefines.h"

class BlockAccess;
class OXBehaviorPrototype;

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

// The joystick waiter's callback: on the message that lays a block out (its
// creation or its attachment, as its library has it) and on SettingsEdited
// the outputs of behaviours of the second version follow the settings; on
// Load behaviours of the first version get its function.
int RunJoystickWaiterCallback(const OXBehaviorContext& context, uint32_t layoutMessage);

// The joystick waiter's pins and parameters in their order; the library
// names the types of its axis and button settings and the sliders' default.
void DeclareJoystickWaiter(OXBehaviorPrototype& prototype, OXGUID axisType, OXGUID buttonType,
                           const char* slidersDefault);

// The key waiter's pins, parameter, setting, flags, function and callback;
// the game toolbox's waiter has an input "Off" after "In", which its
// functions never read.
void DeclareKeyWaiter(OXBehaviorPrototype& prototype, bool offInput);

// Key inputs follow the outputs, one each: missing ones are made as "Key %d"
// (the index), extra ones removed from the end and destroyed.
void KeepOneKeyPerOutput(BlockAccess& block);
