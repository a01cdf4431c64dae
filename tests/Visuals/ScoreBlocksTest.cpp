// The score, bar and frame-rate displays: the digit sprites found by the
// name of the zero's, the digits laid out from the left, the bar cut to
// its progression, and the render callbacks added and removed by the pins
// and the messages.
#include <gtest/gtest.h>

#include <string>

#include "Nu2DVector.h"
#include "NuRect.h"
#include "OXSprite.h"
#include "RenderHooks.h"
#include "ScoreBlocks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID ScoreGuid(0x0FC45543, 0x55B012C3);
constexpr OXGUID BarGuid(0x04CF37CD, 0x7A246B85);
constexpr OXGUID FpsGuid(0xA58A313A, 0xE7F8D32A);
// The ten digit sprites fill the local parameters 0 to 9 in digit order, so the flag comes right
// after them.
constexpr int ScoreActive = 10;
// The flag follows the two sprites of the bar, the empty one in local 0 and the full one in local
// 1.
constexpr int BarActive = 2;

class ScoreBlocksTest : public VisualsTest
{
protected:
    OXSprite* Sprite(const std::string& name, int width, int height = 8)
    {
        OXSprite* sprite = OXSprite::Cast(context->CreateObject(OXCID_SPRITE, name.c_str()));
        EXPECT_NE(sprite, nullptr);
        sprite->CreateImage(width, height, 32, 0);
        // The sprite takes its size from the image just created, so the layout tests can count on
        // the width they asked for.
        sprite->RestoreInitialSize();
        level->AddObject(sprite);
        return sprite;
    }

    // Ten digit sprites named as the pattern with its '#' replaced, the
    // digit d being d + 2 pixels wide.
    void Digits(const std::string& pattern)
    {
        // Since no two digits share a width, the position of a digit shows which one was laid out
        // before it: the 4 is 6 pixels wide and the 2 is 4.
        for (int digit = 0; digit < 10; ++digit) {
            std::string name = pattern;
            name.replace(name.find('#'), 1, std::to_string(digit));
            digits[digit] = Sprite(name, digit + 2);
        }
    }

    // Only the zero is handed over. The other nine sprites are looked up by the block when it gets
    // OXCB_SETTINGSEDITED, so that message must be sent before the score can be run or drawn.
    OXBehavior* Score(OXSprite* zero)
    {
        OXBehavior* score = Block(ScoreGuid);
        score->SetLocalParameterObject(0, zero);
        return score;
    }

    Nu2DVector Where(OXSprite* sprite)
    {
        Nu2DVector position;
        sprite->GetPosition(position, 0, nullptr);
        return position;
    }

    // The pair matches what the block registers, the function with the block's own argument, so
    // counting it in a recorder's list finds this block's callback and not that of another block.
    RecordingRenderContext::Callback Hook(OXRenderContextCallback function, OXBehavior* block)
    {
        return { function, BehaviorArgument(*block) };
    }

    OXSprite* digits[10] = {};
};

// The name is cut right after the replaced digit, and only the first '0'
// is replaced.
TEST_F(ScoreBlocksTest, DigitSpritesAreFoundByTheNameOfTheZero)
{
    struct Case
    {
        const char* Zero;
        const char* Pattern;
        const char* Seven;
    };
    // In "Digit0.tga" the extension falls away with the cut, so the 7 is looked up as "Digit7". In
    // "Num10" the first '0' is the last character, which leaves the 1 alone and gives "Num17".
    const Case cases[] = {
        { "Score0", "Score#", "Score7" },
        { "Digit0.tga", "Digit#", "Digit7" },
        { "Num10", "Num1#", "Num17" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Zero);
        OXSprite* zero = Sprite(test.Zero, 4);
        // The loop starts at 1 because the zero already exists under its own name, which may carry
        // an extension that the pattern lacks.
        for (int digit = 1; digit < 10; ++digit) {
            std::string name = test.Pattern;
            name.replace(name.find('#'), 1, std::to_string(digit));
            Sprite(name, 4);
        }
        OXBehavior* score = Score(zero);
        EXPECT_EQ(score->CallCallbackFunction(OXCB_SETTINGSEDITED), 0);
        int active = 0;
        score->GetLocalParameterValue(ScoreActive, &active);
        EXPECT_EQ(active, 1);
        OXObject* seven = score->GetLocalParameterObject(7);
        ASSERT_NE(seven, nullptr);
        EXPECT_STREQ(seven->GetName(), test.Seven);
        EXPECT_FALSE(zero->GetObjectFlags() & OX_OBJECT_VISIBLE) << "hidden from the 2D pass";
        EXPECT_FALSE(seven->GetObjectFlags() & OX_OBJECT_VISIBLE);
    }
}

