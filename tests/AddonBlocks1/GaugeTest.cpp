// "Gauge": the bars and source rectangles of its orientations, and the
// block on a 2D entity and a sprite: on, pause, off with the rectangle
// restored, detach, a change of target, and the first version's layout.
#include <gtest/gtest.h>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "GaugeBlock.h"
#include "OX2dEntity.h"
#include "OXBuiltinParameterTypes.h"
#include "OXScene.h"
#include "OXSprite.h"

namespace {

using blockharness::NamedRun;
using blockharness::Names;

// The bar arithmetic is checked first on ComputeGaugeBar alone, then the block is driven frame by
// frame on real entities. Frame makes an entity with a known rectangle, GaugeOn puts a block on it
// at half progression without starting it, and each RunNamed call is one run with the named inputs
// active. The state that matters between runs is the rectangle the block keeps from when it was
// turned on: every bar is computed from it, and turning off, detaching, resetting or changing the
// target has to give the entity its rectangle back.
constexpr OX_CLASSID Class2dEntity = 27;
enum GaugeParameters { ProgressionParameter = 0, OrientationParameter, StretchParameter };

// Rect is the bar on screen, and Source is the part of the picture it shows, in pixels.
struct BarCase
{
    int Orientation;
    float Progression;
    NuRect Rect;
    NuRect Source;
};

void ExpectRect(const NuRect& actual, const NuRect& expected)
{
    EXPECT_FLOAT_EQ(actual.left, expected.left);
    EXPECT_FLOAT_EQ(actual.top, expected.top);
    EXPECT_FLOAT_EQ(actual.right, expected.right);
    EXPECT_FLOAT_EQ(actual.bottom, expected.bottom);
}

TEST(GaugeBarTest, OrientationsShrinkTheSavedRectangle)
{
    // The saved rectangle is 200 × 20. Orientation 4 at 0.5 keeps the left edge and 100 of the
    // width, while 2 puts those 100 to the left of the saved rectangle, from 0 to 100. Orientation
    // 8 at 0.25 likewise puts its 5 rows above the saved top edge, and 1 shrinks both ways about
    // the centre.
    const NuRect saved(100, 100, 300, 120);
    for (const BarCase& bar : {
             BarCase{ 4, 0.5f, NuRect(100, 100, 200, 120), NuRect(0, 0, 32, 16) },
             BarCase{ 2, 0.5f, NuRect(0, 100, 100, 120), NuRect(0, 0, 32, 16) },
             BarCase{ 1, 0.5f, NuRect(150, 105, 250, 115), NuRect(16, 4, 48, 12) },
             BarCase{ 8, 0.25f, NuRect(100, 95, 300, 100), NuRect(0, 0, 64, 4) },
             BarCase{ 16, 0.25f, NuRect(100, 100, 300, 105), NuRect(0, 0, 64, 4) },
             BarCase{ 32, 0.5f, NuRect(100, 105, 300, 115), NuRect(0, 4, 64, 12) },
             BarCase{ 64, 0.5f, NuRect(150, 100, 250, 120), NuRect(16, 0, 48, 16) },
             // Combinations keep the whole rectangle.
             BarCase{ 6, 0.5f, NuRect(100, 100, 300, 120), NuRect(0, 0, 64, 16) },
             BarCase{ 4, 0.0f, NuRect(100, 100, 100, 120), NuRect(0, 0, 0, 16) },
             BarCase{ 4, 0.25f, NuRect(100, 100, 150, 120), NuRect(0, 0, 16, 16) },
         }) {
        SCOPED_TRACE(testing::Message() << bar.Orientation << " at " << bar.Progression);
        // The picture is taken as 64 × 16, so half its width is 32 and a quarter of its height is
        // 4.
        const GaugeBar computed = ComputeGaugeBar(saved, bar.Progression, bar.Orientation, 64, 16);
        ExpectRect(computed.Rect, bar.Rect);
        ExpectRect(computed.Source, bar.Source);
    }
}

class GaugeTest : public addontest::AddonTest
{
protected:
    // The entity is not added to the level here; a test that needs it in the scene does that
    // itself.
    OX2dEntity* Frame(const char* name, OX_CLASSID classId = Class2dEntity)
    {
        auto* entity = OX2dEntity::Cast(context->CreateObject(classId, name));
        EXPECT_NE(entity, nullptr);
        entity->SetRect(NuRect(100, 100, 300, 120));
        entity->Show(OX_SHOW);
        return entity;
    }

