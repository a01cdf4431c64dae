// The three path blocks as the engine loads them from the library's
// module, run one call at a time between frames of the engine.
#include <map>
#include <string>
#include <vector>

#include "BlockHarness.h"
#include "GridsBlockGuids.h"
#include "GridsTypes.h"
#include "NuColor.h"
#include "OXBehaviorIO.h"
#include "OXBodyPart.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCharacter.h"
#include "OXCurve.h"
#include "OXCurvePoint.h"
#include "OXDataArray.h"
#include "OXGrid.h"
#include "OXGridManager.h"
#include "OXLayer.h"
#include "OXLevel.h"
#include "OXParameterOut.h"
#include "OXScene.h"

namespace {

using Names = std::vector<std::string>;

// Done, RunAgain and TargetError are what ExecuteFunction is compared with. Poll keeps calling a
// block only while it answers RunAgain.
constexpr int Done = 0;
constexpr int RunAgain = 1;
constexpr int TargetError = 0xA004;

struct Call
{
    // Starts as -1, which equals none of the three result constants, so a Poll that is given no
    // frames cannot pass for a block that ran.
    int Result = -1;
    // Names come in the order of the output indices, not in the order the block fired them.
    Names Fired;
};

// Each test lays out grids and characters, calls Play, then drives single blocks by hand. Run
// makes one call and collects the outputs, and Poll alternates engine frames with calls, because
// searches and followers go on over several frames. A path ID passes from a solver's output 0 to a
// follower's input 0.
class GridPathBlocksTest : public blockharness::BlockHarness
{
protected:
    std::vector<std::string> Libraries() const override { return { GRIDS_PLUGIN_PATH }; }

    void SetUp() override
    {
        // The base set-up comes first because everything below works on its context. The layer
        // types are registered before a test builds a grid or feeds a block, as both use the type
        // numbers kept here.
        BlockHarness::SetUp();
        grids = dynamic_cast<OXGridManager*>(context->GetManagerByGuid(GRID_MANAGER_GUID));
        ASSERT_NE(grids, nullptr);
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        wall = grids->RegisterType("Wall");
        teleporter = grids->RegisterType("Teleporter");
        grids->SetAssociatedParam(teleporter, OXTYPE_LINKER);
        level->AddObject(owner);
    }

    void Play()
    {
        // Tests place their objects first and launch afterwards; the init test calls this again
        // once it has added a grid. The ASSERT below leaves only this helper, so after a failure
        // the test itself still goes on.
        level->LaunchScene(nullptr, OX_SCENEOBJECTACTIVITY_ACTIVATE, OX_SCENEOBJECTRESET_DONOTHING);
        context->Reset();
        ASSERT_EQ(context->Play(), OX_OK);
    }

    // Width x length unit squares from the origin given, with a wall layer
    // of the values row after row.
    OXGrid* Grid(const char* name, int width, int length, const NuVector& origin, const std::vector<int>& walls = {})
    {
        OXGrid* grid = OXGrid::Cast(context->CreateObject(OXCID_GRID, name));
        // The world size equals the number of squares, which makes each square one unit wide:
        // square (6, 1) has its centre at 6.5, 1.5 from the origin.
        grid->SetDimensions(width, length, static_cast<float>(width), static_cast<float>(length));
        grid->SetPosition(&origin);
        // The wall layer is added even when no values are given, so a block fed the wall type
        // finds its layer on an open grid as well.
        OXLayer* layer = grid->AddLayer(wall);
        for (size_t index = 0; index < walls.size(); ++index) {
            int value = walls[index];
            // The remainder gives the column and the quotient the row: with width 8, index 11 is
            // square (3, 1). The list must not hold more than width times length values, or the
            // row runs past the grid.
            layer->SetValue(static_cast<int>(index) % width, static_cast<int>(index) / width, &value);
        }
        level->AddObject(grid);
        return grid;
    }

    int InputIndex(OXBehavior* block, const std::string& name)
    {
        for (int index = 0; index < block->GetInputCount(); ++index)
            if (name == block->GetInput(index)->GetName())
                return index;
        // The failure is recorded but the test goes on with input 0, so after a misspelt name the
        // later results of that test mean nothing.
        ADD_FAILURE() << "no input " << name;
        return 0;
    }

