#pragma once
// What every input block does the same way: the input manager looked up on
// each run (with the console line when it is missing), the joystick test,
// and parameter values read with a fallback. Values move by the smaller of
// the two sizes, since an author may retype a parameter.
#include "BlockAccess.h"
#include <cstdint>

#include "OXBehavior.h"
#include "OXBehaviorContext.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"
#include "OXParameterOut.h"

class OXInputManager;

// The result of a block whose manager or joystick is missing.
constexpr int InputBlockFailure = OXBR_NOFUNCTION;
constexpr uint32_t InputBlockCreateMessage = 7;

// The input manager, or null after writing "Can't get the Input Manager".
OXInputManager* FindInputManager(const OXBehaviorContext& context);
// False after writing "Joystick not attached".
bool IsJoystickReady(const OXBehaviorContext& context, OXInputManager& input, int joystick);

// The "Off" input (1) of the blocks that run until switched off: true,
// and the input consumed, when it is active.
inline bool TakeOffInput(OXBehavior& behavior)
{
    if (!behavior.IsInputActive(1))
        return false;
    behavior.ActivateInput(1, 0);
    return true;
}

template <class T>
T InputValue(OXBehavior& behavior, int index, T fallback)
{
    OXParameterIn* input = behavior.GetInputParameter(index);
    ReadParameterValue(input ? input->ResolveSource() : nullptr, &fallback, static_cast<int>(sizeof(T)));
    return fallback;
}

template <class T>
T LocalValue(OXBehavior& behavior, int index, T fallback)
{
    ReadParameterValue(behavior.GetLocalParameter(index), &fallback, static_cast<int>(sizeof(T)));
    return fallback;
}

template <class T>
T OutputValue(OXBehavior& behavior, int index, T fallback)
{
    ReadParameterValue(behavior.GetOutputParameter(index), &fallback, static_cast<int>(sizeof(T)));
    return fallback;
}

template <class T>
void SetOutputValue(OXBehavior& behavior, int index, const T& value)
{
    behavior.SetOutputParameterValue(index, &value, static_cast<int>(sizeof(T)));
}
