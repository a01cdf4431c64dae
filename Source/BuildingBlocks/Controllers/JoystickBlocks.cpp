// "Joystick Controller", "Joystick Mapper" and "Joystick Waiter".
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "InputBlocks.h"
#include "InputWaiters.h"
#include "MessageTables.h"
#include "NuVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXMessageManager.h"

namespace {

// Locals are numbered in the order the prototypes declare them, with plain locals and settings in
// one sequence: the controller has its message table at 0 and its sensitivity at 1, the mapper its
// table, count and sensitivity at 0, 1 and 2. Moving a declaration means changing these indexes
// too.
constexpr int MessagesLocal = 0;
constexpr int ControllerSensitivityLocal = 1;
constexpr int MapTableLocal = 0;
constexpr int MapCountLocal = 1;
constexpr int MapperSensitivityLocal = 2;

// Mapper command codes; from ButtonCommand on, code - ButtonCommand picks
// the button.
constexpr int UpCommand = 1008;
constexpr int DownCommand = 1009;
constexpr int LeftCommand = 1010;
constexpr int RightCommand = 1011;
// Code 1012 stands for button bit 0 and code 1017 for bit 5.
constexpr int ButtonCommand = 1012;

// The stick and buttons of a joystick this frame.
struct StickState
{
    NuVector Position;
    uint32_t Buttons = 0;
};

// Both blocks take position and buttons through this one snapshot, so all comparisons of a frame
// see the same stick.
StickState ReadStick(OXInputManager& input, int joystick)
{
    StickState stick;
    input.GetJoystickPosition(joystick, &stick.Position);
    stick.Buttons = input.GetJoystickButtonsState(joystick);
    return stick;
}

int JoystickController(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    // "Off" is looked at before anything else, so a frame that switches the block off posts no
    // message and leaves the position output as it was.
    if (block.Take(InputBlockOffInput))
        return BlockAccess::Done;
    OXBeObject* target = behavior.GetTarget();
    if (!target)
        return BlockAccess::TargetError;
    OXBeObject* owner = behavior.GetOwner();
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    const int joystick = block.Input(0, 0);
    if (!IsJoystickReady(block, *input, joystick))
        return BlockAccess::NoFunction;
    // The fallback of 0.5 per axis equals the default the prototype declares for the setting.
    const NuVector sensitivity = block.Local(ControllerSensitivityLocal, NuVector(0.5f, 0.5f, 0.5f));
    const StickState stick = ReadStick(*input, joystick);
    if (OXMessageManager* messages = MessageManagerOf(context)) {
        // The table is read again on every frame. The read also fills a local that is too small
        // for a table, so posting does not depend on the callback having run before.
        const JoystickMessageTable table = ReadJoystickMessageTable(behavior, messages, MessagesLocal);
        auto post = [&](int message) { messages->SendMessageSingle(table.Messages[message], target, owner); };
        // Bit n of the button state selects message Button1 + n: bit 2 gives index 4 + 2 = 6,
        // "Joy_Button3". Bits above 5 have no message and are ignored. Nothing remembers the
        // previous frame, so a held button posts again on every frame.
        for (int button = 0; button < 6; ++button)
            if (stick.Buttons & (1u << button))
                post(JoystickMessageTable::Button1 + button);
        // Negative y is up and negative x is left. The comparisons are strict, so a stick exactly
        // at the sensitivity posts nothing. The axes are tested separately: with 0.5 on both, a
        // position of (-0.8, 0.9) posts Down and then Left. The z axis plays no part.
        if (stick.Position.y < -sensitivity.y)
            post(JoystickMessageTable::Up);
        if (stick.Position.y > sensitivity.y)
            post(JoystickMessageTable::Down);
        if (stick.Position.x < -sensitivity.x)
            post(JoystickMessageTable::Left);
        if (stick.Position.x > sensitivity.x)
            post(JoystickMessageTable::Right);
    }
    // The position goes out even when there was no message manager to post through.
    block.SetOutput(0, stick.Position);
    return BlockAccess::ActivateNextFrame;
}

// Creation gives a new block its table, and load replaces the numbers that came with the saved
// block.
int JoystickControllerCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == InputBlockCreateMessage || context.CallbackMessage == OXCB_LOAD)
        FillJoystickMessageTable(*context.Behavior, MessageManagerOf(context), MessagesLocal);
    return 0;
}

