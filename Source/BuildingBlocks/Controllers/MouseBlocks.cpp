// "Get Mouse Position", "Get Mouse Displacement" and "Mouse Waiter".
#include "ControllersDeclarations.h"
#include "ControllersPlugin.h"
#include "InputBlocks.h"
#include "Nu2DVector.h"
#include "NuRect.h"
#include "NuVector.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"
#include "OXRenderContext.h"

namespace {

// "Mouse Event" bits, in the order of the waiter's outputs.
constexpr int MouseMove = 0x1;
// Only this many bits are ever looked at, so the higher bits of the default mask below have no
// effect.
constexpr int MouseEventCount = 8;
constexpr int AllMouseEvents = 0xFFFF;

// "Mouse Waiter" parameters: the outputs remember the previous frame.
constexpr int PositionOutput = 0;
// These positions follow the order in which the prototype declares the output parameters. Middle
// comes before right here, while the event bits and pins have right before middle.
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

// The casts cut toward zero, so 12.9 becomes 12 and -0.7 becomes 0. The vector output keeps the
// fractions.
void WriteTruncated(BlockAccess& block, float x, float y, const Nu2DVector& vector)
{
    block.SetOutput(0, static_cast<int>(x));
    block.SetOutput(1, static_cast<int>(y));
    block.SetOutput(2, vector);
}

// "Out" goes first, so the graph goes on even when the manager is missing.
int GetMousePosition(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    const int windowed = block.Local(0, 0);
    Nu2DVector position;
    // The setting is passed on inverted: with "Windowed Mode" off the manager is asked with 1, as
    // "Mouse Waiter" always does.
    input->GetMousePosition(&position, windowed ? 0 : 1);
    WriteTruncated(block, position.x, position.y, position);
    return BlockAccess::Done;
}

int GetMouseDisplacement(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    block.Switch();
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;
    NuVector motion;
    input->GetMouseRelativePosition(&motion);
    // Only x and y are used here; z carries the wheel, which "Mouse Waiter" reads.
    WriteTruncated(block, motion.x, motion.y, Nu2DVector(motion.x, motion.y));
    return BlockAccess::Done;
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
    // All four edges count as inside. The position must be in the same coordinates as the
    // rectangle, so the flag used to read the one has to fit the flag used for the other.
    return window.left <= position.x && position.x <= window.right && window.top <= position.y &&
           position.y <= window.bottom;
}

// Writes the new button state and answers the down and up bits it makes.
int ButtonChange(BlockAccess& block, OXInputManager& input, int output, int button, int downBit)
{
    // The old state has to be read before the new one is written over it. The up bit is the one
    // right above the down bit: left 0x2 and 0x4, right 0x8 and 0x10, middle 0x20 and 0x40. A
    // button that did not change makes no event.
    const int previous = block.Output(output, 0);
    const int now = input.IsMouseButtonDown(button) ? 1 : 0;
    block.SetOutput(output, now);
    if (!previous && now)
        return downBit;
    if (previous && !now)
        return downBit << 1;
    return 0;
}

int MouseWaiter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int stayActive = block.Local(StayActiveLocal, 1);
    block.Take(0);
    // "Off" exists only in the mode that stays active; otherwise the rebuild removes input 1. When
    // "On" and "Off" arrive together, "Off" wins.
    if (stayActive && block.IsActive(1)) {
        block.Consume(1);
        return BlockAccess::Done;
    }
    OXInputManager* input = FindInputManager(block);
    if (!input)
        return BlockAccess::NoFunction;

    // The position output still holds the value of the last run, so it must be read before the new
    // position replaces it.
    const Nu2DVector previous = block.Output(PositionOutput, Nu2DVector());
    Nu2DVector position;
    input->GetMousePosition(&position, 1);
    block.SetOutput(PositionOutput, position);
    const int chosen = block.Local(OutputsLocal, AllMouseEvents);
    // The window is looked up only when the setting asks for it; otherwise every position counts
    // as inside.
    const bool inside = !block.Local(InsideWindowLocal, 0) || InsidePlayerWindow(context, position);
    NuVector motion;
    input->GetMouseRelativePosition(&motion);
    block.SetOutput(WheelOutput, motion.z);

    int events = 0;
    if (position.x != previous.x || position.y != previous.y)
        events |= MouseMove;
    // All three buttons are updated whatever outputs are chosen and wherever the cursor is. A
    // press outside the window is therefore stored now and its event dropped below, and moving
    // inside with the button still held does not report it late.
    events |= ButtonChange(block, *input, LeftOutput, LeftButton, 0x2);
    events |= ButtonChange(block, *input, MiddleOutput, MiddleButton, 0x20);
    events |= ButtonChange(block, *input, RightOutput, RightButton, 0x8);
    if (motion.z != 0.0f)
        events |= 0x80;
    // Outside the window only movement is still reported. The wheel and button outputs have been
    // written by now and keep their new values.
    if (!inside)
        events &= MouseMove;

