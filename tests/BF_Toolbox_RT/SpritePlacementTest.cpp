// The sprite placement blocks: pins rebuilt from the setting, values of
// cleared flags kept from the entity, the texture windows of both 2D
// blocks and the 3D sprite's pins in their order.
#include "NuRect.h"
#include "OX2dEntity.h"
#include "OXSprite3D.h"
#include "ToolboxFixture.h"

namespace toolboxtest {
namespace {

constexpr OXGUID Set2DSpriteGuid(0x3C392558, 0x419D2680);
constexpr OXGUID Set2DSpriteOldGuid(0x56680B62, 0x23083054);
constexpr OXGUID Set3DSpriteGuid(0x408E30B5, 0x22A07ADA);

// Compares edge by edge, so a failure names the edge that is off. The float comparison allows for
// rounding in sums such as 0.1f + 0.5f.
void ExpectRect(const NuRect& rect, const NuRect& expected)
{
    EXPECT_FLOAT_EQ(rect.left, expected.left);
    EXPECT_FLOAT_EQ(rect.top, expected.top);
    EXPECT_FLOAT_EQ(rect.right, expected.right);
    EXPECT_FLOAT_EQ(rect.bottom, expected.bottom);
}

class SpritePlacementTest : public ToolboxTest
{
protected:
    // A block on its own entity of the class, with the setting edited.
    OXBehavior* SpriteBlock(OXGUID guid, OXObject* entity, int setting)
    {
        // The entity's own script holds the block, which makes that entity the target. The cast is
        // unchecked, so the object passed in must really be an OXBeObject.
        OXBehavior* block = Block(guid, ScriptOf(static_cast<OXBeObject*>(entity)));
        // The local is written first because the callback reads it to rebuild the input pins.
        // Inputs can be fed once this function has returned, not earlier.
        SetLocal(block, 0, setting);
        block->CallCallbackFunction(OXCB_SETTINGSEDITED);
        return block;
    }