    // The orientation stays at its default, for which the tests expect the left edge to hold still
    // while the right one moves.
    OXBehavior* GaugeOn(OX2dEntity* entity)
    {
        OXBehavior* block = Block(GaugeGuid, ScriptOf(entity));
        FeedDefaults(block);
        Feed(block, ProgressionParameter, 0.5f);
        return block;
    }

    static NuRect RectOf(OX2dEntity* entity)
    {
        NuRect rect;
        entity->GetRect(rect);
        return rect;
    }
};

TEST_F(GaugeTest, RunsPausesAndGivesTheRectangleBack)
{
    OX2dEntity* bar = Frame("Bar");
    OXBehavior* block = GaugeOn(bar);
    // Pause before On only fires its output.
    NamedRun run = RunNamed(block, { "Pause/Resume" });
    EXPECT_EQ(run.Fired, Names{ "Exit Pause/Resume" });
    EXPECT_EQ(run.Result, BlockAccess::Done);
    ExpectRect(RectOf(bar), NuRect(100, 100, 300, 120));

    run = RunNamed(block, { "On" });
    EXPECT_EQ(run.Fired, Names{ "Exit On" });
    // While on, the block asks to be run again in the next frame, which is how it follows a
    // changing progression.
    EXPECT_EQ(run.Result, BlockAccess::ActivateNextFrame);
    ExpectRect(RectOf(bar), NuRect(100, 100, 200, 120));
    // Growing, frame by frame; "On" again keeps the saved rectangle.
    Feed(block, ProgressionParameter, 0.75f);
    RunNamed(block, { "On" });
    // The width is 0.75 of the saved 200. Had the second "On" saved the bar as drawn, 100 wide,
    // the right edge would be at 175.
    ExpectRect(RectOf(bar), NuRect(100, 100, 250, 120));
    // Paused, the bar stays as drawn.
    RunNamed(block, { "Pause/Resume" });
    Feed(block, ProgressionParameter, 0.25f);
    // A paused gauge does not ask for another frame and ignores the new progression.
    EXPECT_EQ(RunNamed(block).Result, BlockAccess::Done);
    ExpectRect(RectOf(bar), NuRect(100, 100, 250, 120));
    RunNamed(block, { "Pause/Resume" });
    // Resuming draws in the same run, with the value fed during the pause: 100 + 0.25 · 200 = 150.
    ExpectRect(RectOf(bar), NuRect(100, 100, 150, 120));

    run = RunNamed(block, { "Off" });
    EXPECT_EQ(run.Fired, Names{ "Exit Off" });
    EXPECT_EQ(run.Result, BlockAccess::Done);
    ExpectRect(RectOf(bar), NuRect(100, 100, 300, 120));
    // Once off, a run without inputs must not start the gauge again.
    EXPECT_EQ(RunNamed(block).Result, BlockAccess::Done);
}

TEST_F(GaugeTest, ShowsThePartOfASpritesPictureAndRestoresOnDetach)
{
    auto* sprite = dynamic_cast<OXSprite*>(Frame("Picture", OXCID_SPRITE));
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->CreateImage(64, 16, 32, 0));
    // Set again after the image is made, so that the numbers below do not depend on what that call
    // does to the rectangle.
    sprite->SetRect(NuRect(100, 100, 300, 120));
    OXBehavior* block = GaugeOn(sprite);
    Feed(block, ProgressionParameter, 0.25f);
    // Without stretching, the picture is cropped along with the bar: a quarter of 64 pixels gives
    // a source 16 wide.
    Feed(block, StretchParameter, 0);
    RunNamed(block, { "On" });
    ExpectRect(RectOf(sprite), NuRect(100, 100, 150, 120));
    EXPECT_TRUE(sprite->IsUsingSourceRect());
    NuRect source;
    sprite->GetSourceRect(source);
    ExpectRect(source, NuRect(0, 0, 16, 16));
    block->CallCallbackFunction(OXCB_DETACH);
    ExpectRect(RectOf(sprite), NuRect(100, 100, 300, 120));
    // Giving back the rectangle alone would leave the sprite cropped, so the use of the source
    // rectangle must end too.
    EXPECT_FALSE(sprite->IsUsingSourceRect());
}

