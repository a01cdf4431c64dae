// "Light Sprite" with the sprite and material it makes and takes back, and
// "Light Color Progression" step by step in its three modes, with the
// parameter its Load retypes.
#include <cstdint>
#include <cstring>

#include "LightsFixture.h"
#include "Nu2DVector.h"
#include "OXBuiltinParameterTypes.h"
#include "OXMaterial.h"
#include "OXParameterIn.h"
#include "OXSprite3D.h"
#include "OXTexture.h"

namespace {

using namespace lightstest;

// Mirrors the block's first local parameter byte for byte. It holds object IDs, not pointers, so a
// deleted object shows up as a failed lookup.
struct SpriteRecord
{
    int32_t Sprite;
    int32_t Material;
    int32_t Running;
};
// Record and SetLocal copy this struct as raw bytes, so padding or an added field would misplace
// the values.
static_assert(sizeof(SpriteRecord) == 12);

class LightSpriteTest : public LightsTest
{
protected:
    void SetUp() override
    {
        LightsTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the lines below would work on a fixture that is not ready.
        if (HasFatalFailure())
            return;
        light = Light("Lamp", NuVector(3, 4, 5));
        sprite = On(light, LightSpriteGuid);
        sprite->CallCallbackFunction(7);
    }

    // Reads the local afresh at each call, so a test sees what the latest callback or run has
    // stored. A test that needs the earlier state must keep a copy.
    SpriteRecord Record()
    {
        SpriteRecord record{};
        OXParameterLocal* local = sprite->GetLocalParameter(0);
        EXPECT_EQ(local->GetDataSize(), static_cast<int>(sizeof(record)));
        local->GetValue(&record);
        return record;
    }

    // Looks the ID up again each time and gives null once the sprite is gone, which the deletion
    // test relies on.
    OXSprite3D* Glow() { return OXSprite3D::Cast(context->GetObjectA(Record().Sprite)); }
    OXMaterial* GlowMaterial() { return dynamic_cast<OXMaterial*>(context->GetObjectA(Record().Material)); }

    // Each lookup continues from the object found before, so several objects of one name are all
    // counted and the loop ends at null.
    int CountNamed(const char* name)
    {
        int count = 0;
        for (OXObject* found = context->GetObjectByName(name); found; found = context->GetObjectByName(name, found))
            ++count;
        return count;
    }

