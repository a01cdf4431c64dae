// "Layer Slider" on a 10 x 10 grid of unit squares, four units high, with a
// layer "Wall": the pushes off the sides and around the corners of solid
// squares, the sub-steps of a fast move, the outputs, and the radius of a
// camera.
#include <cmath>
#include <cstring>

#include "Basic/LayerSlider.h"
#include "GridsBlockGuids.h"
#include "GridsBlockHarness.h"
#include "GridsFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXParameterLocal.h"

namespace {

using namespace gridstest;

// These four constants are positions in the block's list of local parameters. The last test pins
// the same order on a behaviour that had none: the reaction vector, the contact count, the buffer,
// then the accuracy.
constexpr int ReactionSetting = 0;
constexpr int ContactCountSetting = 1;
constexpr int StateLocal = 2;
constexpr int AccuracySetting = 3;

// Each test builds a grid with MakeWalls, puts an entity on it, gets a block from Slider and runs
// it frame by frame through the harness. The pushes are then read back from the entity's position
// and the block's outputs.
class LayerSliderTest : public GridsTest
{
protected:
    void SetUp() override
    {
        // The base class prepares the context and the grid manager first; the harness and the
        // layer types below depend on them.
        GridsTest::SetUp();
        harness = BlockHarness(context);
        wall = grids->RegisterType("Wall");
        water = grids->RegisterType("Water");
    }

    // Marks the listed squares, given as x and z indices, with the value 1 in a single layer. A
    // type of 0 stands for the "Wall" type, so callers pass only squares and, where it matters,
    // the cell size.
    OXGrid* MakeWalls(const std::vector<std::pair<int, int>>& solid, const NuVector& cell = NuVector(1.0f, 4.0f, 1.0f),
                      int type = 0)
    {
        OXGrid* grid = MakeGrid("grid", 10, 10, NuVector(0.0f, 0.0f, 0.0f), cell);
        OXLayer* layer = MakeLayer(grid, type ? type : wall);
        for (const auto& [x, z] : solid) {
            int value = 1;
            layer->SetValue(x, z, &value);
        }
        return grid;
    }

    // Input 0 takes the radius and input 1 the layer type to collide with. The accuracy goes
    // straight into its local, without the settings callback that the other two settings get in
    // Settings.
    OXBehavior* Slider(OX3dEntity* target, float radius, int accuracy = 0)
    {
        OXBehavior* slider = harness.Make(LayerSliderGuid, target);
        harness.Feed(slider, 0, radius);
        harness.Feed<int>(slider, 1, wall);
        harness.SetLocal<int32_t>(slider, AccuracySetting, accuracy);
        return slider;
    }

    // Both locals are written before the callback, because the block adapts its output parameters
    // when told that its settings were edited.
    void Settings(OXBehavior* slider, int reaction, int contacts)
    {
        harness.SetLocal<int32_t>(slider, ReactionSetting, reaction);
        harness.SetLocal<int32_t>(slider, ContactCountSetting, contacts);
        slider->CallCallbackFunction(OXCB_SETTINGSEDITED);
    }

    static NuVector PositionOf(OX3dEntity* entity)
    {
        NuVector position;
        entity->GetPosition(&position, nullptr);
        return position;
    }

    static void ExpectNear(const NuVector& actual, const NuVector& expected, const char* what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
    }

