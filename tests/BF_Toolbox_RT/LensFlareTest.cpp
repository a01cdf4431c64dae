// "BF_LensFlare": the frame-counted fades with their reversals and instant
// cases, the screen edges and the view measure, the flare array read by
// column kind, and one draw of screen quads that leaves the render context
// as it was; a pick of another object freezes the fades.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "BlockAccess.h"
#include "Blocks/LensFlare.h"
#include "EffectRenderContext.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXDataArray.h"
#include "OXTexture.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID LensFlareGuid(0x241B32A5, 0x71FE3357);

// Frames until the flare is shown, or until it is hidden again.
int FramesUntil(FlareRecord& flare, int32_t state, int limit = 1000)
{
    // The state is looked at after the step, so a flare that changes in its very first frame
    // counts as 1. The limit keeps a fade that never arrives from looping for ever.
    for (int frame = 1; frame <= limit; ++frame) {
        AdvanceFlareFade(flare);
        if (flare.State == state)
            return frame;
    }
    // No case expects a negative count, so running into the limit fails the comparison.
    return -1;
}

TEST(LensFlareFades, FramesToFullAndBackAndTheInstantCases)
{
    const struct
    {
        uint16_t FadeIn;
        float Max;
        int FramesIn;
    } cases[] = { { 10, 1.0f, 10 },
                  { 0, 1.0f, 1 },
                  { 10, 0.0f, 1 },
                  // Four steps reach the maximum exactly; it is shown once
                  // the intensity exceeds it.
                  { 4, 0.5f, 5 } };
    // With ten frames up to 1.0 the count is exactly ten, because ten float additions of 0.1 end
    // slightly above 1. The steps of 0.125 in the last case are exact in binary, so they meet 0.5
    // without passing it and need one frame more.
    for (const auto& entry : cases) {
        FlareRecord flare;
        flare.FadeInFrames = entry.FadeIn;
        flare.MaxIntensity = entry.Max;
        flare.State = FlareFadingIn;
        EXPECT_EQ(FramesUntil(flare, FlareShown), entry.FramesIn) << entry.FadeIn << " " << entry.Max;
        // An exact comparison is right here, since the intensity is set back to the maximum once a
        // step has gone past it.
        EXPECT_EQ(flare.Intensity, entry.Max);
        EXPECT_TRUE(AdvanceFlareFade(flare));
        EXPECT_EQ(flare.State, FlareShown) << "a shown flare stays shown";
    }

    // Half-way in, then out over ten frames: four steps of 0.1 leave 0.1,
    // the fifth falls below 0.01 and hides it, undrawn.
    FlareRecord flare;
    // Equal frame counts in both directions make each step 0.1, both up and down.
    flare.FadeInFrames = 10;
    flare.FadeOutFrames = 10;
    flare.MaxIntensity = 1.0f;
    flare.State = FlareFadingIn;
    for (int frame = 0; frame < 5; ++frame)
        AdvanceFlareFade(flare);
    EXPECT_NEAR(flare.Intensity, 0.5f, 1e-5f);
    // The state is switched by hand in mid-fade. The way out has to start from the 0.5 reached so
    // far and not from the maximum.
    flare.State = FlareFadingOut;
    for (int frame = 0; frame < 4; ++frame)
        EXPECT_TRUE(AdvanceFlareFade(flare));
    EXPECT_NEAR(flare.Intensity, 0.1f, 1e-5f);
    // The return value tells whether the flare is to be drawn, so the frame that hides it already
    // returns false.
    EXPECT_FALSE(AdvanceFlareFade(flare));
    EXPECT_EQ(flare.State, FlareHidden);
    EXPECT_EQ(flare.Intensity, 0.0f);

    flare.State = FlareFadingOut;
    // The flare was hidden just above, so it gets an intensity again; otherwise the step would
    // have nothing to take away.
    flare.Intensity = 0.7f;
    flare.FadeOutFrames = 0;
    EXPECT_FALSE(AdvanceFlareFade(flare)) << "no fade-out frames hide it at once";
    EXPECT_EQ(flare.State, FlareHidden);
}