    OXLight* light = nullptr;
    OXBehavior* sprite = nullptr;
};

TEST_F(LightSpriteTest, CreateMakesAHiddenSpriteWithAnAdditiveMaterial)
{
    OXSprite3D* glow = Glow();
    OXMaterial* material = GlowMaterial();
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(glow->GetName(), "DOL Sprite3D");
    EXPECT_STREQ(material->GetName(), "DOL Material");
    EXPECT_EQ(Record().Running, 0);
    // Comparing with the whole mask requires all three bits, 0x20, 0x02 and 0x01; testing for
    // non-zero would accept any one of them.
    for (OXObject* made : { static_cast<OXObject*>(glow), static_cast<OXObject*>(material) })
        EXPECT_EQ(made->GetObjectFlags() & 0x23u, 0x23u);
    EXPECT_FALSE(glow->IsVisible());
    EXPECT_FALSE(glow->IsPickable());
    EXPECT_EQ(glow->GetMaterial(), material);
    EXPECT_TRUE(material->AlphaBlendEnabled());
    EXPECT_FALSE(material->ZWriteEnabled());
    EXPECT_EQ(material->GetSourceBlend(), 2);
    EXPECT_EQ(material->GetDestBlend(), 2);
    ExpectColor(material->GetDiffuse(), NuColor(0, 0, 0, 0.9f));
}

// Range 200 at 50 %: a sprite of 100 by 100 at the light, coloured by the
// light's colour clamped and on 8-bit steps.
TEST_F(LightSpriteTest, OnShowsTheGlowAtTheLightWithItsColourAndSize)
{
    OXTexture* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Glow Texture"));
    light->SetRange(200.0f);
    // Each channel tests another rule: 1.2 is held to 1, -0.1 to 0, and 0.5 * 255 = 127.5 drops to
    // 127. The light's alpha of 0.3 is not carried over, as the diffuse colour is expected to have
    // alpha 1.
    light->SetColor(NuColor(1.2f, 0.5f, -0.1f, 0.3f));
    FeedObject(sprite, 0, texture);
    Feed(sprite, 1, 0.5f);
    const blockharness::BlockRun on = RunWith(sprite, { 0 });
    // This result keeps the block running in the following frames, which lets the glow follow the
    // light with no further input.
    EXPECT_EQ(on.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_TRUE(on.OutActive);
    EXPECT_EQ(Record().Running, 1);
    OXSprite3D* glow = Glow();
    Nu2DVector size;
    glow->GetSize(&size);
    EXPECT_FLOAT_EQ(size.x, 100.0f);
    EXPECT_FLOAT_EQ(size.y, 100.0f);
    EXPECT_TRUE(glow->IsVisible());
    ExpectColor(GlowMaterial()->GetDiffuse(), NuColor(1.0f, 127.0f / 255.0f, 0.0f, 1.0f));
    EXPECT_EQ(GlowMaterial()->GetTexture(0), texture);

    // The glow follows the light; its colour waits for the next "On".
    light->SetPosition(-1.0f, 2.0f, 8.0f);
    light->SetColor(NuColor(0, 0, 1, 1));
    // A frame with no input active: the position is renewed, while the blue set just before must
    // not show up.
    RunWith(sprite, {});
    NuVector position;
    glow->GetPosition(&position);
    EXPECT_FLOAT_EQ(position.x, -1.0f);
    EXPECT_FLOAT_EQ(position.z, 8.0f);
    ExpectColor(GlowMaterial()->GetDiffuse(), NuColor(1.0f, 127.0f / 255.0f, 0.0f, 1.0f));

    const blockharness::BlockRun off = RunWith(sprite, { 1 });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_TRUE(off.OutActive);
    EXPECT_FALSE(glow->IsVisible());
    EXPECT_EQ(Record().Running, 0);
    // Pausing a block already switched off must not bring the glow back.
    sprite->CallCallbackFunction(OXCB_PAUSE);
    EXPECT_FALSE(glow->IsVisible());
}

// Load without Delete takes back the objects the record names; the objects
// of another block, or of no block, are never taken or touched.
TEST_F(LightSpriteTest, LoadTakesItsObjectsBackAndLeavesOthersAlone)
{
    const SpriteRecord first = Record();
    // Loading twice shows that repetition adds nothing: the IDs stay the same and there is still
    // one object of each name.
    sprite->CallCallbackFunction(OXCB_LOAD);
    sprite->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Record().Sprite, first.Sprite);
    EXPECT_EQ(Record().Material, first.Material);
    EXPECT_EQ(CountNamed("DOL Sprite3D"), 1);
    EXPECT_EQ(CountNamed("DOL Material"), 1);

    OXSprite3D* stranger = OXSprite3D::Cast(context->CreateObject(OXCID_SPRITE3D, "DOL Sprite3D"));
    stranger->Show(OX_HIDE);
    // Only the sprite's ID is replaced. The material still belongs to the block, so the test can
    // tell whether each object is judged by itself.
    SpriteRecord foreign = first;
    foreign.Sprite = static_cast<int32_t>(stranger->GetID());
    SetLocal(sprite, 0, foreign);
    // The stranger has the right class and the right name, so the refusal must rest on something
    // else that tells whose object it is. That it stays hidden shows that the run stopped before
    // touching it.
    EXPECT_EQ(RunWith(sprite, { 0 }).Result, OXBR_PARAMETERERROR);
    EXPECT_FALSE(stranger->IsVisible());
    sprite->CallCallbackFunction(OXCB_LOAD);
    // Load gives up the foreign ID for another sprite but keeps the material, which was the
    // block's own.
    EXPECT_NE(Record().Sprite, foreign.Sprite);
    EXPECT_EQ(Record().Material, first.Material);

    // After this callback the two objects the record names are gone, while the stranger of the
    // same name is still found.
    sprite->CallCallbackFunction(2);
    EXPECT_EQ(Glow(), nullptr);
    EXPECT_EQ(GlowMaterial(), nullptr);
    EXPECT_NE(context->GetObjectA(stranger->GetID()), nullptr);
}

TEST_F(LightSpriteTest, ARecordTooShortIsRefused)
{
    // Five bytes are fewer than the twelve of the record, so a block that read a whole record
    // would run past the stored data. Running gives an error, and pausing must cope with the same
    // data and return 0.
    const uint8_t shortRecord[5] = {};
    sprite->SetLocalParameterValue(0, shortRecord, static_cast<int>(sizeof(shortRecord)));
    EXPECT_EQ(RunWith(sprite, { 0 }).Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(sprite->CallCallbackFunction(OXCB_PAUSE), 0);
}

class LightColorProgressionTest : public LightsTest
{
protected:
    void SetUp() override
    {
        LightsTest::SetUp();
        if (HasFatalFailure())
            return;
        light = Light("Lamp");
        progression = Block(LightColorProgressionGuid, Script(light));
        // Inputs 2 and 3 are the two colours and are the same for all tests; input 0, the duration
        // or step count, is left to each test because its type depends on the mode.
        Feed(progression, 2, start);
        Feed(progression, 3, end);
    }

    // One loop step: "In" first, "Loop In" after.
    blockharness::BlockRun Loop(bool first) { return RunWith(progression, { first ? 0 : 1 }); }

    // Red and green rise while blue falls, and the alphas differ, so swapped colours or an alpha
    // blended too early would be noticed.
    const NuColor start = NuColor(0.0f, 0.4f, 1.0f, 0.5f);
    const NuColor end = NuColor(1.0f, 0.8f, 0.0f, 1.0f);
    OXLight* light = nullptr;
    OXBehavior* progression = nullptr;
};

// 1000 ms in frames of 250 ms: 0, 1/4 and 1/2 of the way, then the end
// colour itself on the step that fires "Out".
TEST_F(LightColorProgressionTest, TimeModeEndsOnTheEndColour)
{
    Feed(progression, 0, 1000.0f);
    SetDeltaTime(250.0f);
    // Half way, red is 0.5, green 0.4 + 0.4 * 0.5 = 0.6 and blue 0.5. Alpha stays at the start
    // colour's 0.5 through these steps and changes only when the end colour is set.
    const float shares[] = { 0.0f, 0.25f, 0.5f };
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const blockharness::BlockRun run = Loop(step == 0);
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ false, true }));
        const float y = shares[step];
        ExpectColor(light->GetColor(), NuColor(start.r + (end.r - start.r) * y, start.g + (end.g - start.g) * y,
                                               start.b + (end.b - start.b) * y, start.a));
    }
    // Four frames of 250 ms make up the 1000, so the fourth step is the last. It sets the end
    // colour directly, not the share of 3/4 that the pattern of earlier steps would give.
    const blockharness::BlockRun last = Loop(false);
    EXPECT_EQ(last.Outputs, (std::vector<bool>{ true, false }));
    ExpectColor(light->GetColor(), end);

    // A duration of 0 sets the end colour at once.
    light->SetColor(start);
    Feed(progression, 0, 0.0f);
    // The first step is also the last here: "Out" fires at once and the loop output stays silent,
    // with no division by the duration showing in the colour.
    EXPECT_EQ(Loop(true).Outputs, (std::vector<bool>{ true, false }));
    ExpectColor(light->GetColor(), end);
}

