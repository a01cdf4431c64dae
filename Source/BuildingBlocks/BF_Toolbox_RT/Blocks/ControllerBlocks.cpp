#include "ControllerBlocks.h"

#include <cstdio>
#include <string>
#include <vector>

#include "BlockAccess.h"
#include "Nu2DVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXContext.h"
#include "OXInputManager.h"

namespace {

constexpr OXGUID FilterType(0x4A5D4963, 0x4D28883F);
constexpr uint32_t SecondVersion = 0x00020000;

enum JoyAxis : int {
    AxisX = 1,
    AxisY = 2,
    AxisZ = 4,
    RotationX = 8,
    RotationY = 16,
    RotationZ = 32,
    Slider1 = 64,
    Slider2 = 128,
    Pov = 256,
};
enum WaiterOutputParameters { PositionOutput = 0, RotationOutput, SlidersOutput, PovOutput };
enum WaiterLocals { SensitivitySetting = 0, AxisOutputsSetting, ButtonOutputsSetting, RelativeMovesSetting };
constexpr int IdleOutput = 0;
constexpr int DefaultAxisOutputs = AxisX | AxisY;
constexpr const char* AxisOutputNames[] = { "Axis X Moved",     "Axis Y Moved",     "Axis Z Moved",
                                            "Rotation X Moved", "Rotation Y Moved", "Rotation Z Moved",
                                            "Slider 1 Moved",   "Slider 2 Moved" };

OXInputManager* InputManager(BlockAccess& block)
{
    auto* input = block.Find<OXInputManager>(INPUT_MANAGER_GUID);
    if (!input && block.Context())
        block.Context()->OutputToConsole("Can't get the Input Manager", 1);
    return input;
}

// Fires the outputs of the moved axes among count components, each with
// its bit of the axis flags starting at firstBit.
struct AxisTest
{
    BlockAccess& Block;
    int AxisOutputs;
    int RelativeMoves;
    float Absolute;
    float Relative;
    int Output = 1;
    bool Fired = false;

    void Components(const float* now, const float* before, int count, int firstBit)
    {
        for (int component = 0; component < count; ++component) {
            const int bit = firstBit << component;
            if (!(AxisOutputs & bit))
                continue;
            const bool relative = (RelativeMoves & bit) != 0;
            // A relative move is measured from the previous frame's value.
            const float measure = relative ? before[component] - now[component] : now[component];
            const float threshold = relative ? Relative : Absolute;
            if (measure < -threshold || measure > threshold) {
                Block.Fire(Output);
                Fired = true;
            }
            ++Output;
        }
    }
};

bool JoystickReady(BlockAccess& block, OXInputManager*& input, int& joystick)
{
    if (!block.Behavior().GetOwner())
        return false;
    input = InputManager(block);
    if (!input)
        return false;
    joystick = block.Input(0, 0);
    if (!input->IsJoystickAttached(joystick)) {
        if (block.Context())
            block.Context()->OutputToConsole("Joystick not attached", 1);
        return false;
    }
    return true;
}

int NotReady(BlockAccess& block)
{
    return block.Behavior().GetOwner() ? OXBR_NOFUNCTION : BlockAccess::TargetError;
}

int RunJoystickWaiter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(1))
        return BlockAccess::Done;
    OXInputManager* input = nullptr;
    int joystick = 0;
    if (!JoystickReady(block, input, joystick))
        return NotReady(block);
    const NuVector sensitivity = block.Local(SensitivitySetting, NuVector(0.5f, 0.5f, 0.5f));
    const int relative = block.Local(RelativeMovesSetting, 0);
    AxisTest test{ block, block.Local(AxisOutputsSetting, DefaultAxisOutputs), relative, sensitivity.x, sensitivity.y };

    NuVector position, rotation;
    input->GetJoystickPosition(joystick, &position);
    const NuVector previousPosition = block.Output(PositionOutput, NuVector());
    block.SetOutput(PositionOutput, position);
    test.Components(&position.x, &previousPosition.x, 3, AxisX);
    input->GetJoystickRotation(joystick, &rotation);
    const NuVector previousRotation = block.Output(RotationOutput, NuVector());
    block.SetOutput(RotationOutput, rotation);
    test.Components(&rotation.x, &previousRotation.x, 3, RotationX);
    Nu2DVector sliders;
    input->GetJoystickSliders(joystick, &sliders);
    const Nu2DVector previousSliders = block.Output(SlidersOutput, Nu2DVector());
    block.SetOutput(SlidersOutput, sliders);
    test.Components(&sliders.x, &previousSliders.x, 2, Slider1);

    float angle = -1.0f;
    input->GetJoystickPointOfViewAngle(joystick, &angle);
    const float previousAngle = block.Output(PovOutput, -1.0f);
    block.SetOutput(PovOutput, angle);
    if (test.AxisOutputs & Pov) {
        if (!((relative & Pov) && angle == previousAngle)) {
            block.Fire(angle >= 0.0f ? test.Output : test.Output + 1);
            test.Fired = true;
        }
        test.Output += 2;
    }
    const uint32_t buttons = input->GetJoystickButtonsState(joystick);
    const uint32_t chosen = static_cast<uint32_t>(block.Local(ButtonOutputsSetting, 1));
    for (int bit = 0; bit < 32; ++bit) {
        if (!(chosen & (1u << bit)))
            continue;
        if (buttons & (1u << bit)) {
            block.Fire(test.Output);
            test.Fired = true;
        }
        ++test.Output;
    }
    if (!test.Fired)
        block.Fire(IdleOutput);
    return BlockAccess::ActivateNextFrame;
}

