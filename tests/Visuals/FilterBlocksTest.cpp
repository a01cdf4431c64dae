// "Global Blur" and "Planar Filter": their quads over the view rectangle
// with the states and colours each draws with, the blur's alpha from the
// process's generator, background clearing switched with the blur, the
// hooks that follow the pins and the messages, and every state put back.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "FilterBlocks.h"
#include "NuRandom.h"
#include "OXTexture.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID GlobalBlurGuid(0x37F1163D, 0x35AD3E6B);
constexpr OXGUID PlanarFilterGuid(0x00CD320B, 0x32ED010B);

// Tests here take two roads. RunWith drives a block through its pins to check hooks and results,
// while the draw callbacks are called directly with the block as argument, so each call adds its
// quad to Render().Draws without a frame being rendered.
class FilterBlocksTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // lines below would run on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Left, top, right, bottom: 320 by 240 and away from the origin, so a quad built from the
        // size or from zero would miss these corners.
        Render().ViewRect = NuRect(10.0f, 20.0f, 330.0f, 260.0f);
        background = Material("Background", NuColor(0.2f, 0.4f, 0.6f, 1.0f));
        Render().Background = background;
    }

    OXMaterial* Material(const char* name, const NuColor& diffuse)
    {
        auto* material = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        material->SetDiffuse(diffuse);
        return material;
    }

    // The render context keeps function and argument together, so a count with this value finds
    // the hook only when both the function and this very block match.
    RecordingRenderContext::Callback Hook(OXRenderContextCallback function, OXBehavior* block)
    {
        return { function, BehaviorArgument(*block) };
    }

    // States a frame had before the callback, which it must give back.
    void Preset()
    {
        for (const auto& [state, value] : presets)
            Render().SetState(state, value);
        // The setter takes state, value, stage, while StageStates is keyed by stage, then state:
        // this line is read back as { 1, 40 } holding 3.
        Render().SetTextureStageState(40, 3, 1);
        Render().SetTextureStageState(39, 2, 0);
    }
    void ExpectPresets()
    {
        for (const auto& [state, value] : presets)
            EXPECT_EQ(Render().GetState(state), value) << "state " << state;
        EXPECT_EQ(Render().StageStates.at({ 1, 40 }), 3u);
        EXPECT_EQ(Render().StageStates.at({ 0, 39 }), 2u);
    }

    // An ASSERT in here returns from the helper alone; the calling test carries on after a wrong
    // vertex count.
    void ExpectCoversTheView(const RecordedDraw& draw)
    {
        EXPECT_EQ(draw.Type, 6) << "a triangle fan";
        ASSERT_EQ(draw.Positions.size(), 4u);
        // Corners run round the rectangle from the left top, in step with the texture coordinates
        // below. With indices 0 to 3 the fan makes triangles 0-1-2 and 0-2-3, so another order
        // would fold the quad.
        const NuVector corners[4] = { NuVector(10, 20, 0), NuVector(330, 20, 0), NuVector(330, 260, 0),
                                      NuVector(10, 260, 0) };
        const std::pair<float, float> coordinates[4] = { { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 1.0f, 1.0f }, { 0.0f, 1.0f } };
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_EQ(draw.Positions[corner], corners[corner]) << corner;
            EXPECT_EQ(draw.TextureCoordinates[corner], coordinates[corner]) << corner;
        }
        EXPECT_EQ(draw.Indices, (std::vector<uint16_t>{ 0, 1, 2, 3 }));
    }

    OXMaterial* background = nullptr;
    // Wherever the draw tests check one of these states, the value here differs from the one drawn
    // with, such as 2 against 5 for state 19. A callback that forgot to restore it would therefore
    // fail ExpectPresets; keep that difference when adding a state.
    const std::pair<int, uint32_t> presets[11] = { { 7, 1 },   { 14, 1 }, { 19, 2 }, { 20, 1 },  { 22, 3 }, { 27, 0 },
                                                   { 28, 1 },  { 29, 0 }, { 128, 5 }, { 15, 1 }, { 23, 4 } };
};

TEST_F(FilterBlocksTest, TheBlurStopsClearingWhileItIsOn)
{
    OXBehavior* blur = Block(GlobalBlurGuid);
    const auto on = RunWith(blur, { 0 });
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    // The block consumes its pin, so the run without pins further down is not a second "On".
    EXPECT_FALSE(on.Inputs[0]);
    EXPECT_EQ(Render().ClearBackground, 0);
    EXPECT_EQ(Render().Pre.count(Hook(DrawGlobalBlur, blur)), 1u);
    EXPECT_EQ(RunWith(blur, {}).Result, BlockAccess::ActivateNextFrame) << "waits for a pin";

    const auto off = RunWith(blur, { 1 });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_EQ(Render().ClearBackground, 1);
    EXPECT_TRUE(Render().Pre.empty());

    // "Off" on a blur never switched on still clears again.
    OXBehavior* unused = Block(GlobalBlurGuid);
    // Clearing is already on again from the run above, so it is switched off by hand; otherwise
    // the check would pass even if this block did nothing.
    Render().ClearBackground = 0;
    EXPECT_EQ(RunWith(unused, { 1 }).Result, BlockAccess::Done);
    EXPECT_EQ(Render().ClearBackground, 1);
}