// Steps scale "Start Color" from black; "End Color" is not used.
TEST_F(LightColorProgressionTest, StepModeScalesTheStartColour)
{
    // The mode is stored first, because the callback for edited settings acts on it and gives
    // input 0 its new name and type. Only after that can an integer be fed to the input.
    SetLocal(progression, 1, 0);
    progression->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_STREQ(progression->GetInputParameter(0)->GetName(), "Steps");
    EXPECT_EQ(progression->GetInputParameter(0)->GetGUID(), OXTYPE_INT);
    Feed(progression, 0, 4);
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        const blockharness::BlockRun run = Loop(step == 0);
        // Shares are 0, 1/4, 1/2 and 3/4, so the last of four steps fires "Out" at 3/4 of the
        // start colour: green 0.3 and blue 0.75. Full strength is not reached in this mode unless
        // the step count is 0.
        const float y = static_cast<float>(step) / 4.0f;
        ExpectColor(light->GetColor(), NuColor(start.r * y, start.g * y, start.b * y, start.a));
        EXPECT_EQ(run.Outputs, (std::vector<bool>{ step == 3, step != 3 }));
    }
    Feed(progression, 0, 0);
    Loop(true);
    ExpectColor(light->GetColor(), start);
}

// A behaviour saved at 0x00010004 with an integer duration keeps it, in
// whole milliseconds; one whose duration is already a time is raised to
// 0x00010005.
TEST_F(LightColorProgressionTest, OlderBehavioursKeepTheirIntegerDuration)
{
    OXParameterIn* duration = progression->GetInputParameter(0);
    progression->SetVersion(0x00010004);
    progression->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(progression->GetVersion(), 0x00010005u);
    EXPECT_STREQ(duration->GetName(), "Duration");

    OXBehavior* older = Block(LightColorProgressionGuid, Script(light));
    older->SetVersion(0x00010004);
    // Gives the input the integer type and a name of its own, as an older behaviour would have
    // them. Load must then leave type, name and version alone, while the version above is raised
    // because its input is a time already.
    older->GetInputParameter(0)->SetGUID(OXTYPE_INT, 1, "Duration (ms)");
    older->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(older->GetVersion(), 0x00010004u);
    EXPECT_STREQ(older->GetInputParameter(0)->GetName(), "Duration (ms)");
    EXPECT_EQ(older->GetInputParameter(0)->GetGUID(), OXTYPE_INT);
    Feed(older, 0, 1000);
    Feed(older, 2, start);
    Feed(older, 3, end);
    // Frames of 333.9 ms count as 333: the fourth step reaches 1332.
    SetDeltaTime(333.9f);
    for (int step = 0; step < 3; ++step)
        EXPECT_EQ(RunWith(older, { step == 0 ? 0 : 1 }).Outputs, (std::vector<bool>{ false, true }));
    // Red goes from 0 to 1, so its value is the share itself. The third step shows the 666 ms of
    // the two frames before it.
    EXPECT_NEAR(light->GetColor().r, 666.0f / 1000.0f, 1e-5f);
    EXPECT_EQ(RunWith(older, { 1 }).Outputs, (std::vector<bool>{ true, false }));
    ExpectColor(light->GetColor(), end);
}

TEST_F(LightColorProgressionTest, RefusesATargetThatIsNoLight)
{
    Aim(progression, Entity("Plain"));
    EXPECT_EQ(Loop(true).Result, OXBR_PARAMETERERROR);
}

} // namespace
