// "Lens Flare": the fades (frames of 16 ms, reversals mid-fade, the view
// cone, instant fades), the flare array read column by column with wrong
// columns skipped, and the drawing: flares along the line from the view's
// centre to the light's image, the pick that hides the light, one draw,
// and the render context left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "EffectRenderContext.h"
#include "LensFlare.h"
#include "NuRect.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXDataArray.h"
#include "OXRasterizerEnums.h"
#include "OXTimeManager.h"

namespace {

enum Inputs { OnInput, OffInput };
enum Parameters { ArrayParameter, TextureParameter, SizeParameter };
// Message numbers handed to CallCallbackFunction: SetUp sends the created one before anything
// reads the flare table, TearDown sends the deleted one.
constexpr uint32_t BehaviorDeleted = 2;
constexpr uint32_t BehaviorCreated = 7;

// Builds an entry in a chosen state. The fade times are narrowed to 16 bits as the entry stores
// them, and the default cone cosine of 0 lets in whatever lies ahead of the camera's plane.
FlareEntry Entry(int state, float clock, int fadeIn = 100, int fadeOut = 100, float cone = 0.0f)
{
    FlareEntry entry;
    entry.State = state;
    entry.FadeClock = clock;
    entry.FadeIn = static_cast<int16_t>(fadeIn);
    entry.FadeOut = static_cast<int16_t>(fadeOut);
    entry.ConeCosine = cone;
    return entry;
}

TEST(LensFlareFades, AFadeInOfOneHundredMillisecondsReachesFullOnTheSeventhFrameOfSixteen)
{
    FlareEntry entry = Entry(FlareHidden, 0.0f);
    // The light is straight ahead: a cosine of 1 is above the cone's 0, so the hidden flare starts
    // to fade in with its clock at 0.
    FadeFlaresByCone(&entry, 1, 1.0f);
    EXPECT_EQ(entry.State, FlareFadingIn);
    for (int frame = 1; frame <= 6; ++frame) {
        SCOPED_TRACE(frame);
        // The call moves the clock first and then returns the brightness, so the first frame
        // already gives 16 / 100 = 0.16 and the sixth 96 / 100 = 0.96.
        EXPECT_NEAR(AdvanceFlareFade(entry, 16.0f), 0.16f * frame, 1e-5f);
        EXPECT_EQ(entry.State, FlareFadingIn);
    }
    // The seventh frame takes the clock to 112 ms, past the 100 ms fade. The brightness is held at
    // exactly 1 and the state moves on.
    EXPECT_EQ(AdvanceFlareFade(entry, 16.0f), 1.0f);
    EXPECT_EQ(entry.State, FlareShown);
}

TEST(LensFlareFades, TheConeAndReversalsMidFadeKeepTheBrightness)
{
    struct Case
    {
        const char* Name;
        FlareEntry Before;
        float Cosine;
        bool Hidden;
        int State;
        float Clock;
    };
    // The clock runs up to FadeIn while fading in and down from FadeOut while fading out, so a
    // reversal has to rescale it. At 50 of 100 ms the brightness is 0.5, which on a 200 ms
    // fade-out is a clock of 100; the second case is the same sum backwards.
    const Case cases[] = {
        // Halfway into a 100 ms fade-in, out over 200 ms: from the same brightness.
        { "fade-in turned out", Entry(FlareFadingIn, 50, 100, 200), 1.0f, true, FlareFadingOut, 100 },
        { "fade-out turned in", Entry(FlareFadingOut, 100, 100, 200), 1.0f, false, FlareFadingIn, 50 },
        { "shown, out of the cone", Entry(FlareShown, 0, 100, 200), 0.0f, false, FlareFadingOut, 200 },
        // The default cone cosine 0: a light in or behind the camera's plane shows nothing.
        { "hidden, in the camera's plane", Entry(FlareHidden, 0), 0.0f, false, FlareHidden, 0 },
        { "hidden, just ahead", Entry(FlareHidden, 30), 0.01f, false, FlareFadingIn, 0 },
        { "fading out stays", Entry(FlareFadingOut, 40), 0.0f, true, FlareFadingOut, 40 },
        // Instant fades: no division by their zero times.
        { "instant fade-in turned out", Entry(FlareFadingIn, 5, 0, 80), 1.0f, true, FlareFadingOut, 80 },
        { "instant fade-out turned in", Entry(FlareFadingOut, 0, 60, 0), 1.0f, false, FlareFadingIn, 0 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        FlareEntry entry = test.Before;
        // A hidden light goes through FadeOutFlares, which takes no cosine. A visible one goes
        // through FadeFlaresByCone, where the cosine is weighed against each entry's cone.
        if (test.Hidden)
            EXPECT_TRUE(FadeOutFlares(&entry, 1));
        else
            FadeFlaresByCone(&entry, 1, test.Cosine);
        EXPECT_EQ(entry.State, test.State);
        EXPECT_FLOAT_EQ(entry.FadeClock, test.Clock);
        // Dividing by a fade time of zero would put an infinity or a NaN in the clock, and the
        // following frames would go on counting from it.
        EXPECT_TRUE(std::isfinite(entry.FadeClock));
    }
    FlareEntry hidden = Entry(FlareHidden, 0);
    // With its only entry already hidden the call returns false, while the cases above returned
    // true for an entry left fading out.
    EXPECT_FALSE(FadeOutFlares(&hidden, 1));
}

TEST(LensFlareFades, FadesOfZeroOrNegativeTimeChangeAtOnce)
{
    FlareEntry in = Entry(FlareFadingIn, 0, 0, 0);
    // No time passes here, yet the state still changes: a fade of zero length is over on the first
    // call, whatever the frame time.
    EXPECT_EQ(AdvanceFlareFade(in, 0.0f), 1.0f);
    EXPECT_EQ(in.State, FlareShown);
    FlareEntry out = Entry(FlareFadingOut, 0, -5, -5);
    // A result below zero, not zero itself, is what the finished fade-out returns. The negative
    // fade time must not turn it into a positive brightness.
    EXPECT_LT(AdvanceFlareFade(out, 0.0f), 0.0f);
    EXPECT_EQ(out.State, FlareHidden);
}

// Sets up one lamp, one camera and one block aimed at the lamp. A test fills the array, runs "On"
// so that the block reads it into its table, and then calls Draw once for each frame it wants to
// pass.
class LensFlareTest : public addontest::AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        // A fatal failure in the base's SetUp returns from that function only, so it has to be
        // checked before the context is used here.
        if (HasFatalFailure())
            return;
        light = Light("Lamp", 1, NuVector(2, 1, 10));
        camera = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Camera"));
        ASSERT_NE(camera, nullptr);
        camera->SetNearClip(1.0f);
        frame = std::make_unique<addontest::EffectRenderContext>(context);
        frame->Camera = camera;
        context->GetBehaviorContext().CurrentRenderContext = frame.get();
        // Draw advances the fades by this frame time, so one call is worth 16 ms.
        context->GetTimeManager()->SetLastDeltaTime(16.0f);
        block = Block(LensFlareBlockGuid, ScriptOf(light));
        ASSERT_NE(block, nullptr);
        // The callback makes the table held in the block's first local, which Table() dereferences
        // without a check. It must run before any test looks at the table.
        block->CallCallbackFunction(BehaviorCreated);
        FeedDefaults(block);
        array = dynamic_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, "Flares"));
        ASSERT_NE(array, nullptr);
        FeedObject(block, ArrayParameter, array);
    }

    void TearDown() override
    {
        if (block && context->GetObjectA(block->GetID()))
            block->CallCallbackFunction(BehaviorDeleted);
        // The context was given a plain pointer to the frame, so it is cleared before the frame is
        // freed. The base's TearDown comes last because these lines still need the context.
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        frame.reset();
        AddonTest::TearDown();
    }

    // The layout's eight columns, each of the type given.
    void Columns(const std::vector<std::pair<OX_ARRAYTYPE, OXGUID>>& types)
    {
        // Position -1 adds the column at the end, so the order of the list is the column index
        // that Cell uses.
        for (size_t column = 0; column < types.size(); ++column)
            array->InsertColumn(-1, types[column].first, "column", types[column].second);
    }
    void LayoutColumns()
    {
        // The order is texture rectangle, position, colour, scale, rotation, fade-in, fade-out and
        // cone angle. Row and the cell numbers in the tests depend on it.
        Columns({ { OX_ARRAYTYPE_PARAMETER, OXTYPE_RECT },
                  { OX_ARRAYTYPE_FLOAT, OXGUID() },
                  { OX_ARRAYTYPE_PARAMETER, OXTYPE_COLOR },
                  { OX_ARRAYTYPE_PARAMETER, OXTYPE_2DVECTOR },
                  { OX_ARRAYTYPE_FLOAT, OXGUID() },
                  { OX_ARRAYTYPE_INT, OXGUID() },
                  { OX_ARRAYTYPE_INT, OXGUID() },
                  { OX_ARRAYTYPE_PARAMETER, OXTYPE_ANGLE } });
    }
    template <class T>
    void Cell(int row, int column, const T& value)
    {
        // The size comes from T, so a float[2] is written as 8 bytes and the value's type must
        // match its column. A failed assertion leaves only this helper, and the calling test goes
        // on.
        ASSERT_EQ(array->SetElementValue(row, column, &value, static_cast<int>(sizeof(T))), 1);
    }
    // A row: position, fade-in, fade-out, cone angle; whole texture, white, scale 1.
    void Row(float position, int fadeIn = 100, int fadeOut = 100, float angle = 0.0f)
    {
        // The count before the row is added is the new row's index: 0 for an empty array.
        const int row = array->GetRowCount();
        array->AddRow();
        Cell(row, 0, NuRect());
        Cell(row, 1, position);
        Cell(row, 2, NuColor(1, 1, 1, 1));
        const float scale[2] = { 1.0f, 1.0f };
        Cell(row, 3, scale);
        Cell(row, 4, 0.0f);
        Cell(row, 5, fadeIn);
        Cell(row, 6, fadeOut);
        Cell(row, 7, angle);
    }

    FlareTable& Table() { return *Local<FlareTable*>(block, 0); }
    // The block's ID travels inside the pointer argument, not as an address. Calling the drawing
    // directly lets a test step through frames without running the registered callbacks.
    void Draw() { DrawFlares(frame.get(), reinterpret_cast<void*>(static_cast<uintptr_t>(block->GetID()))); }

    // The centre of the flare's four corners.
    static NuVector Centre(const RecordedPrimitive& draw, int flare)
    {
        NuVector sum;
        // Each flare has four corners in a row, so flare 1 covers positions 4 to 7.
        for (int corner = 0; corner < 4; ++corner)
            sum += draw.Positions[flare * 4 + corner];
        return sum * 0.25f;
    }

    OXLight* light = nullptr;
    OXCamera* camera = nullptr;
    OXDataArray* array = nullptr;
    OXBehavior* block = nullptr;
    std::unique_ptr<addontest::EffectRenderContext> frame;
};

