/*
 * Waits for a key by asking to run again each frame until one is found, then passes from input 0
 * to output 0. KeyWaiterCallback chooses by local 0 which of the two functions runs, and moves the
 * "Key" parameter to match: an input naming the key to wait for, or an output receiving the key
 * found.
 */
#include "InputBlockAccess.h"
#include "InputWaiters.h"
#include "OXContext.h"
#include "OXInputManager.h"

namespace {

void Pass(OXBehavior& behavior)
{
    behavior.ActivateInput(0, 0);
    behavior.ActivateOutput(0, 1);
}

} // namespace

int KeyWaiterFunction(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    const int key = InputValue(behavior, 0, 0);
    if (!input->IsKeyDown(static_cast<unsigned>(key)))
        return OXBR_ACTIVATENEXTFRAME;
    Pass(behavior);
    return OXBR_OK;
}

// Only the first event of the frame counts: a release there hides a press
// that follows it.
int KeyWaiterAnyKeyFunction(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    int key = 0;
    if (input->GetKeyFromBuffer(0, &key) != 1)
        return OXBR_ACTIVATENEXTFRAME;
    Pass(behavior);
    SetOutputValue(behavior, 0, key);
    return OXBR_OK;
}

int KeyWaiterCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    OXContext* engine = context.Context;
    if (LocalValue(behavior, 0, 0)) {
        behavior.SetFunction(KeyWaiterAnyKeyFunction);
        // An input 0 still present means the block has the other layout. Without this test, a
        // second load or edit message would add another "Key" output.
        if (behavior.GetInputParameter(0)) {
            if (OXParameterIn* key = behavior.RemoveInputParameter(0); key && engine)
                engine->DestroyObject(key);
            behavior.CreateOutputParameter("Key", OXTYPE_KEYBOARDKEY);
        }
    } else {
        behavior.SetFunction(KeyWaiterFunction);
        // The mirror case: a missing input 0 shows the any-key layout, whose output is removed and
        // destroyed before the input is created.
        if (!behavior.GetInputParameter(0)) {
            if (OXParameterOut* key = behavior.RemoveOutputParameter(0); key && engine)
                engine->DestroyObject(key);
            behavior.CreateInputParameter("Key", OXTYPE_KEYBOARDKEY);
        }
    }
    return 0;
}