    // Makes an entity placed in fractions of the view, from (0.1, 0.2) to (0.4, 0.6), so its size
    // is 0.3 by 0.4. The tests compare against these numbers.
    OX2dEntity* Frame2D(const char* name)
    {
        OX2dEntity* entity = OX2dEntity::Cast(context->CreateObject(OX2dEntity::ClassID, name));
        EXPECT_NE(entity, nullptr);
        entity->SetHomogeneousCoordinates(1);
        entity->SetHomogeneousRect(NuRect(0.1f, 0.2f, 0.4f, 0.6f));
        return entity;
    }
};

// With no flag set there are no pins at all, yet the run still goes through "On" and "Exit On".
// The rectangle and the fraction mode must both survive it.
TEST_F(SpritePlacementTest, SettingZeroKeepsThePlaceInViewFractions)
{
    OX2dEntity* frame = Frame2D("Frame");
    OXBehavior* block = SpriteBlock(Set2DSpriteGuid, frame, 0);
    EXPECT_EQ(block->GetInputParameterCount(), 0);
    EXPECT_EQ(RunNamed(block, { "On" }).Fired, blockharness::Names{ "Exit On" });
    EXPECT_TRUE(frame->IsHomogeneous());
    NuRect rect;
    frame->GetHomogeneousRect(rect);
    ExpectRect(rect, NuRect(0.1f, 0.2f, 0.4f, 0.6f));
}

// Pins exist just for the flags that are set, so with flag 2 alone "Size" sits at index 0. The
// left top corner stays at (0.1, 0.2) and the other corner is moved: 0.1 + 0.5 = 0.6 and 0.2 +
// 0.25 = 0.45.
TEST_F(SpritePlacementTest, OnlySizeTakesTheFirstPin)
{
    OX2dEntity* frame = Frame2D("Frame");
    OXBehavior* block = SpriteBlock(Set2DSpriteGuid, frame, 2);
    EXPECT_EQ(InputParameterNames(block), blockharness::Names{ "Size" });
    Feed(block, 0, Nu2DVector(0.5f, 0.25f));
    RunNamed(block, { "On" });
    NuRect rect;
    frame->GetHomogeneousRect(rect);
    ExpectRect(rect, NuRect(0.1f, 0.2f, 0.6f, 0.45f));
}

// Each pin of this block holds one axis: (0.25, 0.75) is left and right, (0, 0.5) is top and
// bottom. The rectangle takes left, top, right, bottom, so the values have to be interleaved.
TEST_F(SpritePlacementTest, OldBlockBuildsTheWindowFromTwoPairs)
{
    OX2dEntity* frame = Frame2D("Frame");
    OXBehavior* block = SpriteBlock(Set2DSpriteOldGuid, frame, 1);
    EXPECT_EQ(InputParameterNames(block), (blockharness::Names{ "UV Left,Rigth", "UV Top,Bottom" }));
    Feed(block, 0, Nu2DVector(0.25f, 0.75f));
    Feed(block, 1, Nu2DVector(0.0f, 0.5f));
    RunNamed(block, { "On" });
    NuRect window;
    frame->GetSourceRect(window);
    ExpectRect(window, NuRect(0.25f, 0.0f, 0.75f, 0.5f));
}

TEST_F(SpritePlacementTest, SpriteOffsetThenTextureRectangle)
{
    OXSprite3D* sprite = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "Sprite"));
    ASSERT_NE(sprite, nullptr);
    // Gives the sprite a size of its own, so the last check can tell a kept value from one the
    // block has written.
    sprite->SetSize(Nu2DVector(2.0f, 3.0f));
    OXBehavior* block = Block(Set3DSpriteGuid, ScriptOf(sprite));
    block->CallCallbackFunction(OXCB_ATTACH);
    // 15 sets the four lowest flags, which yields five pins because the texture rectangle takes
    // two of them.
    EXPECT_EQ(Local<int>(block, 0), 15);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block),
              (blockharness::Names{ "Position", "Size", "Offset", "UV Left,Top", "UV Rigth,Bottom" }));

    // 3 keeps the offset and texture flags and clears those of position and size, so "Offset"
    // moves from index 2 to index 0 and the feeds below count from there.
    SetLocal(block, 0, 3);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(InputParameterNames(block), (blockharness::Names{ "Offset", "UV Left,Top", "UV Rigth,Bottom" }));
    Feed(block, 0, Nu2DVector(-1.0f, 1.0f));
    Feed(block, 1, Nu2DVector(0.25f, 0.5f));
    Feed(block, 2, Nu2DVector(0.75f, 1.0f));
    EXPECT_EQ(RunNamed(block, { "On" }).Fired, blockharness::Names{ "Exit On" });
    Nu2DVector offset;
    sprite->GetOffset(&offset);
    EXPECT_FLOAT_EQ(offset.x, -1.0f);
    EXPECT_FLOAT_EQ(offset.y, 1.0f);
    // Here a pin holds a corner, not an axis: (0.25, 0.5) is left and top, (0.75, 1) is right and
    // bottom.
    NuRect mapping;
    sprite->GetUVMapping(&mapping);
    ExpectRect(mapping, NuRect(0.25f, 0.5f, 0.75f, 1.0f));
    Nu2DVector size;
    sprite->GetSize(&size);
    EXPECT_FLOAT_EQ(size.x, 2.0f) << "a cleared flag keeps the sprite's value";
}

TEST_F(SpritePlacementTest, WrongTargetIsATargetError)
{
    // The pins are built while the block still has a valid target; the target is taken away
    // afterwards, so the error belongs to the run.
    OXBehavior* block = SpriteBlock(Set2DSpriteGuid, Frame2D("Frame"), 7);
    Aim(block, nullptr);
    const auto run = RunNamed(block, { "On" });
    EXPECT_EQ(run.Result, OXBR_TARGETERROR);
    // The exit fires in spite of the error, so a graph waiting on it goes on.
    EXPECT_EQ(run.Fired, blockharness::Names{ "Exit On" });
}

} // namespace
} // namespace toolboxtest
