/*
 * Lets a block wait for a key press. One per-frame function polls a chosen key, the other takes a
 * press from the head of the input buffer and outputs which key it was. On load and after a
 * settings edit the callback picks between them by local parameter 0 and swaps the Key parameter
 * between input and output to match. A separate helper fits the number of key inputs to the number
 * of outputs.
 */
#include <cstdio>

#include "InputBlocks.h"
#include "InputWaiters.h"
#include "OXBehaviorPrototype.h"
#include "OXBuiltinParameterTypes.h"
#include "OXInputManager.h"

int KeyWaiterFunction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    if (!input->IsKeyDown(static_cast<unsigned>(block.Input(0, 0))))
        return BlockAccess::ActivateNextFrame;
    block.Switch();
    return BlockAccess::Done;
}

// Only the first event of the frame counts: a release there hides a press
// that follows it.
int KeyWaiterAnyKeyFunction(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    int key = 0;
    // Any result but 1 keeps the block waiting, and key is then not read.
    if (input->GetKeyFromBuffer(0, &key) != 1)
        return BlockAccess::ActivateNextFrame;
    block.Switch();
    block.SetOutput(0, key);
    return BlockAccess::Done;
}

int KeyWaiterCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior || (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED))
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.BoolLocal(0, false)) {
        behavior.SetFunction(KeyWaiterAnyKeyFunction);
        // Whether input parameter 0 exists tells which layout the block has now, so a load or an
        // edit that leaves the setting as it was touches no parameter.
        if (behavior.GetInputParameter(0)) {
            block.DestroyInputParameter(0);
            behavior.CreateOutputParameter("Key", OXTYPE_KEYBOARDKEY);
        }
    } else {
        behavior.SetFunction(KeyWaiterFunction);
        if (!behavior.GetInputParameter(0)) {
            block.DestroyOutputParameter(0);
            behavior.CreateInputParameter("Key", OXTYPE_KEYBOARDKEY);
        }
    }
    return 0;
}

void KeepOneKeyPerOutput(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    while (behavior.GetInputParameterCount() < behavior.GetOutputCount()) {
        char name[32];
        // The current count is the new index: with 2 inputs and 4 outputs this adds "Key 2" and
        // "Key 3".
        std::snprintf(name, sizeof(name), "Key %d", behavior.GetInputParameterCount());
        if (!behavior.CreateInputParameter(name, OXTYPE_KEYBOARDKEY))
            break;
    }
    while (behavior.GetInputParameterCount() > behavior.GetOutputCount()) {
        const int last = behavior.GetInputParameterCount() - 1;
        block.DestroyInputParameter(last);
        // A removal that did not lower the count would otherwise repeat for ever.
        if (behavior.GetInputParameterCount() > last)
            break;
    }
}

void DeclareKeyWaiter(OXBehaviorPrototype& prototype, bool offInput)
{
    prototype.DeclareInput("In");
    if (offInput)
        prototype.DeclareInput("Off");
    prototype.DeclareOutput("Out");
    prototype.DeclareInParameter("Key", OXTYPE_KEYBOARDKEY);
    prototype.DeclareSetting("Wait For Any Key", OXTYPE_BOOL, "FALSE");
    prototype.SetBehaviorFlags(0x0C000000);
    // Matches the setting's default of FALSE; the callback changes it later.
    prototype.SetFunction(KeyWaiterFunction);
    prototype.SetBehaviorCallbackFct(KeyWaiterCallback, AllCallbackMessages);
}
