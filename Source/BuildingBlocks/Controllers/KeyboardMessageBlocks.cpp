// "Keyboard Controller" and "Keyboard Mapper": held keys posted as messages.
#include <algorithm>
#include <cstdint>

#include "ControllersDeclarations.h"
#include "InputBlocks.h"
#include "MessageTables.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXMessageManager.h"

namespace {

constexpr int MessagesLocal = 0;
// The mapper's locals are a separate set from the controller's, which is why both tables can be at
// 0. MapperCallback relies on the same two positions.
constexpr int MapTableLocal = 0;
constexpr int MapCountLocal = 1;
// Bounds the keys that come from a mapper's table. The controller's keys are constants, the
// highest being 211, and need no check.
constexpr int KeyStateCount = 256;

// A row holds an index and not a message number, because the numbers are known only once the names
// are registered with a message manager.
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
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.Take(InputBlockOffInput))
        return BlockAccess::Done;
    OXBeObject* target = behavior.GetTarget();
    if (!target)
        return BlockAccess::TargetError;
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    // A missing input manager ends the block with an error, but a missing key state or message
    // manager only skips this frame: the block stays active and tries again on the next one.
    const unsigned char* states = input->GetKeyboardState();
    OXMessageManager* messages = MessageManagerOf(context);
    if (!states || !messages)
        return BlockAccess::ActivateNextFrame;
    const JoystickMessageTable table = ReadJoystickMessageTable(behavior, messages, MessagesLocal);
    // Key 72, for example, has index Up = 2 and posts the number stored for "Joy_Up". A held key
    // posts on every frame. The target is passed as the last argument too, where the mapper passes
    // the owner.
    for (const KeyMessage& row : KeyboardControllerKeys)
        if (states[row.Key])
            messages->SendMessageSingle(table.Messages[row.Message], target, target);
    return BlockAccess::ActivateNextFrame;
}

int KeyboardControllerCallback(const OXBehaviorContext& context)
{
    // The numbers in a buffer restored from a file or a saved state mean nothing in this context,
    // so the table is registered anew after each of these.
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

// ReadMessageMap for reading, inline: the count read as a held value and the
// table's bytes without a virtual call, as the mapper does on every frame.
MessageMap MapToRead(const BlockAccess& block)
{
    // Starts empty, and is returned that way when the table local does not exist.
    MessageMap map;
    OXParameterLocal* table = block.Behavior().GetLocalParameter(MapTableLocal);
    if (!table)
        return map;
    // Only whole entries count: a 100-byte buffer holds 100 / 40 = 2. A stored count of 5 is then
    // cut to 2, and one of -3 becomes 0, so the loop over the map stays inside the buffer.
    const int held = table->GetDataSize() / static_cast<int>(sizeof(MessageMapEntry));
    map.Count = std::clamp(block.Local(MapCountLocal, 0), 0, held);
    map.Entries = map.Count ? static_cast<MessageMapEntry*>(table->ReadDataPtr(0)) : nullptr;
    // Keeps pointer and count in agreement: a null pointer always comes with a count of 0.
    if (!map.Entries)
        map.Count = 0;
    return map;
}

// An entry whose key is no scan code never fires.
int KeyboardMapper(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.Take(InputBlockOffInput))
        return BlockAccess::Done;
    // The answer is not used: the block runs the same way whether "On" has just arrived or it is
    // still active from the frame before.
    block.Take(0);
    OXBeObject* owner = behavior.GetOwner();
    OXBeObject* target = owner ? behavior.GetTarget() : nullptr;
    if (!target)
        return BlockAccess::TargetError;
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    const unsigned char* states = input->GetKeyboardState();
    OXMessageManager* messages = MessageManagerOf(context);
    if (!states || !messages)
        return BlockAccess::ActivateNextFrame;
    const MessageMap map = MapToRead(block);
    // For an empty map both pointers are null. Adding 0 to a null pointer is allowed, and the loop
    // ends before its first step.
    const MessageMapEntry* const end = map.Entries + map.Count;
#pragma GCC unroll 4
    for (const MessageMapEntry* entry = map.Entries; entry != end; ++entry) {
        // A negative key is no scan code either.
        const auto key = static_cast<uint32_t>(entry->Key);
        // The unsigned cast lets one comparison cover both ends: -1 becomes 4294967295 and fails
        // like any key from 256 up, such as the joystick command 1008. The bound must be tested
        // before the state is indexed.
        if (key < KeyStateCount && states[key])
            messages->SendMessageSingle(entry->Message, target, owner);
    }
    return BlockAccess::ActivateNextFrame;
}

} // namespace

OXERROR CreateKeyboardControllerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Keyboard Controller", [](OXBehaviorPrototype& prototype) {
        DeclareOnOff(prototype);
        // KeyboardController and its callback reach this buffer by position 0, not by its name.
        prototype.DeclareLocalParameter("Messages", OXTYPE_BUFFER);
        prototype.SetBehaviorFlags(0x50000);
        prototype.SetFunction(KeyboardController);
        prototype.SetBehaviorCallbackFct(KeyboardControllerCallback, AllCallbackMessages);
    });
}

OXERROR CreateKeyboardMapperPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Keyboard Mapper", [](OXBehaviorPrototype& prototype) {
        DeclareOnOff(prototype);
        // Table first, count second: MapToRead and MapperCallback both depend on this order.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.SetBehaviorFlags(0xD0000);
        prototype.SetFunction(KeyboardMapper);
        prototype.SetBehaviorCallbackFct(MapperCallback, AllCallbackMessages);
    });
}