// Blocks saved before the outputs followed the settings keep their own:
// buttons 1 to 6 on outputs 4 to 9, then down, up, left and right.
int RunJoystickWaiterFirstVersion(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(1))
        return BlockAccess::Done;
    OXInputManager* input = nullptr;
    int joystick = 0;
    if (!JoystickReady(block, input, joystick))
        return NotReady(block);
    const NuVector sensitivity = block.Local(SensitivitySetting, NuVector(0.5f, 0.5f, 0.5f));
    NuVector position, rotation;
    Nu2DVector sliders;
    float angle = -1.0f;
    input->GetJoystickPosition(joystick, &position);
    input->GetJoystickRotation(joystick, &rotation);
    input->GetJoystickSliders(joystick, &sliders);
    input->GetJoystickPointOfViewAngle(joystick, &angle);
    block.SetOutput(PositionOutput, position);
    block.SetOutput(RotationOutput, rotation);
    block.SetOutput(SlidersOutput, sliders);
    block.SetOutput(PovOutput, angle);
    const uint32_t buttons = input->GetJoystickButtonsState(joystick);
    for (int button = 0; button < 6; ++button)
        if (buttons & (1u << button))
            block.Fire(4 + button);
    if (position.y < -sensitivity.y)
        block.Fire(0);
    if (position.y > sensitivity.y)
        block.Fire(1);
    if (position.x < -sensitivity.x)
        block.Fire(2);
    if (position.x > sensitivity.x)
        block.Fire(3);
    return BlockAccess::ActivateNextFrame;
}

std::vector<std::string> WaiterOutputNames(const BlockAccess& block)
{
    std::vector<std::string> names{ "Joystick Idle" };
    const int axes = block.Local(AxisOutputsSetting, DefaultAxisOutputs);
    for (int axis = 0; axis < 8; ++axis)
        if (axes & (1 << axis))
            names.push_back(AxisOutputNames[axis]);
    if (axes & Pov) {
        names.push_back("Point Of View Moved");
        names.push_back("Point Of View Centered");
    }
    const uint32_t buttons = static_cast<uint32_t>(block.Local(ButtonOutputsSetting, 1));
    for (int bit = 0; bit < 32; ++bit) {
        if (buttons & (1u << bit)) {
            char name[32];
            std::snprintf(name, sizeof(name), "Button %d Pressed", bit + 1);
            names.push_back(name);
        }
    }
    return names;
}

