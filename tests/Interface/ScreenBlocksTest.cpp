// The screen and view blocks through the harness and the recording render
// context: picking at the mouse or a given position, the inputs the
// settings rebuild, pickability, the additional view's nested render, the
// resized view, and the proportional positions.
#include <vector>

#include "InterfaceBlockFixture.h"
#include "InterfaceDrawing.h"
#include "OXBuiltinParameterTypes.h"
#include "OXCamera.h"
#include "OXParameterIn.h"
#include "OXParameterLocal.h"

namespace interfacetest {
namespace {

// The values index the Outputs vector of a run, so they must keep the block's pin order; the two
// enums below do the same for local and output parameters.
enum PickingPins { TrueOutput = 0, FalseOutput = 1 };
enum PickingLocals { Use2dVector = 0, UseMouse = 1 };
enum PickingOutputs { ObjectPicked = 0, Point, Normal, Uv, Distance, FaceIndex, SpriteOutput };

class ScreenBlocksTest : public InterfaceBlockTest
{
protected:
    // Builds a picking block in one of its input layouts: with the vector it has two inputs,
    // position then flag, otherwise three, x, y, then flag.
    OXBehavior* Picking(bool mouse, bool vector = true)
    {
        OXBehavior* block = Block(Picking2dGuid);
        SetLocal(block, UseMouse, mouse ? 1 : 0);
        SetLocal(block, Use2dVector, vector ? 1 : 0);
        // The callback has to follow both locals, because the block rebuilds its inputs from them
        // here. Tests therefore feed inputs after calling this helper, as an earlier feed could
        // hit a parameter the rebuild replaces.
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        return block;
    }
};

TEST_F(ScreenBlocksTest, PickingAtTheMouseNeedsTheInputManager)
{
    // Mouse() is deliberately not called in this test, in contrast to the next one. The block then
    // reports that a function is missing and fires neither exit.
    OXBehavior* block = Picking(true);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_NOFUNCTION);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false }));
}

TEST_F(ScreenBlocksTest, PickingAtTheMousePicksItsClientPosition)
{
    // Both origins below are 100, 200, so they cancel out and the pick lands at the mouse's own
    // position with the fractions dropped: 40.7, 30.2 becomes 40, 30.
    Mouse().Mouse = Nu2DVector(40.7f, 30.2f);
    Mouse().WindowOrigin = Nu2DVector(100.0f, 200.0f);
    render->ClientOrigin = OXPOINT{ 100, 200 };
    OXBehavior* block = Picking(true);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_TRUE(run.Outputs[FalseOutput]) << "nothing there";
    ASSERT_EQ(render->PickedAt.size(), 1u);
    EXPECT_EQ(render->PickedAt[0].x, 40);
    EXPECT_EQ(render->PickedAt[0].y, 30);
}

