// "Get Mouse Position", "Get Mouse Displacement" and "Mouse Waiter".
#include "ControllersDeclaration.h"
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "InputBlockAccess.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXRenderContext.h"

namespace {

constexpr OXGUID GetMousePositionGuid(0x5B1F1381, 0x5C640372);
constexpr OXGUID GetMouseDisplacementGuid(0x32D26C84, 0x3C741F89);
constexpr OXGUID MouseWaiterGuid(0x014D010B, 0x015D010B);

// "Mouse Event" bits, in the order of the waiter's outputs.
constexpr int MouseMove = 0x1;
constexpr int MouseEventCount = 8;
constexpr int AllMouseEvents = 0xFFFF;

// "Mouse Waiter" parameters: the outputs remember the previous frame.
constexpr int PositionOutput = 0;
constexpr int WheelOutput = 1;
constexpr int LeftOutput = 2;
constexpr int MiddleOutput = 3;
constexpr int RightOutput = 4;
constexpr int StayActiveLocal = 0;
constexpr int OutputsLocal = 1;
constexpr int InsideWindowLocal = 2;

// The input manager numbers the buttons left 0, right 1, middle 2.
constexpr int LeftButton = 0;
constexpr int RightButton = 1;
constexpr int MiddleButton = 2;

void PassOnce(OXBehavior& behavior)
{
    behavior.ActivateInput(0, 0);
    behavior.ActivateOutput(0, 1);
}

void WriteTruncated(OXBehavior& behavior, float x, float y, const Nu2DVector& vector)
{
    SetOutputValue(behavior, 0, static_cast<int>(x));
    SetOutputValue(behavior, 1, static_cast<int>(y));
    SetOutputValue(behavior, 2, vector);
}

// "Out" goes first, so the graph goes on even when the manager is missing.
int GetMousePosition(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    PassOnce(behavior);
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    const int windowed = LocalValue(behavior, 0, 0);
    Nu2DVector position;
    input->GetMousePosition(&position, windowed ? 0 : 1);
    WriteTruncated(behavior, position.x, position.y, position);
    return OXBR_OK;
}

OXERROR CreateGetMousePositionPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Get Mouse Position", 0, GetMousePosition, nullptr,
                                    [](OXBehaviorPrototype& prototype) {
                                        prototype.DeclareInput("In");
                                        prototype.DeclareOutput("Out");
                                        prototype.DeclareOutParameter("X", OXTYPE_INT, "0");
                                        prototype.DeclareOutParameter("Y", OXTYPE_INT, "0");
                                        prototype.DeclareOutParameter("Position", OXTYPE_2DVECTOR);
                                        prototype.DeclareSetting("Windowed Mode", OXTYPE_BOOL, "FALSE");
                                    });
}

int GetMouseDisplacement(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    PassOnce(behavior);
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;
    NuVector motion;
    input->GetMouseRelativePosition(&motion);
    WriteTruncated(behavior, motion.x, motion.y, Nu2DVector(motion.x, motion.y));
    return OXBR_OK;
}

OXERROR CreateGetMouseDisplacementPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(result, "Get Mouse Displacement", 0, GetMouseDisplacement, nullptr,
                                    [](OXBehaviorPrototype& prototype) {
                                        prototype.DeclareInput("In");
                                        prototype.DeclareOutput("Out");
                                        prototype.DeclareOutParameter("X", OXTYPE_INT, "0");
                                        prototype.DeclareOutParameter("Y", OXTYPE_INT, "0");
                                        prototype.DeclareOutParameter("Displacement Vector", OXTYPE_2DVECTOR);
                                    });
}


// Whether the cursor lies inside the player's window. Without a player
// render context there is no window to be outside of.
bool InsidePlayerWindow(const OXBehaviorContext& context, const Nu2DVector& position)
{
    OXRenderContext* renderContext = context.Context ? context.Context->GetPlayerRenderContext() : nullptr;
    if (!renderContext)
        return true;
    NuRect window;
    renderContext->GetWindowRect(&window, 1);
    return window.left <= position.x && position.x <= window.right && window.top <= position.y &&
           position.y <= window.bottom;
}

// Writes the new button state and answers the down and up bits it makes.
int ButtonChange(OXBehavior& behavior, OXInputManager& input, int output, int button, int downBit)
{
    const int previous = OutputValue(behavior, output, 0);
    const int now = input.IsMouseButtonDown(button) ? 1 : 0;
    SetOutputValue(behavior, output, now);
    if (!previous && now)
        return downBit;
    if (previous && !now)
        return downBit << 1;
    return 0;
}

