/*
 * Sends messages through the context's message manager and reads them back from an object's
 * last-frame list, as run functions, callbacks and prototypes for the graph's blocks. A sender
 * fires "Out", asks the manager for a message from the target and then hangs its data parameters
 * on the message that comes back. Receivers filter the last-frame list by type, except the wait,
 * which is handed to the manager. Each Create function ties a run function to its pins and
 * parameters. The run functions address these by index, so the order of declaration and the index
 * enums must change together.
 */
#include "MessageBlocks.h"

#include <cstdint>

#include "BlockAccess.h"
#include "LogicsCallbacks.h"
#include "LogicsError.h"
#include "LogicsPrototype.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXGroup.h"
#include "OXMessage.h"
#include "OXMessageManager.h"
#include "OXParameterIn.h"
#include "OXParameterManager.h"
#include "OXParameterOut.h"

namespace {

constexpr const char* NotSentText = "Message wasn't send normally";
// "OnClick", the first type every message manager knows.
constexpr const char* DefaultMessage = "OnClick";
// Fallback for a message input that yields no value. It is negative, so Send Message sends nothing
// for it and Wait Message registers nothing.
constexpr int NoMessage = -1;

// The resolved source of every data parameter from the first on goes into
// the message by reference: receivers read what the source holds then.
void AddDataParameters(OXBehavior& behavior, OXMessage* message, int first)
{
    // An input without a source is skipped and leaves no gap. With data inputs 2, 3 and 4 and no
    // source on 3, the message carries two values, and Get Message Data must have exactly two data
    // outputs to accept it.
    for (int index = first; index < behavior.GetInputParameterCount(); ++index)
        if (OXParameterIn* input = behavior.GetInputParameter(index))
            if (OXParameter* source = input->ResolveSource())
                message->AddParameter(source, 0);
}

// What the three senders share before the message is built: the target,
// which becomes the sender, "In" consumed and "Out" fired first.
OXBeObject* StartSending(BlockAccess& block)
{
    // Without a target the function returns before touching the pins, so "In" is still active when
    // the caller reports TargetError.
    OXBeObject* target = block.Behavior().GetTarget();
    if (!target)
        return nullptr;
    // Both pins are settled before the message exists. "Out" therefore says that the block ran,
    // not that a message went out: a later failure in the caller no longer takes it back.
    block.Consume(InPin);
    block.Fire(OutPin);
    return target;
}

// ---------------------------------------------------------------------------
// Broadcast Message

// From this version on the class comes from "Type" and the data follow it.
constexpr uint32_t BroadcastTypedVersion = 0x00010001;

// Input 0 is the message type. What follows depends on the behaviour's version: from
// BroadcastTypedVersion on, input 1 is the class and data start at 2; before it there is no class
// input and data start at 1.
int RunBroadcastMessage(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = StartSending(block);
    if (!target)
        return BlockAccess::TargetError;
    const int type = block.Input<int>(0, NoMessage);
    // Serves older behaviours, and newer ones whose "Type" yields no value.
    OX_CLASSID classId = OXCID_BEOBJECT;
    int firstData = 1;
    if (block.Behavior().GetVersion() >= BroadcastTypedVersion) {
        classId = block.Input<OX_CLASSID>(1, classId);
        firstData = 2;
    }
    OXMessage* message = context.MessageManager->SendMessageBroadcast(type, classId, target);
    if (!message)
        RaiseLogicsError(NotSentText);
    AddDataParameters(block.Behavior(), message, firstData);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Send Message

int RunSendMessage(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = StartSending(block);
    if (!target)
        return BlockAccess::TargetError;
    const int type = block.Input<int>(0, NoMessage);
    // Input 1 is the recipient, so the data start at input 2.
    OXBeObject* recipient = OXBeObject::Cast(block.Behavior().GetInputParameterObject(1));
    // A negative type sends nothing, silently.
    OXMessage* message = context.MessageManager->SendMessageSingle(type, recipient, target);
    // No message is an ordinary outcome here and ends in Done, while the broadcast and group
    // senders raise an error for it.
    if (message)
        AddDataParameters(block.Behavior(), message, 2);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Send Message To Group

int RunSendMessageToGroup(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBeObject* target = StartSending(block);
    if (!target)
        return BlockAccess::TargetError;
    const int type = block.Input<int>(0, NoMessage);
    OXGroup* group = OXGroup::Cast(block.Behavior().GetInputParameterObject(1));
    // The group is checked after StartSending, so a missing group gives ParameterError with "In"
    // already consumed and "Out" already fired.
    if (!group)
        return BlockAccess::ParameterError;
    OXMessage* message = context.MessageManager->SendMessageGroup(type, group, target);
    if (!message)
        RaiseLogicsError(NotSentText);
    // Older behaviours counted the group among their data.
    AddDataParameters(block.Behavior(), message, block.Behavior().GetVersion() < GroupSenderVersion ? 1 : 2);
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Receivers: the owner's messages of the last frame

int CountMessages(const OXBeObject& object, int type)
{
    // Empty slots in the list are passed over. For last-frame types 4, 7, 4 and a wanted type 4
    // the count is 2.
    int count = 0;
    for (int index = 0; index < object.GetLastFrameMessageCount(); ++index)
        if (const OXMessage* message = object.GetLastFrameMessage(index); message && message->MessageType == type)
            ++count;
    return count;
}

// A receiver keeps its owner waiting for messages while it is attached:
// only a waiting object gets messages in its last-frame list.
int KeepOwnerWaiting(const OXBehaviorContext& context)
{
    OXBeObject* owner = context.Behavior->GetOwner();
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_LOAD:
    case OXCB_DETACH:
        // The owner is needed for these three callbacks only; any other returns 0 without looking
        // at it.
        if (!owner)
            return BlockAccess::TargetError;
        // Attaching and loading switch the waiting state on, detaching switches it off.
        owner->SetAsWaitingForMessages(context.CallbackMessage == OXCB_DETACH ? 0 : 1);
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Check For Message

enum CheckOutputs { NoMessageArrived = 0, MessageArrived = 1 };

// Looks at the owner's messages, not a target's. A block without an owner counts 0 and takes the
// "No Message" exit.
int RunCheckForMessage(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Consume(InPin);
    const int type = block.Input<int>(0, NoMessage);
    OXBeObject* owner = block.Behavior().GetOwner();
    const int count = owner ? CountMessages(*owner, type) : 0;
    if (count > 0) {
        // Stored before the pin fires, so what follows "Message Arrived" finds the new count. The
        // "No Message" route does not write it, and the output keeps its earlier value.
        block.StoreOutput(0, count);
        block.Fire(MessageArrived);
    } else {
        block.Fire(NoMessageArrived);
    }
    return BlockAccess::Done;
}

// ---------------------------------------------------------------------------
// Get Message Data: one message of the type per activation with the
// setting, "Next Data" moving on through the last frame's messages.

enum GetDataPins { NextData = 1, DataReceived = 1 };
// Indexes of the locals in the order the prototype declares them: the setting first, then the
// unnamed integer.
enum GetDataLocals { SeveralPerFrame = 0, ReadPosition = 1 };

// Scans the target's last-frame list from the read position to the first message that has the
// wanted type and fits the outputs. With types 5, 3, 5 and a wanted type 5, "In" reads index 0 and
// stores 1, "Next Data" skips index 1, reads index 2 and stores 3, and a further "Next Data" finds
// nothing and fires "Out".
int RunGetMessageData(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXBeObject* target = behavior.GetTarget();
    if (!target)
        return BlockAccess::TargetError;
    // "In" restarts the scan at the first message. It wins over "Next Data", which then stays
    // unconsumed in this run.
    if (block.Take(InPin))
        block.StoreLocal(ReadPosition, 0);
    else
        block.Consume(NextData);
    const int type = block.Input<int>(0, NoMessage);
    const bool several = block.Local<int>(SeveralPerFrame, 0) != 0;
    const int start = block.Local<int>(ReadPosition, 0);
    const int outputs = behavior.GetOutputParameterCount();
    // A negative position counts as 0, and one at or past the end of the list skips the loop and
    // leads straight to "Out".
    for (int index = start < 0 ? 0 : start; index < target->GetLastFrameMessageCount(); ++index) {
        OXMessage* message = target->GetLastFrameMessage(index);
        if (!message || message->MessageType != type)
            continue;
        // The message's sender is looked up through the context at the time of reading.
        block.SetOutputObject(0, context.Context->GetObjectA(message->Sender));
        // Output 0 is the sender, so only the others take data. With "Sender" and two more
        // outputs, a message must carry exactly two values; one with one or three is passed over
        // and the search goes on.
        if (message->GetParameterCount() != outputs - 1)
            continue;
        for (int data = 0; data < message->GetParameterCount(); ++data) {
            OXParameterOut* output = behavior.GetOutputParameter(data + 1);
            OXParameter* value = message->GetParameter(data);
            // Dependents are told of a change only when the copy succeeded; a value that fails to
            // copy does not stop the ones after it.
            if (output && value && output->CopyValue(value, 1) == OX_OK)
                output->DataChanged();
        }
        // The position is one past the message just read, otherwise "Next Data" would return the
        // same message again.
        block.StoreLocal(ReadPosition, index + 1);
        block.Fire(several ? DataReceived : OutPin);
        return BlockAccess::Done;
    }
    // With the setting on, "Out" marks the end of the matching messages. With it off, "Out" fires
    // whether or not one was found.
    block.Fire(OutPin);
    return BlockAccess::Done;
}

// The setting adds "Next Data" and "Data Received", or takes them away.
int GetMessageDataCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_SETTINGSEDITED)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    const bool several = block.Local<int>(SeveralPerFrame, 0) != 0;
    // The input count shows which shape the block has now, so a second edit with the same setting
    // adds or deletes nothing. The new pins land at index 1, where DataReceived and NextData
    // expect them.
    if (several && behavior.GetInputCount() == 1) {
        behavior.AddOutput("Data Received");
        behavior.AddInput("Next Data");
    } else if (!several && behavior.GetInputCount() == 2) {
        behavior.DeleteOutput(DataReceived);
        behavior.DeleteInput(NextData);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Switch On Message: listens on every frame between "On" and "Off".

enum SwitchInputs { SwitchOn = 0, SwitchOff = 1 };

// ActivateNextFrame keeps the block running without a new "On"; "Off" is looked at first and ends
// it with Done.
int RunSwitchOnMessage(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(SwitchOff))
        return BlockAccess::Done;
    // The result is ignored because a run without "Off" listens in any case; the call only clears
    // the pin.
    block.Take(SwitchOn);
    OXBehavior& behavior = block.Behavior();
    OXBeObject* owner = behavior.GetOwner();
    if (!owner || owner->GetLastFrameMessageCount() == 0)
        return BlockAccess::ActivateNextFrame;
    // A pin without a source keeps the type of the one before it.
    int type = 0;
    // Parameter n belongs to output n. If pin 0 has type 4, pin 1 has no source and pin 2 has type
    // 7, a message of type 4 fires outputs 0 and 1. The type starts at 0, which an unsourced first
    // pin therefore listens for.
    for (int pin = 0; pin < behavior.GetInputParameterCount(); ++pin) {
        type = block.Input<int>(pin, type);
        for (int index = 0; index < owner->GetLastFrameMessageCount(); ++index)
            if (const OXMessage* message = owner->GetLastFrameMessage(index); message && message->MessageType == type)
                block.Fire(pin);
    }
    return BlockAccess::ActivateNextFrame;
}

// Editing the block matches the message parameters to the number of outputs, which the run
// function relies on for its pairing. Other callbacks go on to KeepOwnerWaiting.
int SwitchOnMessageCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == OXCB_EDITED) {
        OXBehavior& behavior = *context.Behavior;
        KeepInputParameterCount(behavior, behavior.GetOutputCount(), "Message %d",
                                context.ParameterManager->ParameterGuidToType(OXTYPE_MESSAGE));
        return 0;
    }
    return KeepOwnerWaiting(context);
}

// ---------------------------------------------------------------------------
// Wait Message: the wait lives in the message manager, which fires "Out"
// once when a message of the type reaches the target.

enum WaitInputs { WaitIn = 0, WaitStop = 1 };

int RunWaitMessage(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    OXBeObject* target = behavior.GetTarget();
    if (!target)
        return BlockAccess::TargetError;
    // Read anew on each run, so "Stop" passes the current type to the manager, not the one given
    // at "In".
    const int type = block.Input<int>(0, NoMessage);
    if (type < 0)
        return BlockAccess::Done;
    // A second registration of the same wait is refused by the manager.
    if (block.Take(WaitIn))
        context.MessageManager->RegisterWait(type, &behavior, OutPin, target);
    // Handled after "In": when both pins are active in one run, the wait is registered and then
    // taken back.
    if (block.Take(WaitStop))
        context.MessageManager->UnRegisterWait(type, &behavior, OutPin);
    return BlockAccess::Done;
}

} // namespace

OXERROR CreateBroadcastMessagePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Broadcast Message", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Message", OXTYPE_MESSAGE, DefaultMessage);
        // Sits at input 1, where RunBroadcastMessage reads the class.
        prototype.DeclareInParameter("Type", OXTYPE_CLASSID, "Behavioral Object");
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsSendsMessages | LogicsVariableInputParameters);
        prototype.SetFunction(RunBroadcastMessage);
    });
}