TEST_F(LensFlareTest, TheArrayIsReadColumnByColumnAndWrongColumnsAreSkipped)
{
    LayoutColumns();
    Row(0.25f, 300, 400, 0.0f);
    // 0x10064 is 65536 + 100, so storing it in a 16-bit field leaves 100.
    Row(2.0f, 0x10064, 50, 0.5f);
    Cell(0, 0, NuRect(1, 2, 3, 4));
    Cell(0, 2, NuColor(0.5f, 0.25f, 1, 0.75f));
    const float scale[2] = { 2.0f, 3.0f };
    Cell(0, 3, scale);
    Cell(0, 4, 1.5f);
    EXPECT_EQ(RunNamed(block, { "On" }).Fired, blockharness::Names{ "Exit On" });
    ASSERT_EQ(Table().Entries.size(), 2u);
    const FlareEntry& first = Table().Entries[0];
    EXPECT_EQ(first.Position, 0.25f);
    EXPECT_EQ(first.TextureRect[2], 3.0f);
    EXPECT_EQ(first.Colour.g, 0.25f);
    EXPECT_EQ(first.WidthScale, 2.0f);
    EXPECT_EQ(first.HeightScale, 3.0f);
    EXPECT_EQ(first.Rotation, 1.5f);
    EXPECT_EQ(first.FadeIn, 300);
    EXPECT_EQ(first.FadeOut, 400);
    // An angle of 0 is a half-angle of 1.57.
    EXPECT_FLOAT_EQ(first.ConeCosine, std::cos(1.57f));
    const FlareEntry& second = Table().Entries[1];
    EXPECT_EQ(second.FadeIn, 100) << "the low 16 bits";
    EXPECT_FLOAT_EQ(second.ConeCosine, std::cos(0.5f));

    // Columns of other types keep the fields as they are.
    OXDataArray* wrong = dynamic_cast<OXDataArray*>(context->CreateObject(OXCID_DATAARRAY, "Wrong"));
    wrong->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "rect", OXTYPE_COLOR);
    wrong->InsertColumn(-1, OX_ARRAYTYPE_INT, "position");
    wrong->InsertColumn(-1, OX_ARRAYTYPE_STRING, "colour");
    wrong->InsertColumn(-1, OX_ARRAYTYPE_PARAMETER, "scale", OXTYPE_VECTOR);
    wrong->InsertColumn(-1, OX_ARRAYTYPE_INT, "rotation");
    wrong->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, "in");
    // Two rows match the two entries already in the table, so the entries are kept and any change
    // to a field would have to come from a wrongly read column.
    wrong->AddRow();
    wrong->AddRow();
    // The 7 sits in an integer column where a float is expected. Reading it without a look at the
    // type would replace the position of 0.25.
    const int seven = 7;
    wrong->SetElementValue(0, 1, &seven, 4);
    FlareTable& table = Table();
    ReadFlareArray(*wrong, table);
    EXPECT_EQ(table.Entries[0].Position, 0.25f);
    EXPECT_EQ(table.Entries[0].TextureRect[2], 3.0f);
    EXPECT_EQ(table.Entries[0].WidthScale, 2.0f);
    EXPECT_EQ(table.Entries[0].Rotation, 1.5f);
    EXPECT_EQ(table.Entries[0].FadeIn, 300);
    // A new row count gives default entries.
    wrong->AddRow();
    ReadFlareArray(*wrong, table);
    ASSERT_EQ(table.Entries.size(), 3u);
    EXPECT_EQ(table.Entries[0].Position, 1.0f);
    EXPECT_EQ(table.Entries[0].State, FlareHidden);
}

