// Range events at an adaptive rate, the spring follower and grid-layer
// events on a small grid of the grid library.
#include "Blocks/ProximityBlocks.h"
#include "OXGrid.h"
#include "OXLayer.h"
#include "OXLevel.h"
#include "OXScene.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID ProximityGuid(0x2A2A63CA, 0x00826175);
constexpr OXGUID DynamicPositionGuid(0x0FD4755F, 0x7DE22DC8);
constexpr OXGUID SwitchOnLayerGuid(0x1A151160, 0x1BE26257);
// Indices into the block's parameters. Nearest and Farthest are the distances between which the
// wait grows from Fewest to Most frames.
enum ProximityParameters { Distance = 0, ObjectA, ObjectB, Barycenter, Nearest, Farthest, Fewest, Most };
// LastCheck holds the frames left until the next check; the tests read it, and also set it to
// bring a check forward.
enum ProximityLocals { State = 0, LastCheck, UseOutputs, CheckAxis, Squared };

TEST(ProximityFrameDelay, GrowsWithTheDistance)
{
    // Halfway between 0 and 10 gives a wait of 5 whole frames. The next two lines show the ends:
    // 12 is held at the most, 10, and 0 gives the fewest, 1.
    EXPECT_EQ(ProximityFrameDelay(5.0f, 0.0f, 10.0f, 1, 10), 5);
    EXPECT_EQ(ProximityFrameDelay(12.0f, 0.0f, 10.0f, 1, 10), 10);
    EXPECT_EQ(ProximityFrameDelay(0.0f, 0.0f, 10.0f, 1, 10), 1);
    EXPECT_EQ(ProximityFrameDelay(3.0f, 0.0f, 10.0f, -5, 0), 1) << "never below one frame";
}

class ProximityTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        first = Entity("A");
        // 1.5 away with a range of 2, so the pair starts out in range.
        second = Entity("B", NuVector(1.5f, 0, 0));
        proximity = Block(ProximityGuid);
        FeedDefaults(proximity);
        FeedObject(proximity, ObjectA, first);
        FeedObject(proximity, ObjectB, second);
        Feed(proximity, Distance, 2.0f);
    }

    // Runs one 20 ms frame and returns the indices of the outputs that fired, in rising order. An
    // input of -1 activates none and lets the block go on. Outputs are cleared first so that
    // events of an earlier frame are not counted again.
    std::vector<int> Frame(int input = -1)
    {
        for (int output = 0; output < proximity->GetOutputCount(); ++output)
            proximity->ActivateOutput(output, 0);
        if (input >= 0)
            proximity->ActivateInput(input, 1);
        EXPECT_EQ(Execute(proximity, 20.0f), OXBR_ACTIVATENEXTFRAME);
        std::vector<int> fired;
        for (int output = 0; output < proximity->GetOutputCount(); ++output)
            if (proximity->IsOutputActive(output))
                fired.push_back(output);
        return fired;
    }

    OX3dEntity* first = nullptr;
    OX3dEntity* second = nullptr;
    OXBehavior* proximity = nullptr;
};

TEST_F(ProximityTest, SquaredDistancesAndEvents)
{
    enum { In = 0, Out, Enter, Exit };
    // With no earlier state to compare with, the first check reports the change, Enter, and only
    // the following one reports In.
    EXPECT_EQ(Frame(0), std::vector<int>{ Enter });
    // By default the output is the squared distance, 1.5 * 1.5, which is in range because it is
    // below 2 * 2.
    EXPECT_FLOAT_EQ(Output<float>(proximity, 0), 2.25f);
    // 2.25 of 100 squared: the next check in one frame.
    EXPECT_EQ(Local<int>(proximity, LastCheck), 1);
    EXPECT_EQ(Frame(), std::vector<int>{ In });
    second->SetPosition(3.0f, 0.0f, 0.0f);
    // 9 of 100 squared still gives a wait of one frame, so the move is noticed at once. Exit fires
    // a single time, then Out takes over.
    EXPECT_EQ(Frame(), std::vector<int>{ Exit });
    EXPECT_EQ(Frame(), std::vector<int>{ Out });
    // Restarted: the next check reports entering or leaving again.
    EXPECT_EQ(Frame(0), std::vector<int>{ Exit });
}