TEST(LensFlareFades, TheLeftRightAndTopEdgesFadeOutTheBottomDoesNot)
{
    // The margin is 16 pixels, and its limits still count as inside: on a width of 640, x = 16 and
    // x = 624 keep the flare, while 15 and 625 fade it out.
    const struct
    {
        float X, Y;
        int32_t State;
    } cases[] = { { 15.0f, 240.0f, FlareFadingOut },  { 16.0f, 240.0f, FlareShown },
                  { 625.0f, 240.0f, FlareFadingOut }, { 624.0f, 240.0f, FlareShown },
                  { 320.0f, 15.0f, FlareFadingOut },  { 320.0f, 478.0f, FlareShown } };
    for (const auto& entry : cases) {
        FlareList list;
        // The second record keeps its default state, which is hidden, and serves as the check that
        // an edge does not start a fade-out from nothing.
        list.Records.resize(2);
        list.Records[0].State = FlareShown;
        list.Records[0].MaxIntensity = 0.5f;
        // The call is given the width but no height, so a position of 478 near the bottom cannot
        // be told from one in the middle. The last argument is the view measure.
        UpdateFlareStates(list, entry.X, entry.Y, 640, 2.0f);
        EXPECT_EQ(list.Records[0].State, entry.State) << entry.X << " " << entry.Y;
        // The second record is checked just at the edges, since elsewhere the view measure may
        // bring a hidden flare in.
        if (entry.State == FlareFadingOut) {
            EXPECT_EQ(list.Records[1].State, FlareHidden) << "a hidden flare stays hidden at the edge";
        }
    }
    // Away from the edges the view measure decides.
    FlareList list;
    list.Records.resize(4);
    list.Records[0].State = FlareHidden;
    list.Records[1].State = FlareFadingOut;
    list.Records[2].State = FlareShown;
    list.Records[3].State = FlareFadingIn;
    for (FlareRecord& flare : list.Records)
        flare.MaxIntensity = 1.0f;
    list.Records[2].MaxIntensity = 3.0f;
    // The measure of 2 is compared with each flare's maximum. It is above 1, so the first, second
    // and fourth flares fade in, even the one that was on its way out. It is below 3, so the third
    // one fades out although it was fully shown.
    UpdateFlareStates(list, 320.0f, 240.0f, 640, 2.0f);
    EXPECT_EQ(list.Records[0].State, FlareFadingIn);
    EXPECT_EQ(list.Records[1].State, FlareFadingIn);
    EXPECT_EQ(list.Records[2].State, FlareFadingOut);
    EXPECT_EQ(list.Records[3].State, FlareFadingIn);
}

class LensFlareTest : public ToolboxTest
{
protected:
    void SetUp() override
    {
        ToolboxTest::SetUp();
        if (HasFatalFailure())
            return;
        render = std::make_unique<EffectRenderContext>(context);
        // The block finds its render context through the behavior context, which holds a bare
        // pointer and does not own it.
        context->GetBehaviorContext().CurrentRenderContext = render.get();
        camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Eye"));
        ASSERT_NE(camera, nullptr);
        camera->SetPosition(0.0f, 0.0f, -10.0f);
        render->Camera = camera;
        block = Block(LensFlareGuid);
        ASSERT_NE(block, nullptr);
        FeedDefaults(block);
        array = static_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, "Flares"));
        ASSERT_NE(array, nullptr);
        // The order of the columns is the order in which AddFlare writes them: rectangle,
        // position, color, size, maximum, fade-in, fade-out and angle. Parameter columns need a
        // type GUID; the plain number columns are given an empty one.
        const struct
        {
            OX_ARRAYTYPE Type;
            OXGUID Parameter;
        } columns[] = { { OX_ARRAYTYPE_PARAMETER, OXTYPE_RECT },  { OX_ARRAYTYPE_FLOAT, OXGUID() },
                        { OX_ARRAYTYPE_PARAMETER, OXTYPE_COLOR }, { OX_ARRAYTYPE_PARAMETER, OXTYPE_2DVECTOR },
                        { OX_ARRAYTYPE_FLOAT, OXGUID() },         { OX_ARRAYTYPE_INT, OXGUID() },
                        { OX_ARRAYTYPE_INT, OXGUID() },           { OX_ARRAYTYPE_PARAMETER, OXTYPE_ANGLE } };
        for (int column = 0; column < 8; ++column)
            array->InsertColumn(-1, columns[column].Type, "Column", columns[column].Parameter);
        FeedObject(block, 0, array);
    }

    void TearDown() override
    {
        // The pointer is cleared before the context is destroyed, so it never points at freed
        // memory during the rest of the teardown.
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        render.reset();
        ToolboxTest::TearDown();
    }

    void AddFlare(const float rect[4], float position, const float color[4], float sizeX, float sizeY, float maximum,
                  int fadeIn, int fadeOut, float angle)
    {
        array->AddRow();
        // New rows go to the end, so the row just added is the last one.
        const int row = array->GetRowCount() - 1;
        const float size[2] = { sizeX, sizeY };
        // The sizes are in bytes: 16 for four floats, 8 for two and 4 for a single number.
        array->SetElementValue(row, 0, rect, 16);
        array->SetElementValue(row, 1, &position, 4);
        array->SetElementValue(row, 2, color, 16);
        array->SetElementValue(row, 3, size, 8);
        array->SetElementValue(row, 4, &maximum, 4);
        array->SetElementValue(row, 5, &fadeIn, 4);
        array->SetElementValue(row, 6, &fadeOut, 4);
        array->SetElementValue(row, 7, &angle, 4);
    }

    std::unique_ptr<EffectRenderContext> render;
    OXCamera* camera = nullptr;
    OXBehavior* block = nullptr;
    OXDataArray* array = nullptr;
};

