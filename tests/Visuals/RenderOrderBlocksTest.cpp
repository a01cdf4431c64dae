// Render options with the camera-ratio transitions, depth test and write
// bits, the drawing order with its priority, and the depth-only state of
// "ZBuffer Only" put on by its attribute and by "Use Z information".
#include <gtest/gtest.h>

#include "OXRenderManager.h"
#include "RenderOrderBlocks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID RenderOptionsGuid(0x4D586C55, 0x5250236A);
constexpr OXGUID ZBufferGuid(0x1D2D378D, 0x4A4F36B6);
constexpr OXGUID RenderOrderGuid(0x6F8B6782, 0x21554283);
constexpr OXGUID UseZGuid(0x01F60ADC, 0x39B02CB8);
// The camera block reacts only to a change of this bit; the other bits the cases vary (0x10, 0x20,
// 0x40) are written through without touching the view.
constexpr uint32_t UseCameraRatio = 8;

class RenderOrderBlocksTest : public VisualsTest
{
protected:
    // An entity in a render context's scene graph, where its priority lives.
    OX3dEntity* Drawn(const char* name)
    {
        // The context is created on the first call and kept in the fixture, so later entities of
        // the same test join the same scene graph and their priorities can be compared.
        if (!scene) {
            OXRECT area{ 0, 0, 64, 64 };
            scene = context->GetRenderManager()->CreateRenderContext(nullptr, 0, &area);
        }
        OX3dEntity* entity = Object(name, NuVector(), Square(name, 1.0f));
        scene->AddObject(entity);
        return entity;
    }

    OXRenderContext* scene = nullptr;
};

TEST_F(RenderOrderBlocksTest, RenderOptionsResetTheViewOnlyWhenTheCameraRatioGoes)
{
    struct Case
    {
        uint32_t Before;
        uint32_t After;
        int ViewRects;
        int CameraUpdates;
    };
    // The rows cover the four transitions of bit 8. Kept (0x38 to 0x18) and absent on both sides
    // (0x30 to 0x70) expect no view work. Going away (8 to 0x30) expects one view rectangle and
    // one camera update, while arriving (0x30 to 8) expects the camera update alone.
    const Case cases[] = {
        { UseCameraRatio | 0x30, UseCameraRatio | 0x10, 0, 0 },
        { UseCameraRatio, 0x30, 1, 1 },
        { 0x30, UseCameraRatio, 0, 1 },
        { 0x30, 0x70, 0, 0 },
    };
    OXBehavior* options = Block(RenderOptionsGuid);
    FeedDefaults(options);
    Feed(options, 1, 2);
    Feed(options, 3, 1);
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.Before << " to " << test.After);
        // The recorder is dropped before Render() so that the counts start from zero for the row;
        // otherwise the rectangle of the second row would still be counted in the third. Options
        // must then be preset before the run, since the block compares the old value with the new
        // one.
        render.reset();
        RecordingRenderContext& recording = Render();
        recording.Options = test.Before;
        Feed(options, 0, test.After);
        const auto run = Run(options);
        EXPECT_EQ(run.Result, 0);
        EXPECT_TRUE(run.OutActive);
        EXPECT_EQ(recording.Options, test.After);
        EXPECT_EQ(recording.Shading, 2);
        EXPECT_EQ(recording.Texturing, 1);
        EXPECT_EQ(recording.Wireframe, 1);
        // This one is an ASSERT because the lines below index ViewRects[0], which must exist when
        // the row expects a rectangle.
        ASSERT_EQ(static_cast<int>(recording.ViewRects.size()), test.ViewRects);
        EXPECT_EQ(recording.CameraUpdates, test.CameraUpdates);
        if (test.ViewRects) {
            EXPECT_EQ(recording.ViewRects[0].right, 640.0f);
            EXPECT_EQ(recording.ViewRects[0].bottom, 480.0f);
        }
    }
    // Without a render context the block only passes its activation on.
    context->GetBehaviorContext().CurrentRenderContext = nullptr;
    const auto alone = Run(options);
    EXPECT_EQ(alone.Result, 0);
    EXPECT_TRUE(alone.OutActive);
}

