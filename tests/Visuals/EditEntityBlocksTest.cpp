// "Edit 2D Entity": the input parameters follow the edited components in
// their fixed order, rebuilt when the setting is edited; what each
// component does; the Integer positions of older compositions; and the
// setting retyped on Load. "Change Sprite Slot" with and without a target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditEntityBlocks.h"
#include "Nu2DVector.h"
#include "OX2dEntity.h"
#include "OXParameterLocal.h"
#include "OXSprite.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID EditGuid(0x7FC54C91, 0x3F486670);
constexpr OXGUID SlotGuid(0x70F8028C, 0x723215E7);
constexpr uint32_t AllButSize = 119;
constexpr uint32_t StickLeft = 0x80000;
constexpr uint32_t StickBottom = 0x400000;

using Names = std::vector<std::string>;

class EditEntityBlocksTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        sprite = OXSprite::Cast(context->CreateObject(OXCID_SPRITE, "Edited"));
        sprite->CreateImage(16, 16, 32, 0);
        edit = BlockOn(EditGuid, sprite);
        ASSERT_NE(edit, nullptr);
    }

    void Edit(uint32_t components)
    {
        SetLocal(edit, 0, components);
        edit->CallCallbackFunction(OXCB_SETTINGSEDITED);
    }

    OXGUID TypeAt(int index) { return edit->GetInputParameter(index)->GetGUID(); }

    OXSprite* sprite = nullptr;
    OXBehavior* edit = nullptr;
};

TEST_F(EditEntityBlocksTest, TheParametersFollowTheEditedComponents)
{
    struct Case
    {
        const char* Setting;
        uint32_t Components;
        Names Expected;
    };
    const Case cases[] = {
        { "default", AllButSize,
          { "Pos X", "Pos Y", "Z Order", "Background", "Pickable", "Clip To Parent", "Stick Left", "Stick Right",
            "Stick Top", "Stick Bottom" } },
        { "Position off", AllButSize & ~EditPosition,
          { "Z Order", "Background", "Pickable", "Clip To Parent", "Stick Left", "Stick Right", "Stick Top",
            "Stick Bottom" } },
        { "Size on", AllButSize | EditSize,
          { "Pos X", "Pos Y", "Z Order", "Background", "Size X", "Size Y", "Pickable", "Clip To Parent",
            "Stick Left", "Stick Right", "Stick Top", "Stick Bottom" } },
        { "all off", 0, {} },
    };
    EXPECT_EQ(InputParameterNames(edit), cases[0].Expected) << "as declared";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Setting);
        Edit(test.Components);
        EXPECT_EQ(InputParameterNames(edit), test.Expected);
    }
}

// Links and values stay with the index: the parameters that were "Pickable"
// and "Clip To Parent" become the sizes, retyped, with their local sources.
TEST_F(EditEntityBlocksTest, SwitchingSizeOnRetypesAndRenamesWhatWasAtItsPlace)
{
    OXParameterLocal* pickableSource = Source(edit, 4);
    Edit(AllButSize | EditSize);
    EXPECT_EQ(TypeAt(4), OXTYPE_FLOAT);
    EXPECT_EQ(TypeAt(5), OXTYPE_FLOAT);
    EXPECT_EQ(TypeAt(6), OXTYPE_BOOL);
    EXPECT_EQ(edit->GetInputParameter(4)->GetDirectSource(), pickableSource);
    EXPECT_STREQ(pickableSource->GetName(), "Size X");
}

