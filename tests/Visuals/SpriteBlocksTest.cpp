// "Sprite Movie Player": the half-open slot ranges forwards and backwards,
// ends held to the slots, equal ends, durations that end the block, the
// integer "Duration" of older behaviours and "Loop". "Sprite Multi Angle":
// the picture by the side the viewer looks from, the mirrored sectors, a
// full turn, a picture without texture, and its companions made once.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "NuRect.h"
#include "OXSceneParameterTypes.h"
#include "OXSprite.h"
#include "OXSprite3D.h"
#include "OXTexture.h"
#include "SpriteBlocks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID MoviePlayerGuid(0x4C1D16AC, 0x1877604A);
constexpr OXGUID MultiAngleGuid(0x1EF926BD, 0x01AD167F);
enum MovieInputs { DurationInput = 0, LoopInput = 1, StartInput = 2, EndInput = 3 };
enum MoviePins { OnInput = 0, OffInput = 1, SlotComplete = 0, MovieComplete = 1 };
constexpr float Pi = 3.14159265f;

class MoviePlayerTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        if (HasFatalFailure())
            return;
        sprite = OXSprite::Cast(context->CreateObject(OXCID_SPRITE, "Movie"));
        ASSERT_NE(sprite, nullptr);
        ASSERT_EQ(sprite->SetSlotCount(10), 1);
        block = BlockOn(MoviePlayerGuid, sprite);
    }

    void Ready()
    {
        FeedDefaults(block);
        Aim(block, sprite);
    }

    // The slots set over the frames: "On", then each frame of the delta.
    std::vector<int> Play(int frames, float delta)
    {
        std::vector<int> slots;
        SetDeltaTime(delta);
        for (int frame = 0; frame < frames; ++frame) {
            const auto run = RunWith(block, frame == 0 ? std::initializer_list<int>{ OnInput }
                                                       : std::initializer_list<int>{});
            if (run.Outputs[SlotComplete])
                slots.push_back(Output<int>(block, 0));
        }
        return slots;
    }

    OXSprite* sprite = nullptr;
    OXBehavior* block = nullptr;
};

TEST_F(MoviePlayerTest, TheRangeIsHalfOpenForwardsAndBackwards)
{
    struct Case
    {
        int Start;
        int End;
        float Duration;
        std::vector<int> Slots;
    };
    const Case cases[] = {
        { 2, 6, 400.0f, { 2, 3, 4, 5, 2 } },
        { 6, 2, 400.0f, { 5, 4, 3, 2, 5 } },
        { 50, 0, 1000.0f, { 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 9 } },
        { 0, 0, 1000.0f, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0 } },
        { -4, 3, 300.0f, { 0, 1, 2, 0 } },
    };
    Ready();
    for (const Case& test : cases) {
        Feed(block, StartInput, test.Start);
        Feed(block, EndInput, test.End);
        Feed(block, DurationInput, test.Duration);
        const int frames = static_cast<int>(test.Slots.size());
        // A hair over each slot's time, so that rounding never holds a slot.
        const float slotTime = test.Duration / static_cast<float>(frames - 1) * 1.0001f;
        EXPECT_EQ(Play(frames, slotTime), test.Slots) << test.Start << " to " << test.End;
        EXPECT_EQ(sprite->GetCurrentSlot(), test.Slots.back());
    }
}

// Equal ends set the slot once after "On", yet every pass still completes.
TEST_F(MoviePlayerTest, EqualEndsSetTheirSlotOnceAndStillCompleteEachPass)
{
    Ready();
    Feed(block, StartInput, 3);
    Feed(block, EndInput, 3);
    Feed(block, DurationInput, 100.0f);
    SetDeltaTime(30.0f);
    int completes = 0;
    std::vector<int> slots;
    for (int frame = 0; frame < 10; ++frame) {
        const auto run = RunWith(block, frame == 0 ? std::initializer_list<int>{ OnInput }
                                                   : std::initializer_list<int>{});
        EXPECT_EQ(run.Result, BlockAccess::ActivateNextFrame);
        completes += run.Outputs[MovieComplete] ? 1 : 0;
        if (run.Outputs[SlotComplete])
            slots.push_back(Output<int>(block, 0));
    }
    EXPECT_EQ(slots, std::vector<int>{ 3 });
    EXPECT_EQ(completes, 2) << "at 120 and 210 ms";
}

// A duration of 0 or below ends the block at once without touching the
// sprite (a negative one would otherwise never leave its loop); without
// "Loop" the frame that passes the end completes the movie and ends the
// block on its last slot; "Off" ends it where it is.
TEST_F(MoviePlayerTest, DurationsNotAboveZeroAndTheEndOfAPassEndTheBlock)
{
    Ready();
    sprite->SetCurrentSlot(7);
    for (float duration : { 0.0f, -250.0f }) {
        Feed(block, DurationInput, duration);
        EXPECT_EQ(RunWith(block, { OnInput }).Result, BlockAccess::Done) << duration;
        EXPECT_EQ(sprite->GetCurrentSlot(), 7);
    }
    Feed(block, DurationInput, 200.0f);
    Feed(block, LoopInput, 0);
    SetDeltaTime(150.0f);
    RunWith(block, { OnInput });
    EXPECT_EQ(RunWith(block, {}).Result, BlockAccess::ActivateNextFrame);
    EXPECT_EQ(sprite->GetCurrentSlot(), 7);
    const auto last = RunWith(block, {});
    EXPECT_EQ(last.Result, BlockAccess::Done);
    EXPECT_TRUE(last.Outputs[MovieComplete]);
    EXPECT_EQ(sprite->GetCurrentSlot(), 7);
    EXPECT_EQ(RunWith(block, { OffInput }).Result, BlockAccess::Done);

    // Aimed at what is no sprite.
    Aim(block, owner);
    EXPECT_EQ(RunWith(block, { OnInput }).Result, BlockAccess::TargetError);
}