    // One call with the inputs named active; the outputs fired, cleared.
    Call Run(OXBehavior* block, const Names& inputs = {})
    {
        // Inputs are only switched on here. Switching them off is left to the block, and one it
        // left on would still be active in the next Run.
        for (const std::string& input : inputs)
            block->ActivateInput(InputIndex(block, input), 1);
        Call call;
        call.Result = block->ExecuteFunction();
        for (int index = 0; index < block->GetOutputCount(); ++index)
            if (block->IsOutputActive(index)) {
                call.Fired.push_back(block->GetOutput(index)->GetName());
                // Cleared so that the next Run reports only what its own call fired.
                block->ActivateOutput(index, 0);
            }
        return call;
    }

    // Frames of the engine and polls of the block until it ends.
    Call Poll(OXBehavior* block, int frames = 50)
    {
        Call call;
        for (int frame = 0; frame < frames; ++frame) {
            // The engine's frame comes before the call, so the block sees the progress made in
            // that frame.
            EXPECT_EQ(context->Process(), OX_OK);
            // Each call replaces the last one, so outputs fired along with RunAgain are dropped.
            // When the frames run out, the result is still RunAgain, which a test can check for on
            // purpose.
            call = Run(block);
            if (call.Result != RunAgain)
                break;
        }
        return call;
    }

    OXBehavior* Solver(const NuVector& goal, int pathType = 1)
    {
        OXBehavior* solver = Block(gridstest::GridPathSolverGuid);
        // Defaults go in first, since the feeds after them replace some of those values.
        FeedDefaults(solver);
        Feed(solver, 1, goal);
        Feed(solver, 6, wall);
        // Two tests feed 0 over this value where they need a search that stays open between calls.
        Feed(solver, 11, 1000.0f);
        SetLocal(solver, 0, pathType);
        SetLocal(solver, 1, 0);
        // The block shapes its output 0 by local 0 (ID, list or curve) when it gets this callback,
        // so the locals must be set before it.
        solver->CallCallbackFunction(OXCB_SETTINGSEDITED);
        return solver;
    }

    OXCharacter* Character(const char* name, const NuVector& position)
    {
        auto* character = OXCharacter::Cast(context->CreateObject(OXCID_CHARACTER, name));
        auto* body = OXBodyPart::Cast(context->CreateObject(OXCID_BODYPART, (std::string(name) + " body").c_str()));
        character->AddBodyPart(body);
        character->SetPosition(&position);
        // Character and body are separate objects and are added to the level one by one.
        level->AddObject(character);
        level->AddObject(body);
        return character;
    }

    // A block in a script of the character's own.
    OXBehavior* Follower(OXCharacter* character, int pathId)
    {
        // The first lookup puts a null entry into the map, and the assignment through this
        // reference fills it. Later followers of the same character therefore share one script,
        // and the second block on a used path ID runs beside the first.
        OXBehavior*& characterScript = scripts[character];
        if (!characterScript) {
            characterScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, "Character Script"));
            characterScript->UseGraph();
            characterScript->SetType(1);
            EXPECT_EQ(character->AddScript(characterScript), OX_OK);
        }
        OXBehavior* follow = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(follow->InitFromGuid(gridstest::CharacterGridPathFollowGuid), OX_OK);
        EXPECT_EQ(characterScript->AddSubBehavior(follow), OX_OK);
        FeedDefaults(follow);
        Feed(follow, 0, pathId);
        return follow;
    }

    // A path ID solved for the owner from where it stands.
    int PathTo(const NuVector& goal)
    {
        // The search starts at the harness's owner, not at the character that will follow the
        // path, so tests put both on the same spot. Play must have run before.
        OXBehavior* solver = Solver(goal);
        EXPECT_EQ(Run(solver, { "On" }).Result, RunAgain);
        EXPECT_EQ(Poll(solver).Fired, Names{ "Found" });
        return Output<int>(solver, 0);
    }

    OXGridManager* grids = nullptr;
    OXLevel* level = nullptr;
    // The script made for each character by its first Follower call.
    std::map<OXCharacter*, OXBehavior*> scripts;
    int wall = 0;
    int teleporter = 0;
};