TEST_F(EditEntityBlocksTest, EachComponentReadsItsParametersAtItsPlace)
{
    Edit(AllButSize & ~EditPosition);
    FeedDefaults(edit);
    Feed(edit, 0, 7);
    Feed(edit, 4, 1);
    // What was "Clip To Parent" keeps its TRUE at its place.
    Feed(edit, 5, 0);
    Feed(edit, 7, 1);
    sprite->ModifyFlags(static_cast<OX_2DENTITY_FLAGS>(0x100000), static_cast<OX_2DENTITY_FLAGS>(0));
    const auto run = Run(edit);
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(run.OutActive);
    EXPECT_EQ(sprite->GetZOrder(), 7);
    EXPECT_EQ(sprite->GetFlags() & (StickLeft | 0x100000 | StickBottom), StickLeft | StickBottom)
        << "a FALSE stick clears its bit";

    OXBehavior* resize = BlockOn(EditGuid, sprite);
    SetLocal(resize, 0, static_cast<uint32_t>(EditPosition | EditSize));
    resize->CallCallbackFunction(OXCB_SETTINGSEDITED);
    Feed(resize, 0, 3.5f);
    Feed(resize, 1, 4.0f);
    Feed(resize, 2, 20.0f);
    Feed(resize, 3, 10.0f);
    Run(resize);
    NuRect screen;
    sprite->GetRect(screen);
    EXPECT_FLOAT_EQ(screen.left, 3.5f);
    EXPECT_FLOAT_EQ(screen.top, 4.0f);
    EXPECT_FLOAT_EQ(screen.right, 23.5f);
    EXPECT_FLOAT_EQ(screen.bottom, 14.0f);

    Edit(0);
    const auto nothing = Run(edit);
    EXPECT_TRUE(nothing.OutActive);
    Aim(edit, nullptr);
    const auto alone = Run(edit);
    EXPECT_EQ(alone.Result, BlockAccess::TargetError);
    EXPECT_FALSE(alone.OutActive);
}

// Compositions from before positions were floats feed them from Integer
// sources: converted on a plain entity, reported and skipped on a
// homogeneous one, while the other components still apply.
TEST_F(EditEntityBlocksTest, IntegerPositionsOfOlderCompositions)
{
    Edit(EditPosition | EditZOrdering);
    for (int index : { 0, 1 }) {
        edit->GetInputParameter(index)->SetGUID(OXTYPE_INT);
        Feed(edit, index, 12 + index);
    }
    Feed(edit, 2, 3);
    Run(edit);
    Nu2DVector position;
    sprite->GetPosition(position, 0, nullptr);
    EXPECT_FLOAT_EQ(position.x, 12.0f);
    EXPECT_FLOAT_EQ(position.y, 13.0f);

    sprite->SetHomogeneousCoordinates(1);
    sprite->SetPosition(Nu2DVector(1.0f, 1.0f), 0, 0, nullptr);
    Feed(edit, 2, 4);
    console.clear();
    Run(edit);
    sprite->GetPosition(position, 0, nullptr);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_EQ(sprite->GetZOrder(), 4);
    ASSERT_EQ(console.size(), 1u);
    EXPECT_EQ(console[0], "Edit 2D Entity can't stay with 'Integer' for position if coordinates are Homogenous ! "
                          "(Need to Drag'N Drop again)");
}

TEST_F(EditEntityBlocksTest, LoadRetypesAnOlderSettingToTheFirstThreeComponents)
{
    OXParameterLocal* setting = edit->GetLocalParameter(0);
    setting->SetGUID(OXTYPE_INT);
    const int old = 55;
    setting->SetValue(&old, static_cast<int>(sizeof(old)));
    edit->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(setting->GetGUID(), VISUALS_TYPE_SPRITEEDITION);
    uint32_t components = 0;
    ASSERT_EQ(setting->GetValue(&components), OX_OK);
    EXPECT_EQ(components, EditFallbackComponents);
    // A setting of the right type is left as it is.
    SetLocal(edit, 0, 8u);
    edit->CallCallbackFunction(OXCB_LOAD);
    setting->GetValue(&components);
    EXPECT_EQ(components, 8u);
}

TEST_F(EditEntityBlocksTest, ChangeSpriteSlotPicksTheSlotOrReportsTheMissingTarget)
{
    sprite->SetSlotCount(3);
    OXBehavior* slot = BlockOn(SlotGuid, sprite);
    Feed(slot, 0, 2);
    EXPECT_EQ(Run(slot).Result, 0);
    EXPECT_EQ(sprite->GetCurrentSlot(), 2);
    Aim(slot, nullptr);
    const auto alone = Run(slot);
    EXPECT_EQ(alone.Result, BlockAccess::TargetError);
    EXPECT_TRUE(alone.OutActive);
}

} // namespace
