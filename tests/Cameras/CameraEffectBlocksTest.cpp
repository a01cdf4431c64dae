// "Camera Color Filter" through a render context that records its draws,
// and "Vertigo" on a real camera: the dolly zoom keeps tan(fov / 2) times
// the distance to the focal plane at every step, forwards and backwards.
#include <cmath>
#include <memory>

#include "CamerasFixture.h"
#include "NuColor.h"
#include "RecordingRenderContext.h"

namespace {

using namespace camerastest;

// Used for the input pins, but the fired outputs have the same numbers: the tests expect output 0
// after on and output 1 after off.
enum FilterPins { FilterOn = 0, FilterOff = 1 };
enum FilterParameters { ColorParameter = 0, DensityParameter, HardLightParameter };
// Inputs and outputs are numbered separately, so the values repeat: the first pair goes to Step,
// the second is compared with Fired.
enum VertigoPins { VertigoIn = 0, LoopIn = 1, VertigoOut = 0, LoopOut = 1 };
enum VertigoParameters { FocalPointParameter = 0, FramesParameter, ForwardParameter, AmountParameter, CurveParameter };

class CameraColorFilterTest : public CamerasTest
{
protected:
    void SetUp() override
    {
        CamerasTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // lines below would run on a context that may not be there.
        if (HasFatalFailure())
            return;
        view = std::make_unique<RecordingRenderContext>(context, 640, 480);
        filtered = Camera("Filtered");
        other = Camera("Other");
        filter = Made(CameraColorFilterGuid, filtered);
    }

    // The view was built on the context, so it goes before the base class tears down; left to the
    // member's destructor, it would outlive TearDown.
    void TearDown() override
    {
        view.reset();
        CamerasTest::TearDown();
    }