void RebuildWaiterOutputs(BlockAccess& block)
{
    OXBehavior& behavior = block.Behavior();
    const std::vector<std::string> names = WaiterOutputNames(block);
    for (size_t index = 1; index < names.size(); ++index) {
        if (OXBehaviorIO* output = behavior.GetOutput(static_cast<int>(index)))
            output->SetName(names[index].c_str());
        else
            behavior.AddOutput(names[index].c_str());
    }
    while (behavior.GetOutputCount() > static_cast<int>(names.size()))
        behavior.DeleteOutput(behavior.GetOutputCount() - 1);
}

int JoystickWaiterCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior)
        return 0;
    BlockAccess block(context);
    const bool second = context.Behavior->GetVersion() >= SecondVersion;
    switch (context.CallbackMessage) {
    case OXCB_ATTACH:
    case OXCB_SETTINGSEDITED:
        if (second)
            RebuildWaiterOutputs(block);
        break;
    case OXCB_LOAD:
        if (!second)
            context.Behavior->SetFunction(RunJoystickWaiterFirstVersion);
        break;
    default:
        break;
    }
    return 0;
}

int RunKeyWaiter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXInputManager* input = InputManager(block);
    if (!input)
        return OXBR_NOFUNCTION;
    if (!input->IsKeyDown(static_cast<unsigned>(block.Input(0, 0))))
        return BlockAccess::ActivateNextFrame;
    block.Switch(0, 0);
    return BlockAccess::Done;
}

int RunAnyKeyWaiter(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    OXInputManager* input = InputManager(block);
    if (!input)
        return OXBR_NOFUNCTION;
    int key = 0;
    // Only the frame's first event counts: a release there is no key.
    if (input->GetKeyFromBuffer(0, &key) != 1)
        return BlockAccess::ActivateNextFrame;
    block.Switch(0, 0);
    block.SetOutput(0, key);
    return BlockAccess::Done;
}

int KeyWaiterCallback(const OXBehaviorContext& context)
{
    if (!context.Behavior || (context.CallbackMessage != OXCB_LOAD && context.CallbackMessage != OXCB_SETTINGSEDITED))
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    if (block.BoolLocal(0, false)) {
        behavior.SetFunction(RunAnyKeyWaiter);
        if (behavior.GetInputParameterCount() > 0) {
            block.DestroyInputParameter(0);
            behavior.CreateOutputParameter("Key", OXTYPE_KEYBOARDKEY);
        }
    } else {
        behavior.SetFunction(RunKeyWaiter);
        if (behavior.GetInputParameterCount() == 0) {
            block.DestroyOutputParameter(0);
            behavior.CreateInputParameter("Key", OXTYPE_KEYBOARDKEY);
        }
    }
    return 0;
}

int RunKeySwitch(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    if (block.Take(1))
        return BlockAccess::Done;
    if (context.Behavior->GetInputParameterCount() == context.Behavior->GetOutputCount())
        return BlockAccess::ActivateNextFrame;
    if (context.Context)
        context.Context->OutputToConsole("Input parameter / Output mismatch", 1);
    return BlockAccess::ParameterError;
}

int KeySwitchCallback(const OXBehaviorContext& context)
{
    if (context.CallbackMessage != OXCB_EDITED || !context.Behavior)
        return 0;
    BlockAccess block(context);
    OXBehavior& behavior = *context.Behavior;
    while (behavior.GetInputParameterCount() < behavior.GetOutputCount()) {
        char name[32];
        std::snprintf(name, sizeof(name), "Key %d", behavior.GetInputParameterCount());
        if (!behavior.CreateInputParameter(name, OXTYPE_KEYBOARDKEY))
            break;
    }
    while (behavior.GetInputParameterCount() > behavior.GetOutputCount())
        block.DestroyInputParameter(behavior.GetInputParameterCount() - 1);
    return 0;
}

// The magnitude of the selected half-axis when it holds the value.
bool HalfAxis(const NuVector& in, int selector, float& magnitude)
{
    if (selector < 0 || selector > 5)
        return false;
    const float value = (&in.x)[selector / 2];
    const bool positive = selector % 2 == 0;
    if (positive ? value < 0.0f : value >= 0.0f)
        return false;
    magnitude = positive ? value : -value;
    return true;
}

