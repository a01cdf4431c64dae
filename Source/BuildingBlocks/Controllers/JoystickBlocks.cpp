// "Joystick Controller", "Joystick Mapper" and "Joystick Waiter".
#include <cstdio>

#include "ControllersDeclaration.h"
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "InputBlockAccess.h"
#include "InputWaiters.h"
#include "MessageTables.h"
#include "NuVector.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXMessageManager.h"

namespace {

constexpr OXGUID JoystickControllerGuid(0x0085EBC1, 0x21935422);
constexpr OXGUID JoystickMapperGuid(0x03ED1BEA, 0x25692ECC);
constexpr OXGUID JoystickWaiterGuid(0x012D010B, 0x013D010B);
constexpr uint32_t JoystickWaiterVersion = 0x00020000;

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
constexpr int ButtonCommand = 1012;

// The stick and buttons of a joystick this frame.
struct StickState
{
    NuVector Position;
    uint32_t Buttons = 0;
};

StickState ReadStick(OXInputManager& input, int joystick)
{
    StickState stick;
    input.GetJoystickPosition(joystick, &stick.Position);
    stick.Buttons = input.GetJoystickButtonsState(joystick);
    return stick;
}

int JoystickController(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    if (TakeOffInput(behavior))
        return OXBR_OK;
    OXBeObject* target = behavior.GetTarget();
    if (!target)
        return OXBR_TARGETERROR;
    OXBeObject* owner = behavior.GetOwner();
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    const int joystick = InputValue(behavior, 0, 0);
    if (!IsJoystickReady(context, *input, joystick))
        return InputBlockFailure;
    const NuVector sensitivity = LocalValue(behavior, ControllerSensitivityLocal, NuVector(0.5f, 0.5f, 0.5f));
    const StickState stick = ReadStick(*input, joystick);
    if (OXMessageManager* messages = MessageManagerOf(context)) {
        const JoystickMessageTable table = ReadJoystickMessageTable(behavior, messages, MessagesLocal);
        auto post = [&](int message) { messages->SendMessageSingle(table.Messages[message], target, owner); };
        for (int button = 0; button < 6; ++button)
            if (stick.Buttons & (1u << button))
                post(JoystickMessageTable::Button1 + button);
        if (stick.Position.y < -sensitivity.y)
            post(JoystickMessageTable::Up);
        if (stick.Position.y > sensitivity.y)
            post(JoystickMessageTable::Down);
        if (stick.Position.x < -sensitivity.x)
            post(JoystickMessageTable::Left);
        if (stick.Position.x > sensitivity.x)
            post(JoystickMessageTable::Right);
    }
    SetOutputValue(behavior, 0, stick.Position);
    return OXBR_ACTIVATENEXTFRAME;
}

int JoystickControllerCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage == InputBlockCreateMessage || context.CallbackMessage == OXCB_LOAD)
        FillJoystickMessageTable(*context.Behavior, MessageManagerOf(context), MessagesLocal);
    return 0;
}

OXERROR CreateJoystickControllerPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Joystick Controller", 0x50000, JoystickController,
                                    JoystickControllerCallback, [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareInParameter("Joystick Number", OXTYPE_INT, "0");
                                        prototype.DeclareOutParameter("Analog Position", OXTYPE_VECTOR, "0,0,0");
                                        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
                                        prototype.DeclareSetting("Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.5,0.5");
                                    });
}

// Codes below the button range other than the four directions test bit
// (code - 1012) & 31 too: the low five bits of a negative difference.
bool CommandFires(int code, const StickState& stick, const NuVector& sensitivity)
{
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
    OXBehavior& behavior = *context.Behavior;
    if (TakeOffInput(behavior))
        return OXBR_OK;
    behavior.ActivateInput(0, 0);
    OXBeObject* owner = behavior.GetOwner();
    OXBeObject* target = owner ? behavior.GetTarget() : nullptr;
    if (!target)
        return OXBR_TARGETERROR;
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    const MessageMap map = ReadMessageMap(behavior, MapTableLocal, MapCountLocal);
    const int joystick = InputValue(behavior, 0, 0);
    if (!IsJoystickReady(context, *input, joystick))
        return InputBlockFailure;
    const NuVector sensitivity = LocalValue(behavior, MapperSensitivityLocal, NuVector(0.5f, 0.5f, 0.5f));
    const StickState stick = ReadStick(*input, joystick);
    if (OXMessageManager* messages = MessageManagerOf(context))
        for (int index = 0; index < map.Count; ++index)
            if (CommandFires(map.Entries[index].Key, stick, sensitivity))
                messages->SendMessageSingle(map.Entries[index].Message, target, owner);
    SetOutputValue(behavior, 0, stick.Position);
    return OXBR_ACTIVATENEXTFRAME;
}