    BlockHarness harness{ nullptr };
    int wall = 0;
    int water = 0;
};

TEST_F(LayerSliderTest, AFreeSquareLeavesTheTargetAndOffStopsTheBlock)
{
    // All four neighbours are solid, but from the centre 5.5 a radius of 0.45 spans 5.05 to 5.95
    // and stays within the square.
    MakeWalls({ { 4, 5 }, { 6, 5 }, { 5, 4 }, { 5, 6 } });
    OX3dEntity* target = MakeEntity("target", NuVector(5.5f, 1.0f, 5.5f));
    OXBehavior* slider = Slider(target, 0.45f);
    // "On" is given only for the first run. The two runs without an input show that the block
    // stays active by itself, with the result 1, until "Off" brings it to 0.
    for (const Names& inputs : { Names{ "On" }, Names{}, Names{} }) {
        const BlockRun run = harness.Run(slider, inputs);
        EXPECT_EQ(run.Fired, Names{ "No Contact" });
        EXPECT_EQ(run.Result, 1);
        ExpectNear(PositionOf(target), NuVector(5.5f, 1.0f, 5.5f), "unmoved");
    }
    const BlockRun off = harness.Run(slider, { "Off" });
    EXPECT_TRUE(off.Fired.empty());
    EXPECT_EQ(off.Result, 0);
    // Both inputs must have been consumed, or a later run would see them as still active.
    EXPECT_FALSE(slider->IsInputActive(0) || slider->IsInputActive(1));
}

TEST_F(LayerSliderTest, SidesAndCornersPushTheReachBackToTheSolidSquares)
{
    struct Case
    {
        const char* What;
        std::vector<std::pair<int, int>> Solid;
        NuVector Cell;
        NuVector Start;
        NuVector End;
    };
    // The reach of 0.5 from (5.8, 5.8) enters the squares at x = 6 and z = 6.
    const float corner = 6.0f - 0.5f / std::sqrt(2.0f);
    // On a side the target ends one radius from the solid edge: 6 - 0.5 = 5.5. At a corner it
    // moves out along the diagonal until it is 0.5 away, which gives 6 - 0.354 = 5.646, and 11 -
    // 5.646 = 5.354 is that point mirrored about 5.5. From (5.8, 5.52) the corner (6, 6) is 0.52
    // away, so nothing happens.
    const Case cases[] = {
        { "right side", { { 6, 5 } }, { 1, 4, 1 }, { 5.8f, 1, 5.5f }, { 5.5f, 1, 5.5f } },
        { "left side", { { 4, 5 } }, { 1, 4, 1 }, { 5.2f, 1, 5.5f }, { 5.5f, 1, 5.5f } },
        { "high side", { { 5, 6 } }, { 1, 4, 1 }, { 5.5f, 1, 5.9f }, { 5.5f, 1, 5.5f } },
        { "low side", { { 5, 4 } }, { 1, 4, 1 }, { 5.5f, 1, 5.1f }, { 5.5f, 1, 5.5f } },
        { "both sides", { { 6, 5 }, { 5, 6 }, { 6, 6 } }, { 1, 4, 1 }, { 5.8f, 1, 5.8f }, { 5.5f, 1, 5.5f } },
        { "corner", { { 6, 6 } }, { 1, 4, 1 }, { 5.8f, 1, 5.8f }, { corner, 1, corner } },
        { "corner behind", { { 4, 4 } }, { 1, 4, 1 }, { 5.2f, 1, 5.2f }, { 11 - corner, 1, 11 - corner } },
        { "corner beyond the reach", { { 6, 6 } }, { 1, 4, 1 }, { 5.8f, 1, 5.52f }, { 5.8f, 1, 5.52f } },
        // Squares twice as wide: the reach is a quarter of a square across.
        { "wide right side", { { 7, 5 } }, { 2, 4, 1 }, { 13.8f, 1, 5.5f }, { 13.5f, 1, 5.5f } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.What);
        MakeWalls(testCase.Solid, testCase.Cell);
        OX3dEntity* target = MakeEntity("target", testCase.Start);
        OXBehavior* slider = Slider(target, 0.5f);
        // The expected output follows from the table: only a case whose start equals its end
        // expects "No Contact".
        const bool moves = !(testCase.Start == testCase.End);
        EXPECT_EQ(harness.Fired(slider, { "On" }), Names{ moves ? "Contact" : "No Contact" });
        ExpectNear(PositionOf(target), testCase.End, "pushed");
        // Pushed off, the reach no longer enters the solid squares.
        harness.Run(slider);
        ExpectNear(PositionOf(target), testCase.End, "stays");
        // The cases use the same ground, so the solid squares of one would disturb the next. After
        // clearing, the harness, the level and the layer type are set up again before the next
        // grid is made.
        context->ClearAll();
        harness = BlockHarness(context);
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        context->SetCurrentLevel(level);
        wall = grids->RegisterType("Wall");
    }
}

TEST_F(LayerSliderTest, TheCornerPointEndsOnTheEllipseOfTheReach)
{
    // Squares 2 wide and 1 deep: the reach is 0.25 across and 0.5 deep.
    MakeWalls({ { 3, 6 } }, NuVector(2.0f, 4.0f, 1.0f));
    // In grid units the target is at (2.8, 5.75), so its offset from the corner is (-0.2, -0.25).
    // Divided by the half-axes this is (-0.8, -0.5), whose squares add up to 0.89: inside the
    // ellipse, hence a contact. Scaling the offset by 1 / sqrt(0.89) puts it on the ellipse, at
    // about (-0.212, -0.265).
    OX3dEntity* target = MakeEntity("target", NuVector(5.6f, 1.0f, 5.75f));
    OXBehavior* slider = Slider(target, 0.5f);
    EXPECT_EQ(harness.Fired(slider, { "On" }), Names{ "Contact" });
    const NuVector pushed = PositionOf(target);
    // In the grid's frame, from the corner (3, 6): the same direction as
    // before, and on the ellipse of half-axes 0.25 and 0.5.
    const float x = pushed.x / 2.0f - 3.0f;
    const float z = pushed.z - 6.0f;
    EXPECT_NEAR((x / 0.25f) * (x / 0.25f) + (z / 0.5f) * (z / 0.5f), 1.0f, 1e-4f);
    // Both ratios are 0.8. A push along one axis alone could also reach the ellipse, but would
    // change this ratio.
    EXPECT_NEAR(x / z, (2.8f - 3.0f) / (5.75f - 6.0f), 1e-4f);
}

TEST_F(LayerSliderTest, AFastMoveIsTestedInSubStepsUntilTheFirstContact)
{
    // One solid square in each row the targets cross.
    MakeWalls({ { 4, 5 }, { 4, 7 } });
    struct Case
    {
        const char* What;
        int Accuracy;
        float Radius;
        float Start;
        float End;
    };
    // 5 units with a radius of 0.6: min(10, 5 / 0.5) + 1 = 11 steps of 5/11;
    // the fifth reaches 3.77 and is pushed back to 3.4. Without steps the
    // target passes the wall; a radius of 0.1 or less takes every step.
    const Case cases[] = {
        { "eleven steps", 10, 0.6f, 1.5f, 3.4f },
        { "three steps", 2, 0.6f, 1.5f, 6.5f },
        { "no steps", 0, 0.6f, 1.5f, 6.5f },
        { "radius too small for steps", 10, 0.05f, 1.7f, 3.95f },
    };
    // Three steps land on 3.17, 4.83 and 6.5: the first reach ends at 3.77, short of the wall, and
    // the next centre is already inside it. With the radius of 0.05 the fifth of eleven steps
    // reaches 3.97, and 3.97 + 0.05 passes 4, so the target ends at 3.95.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.What);
        OX3dEntity* target = MakeEntity("target", NuVector(testCase.Start, 1.0f, 5.5f));
        OXBehavior* slider = Slider(target, testCase.Radius, testCase.Accuracy);
        Settings(slider, 1, 0);
        // This run stores the start as the previous position, from which the move of five units is
        // then measured.
        harness.Run(slider, { "On" });
        target->SetPosition(testCase.Start + 5.0f, 1.0f, 5.5f);
        const bool blocked = testCase.End < 4.0f;
        EXPECT_EQ(harness.Fired(slider), Names{ blocked ? "Contact" : "No Contact" });
        ExpectNear(PositionOf(target), NuVector(testCase.End, 1.0f, 5.5f), "after the move");
        if (testCase.Accuracy > 0) {
            LayerSliderState state;
            // The local holds raw bytes, so they are copied into a state object rather than read
            // through a cast pointer.
            std::memcpy(&state, slider->GetLocalParameterReadDataPtr(StateLocal), sizeof(state));
            // The kept position is the one after the push, not the one the target was sent to, so
            // the next sweep begins where the target really stands.
            ExpectNear(state.PreviousPosition, PositionOf(target), "kept for the next frame");
        }
    }
    // Only the eleven steps reach 3.77: ten would stop at 3.5, twelve at 3.58.
    OX3dEntity* target = MakeEntity("counted", NuVector(1.5f, 1.0f, 7.5f));
    OXBehavior* slider = Slider(target, 0.6f, 10);
    Settings(slider, 1, 0);
    harness.Run(slider, { "On" });
    target->SetPosition(6.5f, 1.0f, 7.5f);
    harness.Run(slider);
    // The end position would be 3.4 for ten, eleven or twelve steps alike, so the reaction tells
    // them apart: eleven steps give 3.773 + 0.6 - 4 = 0.373, ten would give 0.1 and twelve 0.183.
    ExpectNear(harness.Output<NuVector>(slider, 0), NuVector(-(1.5f + 25.0f / 11.0f + 0.6f - 4.0f), 0.0f, 0.0f),
               "reaction");
}