int RunJoystickVectorMapper(const OXBehaviorContext& context)
{
    BlockAccess block(context);
    const int selectors[4] = { block.Input(1, 0), block.Input(2, 0), block.Input(3, 0), block.Input(4, 0) };
    block.SetOutput(0, MapJoystickVector(block.Input(0, NuVector()), selectors));
    block.Switch(0, 0);
    return BlockAccess::Done;
}

} // namespace

NuVector MapJoystickVector(const NuVector& in, const int selectors[4])
{
    NuVector out;
    float magnitude = 0.0f;
    if (HalfAxis(in, selectors[0], magnitude))
        out.x = magnitude;
    if (HalfAxis(in, selectors[1], magnitude))
        out.x = -magnitude;
    if (HalfAxis(in, selectors[2], magnitude))
        out.y = magnitude;
    if (HalfAxis(in, selectors[3], magnitude))
        out.y = -magnitude;
    return out;
}

OXERROR CreateJoystickWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF Joystick Waiter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Joystick Idle");
        prototype.DeclareOutput("Axis X Moved");
        prototype.DeclareOutput("Axis Y Moved");
        prototype.DeclareInParameter("Joystick Number", OXTYPE_INT, "0");
        prototype.DeclareOutParameter("Analog Position", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareOutParameter("Rotation", OXTYPE_VECTOR, "0,0,0");
        prototype.DeclareOutParameter("Sliders", OXTYPE_2DVECTOR, "-1.0,-1.0");
        prototype.DeclareOutParameter("Point Of View", OXTYPE_ANGLE);
        prototype.DeclareOutParameter("Sliders Diff", OXTYPE_FLOAT, "0.0");
        prototype.DeclareSetting("Axis Sensitivity", OXTYPE_VECTOR, "0.5,0.1,0.5");
        prototype.DeclareSetting("Axis Outputs", BF_JOY_AXIS_TYPE_GUID, "Axis X,Axis Y");
        prototype.DeclareSetting("Button Outputs", FilterType, "1");
        prototype.DeclareSetting("Relative Moves", BF_JOY_AXIS_TYPE_GUID, "Slider 1,Slider 2,POV");
        prototype.SetBehaviorFlags(0x2000000);
        prototype.SetFunction(RunJoystickWaiter);
        prototype.SetBehaviorCallbackFct(JoystickWaiterCallback, AllCallbackMessages);
    });
}

OXERROR CreateKeyWaiterPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_Key Waiter", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("In");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Out");
        prototype.DeclareInParameter("Key", OXTYPE_KEYBOARDKEY);
        prototype.DeclareSetting("Wait For Any Key", OXTYPE_BOOL, "FALSE");
        prototype.SetBehaviorFlags(0xC000000);
        prototype.SetFunction(RunKeyWaiter);
        prototype.SetBehaviorCallbackFct(KeyWaiterCallback, AllCallbackMessages);
    });
}

OXERROR CreateKeySwitchPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_KeySwitch", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("On");
        prototype.DeclareInput("Off");
        prototype.DeclareOutput("Out 0");
        prototype.DeclareOutput("Out 1");
        prototype.DeclareInParameter("Key 0", OXTYPE_KEYBOARDKEY);
        prototype.DeclareInParameter("Key 1", OXTYPE_KEYBOARDKEY);
        prototype.SetBehaviorFlags(0x4000000);
        prototype.SetFunction(RunKeySwitch);
        prototype.SetBehaviorCallbackFct(KeySwitchCallback, AllCallbackMessages);
    });
}

OXERROR CreateJoystickVectorMapperPrototype(OXBehaviorPrototype** result)
{
    return MakeBlockPrototype(result, "BF_JoystickVectorMapper", [](OXBehaviorPrototype& prototype) {
        prototype.DeclareInput("Do");
        prototype.DeclareOutput("Done");
        prototype.DeclareInParameter("InVector", OXTYPE_VECTOR);
        prototype.DeclareInParameter("JX+", OXTYPE_INT);
        prototype.DeclareInParameter("JX-", OXTYPE_INT);
        prototype.DeclareInParameter("JY+", OXTYPE_INT);
        prototype.DeclareInParameter("JY-", OXTYPE_INT);
        prototype.DeclareOutParameter("OutVector", OXTYPE_VECTOR);
        prototype.SetFunction(RunJoystickVectorMapper);
    });
}
