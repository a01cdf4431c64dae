// "Keyboard Controller" and "Keyboard Mapper": held keys posted as messages.
#include "ControllersDeclaration.h"
#include "ControllersDeclarations.h"
#include "InputBlockAccess.h"
#include "MessageTables.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXMessageManager.h"

namespace {

constexpr OXGUID KeyboardControllerGuid(0x43F1D000, 0x1A2B3C4D);
constexpr OXGUID KeyboardMapperGuid(0x053B2BDE, 0x2F8F1D74);
constexpr int MessagesLocal = 0;
constexpr int MapTableLocal = 0;
constexpr int MapCountLocal = 1;
constexpr int KeyStateCount = 256;

struct KeyMessage
{
    int Key;
    int Message; // index in the joystick message table
};

// Insert, Home, Page Up, Delete, End, Page Down for the buttons; the keypad's
// 8, 2, 4 and 6 for the directions.
constexpr KeyMessage KeyboardControllerKeys[] = {
    { 210, JoystickMessageTable::Button1 },     { 199, JoystickMessageTable::Button1 + 1 },
    { 201, JoystickMessageTable::Button1 + 2 }, { 211, JoystickMessageTable::Button1 + 3 },
    { 207, JoystickMessageTable::Button1 + 4 }, { 209, JoystickMessageTable::Button1 + 5 },
    { 72, JoystickMessageTable::Up },           { 80, JoystickMessageTable::Down },
    { 75, JoystickMessageTable::Left },         { 77, JoystickMessageTable::Right },
};

int KeyboardController(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (TakeOffInput(behavior))
        return OXBR_OK;
    OXBeObject* target = behavior.GetTarget();
    if (!target)
        return OXBR_TARGETERROR;
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    const unsigned char* states = input->GetKeyboardState();
    OXMessageManager* messages = MessageManagerOf(context);
    if (!states || !messages)
        return OXBR_ACTIVATENEXTFRAME;
    const JoystickMessageTable table = ReadJoystickMessageTable(behavior, messages, MessagesLocal);
    for (const KeyMessage& row : KeyboardControllerKeys)
        if (states[row.Key])
            messages->SendMessageSingle(table.Messages[row.Message], target, target);
    return OXBR_ACTIVATENEXTFRAME;
}

int KeyboardControllerCallback(const OXBehaviorContext& context)
{
    switch (context.CallbackMessage) {
    case InputBlockCreateMessage:
    case OXCB_LOAD:
    case OXCB_READSTATE:
        FillJoystickMessageTable(*context.Behavior, MessageManagerOf(context), MessagesLocal);
        break;
    default:
        break;
    }
    return 0;
}

OXERROR CreateKeyboardControllerPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Keyboard Controller", 0x50000, KeyboardController,
                                    KeyboardControllerCallback, [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareLocalParameter("Messages", OXTYPE_BUFFER);
                                    });
}

// An entry whose key is no scan code never fires.
int KeyboardMapper(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (TakeOffInput(behavior))
        return OXBR_OK;
    if (behavior.IsInputActive(0))
        behavior.ActivateInput(0, 0);
    OXBeObject* owner = behavior.GetOwner();
    OXBeObject* target = owner ? behavior.GetTarget() : nullptr;
    if (!target)
        return OXBR_TARGETERROR;
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    const unsigned char* states = input->GetKeyboardState();
    OXMessageManager* messages = MessageManagerOf(context);
    if (!states || !messages)
        return OXBR_ACTIVATENEXTFRAME;
    const MessageMap map = ReadMessageMap(behavior, MapTableLocal, MapCountLocal);
    for (int index = 0; index < map.Count; ++index) {
        const MessageMapEntry& entry = map.Entries[index];
        if (entry.Key >= 0 && entry.Key < KeyStateCount && states[entry.Key])
            messages->SendMessageSingle(entry.Message, target, owner);
    }
    return OXBR_ACTIVATENEXTFRAME;
}

OXERROR CreateKeyboardMapperPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Keyboard Mapper", 0xD0000, KeyboardMapper, MapperCallback,
                                    [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
                                        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
                                    });
}

} // namespace

OXObjectDeclaration* DeclareKeyboardController()
{
    return DeclareControllersBlock("Keyboard Controller", "Emulates joystick messages using the keyboard.",
                                   ControllersKeyboardCategory, KeyboardControllerGuid,
                                   CreateKeyboardControllerPrototype);
}

OXObjectDeclaration* DeclareKeyboardMapper()
{
    return DeclareControllersBlock("Keyboard Mapper", "Binds specific messages to keyboard keys.",
                                   ControllersKeyboardCategory, KeyboardMapperGuid, CreateKeyboardMapperPrototype);
}