TEST_F(LayerSliderTest, ReactionAndContactPointsFollowTheSettings)
{
    OXGrid* walls = MakeWalls({ { 6, 5 } });
    // The second layer lies on the same grid but has its own type, so the block must look through
    // both layer inputs to find both contacts. The local variable hides the member of the same
    // name, hence this-> for the type.
    OXLayer* water = MakeLayer(walls, this->water);
    int value = 1;
    water->SetValue(5, 6, &value);
    OX3dEntity* target = MakeEntity("target", NuVector(5.8f, 1.0f, 5.9f));
    OXBehavior* slider = Slider(target, 0.5f);
    // The input is added as an integer on purpose: the edit callback has to turn it into a layer
    // type input.
    slider->CreateInputParameter("Also", OXTYPE_INT);
    slider->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(slider->GetInputParameter(2)->GetGUID(), OXTYPE_LAYERTYPE);
    harness.Feed<int>(slider, 2, this->water);

    struct Shape
    {
        int Reaction;
        int Contacts;
        Names Outputs;
    };
    // The shapes follow one another on the same block, so outputs must be removed as well as
    // added. A contact count above 0 brings the "Reaction" output with it even when the reaction
    // setting is 0, which keeps the contacts at outputs 1 and up.
    const Shape shapes[] = {
        { 0, 0, {} },
        { 1, 0, { "Reaction" } },
        { 0, 2, { "Reaction", "contact1", "contact2" } },
        { 1, 3, { "Reaction", "contact1", "contact2", "contact3" } },
        { 1, 1, { "Reaction", "contact1" } },
        { 1, 0, { "Reaction" } },
        { 0, 0, {} },
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.Contacts);
        Settings(slider, shape.Reaction, shape.Contacts);
        EXPECT_EQ(harness.OutputParameterNames(slider), shape.Outputs);
    }
    Settings(slider, 0, 2);
    int reaction = 0;
    // The forced reaction is also written back to the setting itself, not just reflected in the
    // outputs.
    slider->GetLocalParameterValue(ReactionSetting, &reaction);
    EXPECT_EQ(reaction, 1);

    // The wall pushes by -0.3 along x, the water by -0.4 along z; each
    // contact lies the radius beyond the pushed position, against its push.
    EXPECT_EQ(harness.Fired(slider, { "On" }), Names{ "Contact" });
    ExpectNear(harness.Output<NuVector>(slider, 0), NuVector(-0.3f, 0.0f, -0.4f), "reaction");
    // The first contact keeps z = 5.9 because it is taken after the push along x but before the
    // one along z: 5.5 + 0.5 = 6. The second already has x = 5.5.
    ExpectNear(harness.Output<NuVector>(slider, 1), NuVector(6.0f, 1.0f, 5.9f), "first contact");
    ExpectNear(harness.Output<NuVector>(slider, 2), NuVector(5.5f, 1.0f, 6.0f), "second contact");
    ExpectNear(PositionOf(target), NuVector(5.5f, 1.0f, 5.5f), "pushed");
}

