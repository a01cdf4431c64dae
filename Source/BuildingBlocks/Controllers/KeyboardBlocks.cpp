// "Key Waiter", "Key Event" and "Switch On Key": pins driven by held keys.
#include <cstdio>

#include "ControllersDeclaration.h"
#include "ControllersDeclarations.h"
#include "InputBlockAccess.h"
#include "InputWaiters.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"

namespace {

constexpr OXGUID KeyWaiterGuid(0x016D010B, 0x017D010B);
constexpr OXGUID KeyEventGuid(0x1AF2274B, 0x6B8C1524);
constexpr OXGUID SwitchOnKeyGuid(0x1F49612E, 0x6CD63DE0);

OXERROR CreateKeyWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Key Waiter", 0x0C000000, KeyWaiterFunction, KeyWaiterCallback,
                                    [](OXBehaviorPrototype& prototype) {
                                        prototype.DeclareInput("In");
                                        prototype.DeclareOutput("Out");
                                        prototype.DeclareInParameter("Key", OXTYPE_KEYBOARDKEY);
                                        prototype.DeclareSetting("Wait For Any Key", OXTYPE_BOOL, "FALSE");
                                    });
}

// "Pressed" and "Released" fire once per change of the whole chord; the
// chord's state lives in "Key State", which "On" clears.
int KeyEvent(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (TakeOffInput(behavior))
        return OXBR_OK;
    if (behavior.IsInputActive(0)) {
        behavior.ActivateInput(0, 0);
        SetOutputValue(behavior, 0, 0);
    }
    int state = OutputValue(behavior, 0, 0);
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    bool chordDown = true;
    for (int index = 0; index < behavior.GetInputParameterCount() && chordDown; ++index)
        chordDown = input->IsKeyDown(static_cast<unsigned>(InputValue(behavior, index, 0))) != 0;
    if (chordDown) {
        if (!state) {
            state = 1;
            behavior.ActivateOutput(0, 1);
        }
    } else if (state) {
        state = 0;
        behavior.ActivateOutput(1, 1);
    }
    SetOutputValue(behavior, 0, state);
    return OXBR_ACTIVATENEXTFRAME;
}

// Keys the author added without a type become keyboard keys.
int KeyEventCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    for (int index = 0; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* key = behavior.GetInputParameter(index);
        if (!key || key->GetGUID() == OXTYPE_KEYBOARDKEY)
            continue;
        char name[32];
        std::snprintf(name, sizeof(name), "Key Waited %d", index);
        key->SetGUID(OXTYPE_KEYBOARDKEY, 0, name);
    }
    return 0;
}

OXERROR CreateKeyEventPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Key Event", 0x200, KeyEvent, KeyEventCallback,
                                    [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareOutput("Pressed");
                                        prototype.DeclareOutput("Released");
                                        prototype.DeclareInParameter("Key Waited", OXTYPE_KEYBOARDKEY);
                                        prototype.DeclareOutParameter("Key State", OXTYPE_BOOL);
                                    });
}

int SwitchOnKey(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (TakeOffInput(behavior))
        return OXBR_OK;
    const int keys = behavior.GetInputParameterCount();
    if (keys != behavior.GetOutputCount()) {
        if (context.Context)
            context.Context->OutputToConsoleEx("Switch On Key: Input parameter / Output mismatch");
        return InputBlockFailure;
    }
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    // A key that cannot be read stands for the one before it.
    int key = 0;
    for (int index = 0; index < keys; ++index) {
        key = InputValue(behavior, index, key);
        if (input->IsKeyDown(static_cast<unsigned>(key)))
            behavior.ActivateOutput(index, 1);
    }
    return OXBR_ACTIVATENEXTFRAME;
}

// One key per output.
int SwitchOnKeyCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    OXBehavior& behavior = *context.Behavior;
    while (behavior.GetInputParameterCount() < behavior.GetOutputCount()) {
        char name[32];
        std::snprintf(name, sizeof(name), "Key %d", behavior.GetInputParameterCount());
        if (!behavior.CreateInputParameter(name, OXTYPE_KEYBOARDKEY))
            break;
    }
    while (behavior.GetInputParameterCount() > behavior.GetOutputCount()) {
        OXParameterIn* key = behavior.RemoveInputParameter(behavior.GetInputParameterCount() - 1);
        if (!key)
            break;
        if (context.Context)
            context.Context->DestroyObject(key);
    }
    return 0;
}

OXERROR CreateSwitchOnKeyPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Switch On Key", 0x04000100, SwitchOnKey, SwitchOnKeyCallback,
                                    [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareOutput("Out 0");
                                        prototype.DeclareOutput("Out 1");
                                        prototype.DeclareInParameter("Key 0", OXTYPE_KEYBOARDKEY);
                                        prototype.DeclareInParameter("Key 1", OXTYPE_KEYBOARDKEY);
                                    });
}

} // namespace

OXObjectDeclaration* DeclareKeyWaiter()
{
    return DeclareControllersBlock("Key Waiter", "Waits for a key to be pressed.", ControllersKeyboardCategory,
                                   KeyWaiterGuid, CreateKeyWaiterPrototype);
}

OXObjectDeclaration* DeclareKeyEvent()
{
    return DeclareControllersBlock(
        "Key Event", "Activates one output when a specific key is pressed and a different output when the released.",
        ControllersKeyboardCategory, KeyEventGuid, CreateKeyEventPrototype);
}

OXObjectDeclaration* DeclareSwitchOnKey()
{
    return DeclareControllersBlock("Switch On Key", "Activates the appropriate output when receiving a Key.",
                                   ControllersKeyboardCategory, SwitchOnKeyGuid, CreateSwitchOnKeyPrototype);
}
