// The square blocks run one call at a time on real grids and layers.
#include "GridsBlockGuids.h"
#include "GridsBlockHarness.h"
#include "GridsFixture.h"
#include "OXBeObject.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterLocal.h"

namespace {

using namespace gridstest;

// Fixture for running single blocks through the harness, with two layer types and a plain object
// to own the blocks. It makes no grids, so each test sets up its own and knows exactly which are
// there.
class GridSquareBlocksTest : public GridsTest
{
protected:
    void SetUp() override
    {
        GridsTest::SetUp();
        water = grids->RegisterType("Water");
        wall = grids->RegisterType("Wall");
        owner = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, "Owner"));
        harness = BlockHarness(context);
    }

    // Lists the values row by row, so the square (x, z) is at x + z * width. A grid without the
    // layer gives an empty list, which differs from any expected row of values.
    std::vector<int> Squares(OXGrid* grid, int type)
    {
        std::vector<int> values;
        OXLayer* layer = grid->GetLayer(type);
        for (int z = 0; layer && z < grid->GetLength(); ++z)
            for (int x = 0; x < grid->GetWidth(); ++x)
                values.push_back(Value(layer, x, z));
        return values;
    }

    // No context exists yet when the members are constructed, so this begins with null and SetUp
    // replaces it once the base has run.
    BlockHarness harness{ nullptr };
    OXBeObject* owner = nullptr;
    int water = 0;
    int wall = 0;
};

TEST_F(GridSquareBlocksTest, FillLayerClampsAndFillsTheActiveGridsHavingTheLayer)
{
    OXGrid* first = MakeGrid("first", 2, 2);
    OXGrid* second = MakeGrid("second", 3, 1, NuVector(10.0f, 0.0f, 0.0f));
    OXGrid* idle = MakeGrid("idle", 1, 1, NuVector(20.0f, 0.0f, 0.0f));
    OXGrid* dry = MakeGrid("dry", 1, 1, NuVector(30.0f, 0.0f, 0.0f));
    for (OXGrid* grid : { first, second, idle })
        MakeLayer(grid, water);
    MakeLayer(dry, wall);
    // Idle keeps its water layer, so being inactive is the only reason for the fill to pass it by.
    Scene()->DeActivate(idle);
    OXBehavior* fill = harness.Make(FillLayerGuid, owner);
    harness.Feed<int>(fill, 0, water);
    struct Case
    {
        int Value;
        int Written;
    };
    // 256 is the first value above the range and is cut to 255 like 300, while 17 passes
    // unchanged.
    for (const Case testCase : { Case{ 300, 255 }, Case{ -5, 0 }, Case{ 256, 255 }, Case{ 17, 17 } }) {
        SCOPED_TRACE(testCase.Value);
        harness.Feed(fill, 1, testCase.Value);
        EXPECT_EQ(harness.Fired(fill, { "In" }), Names{ "Out" });
        EXPECT_FALSE(fill->IsInputActive(0));
        EXPECT_EQ(Squares(first, water), std::vector<int>(4, testCase.Written));
        EXPECT_EQ(Squares(second, water), std::vector<int>(3, testCase.Written));
    }
    // Four fills have run by now, the last with 17, so a 0 here means that none of them reached
    // this grid.
    EXPECT_EQ(Squares(idle, water), std::vector<int>{ 0 });
    EXPECT_EQ(Squares(dry, wall), std::vector<int>{ 0 });

    // Without sources: the default layer and 255.
    OXBehavior* defaults = harness.Make(FillLayerGuid, owner);
    OXLayer* plain = MakeLayer(first, 1);
    harness.Run(defaults, { "In" });
    EXPECT_EQ(Value(plain, 1, 1), 255);
}