// Covers a build without a grid, a build with one, and the naming of input parameters added by
// hand.
TEST_F(GridPathBlocksTest, InitBuildsOverItsLayersAndNamesTheAddedOnes)
{
    OXBehavior* init = Block(gridstest::GridPathInitGuid);
    Feed(init, 0, wall);
    Play();
    EXPECT_EQ(Run(init, { "In" }).Fired, Names{ "Error" });
    // The input is consumed even when the call ends in "Error".
    EXPECT_FALSE(init->IsInputActive(0));
    Grid("grid", 4, 4, NuVector());
    Play();
    const Call built = Run(init, { "In" });
    EXPECT_EQ(built.Result, Done);
    EXPECT_EQ(built.Fired, Names{ "Out" });
    // Created with other names and types on purpose: the callback must turn both into layer types,
    // numbered on from "Layer 1".
    init->CreateInputParameter("added", OXTYPE_INT);
    init->CreateInputParameter("more", OXTYPE_FLOAT);
    init->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(init), (Names{ "Layer 1", "Layer 2", "Layer 3" }));
    EXPECT_EQ(init->GetInputParameter(2)->GetGUID(), OXTYPE_LAYERTYPE);
    Feed(init, 1, teleporter);
    // "Layer 3" repeats the type of "Layer 1", and no grid here has a layer of the type in "Layer
    // 2"; the build must still end in "Out".
    Feed(init, 2, wall);
    EXPECT_EQ(Run(init, { "In" }).Fired, Names{ "Out" });
}

// One straight path, from square (0, 1) to (6, 1), is asked for in each of the three output forms.
// Its 6 steps of cost 1 give the length 6, and its 7 squares give the 7 rows and 7 control points.
TEST_F(GridPathBlocksTest, SolverHandsOutAPathIdAListOfPointsOrACurve)
{
    Grid("grid", 8, 3, NuVector());
    const NuVector start(0.5f, 0.0f, 1.5f);
    owner->SetPosition(&start);
    Play();
    const NuVector goal(6.5f, 0.0f, 1.5f);
    // Path IDs count from 0; the length is the leg's cost.
    for (int expected = 0; expected < 2; ++expected) {
        OXBehavior* solver = Solver(goal);
        EXPECT_EQ(Run(solver, { "On" }).Result, RunAgain);
        const Call found = Poll(solver);
        EXPECT_EQ(found.Result, Done);
        EXPECT_EQ(found.Fired, Names{ "Found" });
        EXPECT_EQ(Output<int>(solver, 0), expected);
        EXPECT_FLOAT_EQ(Output<float>(solver, 1), 6.0f);
    }

    OXBehavior* listing = Solver(goal, 2);
    EXPECT_STREQ(listing->GetOutputParameter(0)->GetName(), "List of point");
    EXPECT_EQ(listing->GetOutputParameter(0)->GetGUID(), OXTYPE_DATAARRAY);
    Run(listing, { "On" });
    EXPECT_EQ(Poll(listing).Fired, Names{ "Found" });
    auto* array = OXDataArray::Cast(listing->GetOutputParameterObject(0));
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array->GetName(), "PathArray");
    EXPECT_STREQ(array->GetColumnName(0), "path node");
    EXPECT_EQ(array->GetRowCount(), 7);
    EXPECT_TRUE(level->GetLevelScene()->IsObjectHere(array));
    // The array is reused; a shorter path leaves its last rows.
    Feed(listing, 1, NuVector(3.5f, 0.0f, 1.5f));
    Run(listing, { "On" });
    EXPECT_EQ(Poll(listing).Fired, Names{ "Found" });
    EXPECT_EQ(OXDataArray::Cast(listing->GetOutputParameterObject(0)), array);
    EXPECT_EQ(array->GetRowCount(), 7);
    NuVector last;
    array->GetElementValue(6, 0, &last);
    EXPECT_EQ(last, NuVector(6.5f, 0.0f, 1.5f));

    OXBehavior* drawing = Solver(goal, 3);
    EXPECT_STREQ(drawing->GetOutputParameter(0)->GetName(), "Curve");
    Run(drawing, { "On" });
    EXPECT_EQ(Poll(drawing).Fired, Names{ "Found" });
    auto* curve = OXCurve::Cast(drawing->GetOutputParameterObject(0));
    ASSERT_NE(curve, nullptr);
    EXPECT_STREQ(curve->GetName(), "Result Path");
    EXPECT_EQ(curve->GetControlPointCount(), 7);
    NuColor color;
    curve->GetColor(&color);
    // With no component above 1, a sum of 4 means opaque white.
    EXPECT_EQ(color.r + color.g + color.b + color.a, 4.0f);
    SetLocal(drawing, 0, 1);
    // Loading must shape the output from the local as well, not just an edit of the settings.
    drawing->CallCallbackFunction(OXCB_LOAD);
    EXPECT_STREQ(drawing->GetOutputParameter(0)->GetName(), "Path ID");
    EXPECT_EQ(drawing->GetOutputParameter(0)->GetGUID(), OXTYPE_INT);
}