    std::unique_ptr<RecordingRenderContext> view;
    OXCamera* filtered = nullptr;
    OXCamera* other = nullptr;
    OXBehavior* filter = nullptr;
};

// The block registers a callback when it is stepped, but the camera is compared only when that
// callback runs. A run with the other camera attached draws nothing and still uses the temporary
// callback up, so a second step has to register a new one before the filtered camera can show its
// quad.
TEST_F(CameraColorFilterTest, DrawsOnlyWhileTheFilteredCameraIsViewed)
{
    const Frame on = Step(filter, { FilterOn });
    EXPECT_EQ(on.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(on.Fired, std::set<int>{ 0 });
    ASSERT_EQ(view->PostRenderCallbacks.size(), 1u);
    EXPECT_EQ(view->PostRenderCallbacks[0].Temporary, 1);
    EXPECT_EQ(view->PostRenderCallbacks[0].BeforeTransparent, 0);

    view->AttachedCamera = other;
    view->RunPostRenderCallbacks();
    EXPECT_TRUE(view->Draws.empty());
    EXPECT_TRUE(view->PostRenderCallbacks.empty());

    Step(filter);
    view->AttachedCamera = filtered;
    view->RunPostRenderCallbacks();
    ASSERT_EQ(view->Draws.size(), 1u);
    const RecordedDraw& quad = view->Draws[0];
    EXPECT_EQ(quad.Type, NU_TRIANGLEFAN);
    EXPECT_EQ(quad.Format, 0x210u);
    EXPECT_EQ(quad.Indices, (std::vector<uint16_t>{ 0, 1, 2, 3 }));
    ASSERT_EQ(quad.Vertices.size(), 4u);
    // The corners go round the 640 x 480 view from the origin, so the fan of indices 0 to 3 covers
    // it with the triangles 0, 1, 2 and 0, 2, 3.
    const float corners[4][2] = { { 0, 0 }, { 640, 0 }, { 640, 480 }, { 0, 480 } };
    for (int corner = 0; corner < 4; ++corner) {
        EXPECT_FLOAT_EQ(quad.Vertices[corner].X, corners[corner][0]);
        EXPECT_FLOAT_EQ(quad.Vertices[corner].Y, corners[corner][1]);
        EXPECT_FLOAT_EQ(quad.Vertices[corner].W, 1.0f);
    }
    EXPECT_EQ(quad.States.at(NU_RS_CULLMODE), 1u);
    EXPECT_EQ(quad.States.at(NU_RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(quad.States.at(NU_RS_ZENABLE), 0u);
    EXPECT_EQ(quad.States.at(NU_RS_ZWRITEENABLE), 0u);
    EXPECT_EQ(quad.Texture, nullptr);
    // The quad's own states had depth test and depth writes off; the context's states must be back
    // on after the draw, or later drawing would inherit them.
    EXPECT_EQ(view->States.at(NU_RS_ZENABLE), 1u);
    EXPECT_EQ(view->States.at(NU_RS_ZWRITEENABLE), 1u);

    // Off ends the block; nothing is registered for the next frame.
    const Frame off = Step(filter, { FilterOff });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_EQ(off.Fired, std::set<int>{ 1 });
    EXPECT_TRUE(view->PostRenderCallbacks.empty());
}

// Additive, the colour is scaled by the density; hard light, the density
// is the alpha of a blended colour. Channels are clamped when packed.
TEST_F(CameraColorFilterTest, PacksTheColourOfItsBlendMode)
{
    // In the first row 1 x 0.2 x 255 = 51 = 0x33 with full alpha. In the third 0.5 x 255 = 127.5
    // packs as 0x7F, so fractions are cut, not rounded. The last row's 1.5 is held at 0xFF, and
    // its colour's alpha of 0.2 has no effect. Zero density still draws a quad, in black.
    const struct {
        NuColor Color;
        float Density;
        bool HardLight;
        uint32_t Packed;
        uint32_t SourceBlend;
        uint32_t DestBlend;
    } cases[] = {
        { NuColor(1, 0, 0, 0), 0.2f, false, 0xFF330000, 2, 2 },
        { NuColor(1, 0, 0, 0), 0.0f, false, 0xFF000000, 2, 2 },
        { NuColor(0.5f, 0.25f, 1, 0), 1.0f, true, 0xFF7F3FFF, 5, 6 },
        { NuColor(1.5f, 0.5f, 0, 0.2f), 1.0f, false, 0xFFFF7F00, 2, 2 },
    };
    view->AttachedCamera = filtered;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Packed);
        Feed(filter, ColorParameter, row.Color);
        Feed(filter, DensityParameter, row.Density);
        Feed(filter, HardLightParameter, row.HardLight ? 1 : 0);
        // Forgetting comes before the step, so that the single draw asserted below belongs to this
        // row.
        view->Forget();
        Step(filter, { FilterOn });
        view->RunPostRenderCallbacks();
        ASSERT_EQ(view->Draws.size(), 1u);
        for (const RecordedVertex& vertex : view->Draws[0].Vertices)
            EXPECT_EQ(vertex.Color, row.Packed);
        EXPECT_EQ(view->Draws[0].States.at(NU_RS_SRCBLEND), row.SourceBlend);
        EXPECT_EQ(view->Draws[0].States.at(NU_RS_DESTBLEND), row.DestBlend);
    }
}

class VertigoTest : public CamerasTest
{
protected:
    // A camera at the origin looking along +Z, a focal point 10 ahead.
    void SetUp() override
    {
        CamerasTest::SetUp();
        if (HasFatalFailure())
            return;
        camera = Camera("Vertigo Camera");
        // Half of this angle is 30 degrees, so the kept product starts as 0.577 x 10 = 5.77.
        camera->SetFov(Pi / 3.0f);
        focal = Entity("Focal", NuVector(0, 0, 10));
    }

    // Makes a new block on the camera's script at each call; without a curve, that parameter is
    // left without its source.
    OXBehavior* Vertigo(int frames, bool forward, float amount, bool withCurve = true)
    {
        OXBehavior* block = Block(VertigoGuid, Script(camera));
        FeedObject(block, FocalPointParameter, focal);
        Feed(block, FramesParameter, frames);
        Feed(block, ForwardParameter, forward ? 1 : 0);
        Feed(block, AmountParameter, amount);
        if (withCurve)
            Source(block, CurveParameter);
        return block;
    }

    // The 10 repeats the focal entity's z from SetUp and must change with it. Only z is measured,
    // which is enough while the camera moves along that axis.
    float KeptWidth()
    {
        return std::tan(camera->GetFov() / 2.0f) * std::fabs(10.0f - PositionOf(camera).z);
    }

    OXCamera* camera = nullptr;
    OX3dEntity* focal = nullptr;
};

TEST_F(VertigoTest, KeepsTheFocalPlaneWhileMovingForwardsOrBackwards)
{
    // Distance is the camera's final z. Forwards by 0.5 it covers half of the 10 units, and at 5
    // from the focal plane the tangent must double. Backwards it ends 20 away, so the tangent
    // halves.
    const struct {
        bool Forward;
        float Distance;
        float TangentRatio;
    } cases[] = { { true, 5.0f, 2.0f }, { false, -10.0f, 0.5f } };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Forward);
        // The previous row left the camera moved and its angle changed, so both are reset before
        // the reference width is taken.
        camera->SetPosition(0.0f, 0.0f, 0.0f);
        camera->SetFov(Pi / 3.0f);
        const float width = KeptWidth();
        OXBehavior* vertigo = Vertigo(4, row.Forward, 0.5f);
        const Frame start = Step(vertigo, { VertigoIn });
        EXPECT_EQ(start.Result, OXBR_OK);
        EXPECT_EQ(start.Fired, std::set<int>{ LoopOut });
        for (int step = 1; step <= 4; ++step) {
            const Frame loop = Step(vertigo, { LoopIn });
            // The starting pulse moves on to the loop without counting as a step: 4 frames take
            // four loop pulses, and the last fires the end output instead of the loop output.
            EXPECT_EQ(loop.Fired, std::set<int>{ step < 4 ? LoopOut : VertigoOut });
            EXPECT_NEAR(KeptWidth(), width, 1e-4f);
        }
        EXPECT_NEAR(PositionOf(camera).z, row.Distance, 1e-4f);
        EXPECT_NEAR(std::tan(camera->GetFov() / 2.0f) / std::tan(Pi / 6.0f), row.TangentRatio, 1e-4f);
    }
}

