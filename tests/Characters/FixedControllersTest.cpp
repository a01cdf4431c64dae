// "Character Controller" and "Enhanced Character Controller": the messages
// a character received in the last frame, as the keyboard and joystick
// controllers post them, choose one animation input by priority and turn
// the character.
#include <cmath>
#include <cstring>

#include "CharactersFixture.h"

namespace {

using namespace characterstest;

// Frame length in milliseconds. It is fixed so that turns can be computed by hand: at 30 frames
// per second the expected turn is 30 × 100 × 0.06 / 1000 = 0.18 radians.
constexpr float FrameTime = 100.0f;

class FixedControllersTest : public CharactersTest
{
protected:
    void SetUp() override
    {
        CharactersTest::SetUp();
        if (HasFatalFailure())
            return;
        hero = MakeCharacter("Hero");
        hero->SetAsWaitingForMessages(1);
        SetDeltaTime(FrameTime);
    }

    // A controller with one keyed animation of the character per input.
    OXBehavior* Controller(OXGUID guid)
    {
        // Animations are appended in input order, so an index into inputs is also an input number.
        // That holds for one controller per test; a second call would append after the first
        // controller's animations and shift the numbers.
        OXBehavior* controller = BlockOn(hero, guid);
        for (int input = 0; input < controller->GetInputParameterCount(); ++input) {
            OXKeyedAnimation* animation = Keyed(("animation " + std::to_string(input)).c_str(), 20.0f);
            Motion(animation, "Root", hero->GetRootBodyPart(), 20.0f);
            hero->AddAnimation(animation);
            FeedObject(controller, input, animation);
            inputs.push_back(animation);
        }
        EXPECT_EQ(controller->CallCallbackFunction(CreateMessage), 0);
        return controller;
    }

    // One frame with nothing active: the input whose animation was chosen.
    int Chosen(OXBehavior* controller, std::initializer_list<const char*> messages)
    {
        // Without clearing both, an animation left from the previous row could be taken for this
        // row's choice, or influence it.
        hero->SetActiveAnimation(nullptr);
        hero->SetNextActiveAnimation(nullptr, 0, 0.0f);
        Post(hero, messages);
        // The order matters: the block looks at messages received in the last frame, so the frame
        // has to end between posting and running.
        EndFrame();
        EXPECT_EQ(Run(controller).Result, ActivateNextFrame);
        for (size_t input = 0; input < inputs.size(); ++input)
            if (hero->GetNextActiveAnimation() == static_cast<OXAnimation*>(inputs[input]))
                return static_cast<int>(input);
        // Reached when nothing is queued or the queued animation belongs to no input, so it
        // matches no expected row.
        return -1;
    }

    // The turn of one frame about Y, in radians.
    float Turned(OXBehavior* controller, std::initializer_list<const char*> messages)
    {
        // Resetting the orientation makes the result the turn of this frame alone, not the sum of
        // earlier ones.
        const NuMatrix start;
        hero->SetWorldMatrix(start);
        Post(hero, messages);
        EndFrame();
        EXPECT_EQ(Run(controller).Result, ActivateNextFrame);
        NuVector right;
        hero->GetOrientation(nullptr, nullptr, &right);
        // After a turn by a, the right axis is (cos a, 0, -sin a), so negating z recovers a with
        // its sign. For 0.18 the axis is about (0.984, 0, -0.179). Turns to the right come out
        // positive.
        return std::atan2(-right.z, right.x);
    }