OXERROR CreateCheckForMessagePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Check For Message", [](OXBehaviorPrototype& prototype) {
        // The order gives the indexes in CheckOutputs.
        DeclareInAndOutputs(prototype, "No Message", "Message Arrived");
        prototype.DeclareInParameter("Message", OXTYPE_MESSAGE, DefaultMessage);
        prototype.DeclareOutParameter("Message Count", OXTYPE_INT);
        prototype.SetBehaviorFlags(LogicsReceivesMessages);
        prototype.SetFunction(RunCheckForMessage);
        prototype.SetBehaviorCallbackFct(KeepOwnerWaiting);
    });
}

OXERROR CreateGetMessageDataPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Message Data", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Message", OXTYPE_MESSAGE, DefaultMessage);
        // Must stay output 0; the data outputs are counted from 1.
        prototype.DeclareOutParameter("Sender", OXTYPE_BEOBJECT);
        prototype.DeclareSetting("Can get several Message per Frame", OXTYPE_BOOL, "FALSE");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(LogicsCreatesOutputs | LogicsCreatesInputs | LogicsTargetable |
                                   LogicsReceivesMessages | LogicsVariableOutputParameters);
        prototype.SetFunction(RunGetMessageData);
        prototype.SetBehaviorCallbackFct(GetMessageDataCallback);
    });
}

