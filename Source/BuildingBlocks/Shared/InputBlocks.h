#pragma once
// What every input block does the same way: the input manager looked up on
// each run (with the console line when it is missing) and the joystick
// test, over the block's access.
#include <cstdint>

#include "BlockAccess.h"

class OXInputManager;

// The "Off" input of the blocks that run until switched off.
constexpr int InputBlockOffInput = 1;
// The callback message of a block's creation.
constexpr uint32_t InputBlockCreateMessage = 7;

// The input manager, or null after writing "Can't get the Input Manager".
OXInputManager* FindInputManager(const BlockAccess& block);
// False after writing "Joystick not attached".
bool IsJoystickReady(const BlockAccess& block, OXInputManager& input, int joystick);
