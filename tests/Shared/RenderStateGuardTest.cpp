/*
 * Drives a guard that changes a render context and puts it back when its scope ends. The fixture
 * fills a recording context with known values, takes a snapshot and empties the list of changes. A
 * test then makes changes through the guard in an inner block, and the closing brace runs the
 * guard's destructor before the checks. The checks compare the context with the snapshot, with
 * single values, or with the ordered list of writes.
 */
#include <gtest/gtest.h>

#include "NuMatrix.h"
#include "OXRasterizerEnums.h"
#include "RenderStateGuard.h"
#include "StateRecordingRenderContext.h"

namespace {

NuMatrix Translation(float x)
{
    // The x translation alone tells these matrices apart, so a check can read Data[3][0] to see
    // which one the context holds.
    NuMatrix matrix;
    matrix.Data[3][0] = x;
    return matrix;
}

// A context as a render leaves it before a callback: a textured material on
// stage 0, the second stage off, its own blending and matrices.
class RenderStateGuardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        context.SetState(NU_RS_ZWRITEENABLE, 1);
        context.SetState(NU_RS_SRCBLEND, 2);
        context.SetState(NU_RS_DESTBLEND, 1);
        context.SetState(NU_RS_ALPHATESTENABLE, 1);
        context.SetTextureHandle(3, 0);
        context.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, 2, 0);
        context.SetTextureStageState(NU_TSS_MAGFILTER, 1, 0);
        context.SetTextureStageState(NU_TSS_COMBINEPRESET, 0, 1);
        context.SetWorldTransformationMatrix(Translation(1));
        context.SetViewTransformationMatrix(Translation(2));
        context.SetProjectionTransformationMatrix(Translation(3));
        before = context.Snapshot();
        // Forget empties the list of changes but leaves the values, so the writes made above do
        // not show up in a test's expected list.
        context.Forget();
    }

    StateRecordingRenderContext context;
    RenderStateSnapshot before;
    // A made-up address that serves as a non-null value to compare and pass on. Nothing lies
    // behind it, so it must not be dereferenced.
    OXTexture* const otherTexture = reinterpret_cast<OXTexture*>(0x10);
};

} // namespace

TEST_F(RenderStateGuardTest, EveryChangeIsPutBackWithItsFirstValue)
{
    {
        RenderStateGuard guard(context);
        // ZWRITEENABLE goes from 1 to 0 and back to 1, and the world matrix below from 1 to 10 to
        // 11. A guard that noted the value before the latest change would put back 0 and 10
        // instead of 1 and 1.
        guard.SetState(NU_RS_ZWRITEENABLE, 0);
        guard.SetState(NU_RS_ZWRITEENABLE, 1);
        // SetUp gives CULLMODE no value, so this covers a state that still has the context's
        // default.
        guard.SetState(NU_RS_CULLMODE, 1);
        guard.SetState(NU_RS_SRCBLEND, 5);
        guard.SetTexture(otherTexture);
        guard.SetTexture(nullptr);
        guard.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, 4, 0);
        guard.SetTextureStageState(NU_TSS_MAGFILTER, 2, 0);
        guard.SetTextureStageState(NU_TSS_COMBINEPRESET, 3, 1);
        guard.SetWorldTransformationMatrix(Translation(10));
        guard.SetWorldTransformationMatrix(Translation(11));
        guard.SetViewTransformationMatrix(Translation(12));
        guard.SetProjectionTransformationMatrix(Translation(13));
        EXPECT_EQ(context.GetState(NU_RS_CULLMODE), 1u);
        EXPECT_EQ(context.Textures[0], 0);
        EXPECT_EQ(context.World.Data[3][0], 11.0f);
    }
    EXPECT_EQ(context.Snapshot(), before);
}

