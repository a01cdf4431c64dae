/*
 * Gives input blocks their manager lookup and joystick test. A failure writes its console line on
 * each call, and only when the block has a context.
 */
#include "InputBlocks.h"

#include "OXContext.h"
#include "OXInputManager.h"

OXInputManager* FindInputManager(const BlockAccess& block)
{
    auto* input = block.Find<OXInputManager>(INPUT_MANAGER_GUID);
    if (!input && block.Context())
        block.Context()->OutputToConsoleEx("Can't get the Input Manager");
    return input;
}

bool IsJoystickReady(const BlockAccess& block, OXInputManager& input, int joystick)
{
    if (input.IsJoystickAttached(joystick))
        return true;
    if (block.Context())
        block.Context()->OutputToConsoleEx("Joystick not attached");
    return false;
}