TEST_F(ScoreBlocksTest, AMissingDigitOrAZeroWithoutZeroLeavesTheBlockInactive)
{
    Digits("Points#");
    // The sprites for 1 to 4 are still there, so the search gets as far as the 5 and the message
    // names that one.
    context->DestroyObject(digits[5]);
    OXBehavior* score = Score(digits[0]);
    EXPECT_EQ(score->CallCallbackFunction(OXCB_SETTINGSEDITED), BlockAccess::ParameterError);
    ASSERT_FALSE(console.empty());
    EXPECT_EQ(console.back(), "You didn't provide sprite Points5");
    // Starting from 1 shows that the block really stored a 0, and not that the read left the
    // variable alone.
    int active = 1;
    score->GetLocalParameterValue(ScoreActive, &active);
    EXPECT_EQ(active, 0);

    OXBehavior* unnamed = Score(Sprite("Blank", 4));
    EXPECT_EQ(unnamed->CallCallbackFunction(OXCB_SETTINGSEDITED), BlockAccess::ParameterError);
    EXPECT_EQ(console.back(), "You didn't provide a valid sprite (0 in the name)");
    // "On" then adds nothing.
    RecordingRenderContext& recording = Render();
    // A block that failed its edit still reports success and fires its output, so a script goes on
    // even though no score is shown.
    const auto run = Run(unnamed);
    EXPECT_EQ(run.Result, 0);
    EXPECT_TRUE(run.OutActive);
    EXPECT_TRUE(recording.Post.empty());
}

TEST_F(ScoreBlocksTest, TheScoreIsLaidOutFromTheLeftEachDigitAfterThePreviousWidth)
{
    Digits("Score#");
    OXBehavior* score = Score(digits[0]);
    ASSERT_EQ(score->CallCallbackFunction(OXCB_SETTINGSEDITED), 0);
    Feed(score, 0, 10);
    Feed(score, 1, 20);
    Feed(score, 2, 42);
    RecordingRenderContext& recording = Render();
    EXPECT_EQ(Run(score).Result, 0);
    ASSERT_EQ(recording.Post.count(Hook(DrawScore, score)), 1u);
    // The recorder only lists callbacks and does not call them, so the frame's drawing is done by
    // hand. The 4 lands at x = 10 and, being 6 pixels wide, puts the 2 at 16.
    DrawScore(&recording, BehaviorArgument(*score));
    EXPECT_FLOAT_EQ(Where(digits[4]).x, 10.0f);
    EXPECT_FLOAT_EQ(Where(digits[4]).y, 20.0f);
    EXPECT_FLOAT_EQ(Where(digits[2]).x, 16.0f) << "after the 6 pixels of the 4";
    EXPECT_FALSE(digits[4]->GetObjectFlags() & OX_OBJECT_VISIBLE);

    // A negative score is drawn as 0.
    Feed(score, 2, -5);
    Feed(score, 0, 100);
    DrawScore(&recording, BehaviorArgument(*score));
    EXPECT_FLOAT_EQ(Where(digits[0]).x, 100.0f);
    // Moving the origin to 100 separates the two outcomes: a drawn digit has x of at least 100,
    // while the 5, never positioned, is still at 0.
    EXPECT_FLOAT_EQ(Where(digits[5]).x, 0.0f) << "the 5 is never drawn";

    // Input 1 takes the callback off. The messages below must do the same on their own, which is
    // why the block is run again before the detach, and the script's activation must put the
    // callback back without a run.
    RunWith(score, { 1 });
    EXPECT_TRUE(recording.Post.empty());
    Run(score);
    score->CallCallbackFunction(OXCB_DETACH);
    EXPECT_TRUE(recording.Post.empty());
    score->CallCallbackFunction(OXCB_ACTIVATESCRIPT);
    EXPECT_EQ(recording.Post.size(), 1u);
    score->CallCallbackFunction(OXCB_DEACTIVATESCRIPT);
    EXPECT_TRUE(recording.Post.empty());
}