TEST_F(LensFlareTest, TheArrayIsReadByColumnKindAndTheSameRowCountKeepsTheFades)
{
    const float rect[4] = { 0, 0, 64, 64 };
    const float white[4] = { 1, 1, 1, 1 };
    // The fade-in of 0x10005 is 65541. Kept in 16 bits it becomes 65541 - 65536 = 5.
    AddFlare(rect, 0.5f, white, 8, 4, 0.8f, 0x10005, 7, 0.0f);
    EXPECT_EQ(RunWith(block, { 0 }).Result, BlockAccess::ActivateNextFrame);
    FlareList* list = FindFlareList(*block);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Records.size(), 1u);
    const FlareRecord& flare = list->Records[0];
    EXPECT_EQ(flare.SourceRect[2], 64.0f);
    EXPECT_EQ(flare.Position, 0.5f);
    EXPECT_EQ(flare.Size[0], 8.0f);
    EXPECT_EQ(flare.MaxIntensity, 0.8f);
    EXPECT_EQ(flare.FadeInFrames, 5) << "the low 16 bits";
    EXPECT_EQ(flare.FadeOutFrames, 7);
    EXPECT_FLOAT_EQ(flare.Rotation, std::cos(1.57f)) << "an angle of 0 is read as 1.57";

    // The state is set by hand to something a freshly read list does not have. If the next run
    // rebuilt the records, it would be hidden again.
    list->Records[0].State = FlareShown;
    RunWith(block, { 0 });
    EXPECT_EQ(list->Records[0].State, FlareShown);

    // Columns of another kind keep the defaults.
    array->SetColumnType(1, OX_ARRAYTYPE_INT);
    array->SetColumnType(2, OX_ARRAYTYPE_PARAMETER, OXTYPE_VECTOR);
    array->SetColumnType(5, OX_ARRAYTYPE_FLOAT);
    AddFlare(rect, 0.5f, white, 8, 4, 0.8f, 3, 7, 0.0f);
    RunWith(block, { 0 });
    // From here on the records are reached through the list, because growing from one to two may
    // have moved them and left the earlier reference dangling.
    ASSERT_EQ(list->Records.size(), 2u);
    EXPECT_EQ(list->Records[0].State, FlareHidden) << "another row count starts afresh";
    EXPECT_EQ(list->Records[1].Position, 0.0f);
    EXPECT_EQ(list->Records[1].Color[0], 1.0f);
    // Column 5 is now a float column, so the 3 written into it is not taken and the default of 100
    // frames stays. Column 6 kept its kind, and its 7 is still read.
    EXPECT_EQ(list->Records[1].FadeInFrames, 100);
    EXPECT_EQ(list->Records[1].FadeOutFrames, 7);
}