OXERROR CreateSendMessagePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Send Message", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Message", OXTYPE_MESSAGE, DefaultMessage);
        prototype.DeclareInParameter("Dest", OXTYPE_BEOBJECT);
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsSendsMessages | LogicsVariableInputParameters);
        prototype.SetFunction(RunSendMessage);
    });
}

OXERROR CreateSendMessageToGroupPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Send Message To Group", [](OXBehaviorPrototype& prototype) {
        DeclareInAndOutputs(prototype, "Out");
        prototype.DeclareInParameter("Message", OXTYPE_MESSAGE, DefaultMessage);
        prototype.DeclareInParameter("Group", OXTYPE_GROUP);
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsSendsMessages | LogicsVariableInputParameters);
        prototype.SetFunction(RunSendMessageToGroup);
    });
}

OXERROR CreateSwitchOnMessagePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Switch On Message", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Received 0");
        prototype.DeclareOutput("Received 1");
        prototype.DeclareInParameter("Message 0", OXTYPE_MESSAGE);
        prototype.DeclareInParameter("Message 1", OXTYPE_MESSAGE);
        prototype.SetBehaviorFlags(LogicsCreatesInputParameters | LogicsReceivesMessages | LogicsVariableOutputs);
        prototype.SetFunction(RunSwitchOnMessage);
        prototype.SetBehaviorCallbackFct(SwitchOnMessageCallback);
    });
}

OXERROR CreateWaitMessagePrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Wait Message", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Stop");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Message", OXTYPE_MESSAGE, DefaultMessage);
        prototype.SetBehaviorFlags(LogicsTargetable | LogicsReceivesMessages);
        prototype.SetFunction(RunWaitMessage);
    });
}