TEST_F(GridPathBlocksTest, SolverFailuresAndOlderGoalOrder)
{
    // The values 255 sit at indices 3, 11 and 19, which is column 3 in all three rows. The wall
    // cuts the grid in two, and the goal at x = 6 lies behind it.
    Grid("grid", 8, 3, NuVector(), { 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0 });
    const NuVector start(0.5f, 0.0f, 1.5f);
    owner->SetPosition(&start);
    Play();
    OXBehavior* walled = Solver(NuVector(6.5f, 0.0f, 1.5f));
    EXPECT_EQ(Run(walled, { "On" }).Result, RunAgain);
    EXPECT_EQ(Poll(walled).Fired, Names{ "Not Found" });
    OXBehavior* layerless = Solver(NuVector(1.5f, 0.0f, 1.5f));
    // The goal is on the near side of the wall, so the missing layer type is the only ground for
    // refusing. It is refused in the first call, without a search.
    Feed(layerless, 6, 0);
    const Call refused = Run(layerless, { "On" });
    EXPECT_EQ(refused.Result, TargetError);
    EXPECT_EQ(refused.Fired, Names{ "Not Found" });
    // "Reset" ends the search.
    OXBehavior* reset = Solver(NuVector(2.5f, 0.0f, 0.5f));
    Feed(reset, 11, 0.0f);
    EXPECT_EQ(Run(reset, { "On" }).Result, RunAgain);
    const Call stopped = Run(reset, { "Reset" });
    EXPECT_EQ(stopped.Fired, Names{ "Not Found" });
    // With the search gone, a further call without inputs ends in "Not Found" again rather than
    // waiting.
    EXPECT_EQ(Run(reset).Fired, Names{ "Not Found" });

    // A block of the first version holds the goal's referential in input 1
    // and its position in input 2.
    OXBehavior* older = Solver(NuVector());
    older->SetVersion(0x00010000);
    OX3dEntity* frame = Entity("frame", NuVector(2.0f, 0.0f, 0.0f));
    FeedObject(older, 1, frame);
    // The type has to be changed before the next line, which creates the source parameter with
    // whatever type the input has by then.
    older->GetInputParameter(2)->SetGUID(OXTYPE_VECTOR);
    OXParameterLocal* goal = context->CreateOXParameterLocal("goal", older->GetInputParameter(2)->GetType(), 0);
    // In the frame at (2, 0, 0) this is world position (2.5, 0, 0.5), square (2, 0), on the near
    // side of the wall.
    const NuVector local(0.5f, 0.0f, 0.5f);
    goal->SetValue(&local, sizeof(local));
    older->GetInputParameter(2)->SetDirectSource(goal);
    EXPECT_EQ(Run(older, { "On" }).Result, RunAgain);
    EXPECT_EQ(Poll(older).Fired, Names{ "Found" });
    // (0, 1) to (2, 0) without diagonals.
    EXPECT_FLOAT_EQ(Output<float>(older, 1), 3.0f);
}

// Both solvers search for the same owner. The first keeps its own goal, as its length of 6 shows:
// the second's goal at square (3, 0) would cost 4. Once the first has taken the result, nothing is
// left for the second.
TEST_F(GridPathBlocksTest, TwoSolversOnOneTargetShareItsProblem)
{
    Grid("grid", 8, 3, NuVector());
    const NuVector start(0.5f, 0.0f, 1.5f);
    owner->SetPosition(&start);
    Play();
    OXBehavior* first = Solver(NuVector(6.5f, 0.0f, 1.5f));
    OXBehavior* second = Solver(NuVector(3.5f, 0.0f, 0.5f));
    Feed(first, 11, 0.0f);
    EXPECT_EQ(Run(first, { "On" }).Result, RunAgain);
    EXPECT_EQ(Run(second, { "On" }).Result, RunAgain);
    EXPECT_EQ(Poll(first, 200).Fired, Names{ "Found" });
    EXPECT_FLOAT_EQ(Output<float>(first, 1), 6.0f);
    EXPECT_EQ(Run(second).Fired, Names{ "Not Found" });
}