// One seed, two hundred frames: each alpha is the generator's next value
// through the formula, and stays within 0.01 and 0.2146.
TEST_F(FilterBlocksTest, TheBlurQuadHasTheMaterialsColourAndAFreshAlphaEachFrame)
{
    OXBehavior* blur = Block(GlobalBlurGuid);
    FeedObject(blur, 0, Material("Smoke", NuColor(1.0f, 0.5f, 0.25f, 0.9f)));
    RunWith(blur, { 0 });
    NuSrand(4321);
    std::vector<int> expected;
    for (int frame = 0; frame < 200; ++frame)
        expected.push_back(NuRand());
    // Seeding again rewinds the sequence, so frame 0 meets expected[0]. The match holds only while
    // each draw takes exactly one value and nothing else in the process calls NuRand in between.
    NuSrand(4321);
    int lowest = 255;
    int highest = 0;
    for (int frame = 0; frame < 200; ++frame) {
        Preset();
        DrawGlobalBlur(&Render(), BehaviorArgument(*blur));
        ExpectPresets();
        // Draws pile up over the loop, so frame + 1 proves one quad a call and back() is this
        // frame's.
        ASSERT_EQ(Render().Draws.size(), static_cast<size_t>(frame + 1));
        const RecordedDraw& draw = Render().Draws.back();
        const float alpha = GlobalBlurAlpha(expected[static_cast<size_t>(frame)]);
        ASSERT_GE(alpha, 0.01f);
        ASSERT_LE(alpha, 0.2146f);
        // Channels are scaled by 255 and truncated: 1.0 gives FF, 0.5 gives 127.5 and so 7F, 0.25
        // gives 63.75 and so 3F. The material's own alpha of 0.9 plays no part.
        const uint32_t color = static_cast<uint32_t>(alpha * 255.0f) << 24 | 0xFF7F3F;
        for (uint32_t corner : draw.Colors)
            ASSERT_EQ(corner, color) << "frame " << frame;
        lowest = std::min(lowest, static_cast<int>(color >> 24));
        highest = std::max(highest, static_cast<int>(color >> 24));
    }
    // The alpha limits in bytes: 0.01 * 255 is 2.55, cut to 2, and 0.2146 * 255 is 54.7, cut to
    // 54.
    EXPECT_GE(lowest, 2);
    EXPECT_LE(highest, 54);
    EXPECT_GT(highest - lowest, 30) << "the alphas spread over the range";

    const RecordedDraw& draw = Render().Draws.back();
    ExpectCoversTheView(draw);
    EXPECT_EQ(draw.Flags & 0x231u, 0x210u) << "screen positions, colours and one coordinate set";
    // These are the states recorded at the moment of the draw; the context itself has its presets
    // back by now. The first pair spells out its type because the braced ones after it take theirs
    // from it.
    for (const auto& [state, value] : { std::pair{ 22, 1u }, { 19, 5u }, { 20, 6u }, { 27, 1u }, { 7, 0u }, { 14, 0u } })
        EXPECT_EQ(draw.States.at(state), value) << "state " << state;
    EXPECT_EQ(draw.StageStates.at({ 1, 40 }), 0u) << "stage 1 off";
    EXPECT_EQ(draw.StageStates.at({ 0, 39 }), 4u) << "modulate";
}

TEST_F(FilterBlocksTest, WithoutAMaterialTheBlurTakesTheBackgroundsColour)
{
    OXBehavior* blur = Block(GlobalBlurGuid);
    DrawGlobalBlur(&Render(), BehaviorArgument(*blur));
    ASSERT_EQ(Render().Draws.size(), 1u);
    // The mask drops the random alpha. The background's 0.2, 0.4 and 0.6 become 51, 102 and 153,
    // which is 33, 66 and 99 in hex.
    EXPECT_EQ(Render().Draws[0].Colors[0] & 0xFFFFFF, 0x336699u);
}

// Pause, Reset and script deactivation take the hook and clearing back;
// Resume and activation give them again while the block is on; a new scene
// does only while the context plays.
TEST_F(FilterBlocksTest, TheBlurFollowsTheMessages)
{
    OXBehavior* blur = Block(GlobalBlurGuid);
    RunWith(blur, { 0 });
    // Resume and script activation hook only an active block, as the last lines of this test show
    // from the other side.
    blur->Activate(1);
    const auto hook = Hook(DrawGlobalBlur, blur);
    struct Step
    {
        uint32_t Message;
        bool Hooked;
    };
    // Each step starts from what the one before left, so the order matters: a step that hooks
    // follows one that unhooked, and the new scene comes while the hook is in place and must
    // remove it.
    for (const Step& step : { Step{ OXCB_PAUSE, false }, Step{ OXCB_RESUME, true }, Step{ OXCB_RESET, false },
                              Step{ OXCB_ACTIVATESCRIPT, true }, Step{ OXCB_DEACTIVATESCRIPT, false },
                              Step{ OXCB_ACTIVATESCRIPT, true }, Step{ OXCB_NEWSCENE, false } }) {
        SCOPED_TRACE(step.Message);
        blur->CallCallbackFunction(step.Message);
        EXPECT_EQ(Render().Pre.count(hook), step.Hooked ? 1u : 0u);
        EXPECT_EQ(Render().ClearBackground, step.Hooked ? 0 : 1);
    }
    blur->Activate(0);
    blur->CallCallbackFunction(OXCB_RESUME);
    EXPECT_TRUE(Render().Pre.empty()) << "an inactive block stays off";
}