    // Pins exist only for the chosen kinds, so the output index advances per chosen kind and not
    // per bit. With left down and roll chosen (0x82), kind 1 is output 0 and kind 7 is output 1.
    // The test against the output count covers a block with fewer pins than the setting asks for.
    bool fired = false;
    int output = 0;
    for (int kind = 0; kind < MouseEventCount; ++kind) {
        const int bit = 1 << kind;
        if (!(chosen & bit))
            continue;
        if ((events & bit) && output < block.OutputCount()) {
            block.Fire(output);
            fired = true;
        }
        ++output;
    }
    // Without "Stay Active" the block waits frame after frame until a chosen event fires, then
    // ends. Events that are not chosen do not end the wait.
    if (stayActive)
        return BlockAccess::ActivateNextFrame;
    return fired ? BlockAccess::Done : BlockAccess::ActivateNextFrame;
}

// Indexed by event bit, so the order must stay that of the bits. These names replace the shorter
// ones of the prototype when the pins are rebuilt.
constexpr const char* MouseEventPinNames[MouseEventCount] = {
    "Move Received",
    "Left Button Down Received",
    "Left Button Up Received",
    "Right Button Down Received",
    "Right Button Up Received",
    "Middle Button Down Received",
    "Middle Button Up Received",
    "Roll Received",
};

// An existing pin is only renamed and a missing one is appended at the end. Callers must go
// through the indexes upward from 0, or an appended pin would not land at its index.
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

void RebuildMouseWaiterPins(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    if (block.Local(StayActiveLocal, 1)) {
        NamePin(behavior, true, 0, "On");
        NamePin(behavior, true, 1, "Off");
    } else {
        NamePin(behavior, true, 0, "In");
        if (behavior.GetInput(1))
            behavior.DeleteInput(1);
    }
    const int chosen = block.Local(OutputsLocal, AllMouseEvents);
    int output = 0;
    // Numbers the pins just as MouseWaiter does when it fires them; the two loops have to stay
    // alike. With 0x82 chosen, outputs 0 and 1 are renamed and the rest removed.
    for (int kind = 0; kind < MouseEventCount; ++kind)
        if (chosen & (1 << kind))
            NamePin(behavior, false, output++, MouseEventPinNames[kind]);
    // Deleting from the end leaves the indexes of the pins still in use unchanged.
    while (behavior.GetOutputCount() > output)
        behavior.DeleteOutput(behavior.GetOutputCount() - 1);
}

// Resume and Reset forget the buttons, so one held meanwhile reports a
// press again.
int MouseWaiterCallback(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    switch (context.CallbackMessage) {
    case OXCB_RESUME:
    case OXCB_RESET:
        // Only the buttons are cleared; the remembered position stays, so a cursor moved in the
        // meantime is reported as a move.
        for (int output : { LeftOutput, MiddleOutput, RightOutput })
            block.SetOutput(output, 0);
        RebuildMouseWaiterPins(block);
        break;
    case OXCB_SETTINGSEDITED:
        RebuildMouseWaiterPins(block);
        break;
    default:
        break;
    }
    return 0;
}

} // namespace

OXERROR CreateGetMousePositionPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Mouse Position", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("X", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Y", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Position", OXTYPE_2DVECTOR);
        // The only local of this block, read by GetMousePosition at index 0.
        prototype.DeclareSetting("Windowed Mode", OXTYPE_BOOL, "FALSE");
        prototype.SetFunction(GetMousePosition);
    });
}

OXERROR CreateGetMouseDisplacementPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Get Mouse Displacement", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareOutput("Out");
        prototype.DeclareOutParameter("X", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Y", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Displacement Vector", OXTYPE_2DVECTOR);
        prototype.SetFunction(GetMouseDisplacement);
    });
}

OXERROR CreateMouseWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "Mouse Waiter", [](OXBehaviorPrototype& prototype) {
        DeclareOnOff(prototype);
        // Declared in the order of the event bits, one output for each, which fits the default of
        // the "Outputs" setting, where all eight are chosen.
        for (const char* name : { "Move", "Left Button Down", "Left Button Up", "Right Button Down", "Right Button Up",
                                  "Middle Button Down", "Middle Button Up", "Roll Received" })
            prototype.DeclareOutput(name);
        prototype.DeclareOutParameter("Mouse Position", OXTYPE_2DVECTOR);
        prototype.DeclareOutParameter("Wheel Direction", OXTYPE_FLOAT, "0");
        prototype.DeclareOutParameter("Left Button", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Middle Button", OXTYPE_BOOL, "FALSE");
        prototype.DeclareOutParameter("Right Button", OXTYPE_BOOL, "FALSE");
        // The three settings are read at locals 0, 1 and 2 in this order.
        prototype.DeclareSetting("Stay Active", OXTYPE_BOOL, "TRUE");
        prototype.DeclareSetting("Outputs", CONTROLLERS_TYPE_MOUSEEVENT,
                                 "Move,Left Button Down,Left Button Up,Right Button Down,Right Button Up,"
                                 "Middle Button Down,Middle Button Up,Roll Received");
        prototype.DeclareSetting("Notify Only if Action Inside 3D Window", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(0x0B000000);
        prototype.SetFunction(MouseWaiter);
        prototype.SetBehaviorCallbackFct(MouseWaiterCallback, AllCallbackMessages);
    });
}