// A behaviour saved when "Duration" was an integer reads it as one.
TEST_F(MoviePlayerTest, AnIntegerDurationOfOlderBehavioursIsRead)
{
    block->GetInputParameter(DurationInput)->SetGUID(OXTYPE_INT);
    Ready();
    Feed(block, DurationInput, 1000);
    EXPECT_EQ(Play(3, 100.0f), (std::vector<int>{ 0, 1, 2 }));
}

class MultiAngleTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        if (HasFatalFailure())
            return;
        Render().Viewpoint = Entity("Eye");
        block = Block(MultiAngleGuid);
        for (int added = 0; added < 3; ++added)
            block->CreateInputParameter("Picture", OXTYPE_TEXTURE);
        FeedDefaults(block);
        for (int picture = 0; picture < 4; ++picture) {
            const std::string name = "Angle" + std::to_string(picture);
            pictures.push_back(AsTexture(context->CreateObject(OXCID_TEXTURE, name.c_str())));
            FeedObject(block, 5 + picture, pictures.back());
        }
        block->CallCallbackFunction(CallbackCreate);
        block->CallCallbackFunction(OXCB_ATTACH);
    }

    OXSprite3D* Sprite() { return OXSprite3D::Cast(block->GetLocalParameterObject(0)); }
    OXMaterial* Material() { return AsMaterial(block->GetLocalParameterObject(1)); }

    // The texture shown with the viewer at (dx, height, dz) from the sprite,
    // and whether it is mirrored.
    std::pair<OXTexture*, bool> ShownFrom(float dx, float dz, float height = 0.0f)
    {
        Render().Viewpoint->SetPosition(dx, height, dz);
        Run(block);
        NuRect mapping;
        Sprite()->GetUVMapping(&mapping);
        return { Material()->GetTexture(0), mapping.left == 1.0f };
    }

    OXBehavior* block = nullptr;
    std::vector<OXTexture*> pictures;
};

TEST_F(MultiAngleTest, EachQuadrantShowsItsPictureWhateverTheHeight)
{
    ASSERT_NE(Sprite(), nullptr);
    EXPECT_EQ(Sprite()->GetMode(), 2);
    EXPECT_FALSE(owner->IsVisible()) << "the sprite stands in for it";
    const std::pair<float, float> sides[4] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
    for (int picture = 0; picture < 4; ++picture) {
        const auto [texture, mirrored] = ShownFrom(sides[picture].first, sides[picture].second, 50.0f * picture);
        EXPECT_EQ(texture, pictures[static_cast<size_t>(picture)]) << picture;
        EXPECT_FALSE(mirrored);
    }
    block->CallCallbackFunction(OXCB_DETACH);
    EXPECT_TRUE(owner->IsVisible());
}

// Four pictures mirrored: six sectors, the last two showing pictures 2 and
// 1 flipped; a full turn counts as the last sector, never one past it.
TEST_F(MultiAngleTest, MirroringCutsTheTurnIntoSixSectors)
{
    for (int sector = 0; sector < 6; ++sector) {
        const float angle = (static_cast<float>(sector) + 0.5f) * 2.0f * Pi / 6.0f;
        const MultiAnglePicture shown = MultiAnglePictureFor(angle, 4, true);
        const int expected[6] = { 0, 1, 2, 3, 2, 1 };
        EXPECT_EQ(shown.Index, expected[sector]) << sector;
        EXPECT_EQ(shown.Mirrored, sector >= 4) << sector;
    }
    EXPECT_EQ(MultiAnglePictureFor(2.0f * Pi, 4, false).Index, 3);
    EXPECT_EQ(MultiAnglePictureFor(2.0f * Pi, 4, true).Index, 1);
    EXPECT_EQ(MultiAnglePictureFor(3.0f, 1, true).Index, 0);
    EXPECT_FALSE(MultiAnglePictureFor(3.0f, 1, true).Mirrored);

    Feed(block, 4, 1);
    // atan2(1, -1) + pi = 7/4 pi: sector 5.
    const auto [texture, mirrored] = ShownFrom(-1.0f, 1.0f);
    EXPECT_EQ(texture, pictures[1]);
    EXPECT_TRUE(mirrored);
}

TEST_F(MultiAngleTest, APictureWithoutTextureLeavesTheSpriteAsItWas)
{
    EXPECT_EQ(ShownFrom(1.0f, 1.0f).first, pictures[2]);
    FeedObject(block, 5 + 3, nullptr);
    EXPECT_EQ(ShownFrom(-1.0f, 1.0f).first, pictures[2]);
}

TEST_F(MultiAngleTest, CreateAndLoadKeepOneSpriteAndOneMaterial)
{
    OXSprite3D* sprite = Sprite();
    OXMaterial* material = Material();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetTexture(0), pictures[0]);
    EXPECT_EQ(sprite->GetMaterial(), material);
    const int sprites = context->GetObjectsCountByClassID(OXCID_SPRITE3D);
    const int materials = context->GetObjectsCountByClassID(OXCID_MATERIAL);
    block->CallCallbackFunction(OXCB_LOAD);
    block->CallCallbackFunction(CallbackCreate);
    EXPECT_EQ(Sprite(), sprite);
    EXPECT_EQ(Material(), material);
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_SPRITE3D), sprites);
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_MATERIAL), materials);
    const OX_ID spriteId = sprite->GetID();
    block->CallCallbackFunction(CallbackDelete);
    EXPECT_EQ(context->GetObjectA(spriteId), nullptr);
}

} // namespace