TEST_F(FilterBlocksTest, TheFilterByDefaultLaysHalfWhiteOverTheViewAndPutsEveryStateBack)
{
    OXBehavior* filter = Block(PlanarFilterGuid);
    FeedDefaults(filter);
    const auto on = RunWith(filter, { 0 });
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.Outputs[0]);
    EXPECT_EQ(Render().PostSprite.count(Hook(DrawPlanarFilter, filter)), 1u);

    Preset();
    DrawPlanarFilter(&Render(), BehaviorArgument(*filter));
    ExpectPresets();
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& draw = Render().Draws[0];
    ExpectCoversTheView(draw);
    EXPECT_EQ(draw.Flags & 0x231u, 0x230u) << "colours, specular colours and one coordinate set";
    // Alpha 80 is 128, just over half; an alpha of exactly 0.5 would be cut to 7F, as in the next
    // test.
    EXPECT_EQ(draw.Colors, std::vector<uint32_t>(4, 0x80FFFFFFu));
    EXPECT_EQ(draw.Speculars, std::vector<uint32_t>(4, 0u));
    EXPECT_EQ(draw.Texture, nullptr);
    for (const auto& [state, value] : { std::pair{ 28, 0u }, { 128, 0u }, { 22, 1u }, { 19, 5u }, { 20, 6u },
                                        { 27, 1u }, { 7, 0u }, { 14, 0u }, { 29, 1u } })
        EXPECT_EQ(draw.States.at(state), value) << "state " << state;
    // Keys are stage, then state, so all but { 1, 40 } belong to stage 0.
    for (const auto& [stageState, value] : { std::pair{ std::pair{ 0, 39 }, 4u }, { { 0, 17 }, 2u }, { { 0, 16 }, 2u },
                                             { { 1, 40 }, 0u }, { { 0, 24 }, 0u }, { { 0, 11 }, 0u } })
        EXPECT_EQ(draw.StageStates.at(stageState), value) << stageState.first << "/" << stageState.second;

    const auto off = RunWith(filter, { 1 });
    EXPECT_EQ(off.Result, BlockAccess::Done);
    EXPECT_TRUE(off.Outputs[1]);
    EXPECT_TRUE(Render().PostSprite.empty());
}

TEST_F(FilterBlocksTest, TheFilterTakesItsBlendsFiltersTextureAndColours)
{
    auto* texture = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Grain"));
    OXBehavior* filter = Block(PlanarFilterGuid);
    FeedDefaults(filter);
    Feed(filter, 0, NuColor(1.0f, 0.5f, 0.0f, 1.0f));
    Feed(filter, 1, NuColor(0.0f, 0.25f, 2.0f, 0.5f));
    FeedObject(filter, 2, texture);
    // The four settings differ from what the default run draws with: state 19 goes from 5 to 2,
    // state 20 from 6 to 1, and stage states 16 and 17 from 2 to 1 and 3. A pin that was ignored
    // would show.
    Feed(filter, 3, 2);
    Feed(filter, 4, 1);
    Feed(filter, 5, 1);
    Feed(filter, 6, 3);
    DrawPlanarFilter(&Render(), BehaviorArgument(*filter));
    ASSERT_EQ(Render().Draws.size(), 1u);
    const RecordedDraw& draw = Render().Draws[0];
    EXPECT_EQ(draw.Texture, texture);
    EXPECT_EQ(draw.States.at(19), 2u) << "One";
    EXPECT_EQ(draw.States.at(20), 1u) << "Zero: the quad replaces the view";
    EXPECT_EQ(draw.StageStates.at({ 0, 16 }), 1u);
    EXPECT_EQ(draw.StageStates.at({ 0, 17 }), 3u);
    EXPECT_EQ(draw.Colors[0], 0xFFFF7F00u);
    // Alpha 0.5 gives 7F, red 0 gives 00, green 0.25 gives 3F, and blue 2.0 is held to 1.0 and
    // gives FF instead of spilling into green.
    EXPECT_EQ(draw.Speculars[0], 0x7F003FFFu) << "clamped as the colours are";
    // The presets do not cover the bound texture, so its return to none is checked here.
    EXPECT_EQ(Render().Texture, nullptr) << "the stage's texture back";
}

} // namespace