TEST_F(LensFlareTest, OneDrawOfScreenQuadsAndTheStatesBack)
{
    auto* texture = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Flare Texture"));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->Create(128, 128, 32, 0), 0);
    FeedObject(block, 1, texture);
    const float quarter[4] = { 0, 0, 64, 64 };
    const float whole[4] = { 0, 0, 0, 0 };
    const float red[4] = { 1, 0, 0, 1 };
    // The light 10 ahead of the camera: a view measure near 1.
    AddFlare(quarter, -1.0f, red, 10, 5, 0.5f, 1, 1, 3.14159265f);
    AddFlare(whole, 1.0f, red, 2, 2, 0.5f, 2, 2, 3.14159265f);
    // This run just reads the array into the list. The drawing is a separate call below.
    RunWith(block, { 0 });
    render->ScreenX = 400.0f;
    render->ScreenY = 300.0f;
    // Both states start at the opposite of what the draw uses, so a state that was not put back
    // would show in the snapshot.
    render->States[27] = 0;
    render->States[28] = 1;
    // Stage states the rasterizer context already had, to go back to.
    for (const int state : { 16, 17, 39 })
        render->StageStates[{ 0, state }] = 1;
    render->Textures[0] = 0;
    // Drawn as the target is drawn, under its world matrix.
    render->World.SetRow(3, NuVector(5.0f, 0.0f, 0.0f), 1.0f);
    // Taken after all states, the texture and the world matrix are set, so the comparison covers
    // these values and not the defaults.
    const RenderStateSnapshot before = render->Snapshot();
    DrawLensFlares(*render, *block);
    EXPECT_EQ(render->Snapshot(), before);
    EXPECT_TRUE(RenderStateSnapshot::Same(render->WorldAtTransform, NuMatrix::Identity()))
        << "the light's world position is projected from the world";
    // Both flares share one draw call: two triangles of three indices for each of them make the 12
    // indices.
    ASSERT_EQ(render->Draws.size(), 1u);
    const RecordedPrimitive& draw = render->Draws[0];
    EXPECT_EQ(draw.Type, NU_TRIANGLELIST);
    EXPECT_EQ(draw.IndexCount, 12);
    EXPECT_EQ(draw.States.at(7), 0u);
    EXPECT_EQ(draw.States.at(27), 1u);
    EXPECT_EQ(draw.States.at(28), 0u);
    EXPECT_EQ(draw.Flags & OX_DP_TRANSFORM, 0u) << "pre-transformed screen vertices";
    // The first flare, mirrored through the centre and turned by half a
    // turn's cosine (-1) times (bx + by): the corners' centre is (240, 180).
    float cx = 0.0f;
    float cy = 0.0f;
    // The mean of the four corners gives the centre whatever the size and the turn of the quad, so
    // these two do not have to be worked out here.
    for (int corner = 0; corner < 4; ++corner) {
        cx += draw.Positions[static_cast<size_t>(corner)].x / 4.0f;
        cy += draw.Positions[static_cast<size_t>(corner)].y / 4.0f;
    }
    // The light at (400, 300) lies (80, 60) from the screen centre at (320, 240). The position of
    // -1 turns that into (-80, -60), which leads to (240, 180).
    EXPECT_NEAR(cx, 240.0f, 1e-3f);
    EXPECT_NEAR(cy, 180.0f, 1e-3f);
    // A pixel rectangle on a 128-texel texture takes its top-left quarter;
    // an empty one the whole texture.
    EXPECT_FLOAT_EQ(draw.TextureCoordinates[2].first, 0.5f);
    EXPECT_FLOAT_EQ(draw.TextureCoordinates[2].second, 0.5f);
    // Vertex 6 is the third corner of the second flare, which follows the four vertices of the
    // first.
    EXPECT_FLOAT_EQ(draw.TextureCoordinates[6].first, 1.0f);
    // Red at the full intensity 0.5 after one frame of a one-frame fade.
    EXPECT_EQ(draw.Colors[0], 0x7F7F0000u);
}

TEST_F(LensFlareTest, AnObjectInFrontOfTheLightFreezesTheFades)
{
    const float whole[4] = { 0, 0, 0, 0 };
    const float white[4] = { 1, 1, 1, 1 };
    // Four frames to fade in leave room for the first draws: each one advances the fade, and the
    // flare has not reached its maximum when the wall comes in.
    AddFlare(whole, 0.0f, white, 2, 2, 0.5f, 4, 4, 1.0f);
    RunWith(block, { 0 });
    DrawLensFlares(*render, *block);
    // The reference stays good for the rest of the test, because the block does not run again and
    // the list keeps its size.
    FlareRecord& flare = FindFlareList(*block)->Records[0];
    ASSERT_EQ(flare.State, FlareFadingIn);
    const float intensity = flare.Intensity;
    render->Picked = Entity("Wall");
    // This x is inside the left margin of 16 pixels, so an unhidden light would start to fade out.
    // That makes the effect of the picked object visible.
    render->ScreenX = 5.0f;
    DrawLensFlares(*render, *block);
    EXPECT_EQ(flare.State, FlareFadingIn) << "the edge is not looked at behind the wall";
    // What is held is the choice of state. The step itself still runs, so a flare that was fading
    // in goes on getting brighter behind the wall.
    EXPECT_GT(flare.Intensity, intensity);
    render->Picked = nullptr;
    DrawLensFlares(*render, *block);
    // The screen position has not changed since the wall was placed; with the wall gone the edge
    // counts at once.
    EXPECT_EQ(flare.State, FlareFadingOut);
    // Without a camera nothing is drawn.
    render->Camera = nullptr;
    // The draws recorded so far are dropped first, so an empty list speaks for the last call
    // alone.
    render->Forget();
    DrawLensFlares(*render, *block);
    EXPECT_TRUE(render->Draws.empty());
}

TEST_F(LensFlareTest, OffEndsTheBlockAndDetachFreesTheList)
{
    EXPECT_EQ(RunWith(block, { 1 }).Result, BlockAccess::Done);
    // The list belongs to the block and not to its running state: it is there after an "Off" and
    // goes with the detach. A draw that still comes afterwards has to cope with finding no list.
    ASSERT_NE(FindFlareList(*block), nullptr);
    block->CallCallbackFunction(OXCB_DETACH);
    EXPECT_EQ(FindFlareList(*block), nullptr);
    render->Forget();
    DrawLensFlares(*render, *block);
    EXPECT_TRUE(render->Draws.empty());
}

} // namespace
} // namespace toolboxtest
