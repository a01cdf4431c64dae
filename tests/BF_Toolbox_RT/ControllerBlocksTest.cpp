// The joystick waiter, the key blocks and the vector mapper over an input
// manager whose state the test sets.
#include "Blocks/ControllerBlocks.h"
#include "DInputKeyboardKeyType.h"
#include "FakeInputManager.h"
#include "OXInputManager.h"
#include "OXParameterManager.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID JoystickWaiterGuid(0x594A136E, 0x58135EF9);
constexpr OXGUID KeyWaiterGuid(0x2FFB3EF0, 0x21807AE3);
constexpr OXGUID KeySwitchGuid(0x4FBB3808, 0x4A99083C);
constexpr OXGUID VectorMapperGuid(0x04F80EFD, 0x76B47B33);
// Positions of the waiter's settings. AxisOutputs and RelativeMoves hold masks of Axis bits,
// ButtonOutputs one bit for each button.
enum WaiterLocals { Sensitivity = 0, AxisOutputs, ButtonOutputs, RelativeMoves };
// The values must equal those in the "Joy Axis" flags registered by SetUp.
enum Axis { X = 1, Y = 2, Pov = 256 };

class ControllerBlocksTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        OXParameterManager* parameters = context->GetParameterManager();
        // Stand in for the input manager and the controller library's type.
        parameters->RegisterNewFlags(BF_JOY_AXIS_TYPE_GUID, "Joy Axis",
                                     "Axis X=1,Axis Y=2,Axis Z=4,Rotation X=8,Rotation Y=16,Rotation Z=32,Slider "
                                     "1=64,Slider 2=128,Pov=256");
        RegisterKeyboardKeyType(context);
        input = new FakeInputManager(context);
    }

    // Indices come out in ascending order, so the expected lists have to be written that way too.
    std::vector<int> Fired(OXBehavior* block)
    {
        std::vector<int> fired;
        for (int output = 0; output < block->GetOutputCount(); ++output)
            if (block->IsOutputActive(output))
                fired.push_back(output);
        return fired;
    }

    // Runs one 20 ms frame and returns the outputs it fired. Outputs stay active until cleared, so
    // without the first loop those of an earlier frame would be counted again. The default input
    // of -1 triggers none, as in a frame where the block merely goes on waiting.
    std::vector<int> Frame(OXBehavior* block, int input = -1)
    {
        for (int output = 0; output < block->GetOutputCount(); ++output)
            block->ActivateOutput(output, 0);
        if (input >= 0)
            block->ActivateInput(input, 1);
        Execute(block, 20.0f);
        return Fired(block);
    }

    std::vector<std::string> OutputNames(OXBehavior* block)
    {
        std::vector<std::string> names;
        for (int output = 0; output < block->GetOutputCount(); ++output)
            names.push_back(block->GetOutput(output)->GetName());
        return names;
    }

    FakeInputManager* input = nullptr;
};

// Output 0 is idle, 1 is X and 2 is Y. A value of exactly 0.5 or -0.5 counts as idle, and the sign
// does not matter beyond it. Holding 0.6 fires again in the second frame, because absolute moves
// are not compared with the frame before.
TEST_F(ControllerBlocksTest, JoystickThresholdsAreStrict)
{
    OXBehavior* waiter = Block(JoystickWaiterGuid);
    FeedDefaults(waiter);
    const struct
    {
        NuVector Position;
        std::vector<int> Fired;
    } frames[] = {
        { NuVector(0.6f, 0, 0), { 1 } },
        { NuVector(0.6f, 0, 0), { 1 } },
        { NuVector(0.5f, -0.5f, 0), { 0 } },
        { NuVector(-0.7f, 0.9f, 0), { 1, 2 } },
    };
    for (const auto& frame : frames) {
        input->Position = frame.Position;
        EXPECT_EQ(Frame(waiter), frame.Fired) << frame.Position.x;
    }
    EXPECT_EQ(Execute(waiter, 20.0f), OXBR_ACTIVATENEXTFRAME);
    input->JoystickAttached = false;
    EXPECT_EQ(Execute(waiter, 20.0f), OXBR_NOFUNCTION);
    EXPECT_EQ(console.back(), "Joystick not attached");
    // Input 1 ends the wait: the result is OK although the joystick is still detached.
    waiter->ActivateInput(1, 1);
    EXPECT_EQ(Execute(waiter, 20.0f), OXBR_OK);
}