    OXCharacter* hero = nullptr;
    std::vector<OXKeyedAnimation*> inputs;
};

// The initializer_list does not own its strings' array. It stays valid because the tables are
// brace-initialised locals, which keeps the arrays alive as long as the table; a Choice kept
// beyond that would dangle.
struct Choice
{
    std::initializer_list<const char*> Messages;
    int Input;
};

TEST_F(FixedControllersTest, TheCharacterControllerChoosesByItsPriorities)
{
    // Input numbers follow the list below, from 0. Joy_Up beats Joy_Down, and adding Joy_Button1
    // to Joy_Up turns the walk into a run. Messages that choose no animation, such as Joy_Left or
    // an unknown one, fall back to standing.
    OXBehavior* controller = Controller(CharacterControllerGuid);
    // Stand, walk, walk backward, run.
    const Choice choices[] = {
        { {}, 0 },
        { { "Joy_Up" }, 1 },
        { { "Joy_Down" }, 2 },
        { { "Joy_Up", "Joy_Button1" }, 3 },
        { { "Joy_Down", "Joy_Up" }, 1 },
        { { "Joy_Button2" }, 0 },
        { { "Joy_Left", "Some Other Message" }, 0 },
    };
    for (const Choice& row : choices) {
        SCOPED_TRACE(row.Input);
        EXPECT_EQ(Chosen(controller, row.Messages), row.Input);
    }
    EXPECT_EQ(inputs[3]->CanBeInterrupted(), 0) << "the run plays to its end";
    EXPECT_NE(inputs[1]->CanBeInterrupted(), 0);
}

TEST_F(FixedControllersTest, TheEnhancedControllerChoosesByItsPriorities)
{
    // Each row with two messages pits neighbours in the ranking against each other, so together
    // they fix the whole order: Joy_Button1, Joy_Button2, Joy_Button3, Joy_Up, Joy_Down,
    // Joy_Button4, then standing. Joy_Button5 and Joy_Button6 leave the hero standing.
    OXBehavior* controller = Controller(EnhancedControllerGuid);
    // Stand, walk, walk backward, run, creep, jump, dance.
    const Choice choices[] = {
        { { "Joy_Button5" }, 0 },
        { { "Joy_Button6" }, 0 },
        { { "Joy_Button4" }, 6 },
        { { "Joy_Button4", "Joy_Down" }, 2 },
        { { "Joy_Up", "Joy_Down" }, 1 },
        { { "Joy_Button3", "Joy_Up" }, 5 },
        { { "Joy_Button2", "Joy_Button3" }, 4 },
        { { "Joy_Button1", "Joy_Button2" }, 3 },
    };
    for (const Choice& row : choices) {
        SCOPED_TRACE(row.Input);
        EXPECT_EQ(Chosen(controller, row.Messages), row.Input);
    }
    EXPECT_EQ(inputs[5]->CanBeInterrupted(), 0);
    EXPECT_EQ(inputs[6]->CanBeInterrupted(), 0);
    // Here the run may be interrupted, unlike the run of the plain character controller; jump and
    // dance may not.
    EXPECT_NE(inputs[3]->CanBeInterrupted(), 0);
}

// r × dt × 0.06 / 1000 radians, r the active animation's frame rate or 30,
// towards the character's left or right; "Joy_Right" wins.
TEST_F(FixedControllersTest, JoyLeftAndJoyRightTurnByTheFrameRateOfTheActiveAnimation)
{
    OXBehavior* controller = Controller(CharacterControllerGuid);
    // No animation is active yet, so the fallback rate of 30 applies.
    const float still = 30.0f * FrameTime * 0.06f / 1000.0f;
    EXPECT_NEAR(Turned(controller, { "Joy_Right" }), still, 1e-5f);
    NuVector forward;
    NuVector right;
    hero->GetOrientation(&forward, nullptr, &right);
    EXPECT_GT(forward.x, 0.0f) << "the forward axis turned towards the right one";
    EXPECT_NEAR(Turned(controller, { "Joy_Left" }), -still, 1e-5f);
    hero->GetOrientation(&forward, nullptr, nullptr);
    EXPECT_LT(forward.x, 0.0f);
    EXPECT_NEAR(Turned(controller, { "Joy_Left", "Joy_Right" }), still, 1e-5f);
    EXPECT_NEAR(Turned(controller, { "Joy_Up" }), 0.0f, 1e-6f);
    // The walk already playing stays, at its own rate.
    inputs[1]->LinkToFrameRate(1, 12.0f);
    hero->SetActiveAnimation(inputs[1]);
    // At the walk's rate of 12 the turn is 12 × 100 × 0.06 / 1000 = 0.072 instead of 0.18. Joy_Up
    // is posted too, so that the walk remains the chosen animation.
    EXPECT_NEAR(Turned(controller, { "Joy_Up", "Joy_Right" }), 12.0f * FrameTime * 0.06f / 1000.0f, 1e-5f);
    EXPECT_EQ(hero->GetActiveAnimation(), static_cast<OXAnimation*>(inputs[1]));
}

TEST_F(FixedControllersTest, OnAndOffSwitchTheCharactersAnimationProcessing)
{
    OXBehavior* controller = Controller(CharacterControllerGuid);
    // Input 0 switches on and the block asks to run again next frame; input 1 switches off and it
    // finishes. In both cases the block must clear the input itself, or it would still read as
    // triggered on the next run.
    blockharness::BlockRun run = RunWith(controller, { 0 });
    EXPECT_EQ(run.Result, ActivateNextFrame);
    EXPECT_FALSE(run.Inputs[0]);
    EXPECT_TRUE(hero->IsAutomaticProcess());
    run = RunWith(controller, { 1 });
    EXPECT_EQ(run.Result, Done);
    EXPECT_FALSE(run.Inputs[1]);
    EXPECT_FALSE(hero->IsAutomaticProcess());
    // Switched back on because Off has just cleared it; otherwise the check after the detach would
    // pass without the callback doing anything.
    hero->SetAutomaticProcess(true);
    EXPECT_EQ(controller->CallCallbackFunction(OXCB_DETACH), 0);
    EXPECT_FALSE(hero->IsAutomaticProcess());
}

// The table is made from the names, whatever a file held; a block without
// an owner has no character to drive.
TEST_F(FixedControllersTest, TheMessageTableComesFromTheNamesAndDeleteKeepsItsSize)
{
    const struct {
        OXGUID Block;
        std::vector<const char*> Names;
    } kinds[] = {
        { CharacterControllerGuid, { "Joy_Left", "Joy_Right", "Joy_Up", "Joy_Down", "Joy_Button1", "Joy_Button2" } },
        { EnhancedControllerGuid,
          { "Joy_Left", "Joy_Right", "Joy_Up", "Joy_Down", "Joy_Button1", "Joy_Button2", "Joy_Button3", "Joy_Button4",
            "Joy_Button5", "Joy_Button6" } },
    };
    for (const auto& kind : kinds) {
        OXBehavior* controller = BlockOn(hero, kind.Block);
        // The table has one slot more than there are names: 7 integers for 6 names, 11 for 10.
        // Filling it with 999 stands for old saved contents, which loading must replace.
        const std::vector<int32_t> stale(kind.Names.size() + 1, 999);
        controller->SetLocalParameterValue(0, stale.data(), static_cast<int>(stale.size() * sizeof(int32_t)));
        ASSERT_EQ(controller->CallCallbackFunction(OXCB_LOAD), 0);
        // Filled with -1, which differs from both the stale 999 and the expected closing 0, so a
        // slot that was not copied shows up. The size is asserted before the copy because memcpy
        // reads that many bytes from the parameter.
        std::vector<int32_t> table(kind.Names.size() + 1, -1);
        ASSERT_EQ(controller->GetLocalParameter(0)->GetDataSize(), static_cast<int>(table.size() * sizeof(int32_t)));
        std::memcpy(table.data(), controller->GetLocalParameterReadDataPtr(0), table.size() * sizeof(int32_t));
        for (size_t slot = 0; slot < kind.Names.size(); ++slot)
            EXPECT_EQ(table[slot], MessageType(kind.Names[slot])) << kind.Names[slot];
        EXPECT_EQ(table.back(), 0);
        ASSERT_EQ(controller->CallCallbackFunction(DeleteMessage), 0);
        EXPECT_EQ(controller->GetLocalParameter(0)->GetDataSize(), static_cast<int>(table.size() * sizeof(int32_t)));
        EXPECT_EQ(Run(controller).Result, ActivateNextFrame) << "a zeroed table still reads whole";

        // Running and attaching must both report the missing character as TargetError.
        OXBehavior* ownerless = Block(kind.Block, Unowned());
        EXPECT_EQ(Run(ownerless).Result, TargetError);
        EXPECT_EQ(ownerless->CallCallbackFunction(OXCB_ATTACH), TargetError);
    }
}

} // namespace