TEST_F(VertigoTest, OneFrameLoopsOnceThenEnds)
{
    OXBehavior* vertigo = Vertigo(1, true, 0.5f);
    EXPECT_EQ(Step(vertigo, { VertigoIn }).Fired, std::set<int>{ LoopOut });
    EXPECT_EQ(Step(vertigo, { LoopIn }).Fired, std::set<int>{ VertigoOut });
    EXPECT_NEAR(PositionOf(camera).z, 5.0f, 1e-4f);
}

// Zero or negative frame counts are refused, and so are backward amounts of 1 or more. The refusal
// comes at the start and leaves the input active. A curve without a source is reported by the loop
// step instead, so the start's result is not checked there. The final position covers every block
// above: none has moved the camera.
TEST_F(VertigoTest, RefusesWhatCannotMakeTheEffect)
{
    const struct {
        int Frames;
        bool Forward;
        float Amount;
    } refused[] = { { 0, true, 0.5f }, { -3, true, 0.5f }, { 10, false, 1.0f }, { 10, false, 1.5f } };
    for (const auto& row : refused) {
        OXBehavior* vertigo = Vertigo(row.Frames, row.Forward, row.Amount);
        EXPECT_EQ(Step(vertigo, { VertigoIn }).Result, OXBR_PARAMETERERROR);
        EXPECT_TRUE(vertigo->IsInputActive(VertigoIn));
    }
    OXBehavior* withoutCurve = Vertigo(10, true, 0.5f, false);
    Step(withoutCurve, { VertigoIn });
    EXPECT_EQ(Step(withoutCurve, { LoopIn }).Result, OXBR_PARAMETERERROR);
    EXPECT_FLOAT_EQ(PositionOf(camera).z, 0.0f);
}

} // namespace