TEST_F(RenderOrderBlocksTest, ZBufferReadAndWriteSetOrClearTheirBits)
{
    OX3dEntity* target = Entity("Target");
    OXBehavior* zbuffer = Block(ZBufferGuid);
    Aim(zbuffer, target);
    // The inputs are positive and the flags negative: a 0 on input 0 sets the always-pass test
    // flag, and a 0 on input 1 sets the no-write flag.
    Feed(zbuffer, 0, 0);
    Feed(zbuffer, 1, 0);
    EXPECT_TRUE(Run(zbuffer).OutActive);
    EXPECT_EQ(target->GetStateFlags() & (DepthTestAlwaysFlag | NoDepthWriteFlag), DepthTestAlwaysFlag | NoDepthWriteFlag);
    // Only input 0 changes here, and input 1 keeps its 0 from before, so the no-write bit must
    // survive while the test bit is cleared.
    Feed(zbuffer, 0, 1);
    Run(zbuffer);
    EXPECT_EQ(target->GetStateFlags() & (DepthTestAlwaysFlag | NoDepthWriteFlag), NoDepthWriteFlag);
    Feed(zbuffer, 1, 1);
    Run(zbuffer);
    EXPECT_EQ(target->GetStateFlags() & (DepthTestAlwaysFlag | NoDepthWriteFlag), 0u);
    Aim(zbuffer, nullptr);
    const auto alone = Run(zbuffer);
    EXPECT_EQ(alone.Result, BlockAccess::TargetError);
    EXPECT_FALSE(alone.OutActive);
}

// The flags go before the priority: one run from "Display First" to
// priority 5 ends at 5.
TEST_F(RenderOrderBlocksTest, RenderOrderWritesTheFlagsBeforeThePriority)
{
    OX3dEntity* target = Drawn("Ordered");
    OXBehavior* order = Block(RenderOrderGuid);
    Aim(order, target);
    FeedDefaults(order);
    Feed(order, 0, 1);
    Feed(order, 2, 5);
    EXPECT_TRUE(Run(order).OutActive);
    EXPECT_TRUE(target->GetStateFlags() & RenderFirstFlag);
    // The priority left by "Display First" is stored rather than written as a constant, so the
    // test relies only on its being the same again at the end and different from 5.
    const int first = target->GetZOrder();
    Feed(order, 0, 0);
    Feed(order, 1, 1);
    Run(order);
    EXPECT_FALSE(target->GetStateFlags() & RenderFirstFlag);
    EXPECT_TRUE(target->GetStateFlags() & RenderLastFlag);
    EXPECT_EQ(target->GetZOrder(), 5);
    // Without this check the 5 above could be a leftover of the first run, which also had 5 on
    // input 2, and would prove nothing about the priority being written.
    EXPECT_NE(first, 5);
    // "Display First" leaves the asked priority aside.
    Feed(order, 0, 1);
    Feed(order, 2, 7);
    Run(order);
    EXPECT_EQ(target->GetZOrder(), first);
}

TEST_F(RenderOrderBlocksTest, ZBufferOnlyBitsFollowTheAttribute)
{
    OX3dEntity* target = Entity("Depth Only");
    const int type = AttributeType("ZBuffer Only");
    ASSERT_EQ(target->SetAttribute(type), 1);
    EXPECT_EQ(target->GetStateFlags() & ZBufferOnlyFlags, ZBufferOnlyFlags);
    // Removing it takes never-last off too, whoever set it.
    target->ModifyStateFlags(RenderFirstFlag, 0);
    ASSERT_EQ(target->RemoveAttribute(type), 1);
    EXPECT_EQ(target->GetStateFlags() & ZBufferOnlyFlags, 0u);
    // Objects of other classes are left alone.
    ZBufferOnlyAttributeCallback(type, 1, nullptr, nullptr);
    // Nothing is asserted for these two calls: the test passes when the callback returns for a
    // null object and for the level, without treating either as a 3D entity.
    ZBufferOnlyAttributeCallback(type, 1, level, nullptr);
}

TEST_F(RenderOrderBlocksTest, UseZInformationMarksTheAttributesObjectsOnLoadAndSetsTheClear)
{
    OX3dEntity* first = Entity("First");
    OX3dEntity* second = Entity("Second");
    const int type = AttributeType("ZBuffer Only");
    first->SetAttribute(type);
    second->SetAttribute(type);
    // Flags lost, as after a reset.
    first->ModifyStateFlags(0, ZBufferOnlyFlags);
    second->ModifyStateFlags(0, ZBufferOnlyFlags);
    OXBehavior* useZ = Block(UseZGuid);
    FeedDefaults(useZ);
    // The recorder must be in place before the load message, because the message writes the clear
    // setting to the render context as well as marking the objects.
    RecordingRenderContext& recording = Render();
    useZ->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(first->GetStateFlags() & ZBufferOnlyFlags, ZBufferOnlyFlags);
    EXPECT_EQ(second->GetStateFlags() & ZBufferOnlyFlags, ZBufferOnlyFlags);
    EXPECT_EQ(recording.ClearBackground, 1);
    // The setting follows the edit message alone; the block is never run in this test.
    Feed(useZ, 0, 0);
    useZ->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(recording.ClearBackground, 0);
}

} // namespace
