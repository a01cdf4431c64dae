// The state blocks: global states entered, left and tested; an object's
// saved values taken into a parameter and read back; initial conditions of
// the scene being played stored and restored.
#include "NarrativesFixture.h"
#include "OXParameterIn.h"
#include "OXParameterOut.h"
#include "OXStateObject.h"

namespace narrativestest {
namespace {

// Each test makes its blocks through the fixture, feeds or aims them, runs them one at a time and
// checks the result code with the outputs that fired. Block effects are read from the object
// itself, so a test moves it between the storing run and the restoring run.
class StateBlocksTest : public NarrativesTest
{
protected:
    // Only x is compared, so the positions a test tells apart must differ in x.
    float X(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position);
        return position.x;
    }
};

TEST_F(StateBlocksTest, GlobalStatesAreEnteredLeftAndTested)
{
    OXStateObject* state = OXStateObject::Cast(context->CreateObject(OXCID_STATEOBJECT, "Chapter Two"));
    ASSERT_NE(state, nullptr);
    OXBehavior* enter = Block(ActivateGlobalStateGuid);
    OXBehavior* leave = Block(DeactivateGlobalStateGuid);
    OXBehavior* test = Block(IsGlobalStateActiveGuid);
    for (OXBehavior* block : { enter, leave, test })
        FeedObject(block, 0, state);
    // The order matters, as the three blocks share one state: each test step sees what the enter
    // or leave before it did. The tester fires its first output when the state is active and its
    // second when it is not.
    const struct {
        OXBehavior* Block;
        std::vector<bool> Outputs;
    } steps[] = {
        { test, { false, true } }, { enter, { true } }, { test, { true, false } },
        { leave, { true } },       { test, { false, true } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Block->GetPrototypeName());
        const blockharness::BlockRun run = Run(step.Block);
        EXPECT_EQ(run.Result, 0);
        EXPECT_FALSE(run.InActive);
        EXPECT_EQ(run.Outputs, step.Outputs);
    }
    // Without a state no output fires.
    for (OXGUID guid : { ActivateGlobalStateGuid, DeactivateGlobalStateGuid, IsGlobalStateActiveGuid }) {
        const blockharness::BlockRun run = Run(Block(guid));
        EXPECT_EQ(run.Result, 0xA008);
        EXPECT_FALSE(run.InActive);
        for (bool fired : run.Outputs)
            EXPECT_FALSE(fired);
    }
}

TEST_F(StateBlocksTest, SavedStateIsReadBackIntoTheObject)
{
    OX3dEntity* crate = Entity("Crate", NuVector(1, 2, 3));
    OXBehavior* save = Block(SaveStateGuid);
    OXBehavior* read = Block(ReadStateGuid);
    Aim(save, crate);
    Aim(read, crate);
    // The reader takes its input straight from the saver's output, so the save has to run first.
    ASSERT_EQ(read->GetInputParameter(0)->SetDirectSource(save->GetOutputParameter(0)), OX_OK);
    EXPECT_EQ(Run(save).Result, 0);
    // Moved away from x = 1, so that a read that did nothing would leave 9 and fail below.
    crate->SetPosition(9.0f, 9.0f, 9.0f);
    EXPECT_EQ(Run(read).Result, 0);
    EXPECT_FLOAT_EQ(X(crate), 1.0f);
    // Without a target "Out" has fired all the same.
    Aim(save, nullptr);
    const blockharness::BlockRun run = Run(save);
    EXPECT_EQ(run.Result, 0xA004);
    EXPECT_TRUE(run.OutActive);
}

TEST_F(StateBlocksTest, InitialConditionsBelongToTheScenePlayed)
{
    OX3dEntity* member = Entity("Member", NuVector(1, 0, 0));
    OX3dEntity* stranger = Entity("Stranger", NuVector(1, 0, 0));
    level->AddObject(member);
    OXBehavior* set = Block(SetICGuid);
    OXBehavior* restore = Block(RestoreICGuid);
    // Nothing stored yet: nothing restored.
    Aim(restore, member);
    member->SetPosition(4.0f, 0.0f, 0.0f);
    EXPECT_EQ(Run(restore).Result, 0);
    EXPECT_FLOAT_EQ(X(member), 4.0f);
    // The same two blocks are aimed anew on each pass; only the member was added to the level.
    // Both runs return 0 even for the stranger, so the position has to show the difference: the
    // member goes from 7 back to 1, the stranger stays at 7.
    for (OX3dEntity* entity : { member, stranger }) {
        SCOPED_TRACE(entity->GetName());
        // Back to 1 first, since the member still stands at 4 from the check above.
        entity->SetPosition(1.0f, 0.0f, 0.0f);
        Aim(set, entity);
        Aim(restore, entity);
        EXPECT_EQ(Run(set).Result, 0);
        entity->SetPosition(7.0f, 0.0f, 0.0f);
        EXPECT_EQ(Run(restore).Result, 0);
        EXPECT_FLOAT_EQ(X(entity), entity == member ? 1.0f : 7.0f);
    }
    // Shows that the stranger's value was never stored, not merely left unrestored.
    EXPECT_EQ(levelScene->GetObjectInitialValue(stranger), nullptr);
    // No scene played.
    PlayIn(nullptr);
    // Both blocks are still aimed at the stranger from the last pass, so the error comes from the
    // scene and not from a missing target.
    for (OXBehavior* block : { set, restore }) {
        const blockharness::BlockRun run = Run(block);
        EXPECT_EQ(run.Result, 0xA000);
        EXPECT_TRUE(run.OutActive);
    }
}

} // namespace
} // namespace narrativestest