// A given position is converted from the screen unless it says it is
// relative to the window already: the flag is the last position input
// in both layouts the settings choose.
TEST_F(ScreenBlocksTest, PickingAtAGivenPositionInEitherLayout)
{
    // The origin is subtracted from screen positions, so 20, 20 becomes 20 - 5 = 15 and 20 - 7 =
    // 13; a window relative position stays at 20, 20.
    render->ClientOrigin = OXPOINT{ 5, 7 };
    struct Case {
        const char* Name;
        bool Vector;
        bool WindowRelative;
        OXPOINT Picked;
    } cases[] = {
        { "vector, from the screen", true, false, { 15, 13 } },
        { "vector, window relative", true, true, { 20, 20 } },
        { "x and y, from the screen", false, false, { 15, 13 } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // The render context is shared by the cases, so earlier picks must go or the count of one
        // below would fail from the second case on.
        render->PickedAt.clear();
        OXBehavior* block = Picking(false, test.Vector);
        ASSERT_EQ(block->GetInputParameterCount(), test.Vector ? 2 : 3);
        if (test.Vector) {
            // The fraction tells truncation from rounding: 20.9 must give 20 when window relative,
            // where rounding would give 21.
            Feed(block, 0, Nu2DVector(20.9f, 20.0f));
        } else {
            Feed(block, 0, 20);
            Feed(block, 1, 20);
        }
        // The flag comes after the position, so its index is 1 behind a vector and 2 behind
        // separate x and y.
        Feed(block, test.Vector ? 1 : 2, test.WindowRelative ? 1 : 0);
        Run(block);
        ASSERT_EQ(render->PickedAt.size(), 1u);
        EXPECT_EQ(render->PickedAt[0].x, test.Picked.x);
        EXPECT_EQ(render->PickedAt[0].y, test.Picked.y);
    }
}

TEST_F(ScreenBlocksTest, PickingA2dEntityAloneLeavesTheEntityOutputsAlone)
{
    OX2dEntity* panel = Frame("Panel", NuRect(0, 0, 10, 10));
    // The sprite id is set in the result while PickedEntity is left alone, so the block sees a 2D
    // hit with no 3D object behind it.
    render->PickResult.Sprite = panel->GetID();
    OXBehavior* block = Picking(false);
    const float untouched = 77.0f;
    // The marker value goes in before the run, so a block that wrote a distance for a 2D hit would
    // overwrite 77 and fail the last check.
    block->SetOutputParameterValue(Distance, &untouched, sizeof(untouched));
    const blockharness::BlockRun run = Run(block);
    EXPECT_TRUE(run.Outputs[TrueOutput]);
    EXPECT_EQ(block->GetOutputParameterObject(ObjectPicked), nullptr);
    EXPECT_EQ(Output<OX_ID>(block, SpriteOutput), panel->GetID());
    EXPECT_EQ(Output<float>(block, Distance), 77.0f);
}

TEST_F(ScreenBlocksTest, PickingA3dEntityGivesTheHitInWorldCoordinates)
{
    OX3dEntity* box = Entity("Box", NuVector(10, 0, 0));
    render->PickedEntity = box;
    // The hit point is given in the box's own space. With the box at x = 10, the local x of 1 must
    // come out as 11 in the world.
    render->PickResult.IntersectionPoint = NuVector(1, 2, 3);
    render->PickResult.IntersectionNormal = NuVector(0, 0, -1);
    render->PickResult.Distance = 12.5f;
    render->PickResult.FaceIndex = 4;
    OXBehavior* block = Picking(false);
    const blockharness::BlockRun run = Run(block);
    EXPECT_TRUE(run.Outputs[TrueOutput]);
    EXPECT_EQ(block->GetOutputParameterObject(ObjectPicked), box);
    const NuVector point = Output<NuVector>(block, Point);
    EXPECT_EQ(point.x, 11.0f);
    EXPECT_EQ(Output<float>(block, Distance), 12.5f);
    EXPECT_EQ(Output<int>(block, FaceIndex), 4);
}

TEST_F(ScreenBlocksTest, PickingWithoutRenderContextOrOfAnOlderVersion)
{
    // The context is removed before the run, which must then end in a context error rather than a
    // False exit: neither output fires.
    context->SetPlayerRenderContext(nullptr);
    OXBehavior* block = Picking(false);
    const blockharness::BlockRun run = Run(block);
    EXPECT_EQ(run.Result, OXBR_CONTEXTERROR);
    EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, false }));
    // The local of older blocks keeps its own spelling beside the setting.
    block->SetVersion(0x10000);
    // The count taken before the load is also the index of the local that the load appends, which
    // is how the name check below finds it.
    const int locals = block->GetLocalParameterCount();
    block->CallCallbackFunction(OXCB_LOAD);
    ASSERT_EQ(block->GetLocalParameterCount(), locals + 1);
    EXPECT_STREQ(block->GetLocalParameter(locals)->GetName(), "Use 2d Vector ?");
    EXPECT_STREQ(block->GetLocalParameter(Use2dVector)->GetName(), "Use 2D Vector?");
}

TEST_F(ScreenBlocksTest, SetPickableReachesBothKindsOfEntity)
{
    OX3dEntity* box = Entity("Box");
    OX2dEntity* panel = Frame("Panel", NuRect(0, 0, 5, 5));
    // The casts give both pointers one common type, which the braced list needs for its element
    // type to be deduced.
    for (OXRenderObject* target : { static_cast<OXRenderObject*>(box), static_cast<OXRenderObject*>(panel) }) {
        OXBehavior* block = BlockOn(target, SetPickableGuid);
        Feed(block, 0, 0);
        EXPECT_TRUE(Run(block).OutActive);
    }
    EXPECT_FALSE(box->IsPickable());
    EXPECT_FALSE(panel->IsPickable());
}