// Takes one follower through start, pause, resume, arrival and reset. Walker and owner share a
// starting point because the path is solved from the owner.
TEST_F(GridPathBlocksTest, FollowStartsPausesResumesAndResets)
{
    Grid("grid", 8, 3, NuVector());
    OXCharacter* walker = Character("walker", NuVector(0.5f, 0.0f, 1.5f));
    const NuVector start(0.5f, 0.0f, 1.5f);
    owner->SetPosition(&start);
    Play();
    const int pathId = PathTo(NuVector(1.5f, 0.0f, 1.5f));
    OXBehavior* follow = Follower(walker, pathId);
    EXPECT_EQ(Run(follow, { "On" }).Result, RunAgain);
    // The ID is taken: a second block fails on it.
    OXBehavior* late = Follower(walker, pathId);
    const Call refused = Run(late, { "On" });
    EXPECT_EQ(refused.Result, Done);
    EXPECT_EQ(refused.Fired, Names{ "Can't Follow Path" });
    EXPECT_EQ(Run(follow, { "Off" }).Result, RunAgain);
    EXPECT_EQ(Run(follow).Result, RunAgain);
    // "On" resumes the paused follower instead of starting on a used ID.
    EXPECT_EQ(Run(follow, { "On" }).Result, RunAgain);
    // On the goal the follower is done and the block goes out.
    NuVector goal(1.5f, 0.0f, 1.5f);
    // The walker is set down on the goal instead of walking there, so the test doesn't depend on
    // animation or speed.
    walker->SetPosition(&goal);
    EXPECT_EQ(Poll(follow).Fired, Names{ "Out" });

    // The owner has not moved, so this path starts at x = 0.5 again while the walker stands at
    // 1.5.
    const int second = PathTo(NuVector(6.5f, 0.0f, 1.5f));
    Feed(follow, 0, second);
    EXPECT_EQ(Run(follow, { "On" }).Result, RunAgain);
    const Call reset = Run(follow, { "Reset" });
    EXPECT_EQ(reset.Result, Done);
    EXPECT_EQ(reset.Fired, Names{ "Can't Follow Path" });
    // A negative ID.
    Feed(follow, 0, -1);
    const Call negative = Run(follow, { "On" });
    // An ID that is already used ends with Done, a negative one with TargetError; both fire the
    // same output.
    EXPECT_EQ(negative.Result, TargetError);
    EXPECT_EQ(negative.Fired, Names{ "Can't Follow Path" });
}

TEST_F(GridPathBlocksTest, FollowReportsAFollowerTakenByARebuild)
{
    Grid("grid", 8, 3, NuVector());
    OXCharacter* walker = Character("walker", NuVector(0.5f, 0.0f, 1.5f));
    const NuVector start(0.5f, 0.0f, 1.5f);
    owner->SetPosition(&start);
    Play();
    OXBehavior* follow = Follower(walker, PathTo(NuVector(6.5f, 0.0f, 1.5f)));
    EXPECT_EQ(Run(follow, { "On" }).Result, RunAgain);
    // RunAgain after all 3 frames shows that the follower is still under way before the rebuild,
    // so the loss below comes from the rebuild.
    EXPECT_EQ(Poll(follow, 3).Result, RunAgain);
    OXBehavior* init = Block(gridstest::GridPathInitGuid);
    Feed(init, 0, wall);
    // Building again drops the running follower. The follow block learns of it only in its own
    // next call.
    EXPECT_EQ(Run(init, { "In" }).Fired, Names{ "Out" });
    const Call lost = Run(follow);
    EXPECT_EQ(lost.Result, Done);
    EXPECT_EQ(lost.Fired, Names{ "Can't Follow Path" });
    // A block that started nothing keeps waiting on an unknown ID.
    OXBehavior* waiting = Follower(walker, 50);
    EXPECT_EQ(Run(waiting, { "Off" }).Result, RunAgain);
    EXPECT_EQ(Run(waiting).Result, RunAgain);
}

// Only the block's pins are checked, so there is no grid, no Play and no solved path; the path ID
// 0 is never used.
TEST_F(GridPathBlocksTest, ManagedTeleportersAddTheirPinsAndTakeThemAway)
{
    OXBehavior* follow = Follower(Character("walker", NuVector()), 0);
    EXPECT_EQ(follow->GetOutputCount(), 4);
    SetLocal(follow, 0, 1);
    // Local 0 switches the teleporter handling, and the callback makes the block follow it: three
    // outputs are added after the first 4, and input parameters 8 to 10 are enabled.
    follow->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(follow->GetOutputCount(), 7);
    EXPECT_STREQ(follow->GetOutput(4)->GetName(), "Enter Teleporter");
    EXPECT_STREQ(follow->GetOutput(5)->GetName(), "Travel Teleporter");
    EXPECT_STREQ(follow->GetOutput(6)->GetName(), "Exit Teleporter");
    for (int input = 8; input < 11; ++input)
        EXPECT_TRUE(follow->IsInputParameterEnabled(input));
    // Loading again adds nothing more.
    follow->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(follow->GetOutputCount(), 7);
    SetLocal(follow, 0, 0);
    follow->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(follow->GetOutputCount(), 4);
    for (int input = 8; input < 11; ++input)
        EXPECT_FALSE(follow->IsInputParameterEnabled(input));
}

} // namespace