TEST_F(GridSquareBlocksTest, SquaresUnderAPositionAreReadAndWrittenOnThePreferredGrid)
{
    // Squares of 2 by 4 by 2 make the grid span x from 0 to 8, y from 0 to 4 and z from 0 to 6.
    OXGrid* grid = MakeGrid("grid", 4, 3, NuVector(0.0f, 0.0f, 0.0f), NuVector(2.0f, 4.0f, 2.0f));
    MakeLayer(grid, water);
    OX3dEntity* frame = MakeEntity("frame", NuVector(4.0f, 0.0f, 2.0f));
    OXBehavior* set = harness.Make(SetSquareGuid, owner);
    OXBehavior* get = harness.Make(GetSquareGuid, owner);
    for (OXBehavior* block : { set, get })
        harness.Feed<int>(block, 2, water);

    // (5, 1, 3) in the frame is world (9, 1, 5), beyond the grid's width;
    // (1, 1, 1) in the frame is square (2, 1).
    harness.Feed(set, 0, NuVector(5.0f, 1.0f, 3.0f));
    harness.FeedObject(set, 1, frame);
    harness.Feed(set, 3, 300);
    // "Out" fires even though the position hits no square and nothing is written.
    EXPECT_EQ(harness.Fired(set, { "In" }), Names{ "Out" });
    EXPECT_EQ(Squares(grid, water), std::vector<int>(12, 0));
    // With the frame at (4, 0, 2) this is world (5, 1, 3), and 5 / 2 and 3 / 2 round down to
    // column 2 and row 1. The 300 fed above is cut to 255.
    harness.Feed(set, 0, NuVector(1.0f, 1.0f, 1.0f));
    harness.Run(set, { "In" });
    EXPECT_EQ(Value(grid->GetLayer(water), 2, 1), 255);

    // No frame is fed to this block, so the position is in world units. It falls in square (2, 1),
    // and 3.9 is still below the grid's height of 4.
    harness.Feed(get, 0, NuVector(5.5f, 3.9f, 3.1f));
    EXPECT_EQ(harness.Fired(get, { "In" }), Names{ "Out" });
    EXPECT_EQ(harness.Output<int>(get, 0), 255);
    // Outside every grid, or on a layer the grid lacks: 0.
    harness.Feed(get, 0, NuVector(5.5f, 4.1f, 3.1f));
    harness.Run(get, { "In" });
    EXPECT_EQ(harness.Output<int>(get, 0), 0);
    harness.Feed(get, 0, NuVector(5.5f, 3.9f, 3.1f));
    harness.Feed<int>(get, 2, wall);
    harness.Run(get, { "In" });
    EXPECT_EQ(harness.Output<int>(get, 0), 0);
}