// Y | Pov gives one output for the axis and two for the hat, while 0x5 has bits 0 and 2 set, hence
// buttons 1 and 3. The settings take effect on the outputs through the callback.
TEST_F(ControllerBlocksTest, OutputsFollowTheSettings)
{
    OXBehavior* waiter = Block(JoystickWaiterGuid);
    SetLocal(waiter, AxisOutputs, Y | Pov);
    SetLocal(waiter, ButtonOutputs, 0x5);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(OutputNames(waiter), (std::vector<std::string>{ "Joystick Idle", "Axis Y Moved", "Point Of View Moved",
                                                              "Point Of View Centered", "Button 1 Pressed",
                                                              "Button 3 Pressed" }));
    FeedDefaults(waiter);
    SetLocal(waiter, RelativeMoves, Pov);
    // The hat: moved, held, centred once.
    const struct
    {
        float Angle;
        uint32_t Buttons;
        std::vector<int> Fired;
    } frames[] = {
        { 1.5f, 0, { 2 } }, { 1.5f, 0, { 0 } }, { -1.0f, 0, { 3 } }, { -1.0f, 0x4, { 5 } }, { -1.0f, 0x2, { 0 } },
    };
    // With Pov relative, an unchanged angle of 1.5 is idle in the second frame, and -1 fires the
    // centred output only on arrival. Button mask 0x4 is button 3, at output 5; 0x2 is button 2,
    // which has no output here, so the frame is idle.
    for (const auto& frame : frames) {
        input->PointOfView = frame.Angle;
        input->Buttons = frame.Buttons;
        EXPECT_EQ(Frame(waiter), frame.Fired) << frame.Angle << " " << frame.Buttons;
    }
}

TEST_F(ControllerBlocksTest, RelativeMovesCompareWithThePreviousFrame)
{
    OXBehavior* waiter = Block(JoystickWaiterGuid);
    SetLocal(waiter, AxisOutputs, X);
    SetLocal(waiter, RelativeMoves, X);
    FeedDefaults(waiter);
    // The relative threshold is the sensitivity's y, 0.1.
    const struct
    {
        float X;
        std::vector<int> Fired;
    } frames[] = { { 0.9f, { 1 } }, { 0.95f, { 0 } }, { 0.7f, { 1 } }, { 0.7f, { 0 } } };
    // From rest, 0.9 is a change of 0.9 and fires; 0.95 differs by 0.05 and is idle; 0.7 differs
    // by 0.25 and fires although the stick moved back; staying there is idle.
    for (const auto& frame : frames) {
        input->Position = NuVector(frame.X, 0, 0);
        EXPECT_EQ(Frame(waiter), frame.Fired) << frame.X;
    }
}

TEST_F(ControllerBlocksTest, FirstVersionKeepsItsOwnOutputs)
{
    OXBehavior* waiter = Block(JoystickWaiterGuid);
    for (int output = 3; output < 10; ++output)
        waiter->AddOutput("old");
    // The version is set before the load callback, which is where the block can tell an old script
    // from a new one. Index 0 then fires while both axes are deflected, whereas in the current
    // layout it is idle and X and Y are 1 and 2.
    waiter->SetVersion(0x00010000);
    waiter->CallCallbackFunction(OXCB_LOAD);
    FeedDefaults(waiter);
    input->Position = NuVector(0.7f, -0.7f, 0);
    input->Buttons = 0x1;
    EXPECT_EQ(Frame(waiter), (std::vector<int>{ 0, 3, 4 }));
}