TEST_F(ProximityTest, AdaptiveDelayAndTheCheckedAxes)
{
    // Plain distances from here on: 5 of 10 is halfway and gives a wait of 5 frames, where the
    // squares, 25 of 100, would give a shorter one.
    SetLocal(proximity, Squared, 0);
    second->SetPosition(5.0f, 0.0f, 0.0f);
    Frame(0);
    EXPECT_EQ(Local<int>(proximity, LastCheck), 5);
    // The wait of 5 covers four silent frames, with the check in the fifth. B is moved just before
    // that one, and at about 12 it lies beyond Farthest, so the wait is held at 10.
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_TRUE(Frame().empty()) << "no check in frame " << frame;
    second->SetPosition(12.0f, 0.5f, 0.0f);
    EXPECT_EQ(Frame(), std::vector<int>{ 1 });
    EXPECT_EQ(Local<int>(proximity, LastCheck), 10);

    // Leaves only the y axis in the distance, so the 12 units along x no longer count.
    SetLocal(proximity, CheckAxis, 2);
    // Without this the next check would come ten frames later and the output would still hold the
    // old distance.
    SetLocal(proximity, LastCheck, 1);
    Frame();
    EXPECT_FLOAT_EQ(Output<float>(proximity, 0), 0.5f) << "the height difference alone";
}

TEST_F(ProximityTest, OutputsFollowTheEnabledEvents)
{
    SetLocal(proximity, UseOutputs, 4 | 8);
    // The outputs are rebuilt from the new setting in this callback, so it has to follow each
    // change of UseOutputs.
    proximity->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(proximity->GetOutputCount(), 2);
    EXPECT_STREQ(proximity->GetOutput(0)->GetName(), "Enter Range");
    EXPECT_STREQ(proximity->GetOutput(1)->GetName(), "Exit Range");
    // Enter was output 2 with all events enabled; with In and Out gone it moves down to 0.
    EXPECT_EQ(Frame(0), std::vector<int>{ 0 });
    EXPECT_TRUE(Frame().empty()) << "in range is not an output";
}

// Every set of enabled events, through one check of each event: an enabled
// event fires the output numbered by the enabled events before it, a
// disabled one fires nothing.
TEST_F(ProximityTest, EachEnabledSetFiresTheOutputCountedByTheEventsBefore)
{
    // Bits rise in the same order as the outputs, which is what lets the loop below count
    // positions.
    enum { InBit = 1, OutBit = 2, EnterBit = 4, ExitBit = 8 };
    // The order matters, as each check relies on the state left by the one before: entering,
    // staying, leaving, being outside. Input 0 in the first entry restarts the block for every new
    // set.
    const struct
    {
        float X;
        int Event;
        int Input;
    } checks[] = { { 1.5f, EnterBit, 0 }, { 1.5f, InBit, -1 }, { 3.0f, ExitBit, -1 }, { 3.0f, OutBit, -1 } };
    for (int enabled = 1; enabled < 16; ++enabled) {
        SetLocal(proximity, UseOutputs, enabled);
        proximity->CallCallbackFunction(OXCB_SETTINGSEDITED);
        ASSERT_EQ(proximity->GetOutputCount(), __builtin_popcount(static_cast<unsigned>(enabled)));
        for (const auto& check : checks) {
            // 2.25 and 9 are both small against 100 squared, so the wait is one frame and each
            // call of Frame makes a check.
            second->SetPosition(check.X, 0.0f, 0.0f);
            std::vector<int> expected;
            if (enabled & check.Event) {
                int output = 0;
                // For 13, which is In, Enter and Exit, the Exit event finds bits 1 and 4 set below
                // it and so expects output 2.
                for (int bit = 1; bit < check.Event; bit <<= 1)
                    output += (enabled & bit) ? 1 : 0;
                expected.push_back(output);
            }
            EXPECT_EQ(Frame(check.Input), expected) << "enabled " << enabled << " event " << check.Event;
        }
    }
}

TEST(SpringFollow, FullForceOverASecondReachesTheTarget)
{
    SpringStep step;
    step.Force = NuVector(1, 1, 1);
    step.Seconds = 1.0f;
    // The arguments are the position, the position before it and the target. Equal positions mean
    // no motion to carry on, so force 1 over one second covers the whole way, on x 1 + (5 - 1) =
    // 5.
    const NuVector next = SpringFollow(NuVector(1, 2, 3), NuVector(1, 2, 3), NuVector(5, -2, 7), step);
    EXPECT_FLOAT_EQ(next.x, 5.0f);
    EXPECT_FLOAT_EQ(next.y, -2.0f);
    EXPECT_FLOAT_EQ(next.z, 7.0f);
    step.Force = NuVector(0.5f, 0, 0);
    step.Damping = NuVector(0, 1, 0);
    step.Offset = NuVector(2, 0, 0);
    const NuVector damped = SpringFollow(NuVector(0, 1, 0), NuVector(0, 0, 0), NuVector(10, 0, 0), step);
    // Half of the way to 10 - 2 = 8: the offset is taken off the target.
    EXPECT_FLOAT_EQ(damped.x, 4.0f);
    // There is no force on y, only motion: the point moved from 0 to 1 and full damping keeps all
    // of it, adding 1 more.
    EXPECT_FLOAT_EQ(damped.y, 2.0f);
}