TEST_F(GridSquareBlocksTest, GetPosFromValueWalksTheMatchingSquaresGridByGrid)
{
    OXGrid* first = MakeGrid("first", 3, 2);
    OXGrid* second = MakeGrid("second", 2, 1, NuVector(10.0f, 0.0f, 0.0f));
    // Rows of 3 put the two 255s at index 2, which is square (2, 0), and index 3, which is square
    // (0, 1).
    MakeLayer(first, water, { 0, 0, 255, 255, 0, 0 });
    MakeLayer(second, water, { 0, 255 });
    OXBehavior* walk = harness.Make(GetPosFromValueGuid, owner);
    harness.Feed<int>(walk, 0, water);
    struct Step
    {
        const char* Input;
        const char* Fired;
        // The centre of the square in the grid's own frame. Second stands at x = 10, yet its
        // square (1, 0) is expected at 1.5 and not at 11.5, so the position is only useful
        // together with the grid output.
        NuVector Position;
        OXGrid* Grid;
    };
    const Step steps[] = {
        { "In", "Loop Out", { 2.5f, 0.5f, 0.5f }, first },
        { "Loop In", "Loop Out", { 0.5f, 0.5f, 1.5f }, first },
        { "Loop In", "Loop Out", { 1.5f, 0.5f, 0.5f }, second },
        { "Loop In", "Out", {}, nullptr },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Input);
        ASSERT_EQ(harness.Fired(walk, { step.Input }), Names{ step.Fired });
        if (!step.Grid)
            continue;
        const NuVector position = harness.Output<NuVector>(walk, 0);
        EXPECT_EQ(position, step.Position);
        EXPECT_EQ(walk->GetOutputParameterObject(1), step.Grid);
    }

    // The test compares each square's value with "Value".
    struct Comparison
    {
        int Test;
        int Matches;
    };
    // Against 3, one of the six values is equal, five differ, two are less, three are at most 3,
    // three are greater and four are at least 3. Second has no wall layer and adds nothing.
    MakeLayer(first, wall, { 1, 2, 3, 4, 5, 6 });
    harness.Feed<int>(walk, 0, wall);
    harness.Feed(walk, 1, 3);
    for (const Comparison comparison :
         { Comparison{ 1, 1 }, Comparison{ 2, 5 }, Comparison{ 3, 2 }, Comparison{ 4, 3 }, Comparison{ 5, 3 },
           Comparison{ 6, 4 }, Comparison{ 9, 0 } }) {
        SCOPED_TRACE(comparison.Test);
        harness.Feed(walk, 2, comparison.Test);
        int matches = 0;
        // "In" starts a search and "Loop In" asks for the next match. The loop ends as soon as
        // anything but "Loop Out" alone fires.
        for (Names fired = harness.Fired(walk, { "In" }); fired == Names{ "Loop Out" };
             fired = harness.Fired(walk, { "Loop In" }))
            ++matches;
        EXPECT_EQ(matches, comparison.Matches);
    }
}

TEST_F(GridSquareBlocksTest, GetPosFromValueStartsAgainFromAStateItCannotUse)
{
    OXGrid* grid = MakeGrid("grid", 3, 2);
    MakeLayer(grid, water, { 0, 0, 255, 255, 0, 0 });
    OXBehavior* walk = harness.Make(GetPosFromValueGuid, owner);
    harness.Feed<int>(walk, 0, water);
    struct Saved
    {
        const char* What;
        // The block keeps its place between calls as four 32-bit words. The cases show the column,
        // the row and the index of the grid in the first three. The grid here has 3 columns and 2
        // rows.
        std::vector<int32_t> Words;
    };
    const Saved states[] = {
        { "no state", {} },
        { "too short", { 1, 0, 0 } },
        { "too long", { 1, 0, 0, 1, 0 } },
        { "grid past the list", { 0, 0, 7, 1 } },
        { "negative grid", { 0, 0, -1, 1 } },
        { "cursor before the row", { -5, 0, 0, 1 } },
        { "cursor past the rows", { 0, 2, 0, 1 } },
        { "cursor past the row", { 4, 0, 0, 1 } },
    };
    for (const Saved& state : states) {
        SCOPED_TRACE(state.What);
        // An empty vector may have no data to point to, so a single byte is stored for this case.
        if (state.Words.empty())
            walk->SetLocalParameterValue(0, "", 1);
        else
            walk->SetLocalParameterValue(0, state.Words.data(), static_cast<int>(state.Words.size() * 4));
        // "In" has not fired, yet the search begins at the first square and finds (2, 0), as a new
        // search would.
        ASSERT_EQ(harness.Fired(walk, { "Loop In" }), Names{ "Loop Out" });
        EXPECT_EQ(harness.Output<NuVector>(walk, 0), NuVector(2.5f, 0.5f, 0.5f));
    }
    // A state it can use goes on from its cursor.
    const int32_t after[] = { 0, 1, 0, 1 };
    walk->SetLocalParameterValue(0, after, sizeof(after));
    ASSERT_EQ(harness.Fired(walk, { "Loop In" }), Names{ "Loop Out" });
    EXPECT_EQ(harness.Output<NuVector>(walk, 0), NuVector(0.5f, 0.5f, 1.5f));
}

