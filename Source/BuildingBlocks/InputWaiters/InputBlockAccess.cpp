/*
 * Looks up the input manager by GUID on each call and tests a joystick's attachment; failures go
 * to the engine's console, and a context without an engine fails the look-up with no console line.
 */
#include "InputBlockAccess.h"

#include <algorithm>
#include <cstring>

#include "OXContext.h"
#include "OXInputManager.h"

OXInputManager* FindInputManager(const OXBehaviorContext& context)
{
    OXContext* engine = context.Context;
    auto* input = engine ? static_cast<OXInputManager*>(engine->GetManagerByGuid(INPUT_MANAGER_GUID)) : nullptr;
    if (!input && engine)
        engine->OutputToConsoleEx("Can't get the Input Manager");
    return input;
}

bool IsJoystickReady(const OXBehaviorContext& context, OXInputManager& input, int joystick)
{
    if (input.IsJoystickAttached(joystick))
        return true;
    if (context.Context)
        context.Context->OutputToConsoleEx("Joystick not attached");
    return false;
}