TEST_F(LayerSliderTest, ACamerasRadiusFollowsItsViewWithinTheDomainOfItsArcCosine)
{
    MakeWalls({ { 6, 5 } });
    struct Case
    {
        const char* What;
        float Fov;
        float Near;
        float Start;
        float End;
    };
    // 0.5 x acos(0.5) x 1 x 1.2 = 0.628; below 0.5 the radius is 0.5; a
    // view wider than 2 radians counts as acos(1) = 0, so 0.5 too.
    const Case cases[] = {
        { "follows the view", 1.0f, 1.0f, 5.7f, 6.0f - 0.5f * std::acos(0.5f) * 1.2f },
        { "at least half a unit", 1.0f, 0.1f, 5.6f, 5.5f },
        { "wider than two radians", 3.0f, 1.0f, 5.6f, 5.5f },
    };
    // The input radius is 0.5 in each case, yet the first camera ends at 6 - 0.628 = 5.372, so its
    // view decides. For a view of 3 radians the arc cosine of 1.5 would be undefined, and a NaN
    // would spoil the position.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.What);
        OXCamera* camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, testCase.What));
        ASSERT_NE(camera, nullptr);
        camera->SetFov(testCase.Fov);
        camera->SetNearClip(testCase.Near);
        const NuVector start(testCase.Start, 1.0f, 5.5f);
        camera->SetPosition(&start);
        level->AddObject(camera);
        OXBehavior* slider = Slider(camera, 0.5f);
        EXPECT_EQ(harness.Fired(slider, { "On" }), Names{ "Contact" });
        ExpectNear(PositionOf(camera), NuVector(testCase.End, 1.0f, 5.5f), "pushed");
    }
}

