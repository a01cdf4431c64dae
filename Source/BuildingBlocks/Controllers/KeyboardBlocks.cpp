// "Key Waiter", "Key Event" and "Switch On Key": pins driven by held keys.
#include <cstdio>

#include "ControllersDeclarations.h"
#include "InputBlocks.h"
#include "InputWaiters.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXParameterIn.h"

namespace {

// "Pressed" and "Released" fire once per change of the whole chord; the
// chord's state lives in "Key State", which "On" clears.
int KeyEvent(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.Take(InputBlockOffInput))
        return BlockAccess::Done;
    // Clearing the state on "On" makes a chord that is already held count as a new press: the 0
    // written here is read back just below, and "Pressed" fires in the same run. A chord that was
    // down before gets no "Released" for it.
    if (block.IsActive(0)) {
        block.Consume(0);
        block.SetOutput(0, 0);
    }
    int state = block.Output(0, 0);
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    bool chordDown = true;
    // The chord is down only while all its keys are; the loop stops at the first one that is up.
    // With no key inputs at all the loop never runs and the chord counts as down.
    for (int index = 0; index < behavior.GetInputParameterCount() && chordDown; ++index)
        chordDown = input->IsKeyDown(static_cast<unsigned>(block.Input(index, 0))) != 0;
    // Only a difference between the stored state and the chord fires a pin. For a chord that is
    // up, down, down, up over four frames, "Pressed" fires on the second and "Released" on the
    // fourth. Letting go of one key of several is enough for "Released".
    if (chordDown) {
        if (!state) {
            state = 1;
            block.Fire(0);
        }
    } else if (state) {
        state = 0;
        block.Fire(1);
    }
    // This output is the block's only memory between frames, so it has to be written before the
    // block returns.
    block.SetOutput(0, state);
    return BlockAccess::ActivateNextFrame;
}

// Keys the author added without a type become keyboard keys.
int KeyEventCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    for (int index = 0; index < behavior.GetInputParameterCount(); ++index) {
        OXParameterIn* key = behavior.GetInputParameter(index);
        // Inputs that already have the keyboard type are skipped and so keep the names they have.
        if (!key || key->GetGUID() == OXTYPE_KEYBOARDKEY)
            continue;
        char name[32];
        // The longest result, 11 characters of text, 10 digits and the terminator, takes 22 of the
        // 32 bytes.
        std::snprintf(name, sizeof(name), "Key Waited %d", index);
        key->SetGUID(OXTYPE_KEYBOARDKEY, 0, name);
    }
    return 0;
}

int SwitchOnKey(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.Take(InputBlockOffInput))
        return BlockAccess::Done;
    // Key n drives output n, so the counts must agree before any key is read. On a mismatch the
    // block reports it and does not ask for another frame.
    const int keys = behavior.GetInputParameterCount();
    if (keys != behavior.GetOutputCount()) {
        if (context.Context)
            context.Context->OutputToConsoleEx("Switch On Key: Input parameter / Output mismatch");
        return BlockAccess::NoFunction;
    }
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    // A key that cannot be read stands for the one before it.
    int key = 0;
    // Each held key fires its own output, so several can fire in one run, and they fire again on
    // every frame the keys stay down. With keys 30, unreadable and 31, the codes tested are 30, 30
    // and 31.
    for (int index = 0; index < keys; ++index) {
        key = block.Input(index, key);
        if (input->IsKeyDown(static_cast<unsigned>(key)))
            block.Fire(index);
    }
    return BlockAccess::ActivateNextFrame;
}

// One key per output.
int SwitchOnKeyCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED)
        return 0;
    BlockAccess block(context);
    KeepOneKeyPerOutput(block);
    return 0;
}

} // namespace

OXERROR CreateKeyWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Key Waiter",
                              [](OXBehaviorPrototype& prototype) { DeclareKeyWaiter(prototype, false); });
}

OXERROR CreateKeyEventPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Key Event", [](OXBehaviorPrototype& prototype) {
        DeclareOnOff(prototype);
        // KeyEvent fires these by position: "Pressed" is output 0 and "Released" is output 1.
        prototype.DeclareOutput("Pressed");
        prototype.DeclareOutput("Released");
        prototype.DeclareInParameter("Key Waited", OXTYPE_KEYBOARDKEY);
        prototype.DeclareOutParameter("Key State", OXTYPE_BOOL);
        prototype.SetBehaviorFlags(0x200);
        prototype.SetFunction(KeyEvent);
        prototype.SetBehaviorCallbackFct(KeyEventCallback, AllCallbackMessages);
    });
}

OXERROR CreateSwitchOnKeyPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Switch On Key", [](OXBehaviorPrototype& prototype) {
        DeclareOnOff(prototype);
        // Two outputs and two keys are declared together because SwitchOnKey refuses to run when
        // the counts differ.
        prototype.DeclareOutput("Out 0");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareInParameter("Key 0", OXTYPE_KEYBOARDKEY);
        prototype.DeclareInParameter("Key 1", OXTYPE_KEYBOARDKEY);
        prototype.SetBehaviorFlags(0x04000100);
        prototype.SetFunction(SwitchOnKey);
        prototype.SetBehaviorCallbackFct(SwitchOnKeyCallback, AllCallbackMessages);
    });
}