TEST_F(ScoreBlocksTest, TheBarCutsTheFullSpriteToItsProgression)
{
    OXSprite* empty = Sprite("Empty Bar", 100, 10);
    OXSprite* full = Sprite("Full Bar", 100, 10);
    OXBehavior* bar = Block(BarGuid);
    bar->SetLocalParameterObject(0, empty);
    bar->SetLocalParameterObject(1, full);
    ASSERT_EQ(bar->CallCallbackFunction(OXCB_SETTINGSEDITED), 0);
    int active = 0;
    bar->GetLocalParameterValue(BarActive, &active);
    EXPECT_EQ(active, 1);
    Feed(bar, 0, 5);
    Feed(bar, 1, 6);
    RecordingRenderContext& recording = Render();
    // The full sprite is 100 pixels wide and drawn from x = 5. A progression of 0.997 gives 99.7,
    // cut down to 99, so its right edge on screen is 104; 1.5 is held at 100 and -0.2 at 0.
    struct Case
    {
        float Progression;
        float Cut;
    };
    // 99.7 pixels draw 99; beyond the ends the bar is whole or empty.
    for (const Case& test : { Case{ 0.997f, 99.0f }, Case{ 1.5f, 100.0f }, Case{ -0.2f, 0.0f } }) {
        SCOPED_TRACE(test.Progression);
        Feed(bar, 2, test.Progression);
        // The callback reads its inputs at draw time, so a new progression shows without running
        // the block again.
        DrawProgressionBar(&recording, BehaviorArgument(*bar));
        NuRect source;
        NuRect screen;
        full->GetRects(source, screen);
        EXPECT_FLOAT_EQ(source.right, test.Cut);
        EXPECT_FLOAT_EQ(screen.left, 5.0f);
        EXPECT_FLOAT_EQ(screen.right, 5.0f + test.Cut);
        EXPECT_FLOAT_EQ(screen.bottom, 16.0f);
        EXPECT_TRUE(full->IsUsingSourceRect());
        // The empty bar is drawn whole behind the cut one, at the same corner, so it must not take
        // on a source rectangle.
        EXPECT_FALSE(empty->IsUsingSourceRect());
        EXPECT_FLOAT_EQ(Where(empty).x, 5.0f);
        EXPECT_FALSE(full->GetObjectFlags() & OX_OBJECT_VISIBLE);
        EXPECT_FALSE(empty->GetObjectFlags() & OX_OBJECT_VISIBLE);
    }
}

TEST_F(ScoreBlocksTest, TheBarCallbackFollowsThePinsAndTheMessages)
{
    OXBehavior* bar = Block(BarGuid);
    // The full bar is enough to make the block active; the empty one is left out on purpose here.
    bar->SetLocalParameterObject(1, Sprite("Full", 10));
    RecordingRenderContext& recording = Render();
    const auto hook = Hook(DrawProgressionBar, bar);
    // Not yet edited with a full bar: "On" adds nothing, the block waits.
    const auto waiting = Run(bar);
    EXPECT_EQ(waiting.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(recording.PostSprite.empty());
    ASSERT_EQ(bar->CallCallbackFunction(OXCB_SETTINGSEDITED), 0);
    const auto on = Run(bar);
    EXPECT_EQ(on.Result, BlockAccess::ActivateNextFrame);
    EXPECT_TRUE(on.OutActive);
    // The block clears its own input, so the run that follows on the next frame does not count as
    // another "On".
    EXPECT_FALSE(on.InActive);
    EXPECT_EQ(recording.PostSprite.count(hook), 1u);
    Run(bar);
    EXPECT_EQ(recording.PostSprite.size(), 1u) << "listed once";
    // The resume handler adds the callback only for a behaviour that is active. Running the block
    // through the fixture does not settle that state, so the test sets it by hand, here and again
    // before the last resume.
    bar->Activate(1, 0);
    bar->CallCallbackFunction(OXCB_PAUSE);
    EXPECT_TRUE(recording.PostSprite.empty());
    bar->CallCallbackFunction(OXCB_RESUME);
    EXPECT_EQ(recording.PostSprite.count(hook), 1u);
    const auto off = RunWith(bar, { 1 });
    EXPECT_EQ(off.Result, 0);
    EXPECT_TRUE(off.Outputs[1]);
    EXPECT_TRUE(recording.PostSprite.empty());
    bar->Activate(0, 0);
    bar->CallCallbackFunction(OXCB_RESUME);
    EXPECT_TRUE(recording.PostSprite.empty()) << "an inactive block stays off";
    // A behaviour gone leaves a listed callback with nothing to draw.
    DrawProgressionBar(&recording, reinterpret_cast<void*>(static_cast<uintptr_t>(0x7FFFFFF)));
}

TEST_F(ScoreBlocksTest, FpsIsAThousandOverTheFrameTime)
{
    OXBehavior* fps = Block(FpsGuid);
    // The frame time is in milliseconds: 1000 / 16 = 62.5, which a float holds exactly.
    SetDeltaTime(16.0f);
    const auto run = Run(fps);
    EXPECT_TRUE(run.OutActive);
    EXPECT_FLOAT_EQ(Output<float>(fps, 0), 62.5f);
}

} // namespace