TEST_F(GridSquareBlocksTest, SwitchIfSquareTakesItsShapeFromItsLayerInputsAndFiresEachSetLayer)
{
    OXGrid* grid = MakeGrid("grid", 2, 2);
    MakeLayer(grid, water, { 0, 0, 0, 0 });
    MakeLayer(grid, wall, { 0, 0, 0, 7 });
    OXBehavior* block = harness.Make(SwitchIfSquareGuid, owner);
    EXPECT_EQ(harness.PinNames(block, true), (Names{ "None", "Layer1" }));
    // A second layer input, made of another type, and its source.
    OXParameterLocal* shared = context->CreateOXParameterLocal("shared", OXTYPE_INT);
    // The input is made as a plain integer on purpose: once the block has handled the edit, its
    // type is expected to be the layer type.
    block->CreateInputParameter("Layer2", OXTYPE_INT)->SetDirectSource(shared);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(harness.PinNames(block, true), (Names{ "None", "Layer1", "Layer2" }));
    EXPECT_EQ(harness.OutputParameterNames(block), (Names{ "Value1", "Value2" }));
    EXPECT_EQ(block->GetInputParameter(3)->GetGUID(), OXTYPE_LAYERTYPE);

    harness.Feed<int>(block, 2, water);
    harness.Feed<int>(block, 3, wall);
    // This is square (1, 1), where water holds 0 and wall holds 7.
    harness.Feed(block, 0, NuVector(1.5f, 0.5f, 1.5f));
    // Filled beforehand so that the 0 expected below must have been written by the block and
    // cannot be a leftover.
    const int before = -1;
    block->SetOutputParameterValue(0, &before);
    EXPECT_EQ(harness.Fired(block, { "In" }), Names{ "Layer2" });
    EXPECT_EQ(harness.Output<int>(block, 0), 0);
    EXPECT_EQ(harness.Output<int>(block, 1), 7);
    // Both set: both fire.
    int value = 3;
    grid->GetLayer(water)->SetValue(1, 1, &value);
    EXPECT_EQ(harness.Fired(block, { "In" }), (Names{ "Layer1", "Layer2" }));
    // All 0, outside the grids, or a layer the grid lacks: "None".
    harness.Feed(block, 0, NuVector(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(harness.Fired(block, { "In" }), Names{ "None" });
    harness.Feed(block, 0, NuVector(5.5f, 0.5f, 0.5f));
    EXPECT_EQ(harness.Fired(block, { "In" }), Names{ "None" });

    // Fewer layer inputs: the outputs follow.
    context->DestroyObject(block->RemoveInputParameter(3));
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(harness.PinNames(block, true), (Names{ "None", "Layer1" }));
    EXPECT_EQ(harness.OutputParameterNames(block), Names{ "Value1" });
    context->DestroyObject(block->RemoveInputParameter(2));
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(harness.PinNames(block, true), Names{ "None" });
    // "None" stays even with no layer inputs left, but there are no value outputs any more.
    EXPECT_EQ(block->GetOutputParameterCount(), 0);
}

TEST_F(GridSquareBlocksTest, EntityFillWritesTheWholeBoxOrTheShapeAsItsSettingSays)
{
    // Squares 10 high keep the roof at y = 5 inside the grid.
    OXGrid* grid = MakeGrid("grid", 6, 6, NuVector(0.0f, 0.0f, 0.0f), NuVector(1.0f, 10.0f, 1.0f));
    MakeLayer(grid, water);
    MakeLayer(grid, wall);
    // A roof facing down over the centres of squares 2 and 3.
    const NuVector a(1.7f, 5.0f, 1.7f), b(3.8f, 5.0f, 1.7f), c(3.8f, 5.0f, 3.8f), d(1.7f, 5.0f, 3.8f);
    OX3dEntity* roof = MakeMeshEntity("roof", { a, b, c, a, c, d });
    OXBehavior* fill = harness.Make(EntityFillGuid, owner);
    harness.FeedObject(fill, 0, roof);
    harness.Feed<int>(fill, 1, water);
    harness.Feed<int>(fill, 2, wall);
    harness.Feed(fill, 3, 300);
    // "Only Bounding Box": the squares under the box's corners, 1 to 3,
    // without margin and without ring; the value goes in as given.
    EXPECT_EQ(harness.Fired(fill, { "In" }), Names{ "Out" });
    std::vector<int> box(36, 0);
    for (int z = 1; z <= 3; ++z)
        for (int x = 1; x <= 3; ++x)
            box[static_cast<size_t>(x + 6 * z)] = 300;
    EXPECT_EQ(Squares(grid, water), box);
    EXPECT_EQ(Squares(grid, wall), std::vector<int>(36, 0));

    // Switches "Only Bounding Box" off, so this run follows the mesh.
    harness.SetLocal<int32_t>(fill, 0, 0);
    harness.Feed(fill, 3, 4);
    harness.Run(fill, { "In" });
    // The second run does not clear the first: squares in the box but outside the shape keep their
    // 300.
    std::vector<int> shape = box;
    std::vector<int> ring(36, 0);
    for (int z = 2; z <= 3; ++z)
        for (int x = 2; x <= 3; ++x)
            shape[static_cast<size_t>(x + 6 * z)] = 4;
    // The ring is made of the eight squares that share an edge with the 2 by 2 shape. Corner
    // neighbours such as (1, 1) stay 0. It goes to the second layer with the same value as the
    // shape.
    for (const auto& [x, z] : { std::pair{ 1, 2 }, { 1, 3 }, { 4, 2 }, { 4, 3 }, { 2, 1 }, { 3, 1 }, { 2, 4 }, { 3, 4 } })
        ring[static_cast<size_t>(x + 6 * z)] = 4;
    EXPECT_EQ(Squares(grid, water), shape);
    EXPECT_EQ(Squares(grid, wall), ring);

    // Without an object nothing; without the manager a context error.
    OXBehavior* empty = harness.Make(EntityFillGuid, owner);
    EXPECT_EQ(harness.Run(empty, { "In" }).Result, 0);
    // This comes last, as nothing that needs the manager can run after it.
    context->UnRegisterManager(grids);
    const BlockRun run = harness.Run(fill, { "In" });
    EXPECT_EQ(run.Result, OXBR_CONTEXTERROR);
    EXPECT_EQ(run.Fired, Names{ "Out" });
    // The context no longer holds the manager, so the test deletes it, and the null keeps the
    // fixture from using a dead pointer.
    delete grids;
    grids = nullptr;
}

TEST_F(GridSquareBlocksTest, SetGridPriorityActsOnItsGrid)
{
    OXGrid* grid = MakeGrid("grid", 1, 1);
    // The block belongs to the grid itself, so without a target it acts on its owner.
    OXBehavior* block = harness.Make(SetGridPriorityGuid, grid);
    harness.Feed(block, 0, 7);
    EXPECT_EQ(harness.Fired(block, { "In" }), Names{ "Out" });
    EXPECT_EQ(grid->GetGridPriority(), 7);
    // Aimed at an object that is no grid.
    ASSERT_EQ(block->UseTarget(1), OX_OK);
    OXParameterIn* target = block->GetTargetParameter();
    OXParameterLocal* aim = context->CreateOXParameterLocal("aim", target->GetType());
    target->SetDirectSource(aim);
    // An object parameter holds the object's ID and not a pointer, so the ID is what gets written.
    const OX_ID entity = MakeEntity("entity")->GetID();
    aim->SetValue(&entity, sizeof(entity));
    const BlockRun run = harness.Run(block, { "In" });
    EXPECT_EQ(run.Result, OXBR_TARGETERROR);
    // With a wrong target no output fires, unlike the entity fill above, which still fires "Out"
    // on its context error.
    EXPECT_TRUE(run.Fired.empty());
}

} // namespace