TEST_F(ToolboxTest, DynamicPositionFollowsAndIsHeldNearTheTarget)
{
    OX3dEntity* target = Entity("Target", NuVector(10, 0, 0));
    OXBehavior* follow = Block(DynamicPositionGuid);
    FeedDefaults(follow);
    FeedObject(follow, 0, target);
    for (int axis = 1; axis <= 3; ++axis)
        Feed(follow, axis, 0.5f);
    follow->ActivateInput(0, 1);
    EXPECT_EQ(Execute(follow, 1000.0f), OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(follow->IsOutputActive(0));
    // After both frames the owner is at 5, a single half step towards 10; the starting frame adds
    // no step of its own.
    EXPECT_EQ(Execute(follow, 1000.0f), OXBR_ACTIVATENEXTFRAME);
    NuVector position;
    owner->GetPosition(&position);
    ExpectNear(position, NuVector(5, 0, 0));

    // Limited to 2 from the target: the correction is the output.
    owner->SetPosition(-20.0f, 0.0f, 0.0f);
    // Local 1 is the earlier position. Setting it to the same place keeps the jump to -20 from
    // being taken for motion.
    SetLocal(follow, 1, NuVector(-20, 0, 0));
    Feed(follow, 11, 2.0f);
    Execute(follow, 1000.0f);
    owner->GetPosition(&position);
    ExpectNear(position, NuVector(8, 0, 0));
    // The spring moves from -20 halfway to 10, which is -5. The limit then pulls the owner to 8,
    // so the correction is 13.
    ExpectNear(Output<NuVector>(follow, 0), NuVector(13, 0, 0));

    follow->ActivateInput(1, 1);
    EXPECT_EQ(Execute(follow, 1000.0f), OXBR_OK);
    EXPECT_TRUE(follow->IsOutputActive(1));
}

class SwitchOnLayerTest : public ToolboxTest
{
protected:
    // Grids and layers are classes of the grid library, so it has to be loaded along with the
    // toolbox before any can be created.
    std::vector<std::string> Libraries() const override { return { TOOLBOX_PATH, GRIDS_PATH }; }
};

TEST_F(SwitchOnLayerTest, EnterStayAndExit)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
    context->SetCurrentLevel(level);
    OXGrid* grid = OXGrid::Cast(context->CreateObject(OXCID_GRID, "Grid"));
    ASSERT_NE(grid, nullptr);
    // Three cells by one over 3 by 1 units makes each cell one unit wide; cell 1 spans x from 1 to
    // 2.
    grid->SetDimensions(3, 1, 3.0f, 1.0f);
    grid->SetHeight(1.0f);
    level->AddObject(grid);
    level->AddObject(owner);
    level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
    OXLayer* layer = grid->AddLayer(1);
    ASSERT_NE(layer, nullptr);
    // SetValue takes the address of the value, so the number needs a variable.
    int water = 7;
    layer->SetValue(1, 0, &water);

    OXBehavior* watch = Block(SwitchOnLayerGuid);
    FeedDefaults(watch);
    // These must match the layer's type, 1, and the cell value, 7, set above.
    Feed(watch, 1, 1);
    Feed(watch, 2, 7);
    enum { In = 0, Out, Enter, Exit };
    // Unlike the proximity block, this one reports Out in its first frame when it starts outside
    // the cell, with no Exit before it.
    const struct
    {
        float X;
        int Fired;
    } frames[] = { { 0.5f, Out }, { 1.5f, Enter }, { 1.6f, In }, { 2.5f, Exit }, { 2.6f, Out } };
    bool first = true;
    for (const auto& frame : frames) {
        owner->SetPosition(frame.X, 0.5f, 0.5f);
        for (int output = 0; output < 4; ++output)
            watch->ActivateOutput(output, 0);
        if (first)
            watch->ActivateInput(0, 1);
        first = false;
        EXPECT_EQ(Execute(watch, 20.0f), OXBR_ACTIVATENEXTFRAME);
        EXPECT_TRUE(watch->IsOutputActive(frame.Fired)) << frame.X;
        // On leaving, output 0 holds the movement since the previous frame: 2.5 - 1.6 = 0.9 along
        // x.
        if (frame.Fired == Exit)
            ExpectNear(Output<NuVector>(watch, 0), NuVector(0.9f, 0, 0));
    }
}

} // namespace
} // namespace toolboxtest