TEST_F(RenderStateGuardTest, TexturesComeBackBeforeTheirStagesAndStatesBeforeMatrices)
{
    {
        RenderStateGuard guard(context);
        // The calls run from matrix to texture, so a restore that replayed them in this order
        // would fail the check below.
        guard.SetWorldTransformationMatrix(Translation(10));
        guard.SetState(NU_RS_ZWRITEENABLE, 0);
        guard.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, 4, 0);
        guard.SetTexture(otherTexture);
        // Emptied while the guard is still alive, so that the list holds just the writes of the
        // restore.
        context.Forget();
    }
    // One render state was set through the guard, yet four come back: the texture calls make the
    // guard note further states.
    const std::vector<std::string> expected = {
        "stage 0 texture 3", "stage 0 state 39=2", "state 14=1", "state 15=1", "state 24=0", "state 25=0", "world",
    };
    EXPECT_EQ(context.Changes, expected);
}

TEST_F(RenderStateGuardTest, BindingATextureKeepsTheStagesBlendModeAndTheAlphaTest)
{
    {
        RenderStateGuard guard(context);
        guard.SetTexture(otherTexture, 0, 0);
        // What the rasterizer does when it binds a texture.
        context.SetTextureStageState(NU_TSS_TEXTUREBLENDMODE, 7, 0);
        context.SetState(NU_RS_ALPHATESTENABLE, 0);
    }
    // The two direct writes bypass the guard, so the snapshot matches only if SetTexture had
    // already noted blend mode 2 and alpha test 1.
    EXPECT_EQ(context.Snapshot(), before);
}

TEST_F(RenderStateGuardTest, WhatAStageNeverHadStaysAndAStageWithoutTextureGoesBackToNone)
{
    {
        RenderStateGuard guard(context);
        // SetUp gave stage 0 no transform flags, so there is no earlier value to put back and the
        // last one written, 2, stays.
        guard.SetTextureStageState(NU_TSS_TEXTURETRANSFORMFLAGS, 0, 0);
        guard.SetTextureStageState(NU_TSS_TEXTURETRANSFORMFLAGS, 2, 0);
        guard.SetTexture(otherTexture, 0, 2);
    }
    EXPECT_EQ(context.StageStates[std::make_pair(0, int(NU_TSS_TEXTURETRANSFORMFLAGS))], 2u);
    EXPECT_EQ(context.Textures[2], 0);
}

TEST_F(RenderStateGuardTest, StatesOutsideTheNumberingArePassedOnAndKept)
{
    {
        RenderStateGuard guard(context);
        // Each of these three calls steps just past one limit: the render state number, the stage
        // state number and the stage number. The guard has no record for them, so the 9 outlives
        // it.
        guard.SetState(RenderStateGuard::RenderStateCount, 9);
        guard.SetTextureStageState(RenderStateGuard::StageStateCount, 9, 0);
        guard.SetTextureStageState(NU_TSS_MAGFILTER, 9, RenderStateGuard::StageCount);
    }
    EXPECT_EQ(context.States[RenderStateGuard::RenderStateCount], 9u);
    EXPECT_EQ(context.StageStates[std::make_pair(0, int(RenderStateGuard::StageStateCount))], 9u);
    EXPECT_EQ(context.StageStates[std::make_pair(int(RenderStateGuard::StageCount), int(NU_TSS_MAGFILTER))], 9u);
}

TEST_F(RenderStateGuardTest, ARestoredGuardRecordsAgain)
{
    RenderStateGuard guard(context);
    guard.SetState(NU_RS_ZWRITEENABLE, 0);
    guard.Restore();
    EXPECT_EQ(context.GetState(NU_RS_ZWRITEENABLE), 1u);
    // Changed behind the guard's back after a restore. The next SetState has to note 7 as the new
    // first value; a record left over from before would bring back 1.
    context.SetState(NU_RS_ZWRITEENABLE, 7);
    guard.SetState(NU_RS_ZWRITEENABLE, 0);
    guard.Restore();
    EXPECT_EQ(context.GetState(NU_RS_ZWRITEENABLE), 7u);
    context.Forget();
    // Nothing was set since the last restore, so this one must not write to the context.
    guard.Restore();
    EXPECT_TRUE(context.Changes.empty());
}