TEST_F(LayerSliderTest, TheStateLivesInTheBufferLocalAndOlderBehavioursGainTheirLocals)
{
    MakeWalls({});
    OX3dEntity* target = MakeEntity("target", NuVector(5.5f, 1.0f, 5.5f));
    OXBehavior* slider = Slider(target, 0.5f, 4);
    OXParameterLocal* state = slider->GetLocalParameter(StateLocal);
    // Anything but the twelve bytes counts as a zeroed state.
    state->SetValue("leftover", 9);
    EXPECT_EQ(harness.Fired(slider), Names{ "No Contact" });
    ExpectNear(PositionOf(target), NuVector(5.5f, 1.0f, 5.5f), "reached");
    ASSERT_EQ(state->GetDataSize(), 12);
    LayerSliderState kept;
    std::memcpy(&kept, state->GetReadDataPtr(1), sizeof(kept));
    ExpectNear(kept.PreviousPosition, NuVector(5.5f, 1.0f, 5.5f), "kept");
    // Loading discards the kept position, so a sweep does not start from where the target stood in
    // an earlier session.
    slider->CallCallbackFunction(OXCB_LOAD);
    std::memcpy(&kept, state->GetReadDataPtr(1), sizeof(kept));
    ExpectNear(kept.PreviousPosition, NuVector(0.0f, 0.0f, 0.0f), "zeroed on load");

    // A behaviour of the first version had no locals.
    OXBehavior* older = Slider(target, 0.5f);
    // Removing a local only detaches it and hands it back, so each one is destroyed here. Taking
    // index 0 repeatedly works because the rest move up.
    while (older->GetLocalParameterCount() > 0)
        context->DestroyObject(older->RemoveLocalParameter(0));
    older->CallCallbackFunction(OXCB_LOAD);
    // An assertion that ends the test, since the lines below index these locals.
    ASSERT_EQ(older->GetLocalParameterCount(), 4);
    EXPECT_STREQ(older->GetLocalParameter(0)->GetName(), "Reaction Vector");
    EXPECT_STREQ(older->GetLocalParameter(1)->GetName(), "Output Contact Count");
    EXPECT_EQ(older->GetLocalParameter(2)->GetGUID(), OXTYPE_BUFFER);
    EXPECT_EQ(older->GetLocalParameter(2)->GetDataSize(), 12);
    EXPECT_STREQ(older->GetLocalParameter(3)->GetName(), "Accuracy");
    EXPECT_EQ(harness.Fired(older, { "On" }), Names{ "No Contact" });
}

} // namespace