// The view renders once though its render calls the frame's callbacks,
// itself among them, again.
TEST_F(ScreenBlocksTest, AdditionalViewRendersOnceFromItsCameraIntoItsRegion)
{
    OXCamera* main = OXCamera::Cast(Entity("Main", NuVector(), OXCID_CAMERA));
    OXCamera* side = OXCamera::Cast(Entity("Side", NuVector(), OXCID_CAMERA));
    // The main camera is attached first so the test can tell that the block renders from the side
    // camera and then puts the main one back.
    render->AttachViewpointToCamera(main);
    OXBehavior* block = BlockOn(side, AdditionalViewGuid);
    FeedDefaults(block);
    Feed(block, 0, NuRect(10, 20, 110, 80));
    // These are the caller's render options. The block must keep them and add 0x100 and 0x800, so
    // the recorded render shows 0x931.
    Feed(block, 1, 0x31u);
    const blockharness::BlockRun run = RunWith(block, { 0 });
    EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
    ASSERT_EQ(render->PostSpriteCallbacks.size(), 1u);
    EXPECT_EQ(render->PostSpriteCallbacks[0].Temporary, 1);
    // The render happens here, not in the block's run, which just registers the callback. A second
    // entry in Renders would mean the nested callbacks had started another render.
    render->RunPostSpriteRenderCallbacks();
    ASSERT_EQ(render->Renders.size(), 1u);
    EXPECT_EQ(render->Renders[0].Options, 0x31u | 0x100u | 0x800u);
    EXPECT_EQ(render->Renders[0].Camera, side);
    EXPECT_EQ(render->Renders[0].View.left, 10.0f);
    // The nested render borrows the viewpoint and the view rectangle, so both must be back
    // afterwards: the main camera and a right edge of 640, not 110. The app data must be null
    // again too.
    EXPECT_EQ(render->GetAttachedCamera(), main);
    NuRect view;
    render->GetViewRect(&view);
    EXPECT_EQ(view.right, 640.0f);
    EXPECT_EQ(block->GetAppData(), nullptr);
    // Clearing the third input moves the next registration from the post-sprite list to the
    // post-render list.
    Feed(block, 2, 0);
    RunWith(block, {});
    EXPECT_EQ(render->PostRenderCallbacks.size(), 1u) << "drawn before the foreground sprites";
}

TEST_F(ScreenBlocksTest, ResizeViewAppliesTheRegionUntilOffOrAPause)
{
    // The block must clear bit 0x08 and keep the rest while it is on: 0x2B becomes 0x23. The pause
    // then has to bring the full 0x2B back.
    render->Options = 0x2B;
    OXBehavior* block = Block(ResizeViewGuid);
    Feed(block, 0, NuRect(0, 0, 320, 200));
    RunWith(block, { 0 });
    NuRect view;
    render->GetViewRect(&view);
    EXPECT_EQ(view.right, 320.0f);
    EXPECT_EQ(render->Options, 0x23u) << "no camera ratio";
    block->Activate(1);
    block->CallCallbackFunction(OXCB_PAUSE);
    render->GetViewRect(&view);
    EXPECT_EQ(view.right, 640.0f);
    EXPECT_EQ(render->Options, 0x2Bu);
    EXPECT_EQ(render->CameraUpdates, 1);
    // The pause has already restored the view, so the block is turned on again to give the Off pin
    // something to undo.
    RunWith(block, { 0 });
    const blockharness::BlockRun off = RunWith(block, { 1 });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_TRUE(off.Outputs[1]);
    render->GetViewRect(&view);
    EXPECT_EQ(view.right, 640.0f);
}

TEST_F(ScreenBlocksTest, ProportionalPositionsBothWays)
{
    OXBehavior* toProportion = Block(GetProportionalScreenPosGuid);
    Feed(toProportion, 0, 640);
    // The screen is 640 by 480 here, so 640 / 640 gives 1 and 120 / 480 gives 0.25.
    Feed(toProportion, 1, 120);
    EXPECT_TRUE(Run(toProportion).OutActive);
    EXPECT_EQ(Output<float>(toProportion, 0), 1.0f) << "the right edge";
    EXPECT_EQ(Output<float>(toProportion, 1), 0.25f);
    OXBehavior* toScreen = Block(GetScreenProportionalPosGuid);
    Feed(toScreen, 0, 0.5f);
    // The product is 0.333 * 480 = 159.84, so the expected 159 shows that the integer output is
    // truncated, not rounded to 160.
    Feed(toScreen, 1, 0.333f);
    SetLocal(toScreen, 0, 0);
    EXPECT_TRUE(Run(toScreen).OutActive);
    EXPECT_EQ(Output<int>(toScreen, 0), 320);
    EXPECT_EQ(Output<int>(toScreen, 1), 159);
    // Without a render context there is no screen size to scale by, and the block must leave its
    // output inactive.
    context->SetPlayerRenderContext(nullptr);
    EXPECT_FALSE(Run(toScreen).OutActive);
}

} // namespace
} // namespace interfacetest