TEST_F(GaugeTest, AChangedTargetGetsItsRectangleBack)
{
    OX2dEntity* first = Frame("First");
    OX2dEntity* second = Frame("Second");
    second->SetRect(NuRect(0, 0, 40, 10));
    OXBehavior* block = GaugeOn(first);
    RunNamed(block, { "On" });
    ExpectRect(RectOf(first), NuRect(100, 100, 200, 120));
    // A target parameter now names the second frame: the first is put back.
    Aim(block, second);
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(block->GetLocalParameterCount(), 4);
    ExpectRect(RectOf(first), NuRect(100, 100, 300, 120));
    // The gauge is still on after the change of target, so a run without inputs draws on the
    // second frame: half of 40 is 20.
    RunNamed(block);
    ExpectRect(RectOf(second), NuRect(0, 0, 20, 10));
    // Reset gives the second its own back.
    block->CallCallbackFunction(OXCB_RESET);
    ExpectRect(RectOf(second), NuRect(0, 0, 40, 10));
}

// An entity the scene keeps an initial state of gets that state back, not
// the rectangle the gauge saved.
TEST_F(GaugeTest, OffGivesBackTheScenesInitialState)
{
    OX2dEntity* bar = Frame("Kept");
    bar->SetRect(NuRect(10, 10, 50, 20));
    level->AddObject(bar);
    OXScene* scene = context->GetCurrentScene();
    ASSERT_NE(scene, nullptr);
    // The initial value below is kept by the scene, so the entity has to belong to it first.
    ASSERT_TRUE(bar->IsInScene(scene));
    scene->SetObjectInitialValue(bar, bar->Save(nullptr, 0xFFFFFFFF));
    // The rectangle now differs from the initial state, so the result of "Off" tells which of the
    // two was given back.
    bar->SetRect(NuRect(100, 100, 300, 120));
    OXBehavior* block = GaugeOn(bar);
    RunNamed(block, { "On" });
    ExpectRect(RectOf(bar), NuRect(100, 100, 200, 120));
    RunNamed(block, { "Off" });
    ExpectRect(RectOf(bar), NuRect(10, 10, 50, 20));
}

TEST_F(GaugeTest, TheFirstVersionDrawsFromAttachOn)
{
    OX2dEntity* bar = Frame("Old");
    OXBehavior* block = GaugeOn(bar);
    block->SetVersion(GaugeFirstVersion);
    // Counting down keeps the remaining indices valid as parameters are removed; only the first
    // local parameter stays.
    for (int local = block->GetLocalParameterCount() - 1; local > 0; --local)
        context->DestroyObject(block->RemoveLocalParameter(local));
    // Attaching is signalled again after the version and the locals have changed, so the block
    // sets itself up from this layout.
    block->CallCallbackFunction(OXCB_ATTACH);
    // Without "On" it draws; "Off" only fires.
    EXPECT_EQ(RunNamed(block).Result, BlockAccess::ActivateNextFrame);
    ExpectRect(RectOf(bar), NuRect(100, 100, 200, 120));
    EXPECT_EQ(RunNamed(block, { "Off" }).Fired, Names{ "Exit Off" });
    // The bar stays drawn after "Off" in this version; here it is the reset that gives the
    // rectangle back.
    ExpectRect(RectOf(bar), NuRect(100, 100, 200, 120));
    block->CallCallbackFunction(OXCB_RESET);
    ExpectRect(RectOf(bar), NuRect(100, 100, 300, 120));
}

} // namespace