TEST_F(LensFlareTest, FlaresLieOnTheLineFromTheViewsCentreThroughTheLightsImage)
{
    LayoutColumns();
    // Positions 0, 1 and 0.5 put the flares at the view's centre, on the light's image and halfway
    // between.
    Row(0.0f);
    Row(1.0f);
    Row(0.5f);
    RunNamed(block, { "On" });
    ASSERT_EQ(frame->PostRender.size(), 1u);
    EXPECT_EQ(frame->PostRender[0].Temporary, 1);
    // Depth testing starts at 1 and the drawing sets it to 0, so a state that was not put back
    // shows up in the final comparison.
    frame->SetState(NU_RS_ZENABLE, 1);
    frame->SetState(NU_RS_CULLMODE, 3);
    frame->SetTextureHandle(2, 0);
    // Stage states the scene gave before, so that there is a value to go back to.
    for (int state : { NU_TSS_MAGFILTER, NU_TSS_MINFILTER, NU_TSS_TEXTUREBLENDMODE, NU_TSS_TEXCOORDINDEX,
                       NU_TSS_TEXTURETRANSFORMFLAGS })
        frame->SetTextureStageState(state, 1, 0);
    // Drops what was recorded so far, so the draw and pick counts below belong to the one Draw
    // that follows.
    frame->Forget();
    const RenderStateSnapshot before = frame->Snapshot();
    Draw();
    ASSERT_EQ(frame->Draws.size(), 1u);
    const RecordedPrimitive& draw = frame->Draws[0];
    EXPECT_EQ(draw.Type, NU_TRIANGLELIST);
    EXPECT_EQ(draw.Flags & 0x215u, 0x215u);
    // Three flares of two triangles each make 3 * 6 = 18 indices, all in one draw.
    EXPECT_EQ(draw.IndexCount, 18);
    EXPECT_EQ(draw.States.at(NU_RS_ZENABLE), 0u);
    EXPECT_EQ(draw.States.at(NU_RS_SRCBLEND), 5u);
    EXPECT_EQ(draw.States.at(NU_RS_DESTBLEND), 2u);
    // Just beyond the near clip of 1, so the flares are not cut away by it.
    const float depth = 1.01f;
    const NuVector centre = Centre(draw, 0);
    EXPECT_NEAR(centre.x, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
    EXPECT_NEAR(centre.z, depth, 1e-6f);
    // The light at (2, 1, 10) seen at depth 1.01.
    EXPECT_NEAR(Centre(draw, 1).x, 0.202f, 1e-5f);
    EXPECT_NEAR(Centre(draw, 1).y, 0.101f, 1e-5f);
    EXPECT_NEAR(Centre(draw, 2).x, 0.101f, 1e-5f);
    // Half a unit wide at a near clip of 1, faded in by 16 of 100 ms.
    EXPECT_NEAR(draw.Positions[1].x - draw.Positions[0].x, 1.0f, 1e-5f);
    // 0.16 * 255 is 40.8 and is cut to 40, not rounded. The brightness goes into the top byte of
    // the colour.
    EXPECT_EQ(draw.Colors[0] >> 24, static_cast<uint32_t>(0.16f * 255.0f));
    EXPECT_EQ(draw.TextureCoordinates[2], std::make_pair(1.0f, 1.0f));
    // The light's image, picked at the window's point.
    ASSERT_EQ(frame->Picks.size(), 1u);
    // The light's slopes of 2 / 10 and 1 / 10 are scaled by 320 pixels, giving 64 and 32 from the
    // middle at (320, 240). Window y grows downwards, so the upward offset is subtracted.
    EXPECT_EQ(frame->Picks[0].x, 320 + 64);
    EXPECT_EQ(frame->Picks[0].y, 240 - 32);
    EXPECT_EQ(frame->Snapshot(), before);
}

TEST_F(LensFlareTest, AHiddenLightFadesItsFlaresOutAndDrawsNothingOnceAllAreGone)
{
    LayoutColumns();
    // The fade-in is instant, so the first Draw shows the flare; the fade-out of 32 ms takes two
    // frames to run down.
    Row(1.0f, 0, 32);
    RunNamed(block, { "On" });
    Draw();
    OX3dEntity* wall = Object("Wall", NuVector(0, 0, 5), nullptr);
    // The recorder hands back this object at this distance whatever the scene holds. 5 is nearer
    // than the light, which is about 10.2 away, so the light counts as hidden.
    frame->Picked = wall;
    frame->PickDistance = 5.0f;
    frame->Forget();
    Draw();
    // The flare is still drawn in the frame that hides the light, since it is fading and not yet
    // gone.
    ASSERT_EQ(frame->Draws.size(), 1u);
    EXPECT_EQ(Table().Entries[0].State, FlareFadingOut);
    Draw();
    Draw();
    EXPECT_EQ(Table().Entries[0].State, FlareHidden);
    frame->Forget();
    const RenderStateSnapshot before = frame->Snapshot();
    Draw();
    EXPECT_TRUE(frame->Draws.empty());
    EXPECT_EQ(frame->Snapshot(), before);
    // An object behind the light hides nothing.
    frame->PickDistance = 50.0f;
    Draw();
    EXPECT_EQ(Table().Entries[0].State, FlareShown) << "faded in at once";
}

TEST_F(LensFlareTest, OffStopsTheDrawingAndNoTargetIsAnError)
{
    LayoutColumns();
    Row(1.0f);
    const blockharness::NamedRun off = RunNamed(block, { "Off" });
    EXPECT_EQ(off.Fired, blockharness::Names{ "Exit Off" });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_TRUE(frame->PostRender.empty());
    EXPECT_EQ(Table().Entries.size(), 1u) << "the table made at creation";
    OXBehavior* untargeted = Block(LensFlareBlockGuid, ScriptOf(Light("Other", 1, NuVector())));
    ASSERT_NE(untargeted, nullptr);
    // The block is first made with a light and then aimed at its owner, so the error comes from
    // the target found when "On" runs.
    Aim(untargeted, owner);
    EXPECT_EQ(RunNamed(untargeted, { "On" }).Result, BlockAccess::TargetError);
}

} // namespace

namespace {

// Each flare takes 4 vertices, so a batch of 4000 vertices holds 1000 flares and 2500 flares need
// draws of 1000, 1000 and 500.
TEST_F(LensFlareTest, MoreFlaresThanSixteenBitIndicesHoldAreDrawnInBatches)
{
    FlareTable& table = Table();
    // The table is filled directly, without an array or a run of "On": Draw works from the entries
    // as they stand.
    table.Entries.assign(2500, FlareEntry());
    for (FlareEntry& entry : table.Entries)
        entry.State = FlareShown;
    Draw();
    ASSERT_EQ(frame->Draws.size(), 3u);
    int flares = 0;
    for (const RecordedPrimitive& draw : frame->Draws) {
        EXPECT_LE(draw.VertexCount, 4000);
        // Indices count from the start of their own batch, so none may reach that batch's vertex
        // count.
        for (uint16_t index : draw.Indices)
            ASSERT_LT(index, draw.VertexCount);
        flares += draw.IndexCount / 6;
    }
    EXPECT_EQ(flares, 2500);
}

} // namespace