int MouseWaiter(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    const int stayActive = LocalValue(behavior, StayActiveLocal, 1);
    if (behavior.IsInputActive(0))
        behavior.ActivateInput(0, 0);
    if (stayActive && behavior.IsInputActive(1)) {
        behavior.ActivateInput(1, 0);
        return OXBR_OK;
    }
    OXInputManager* input = FindInputManager(context);
    if (!input)
        return InputBlockFailure;

    const Nu2DVector previous = OutputValue(behavior, PositionOutput, Nu2DVector());
    Nu2DVector position;
    input->GetMousePosition(&position, 1);
    SetOutputValue(behavior, PositionOutput, position);
    const int chosen = LocalValue(behavior, OutputsLocal, AllMouseEvents);
    const bool inside = !LocalValue(behavior, InsideWindowLocal, 0) || InsidePlayerWindow(context, position);
    NuVector motion;
    input->GetMouseRelativePosition(&motion);
    SetOutputValue(behavior, WheelOutput, motion.z);

    int events = 0;
    if (position.x != previous.x || position.y != previous.y)
        events |= MouseMove;
    events |= ButtonChange(behavior, *input, LeftOutput, LeftButton, 0x2);
    events |= ButtonChange(behavior, *input, MiddleOutput, MiddleButton, 0x20);
    events |= ButtonChange(behavior, *input, RightOutput, RightButton, 0x8);
    if (motion.z != 0.0f)
        events |= 0x80;
    if (!inside)
        events &= MouseMove;

    bool fired = false;
    int output = 0;
    for (int kind = 0; kind < MouseEventCount; ++kind) {
        const int bit = 1 << kind;
        if (!(chosen & bit))
            continue;
        if ((events & bit) && output < behavior.GetOutputCount()) {
            behavior.ActivateOutput(output, 1);
            fired = true;
        }
        ++output;
    }
    if (stayActive)
        return OXBR_ACTIVATENEXTFRAME;
    return fired ? OXBR_OK : OXBR_ACTIVATENEXTFRAME;
}

constexpr const char* MouseEventPinNames[MouseEventCount] = {
    "Move Received",         "Left Button Down Received",   "Left Button Up Received",
    "Right Button Down Received", "Right Button Up Received", "Middle Button Down Received",
    "Middle Button Up Received",  "Roll Received",
};

void NamePin(OXBehavior& behavior, bool input, int index, const char* name)
{
    OXBehaviorIO* pin = input ? behavior.GetInput(index) : behavior.GetOutput(index);
    if (pin)
        pin->SetName(name);
    else if (input)
        behavior.AddInput(name);
    else
        behavior.AddOutput(name);
}

void RebuildMouseWaiterPins(OXBehavior& behavior)
{
    if (LocalValue(behavior, StayActiveLocal, 1)) {
        NamePin(behavior, true, 0, "On");
        NamePin(behavior, true, 1, "Off");
    } else {
        NamePin(behavior, true, 0, "In");
        if (behavior.GetInput(1))
            behavior.DeleteInput(1);
    }
    const int chosen = LocalValue(behavior, OutputsLocal, AllMouseEvents);
    int output = 0;
    for (int kind = 0; kind < MouseEventCount; ++kind)
        if (chosen & (1 << kind))
            NamePin(behavior, false, output++, MouseEventPinNames[kind]);
    while (behavior.GetOutputCount() > output)
        behavior.DeleteOutput(behavior.GetOutputCount() - 1);
}

// Resume and Reset forget the buttons, so one held meanwhile reports a
// press again.
int MouseWaiterCallback(const OXBehaviorContext& context)
{
    OXBehavior& behavior = *context.Behavior;
    switch (context.CallbackMessage) {
    case OXCB_RESUME:
    case OXCB_RESET:
        for (int output : { LeftOutput, MiddleOutput, RightOutput })
            SetOutputValue(behavior, output, 0);
        RebuildMouseWaiterPins(behavior);
        break;
    case OXCB_SETTINGSEDITED:
        RebuildMouseWaiterPins(behavior);
        break;
    default:
        break;
    }
    return 0;
}

OXERROR CreateMouseWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeControllersPrototype(
        result, "Mouse Waiter", 0x0B000000, MouseWaiter, MouseWaiterCallback, [](OXBehaviorPrototype& prototype) {
            DeclareOnOff(prototype);
            for (const char* name : { "Move", "Left Button Down", "Left Button Up", "Right Button Down",
                                      "Right Button Up", "Middle Button Down", "Middle Button Up", "Roll Received" })
                prototype.DeclareOutput(name);
            prototype.DeclareOutParameter("Mouse Position", OXTYPE_2DVECTOR);
            prototype.DeclareOutParameter("Wheel Direction", OXTYPE_FLOAT, "0");
            prototype.DeclareOutParameter("Left Button", OXTYPE_BOOL, "FALSE");
            prototype.DeclareOutParameter("Middle Button", OXTYPE_BOOL, "FALSE");
            prototype.DeclareOutParameter("Right Button", OXTYPE_BOOL, "FALSE");
            prototype.DeclareSetting("Stay Active", OXTYPE_BOOL, "TRUE");
            prototype.DeclareSetting("Outputs", CONTROLLERS_TYPE_MOUSEEVENT,
                                     "Move,Left Button Down,Left Button Up,Right Button Down,Right Button Up,"
                                     "Middle Button Down,Middle Button Up,Roll Received");
            prototype.DeclareSetting("Notify Only if Action Inside 3D Window", OXTYPE_BOOL, "FALSE");
        });
}

} // namespace

OXObjectDeclaration* DeclareGetMousePosition()
{
    return DeclareControllersBlock("Get Mouse Position", "Gets the position of the mouse.", ControllersMouseCategory,
                                   GetMousePositionGuid, CreateGetMousePositionPrototype);
}

OXObjectDeclaration* DeclareGetMouseDisplacement()
{
    return DeclareControllersBlock("Get Mouse Displacement", "Gets the mouse relative movement.",
                                   ControllersMouseCategory, GetMouseDisplacementGuid,
                                   CreateGetMouseDisplacementPrototype);
}

OXObjectDeclaration* DeclareMouseWaiter()
{
    return DeclareControllersBlock("Mouse Waiter", "Activates different outputs according to mouse actions.",
                                   ControllersMouseCategory, MouseWaiterGuid, CreateMouseWaiterPrototype);
}