TEST_F(ControllerBlocksTest, KeyWaiterInBothModes)
{
    OXBehavior* waiter = Block(KeyWaiterGuid);
    Feed(waiter, 0, 30);
    EXPECT_EQ(Execute(waiter, 20.0f), OXBR_ACTIVATENEXTFRAME);
    // The high bit of a key's state byte means it is down, as in DirectInput.
    input->Keys[30] = 0x80;
    EXPECT_EQ(Frame(waiter, 0), std::vector<int>{ 0 });
    // The block has to clear its own input, or it would start again in the next frame.
    EXPECT_FALSE(waiter->IsInputActive(0));

    // Setting 0 switches from waiting for one given key to waiting for whichever is pressed: the
    // key input disappears and an output parameter reports the key found.
    SetLocal(waiter, 0, 1);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(waiter->GetInputParameterCount(), 0);
    ASSERT_EQ(waiter->GetOutputParameterCount(), 1);
    // A release first in the frame does not end the wait.
    input->Buffer = { { 44, 2 }, { 45, 1 } };
    EXPECT_EQ(Execute(waiter, 20.0f), OXBR_ACTIVATENEXTFRAME);
    // Buffer entries hold a key and then its state, 1 for a press and 2 for a release. With the
    // press now first, the wait ends and 45 is reported.
    input->Buffer = { { 45, 1 } };
    EXPECT_EQ(Frame(waiter, 0), std::vector<int>{ 0 });
    EXPECT_EQ(Output<int>(waiter, 0), 45);

    // Loaded in either mode, the block keeps to it.
    waiter->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(waiter->GetOutputParameterCount(), 1);
    SetLocal(waiter, 0, 0);
    waiter->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(waiter->GetOutputParameterCount(), 0);
    EXPECT_EQ(InputParameterNames(waiter), std::vector<std::string>{ "Key" });
    // The buffer is emptied to show that this mode reads the key states: key 30 is still down from
    // the start of the test.
    input->Buffer.clear();
    Feed(waiter, 0, 30);
    EXPECT_EQ(Frame(waiter, 0), std::vector<int>{ 0 });
}

// Each output needs its own key parameter. Adding an output alone breaks the match, and running
// the block reports it until the edited callback adds the missing key.
TEST_F(ControllerBlocksTest, KeySwitchMismatchIsReported)
{
    OXBehavior* keySwitch = Block(KeySwitchGuid);
    EXPECT_EQ(Execute(keySwitch, 20.0f), OXBR_ACTIVATENEXTFRAME);
    keySwitch->AddOutput("Out 2");
    EXPECT_EQ(Execute(keySwitch, 20.0f), OXBR_PARAMETERERROR);
    EXPECT_EQ(console.back(), "Input parameter / Output mismatch");
    keySwitch->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(keySwitch), (std::vector<std::string>{ "Key 0", "Key 1", "Key 2" }));
    EXPECT_EQ(Execute(keySwitch, 20.0f), OXBR_ACTIVATENEXTFRAME);
}

TEST(JoystickVectorMapper, HalfAxesOntoXAndY)
{
    const struct
    {
        NuVector In;
        int Selectors[4];
        // The first two selectors feed the output's x, positive then negative, the last two its y;
        // -1 leaves a slot unused.
        NuVector Out;
    } cases[] = {
        { NuVector(-0.7f, 0, 0), { 1, -1, -1, -1 }, NuVector(0.7f, 0, 0) },
        { NuVector(0.3f, 0, 0), { 0, 0, -1, -1 }, NuVector(-0.3f, 0, 0) },
        { NuVector(0.3f, -0.4f, 0.9f), { 4, 9, 3, 2 }, NuVector(0.9f, 0.4f, 0) },
    };
    // In the second case both x slots pick the same half axis and the later one wins, giving -0.3.
    // In the third, 9 selects nothing, 3 takes the negative half of y as 0.4, and 2 adds nothing
    // because y is not positive. The result's z stays 0 even with 0.9 going in.
    for (const auto& entry : cases) {
        const NuVector out = MapJoystickVector(entry.In, entry.Selectors);
        EXPECT_FLOAT_EQ(out.x, entry.Out.x);
        EXPECT_FLOAT_EQ(out.y, entry.Out.y);
        EXPECT_EQ(out.z, 0.0f);
    }
}

} // namespace
} // namespace toolboxtest