// Codes below the button range other than the four directions test bit
// (code - 1012) & 31 too: the low five bits of a negative difference.
bool CommandFires(int code, const StickState& stick, const NuVector& sensitivity)
{
    // In the default case code 1014 tests bit 2. The subtraction is unsigned and the mask keeps
    // the shift within 0 to 31, since shifting a 32-bit value by 32 or more is undefined. The
    // codes therefore wrap: 1044 tests bit 0 just as 1012 does, and 1007 tests bit 27 (-5 & 31).
    switch (code) {
    case UpCommand:
        return stick.Position.y < -sensitivity.y;
    case DownCommand:
        return stick.Position.y > sensitivity.y;
    case LeftCommand:
        return stick.Position.x < -sensitivity.x;
    case RightCommand:
        return stick.Position.x > sensitivity.x;
    default:
        return (stick.Buttons >> ((static_cast<uint32_t>(code) - ButtonCommand) & 31u)) & 1u;
    }
}

int JoystickMapper(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXBehavior& behavior = block.Behavior();
    if (block.Take(InputBlockOffInput))
        return BlockAccess::Done;
    block.Consume(0);
    OXBeObject* owner = behavior.GetOwner();
    // The owner is passed along with every message, so a block without one stops here with the
    // same error as a block without a target.
    OXBeObject* target = owner ? behavior.GetTarget() : nullptr;
    if (!target)
        return BlockAccess::TargetError;
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    // The map holds a pointer obtained from the table local, not a copy of the entries, so it is
    // read afresh on each run and not kept.
    const MessageMap map = ReadMessageMap(behavior, MapTableLocal, MapCountLocal);
    const int joystick = block.Input(0, 0);
    if (!IsJoystickReady(block, *input, joystick))
        return BlockAccess::NoFunction;
    const NuVector sensitivity = block.Local(MapperSensitivityLocal, NuVector(0.5f, 0.5f, 0.5f));
    const StickState stick = ReadStick(*input, joystick);
    if (OXMessageManager* messages = MessageManagerOf(context))
        for (int index = 0; index < map.Count; ++index)
            if (CommandFires(map.Entries[index].Key, stick, sensitivity))
                messages->SendMessageSingle(map.Entries[index].Message, target, owner);
    block.SetOutput(0, stick.Position);
    return BlockAccess::ActivateNextFrame;
}

int JoystickWaiterCallback(const OXBehaviorContext& context)
{
    return RunJoystickWaiterCallback(context, InputBlockCreateMessage);
}

} // namespace

OXERROR CreateJoystickControllerPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Joystick Controller", [](OXBehaviorPrototype& prototype) {
        DeclareOnOff(prototype);
        prototype.DeclareInParameter("Joystick Number", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Analog Position", OXTYPE_VECTOR, "0,0,0");
        // This buffer must stay the first local and the setting the second, as the index constants
        // expect.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        prototype.DeclareSetting("Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.5,0.5");
        prototype.SetBehaviorFlags(0x50000);
        prototype.SetFunction(JoystickController);
        prototype.SetBehaviorCallbackFct(JoystickControllerCallback, AllCallbackMessages);
    });
}

OXERROR CreateJoystickMapperPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Joystick Mapper", [](OXBehaviorPrototype& prototype) {
        DeclareOnOff(prototype);
        prototype.DeclareInParameter("Joystick Number", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Analog Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
        // The count starts at 0, so a new mapper has an empty map and posts nothing until entries
        // are stored.
        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
        prototype.DeclareSetting("Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.5,0.5");
        prototype.SetBehaviorFlags(0xD0000);
        prototype.SetFunction(JoystickMapper);
        // MapperCallback uses its own fixed indexes, table 0 and count 1, so those two locals have
        // to stay first in this prototype.
        prototype.SetBehaviorCallbackFct(MapperCallback, AllCallbackMessages);
    });
}

OXERROR CreateJoystickWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Joystick Waiter", [](OXBehaviorPrototype& prototype) {
        DeclareJoystickWaiter(prototype, CONTROLLERS_TYPE_JOYAXIS, CONTROLLERS_TYPE_FILTER, "0,0");
        prototype.SetBehaviorFlags(0x02000000);
        prototype.SetFunction(JoystickWaiterFunction);
        prototype.SetBehaviorCallbackFct(JoystickWaiterCallback, AllCallbackMessages);
    });
}