OXERROR CreateJoystickMapperPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Joystick Mapper", 0xD0000, JoystickMapper, MapperCallback,
                                    [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareInParameter("Joystick Number", OXTYPE_INT, "0");
                                        prototype.DeclareOutParameter("Analog Position", OXTYPE_VECTOR, "0,0,0");
                                        prototype.DeclareLocalParameter(nullptr, OXTYPE_BUFFER);
                                        prototype.DeclareLocalParameter(nullptr, OXTYPE_INT, "0");
                                        prototype.DeclareSetting("Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.5,0.5");
                                    });
}

constexpr const char* AxisPinNames[JoyAxisCount] = {
    "Axis X Moved",     "Axis Y Moved",     "Axis Z Moved",   "Rotation X Moved",
    "Rotation Y Moved", "Rotation Z Moved", "Slider 1 Moved", "Slider 2 Moved",
};

// The output at the index gets the name, made when missing.
void NameOutput(OXBehavior& behavior, int index, const char* name)
{
    if (OXBehaviorIO* pin = behavior.GetOutput(index))
        pin->SetName(name);
    else
        behavior.AddOutput(name);
}

// The outputs follow the chosen axes and buttons after "Joystick Idle".
void RebuildWaiterOutputs(OXBehavior& behavior)
{
    const int axes = LocalValue(behavior, 1, JoyAxisX | JoyAxisY);
    int output = 1;
    for (int axis = 0; axis < JoyAxisCount; ++axis)
        if (axes & (1 << axis))
            NameOutput(behavior, output++, AxisPinNames[axis]);
    if (axes & JoyPov) {
        NameOutput(behavior, output++, "Point Of View Moved");
        NameOutput(behavior, output++, "Point Of View Centered");
    }
    const uint32_t buttons = static_cast<uint32_t>(LocalValue(behavior, 2, 0));
    for (int button = 1; button <= 32; ++button) {
        if (!(buttons & (1u << (button - 1))))
            continue;
        char name[32];
        std::snprintf(name, sizeof(name), "Button %d Pressed", button);
        NameOutput(behavior, output++, name);
    }
    while (behavior.GetOutputCount() > output)
        behavior.DeleteOutput(behavior.GetOutputCount() - 1);
}

int JoystickWaiterCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    const bool firstVersion = behavior.GetVersion() < JoystickWaiterVersion;
    switch (context.CallbackMessage) {
    case InputBlockCreateMessage:
    case OXCB_SETTINGSEDITED:
        if (!firstVersion)
            RebuildWaiterOutputs(behavior);
        break;
    case OXCB_LOAD:
        if (firstVersion)
            behavior.SetFunction(JoystickWaiterFunctionV1);
        break;
    default:
        break;
    }
    return 0;
}

OXERROR CreateJoystickWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Joystick Waiter", 0x02000000, JoystickWaiterFunction,
                                    JoystickWaiterCallback, [](OXBehaviorPrototype& prototype) {
                                        DeclareOnOff(prototype);
                                        prototype.DeclareOutput("Joystick Idle");
                                        prototype.DeclareOutput("Axis X Moved");
                                        prototype.DeclareOutput("Axis Y Moved");
                                        prototype.DeclareInParameter("Joystick Number", OXTYPE_INT, "0");
                                        prototype.DeclareOutParameter("Analog Position", OXTYPE_VECTOR, "0,0,0");
                                        prototype.DeclareOutParameter("Rotation", OXTYPE_VECTOR, "0,0,0");
                                        prototype.DeclareOutParameter("Sliders", OXTYPE_2DVECTOR, "0,0");
                                        prototype.DeclareOutParameter("Point Of View", OXTYPE_ANGLE);
                                        prototype.DeclareSetting("Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.1,0.5");
                                        prototype.DeclareSetting("Axis Outputs", CONTROLLERS_TYPE_JOYAXIS,
                                                                 "Axis X,Axis Y");
                                        prototype.DeclareSetting("Button Outputs", CONTROLLERS_TYPE_FILTER, "1");
                                        prototype.DeclareSetting("Relative Moves", CONTROLLERS_TYPE_JOYAXIS,
                                                                 "Slider 1,Slider 2,POV");
                                    });
}

} // namespace

OXObjectDeclaration* DeclareJoystickController()
{
    return DeclareControllersBlock("Joystick Controller", "Sends standard joystick messages to the building block owner.",
                                   ControllersJoystickCategory, JoystickControllerGuid,
                                   CreateJoystickControllerPrototype);
}

OXObjectDeclaration* DeclareJoystickMapper()
{
    return DeclareControllersBlock("Joystick Mapper", "Binds specific messages to joystick commands.",
                                   ControllersJoystickCategory, JoystickMapperGuid, CreateJoystickMapperPrototype);
}

OXObjectDeclaration* DeclareJoystickWaiter()
{
    return DeclareControllersBlock("Joystick Waiter", "Activates different outputs according to Joystick commands.",
                                   ControllersJoystickCategory, JoystickWaiterGuid, CreateJoystickWaiterPrototype,
                                   JoystickWaiterVersion);
}
