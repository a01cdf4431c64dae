// The recording blocks frame by frame on a clock of the test's own: an
// entity's path into object animations, key presses read by the input
// manager from events pushed into the input layer into a synchro array, and
// such an array played back as impulses on the play time.
#include <SDL.h>

#include <cmath>
#include <string>
#include <vector>

#include "AddonFixture.h"
#include "NuQuaternion.h"
#include "OXBuiltinParameterTypes.h"
#include "OXDataArray.h"
#include "OXInputManager.h"
#include "OXKeyedAnimation.h"
#include "OXObjectAnimation.h"
#include "OXParameterIn.h"
#include "OXSceneParameterTypes.h"
#include "OXTimeManager.h"
#include "RecordingBlocks.h"

namespace {

using addontest::AddonTest;

// Key codes as the input manager gives them.
constexpr int KeyACode = 0x1E;
// These codes go into the recorder's key inputs, while Key pushes SDL_Scancode values such as
// SDL_SCANCODE_B. The input manager has to bring the two numberings together, so neither can stand
// in for the other.
constexpr int KeyBCode = 0x30;

enum RecorderPins { OnPin = 0, OffPin = 1 };
enum RecorderParameters { ObjectsInput = 0, NameInput, StepInput };
// Key0Input is the last of the fixed inputs. Keys added in an editor follow it, so the second key
// is read at Key0Input + 1.
enum SynchroParameters { ArrayNameInput = 0, MinInput, MaxInput, Key0Input };
enum PlayerOutputs { EndOutput = 0, ImpulseOutput };

// Drives a block one frame at a time with a real time manager and input manager but a clock that
// moves only in Frame. Tests push key events or move entities first and then call Frame, which
// makes the managers take them in before the block runs.
class RecordingTest : public AddonTest
{
protected:
    // Adds the input manager to what AddonTest registers. Without it the lookup in SetUp finds no
    // manager and the assertion there ends the test.
    void RegisterLibraries(OXPluginManager& plugins) override
    {
        AddonTest::RegisterLibraries(plugins);
        ASSERT_EQ(plugins.RegisterPlugin(INPUT_MANAGER_PATH), OX_OK);
    }

    void SetUp() override
    {
        // SDL needs its event subsystem running before Key can push anything, so it starts ahead
        // of the context and its managers.
        SDL_InitSubSystem(SDL_INIT_EVENTS);
        AddonTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone. Without this check
        // the lines below would go on with a context that may not exist.
        if (HasFatalFailure())
            return;
        time = context->GetTimeManager();
        // The lambda reads the member through this, so a change to clock shows at the next
        // reading. It is installed before play starts so that play time counts from the test's
        // clock.
        time->SetClock([this] { return clock; });
        time->OnOXPlay();
        input = static_cast<OXInputManager*>(context->GetManagerByGuid(INPUT_MANAGER_GUID));
        ASSERT_NE(input, nullptr);
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the context with its input manager goes first, and SDL's event
        // subsystem stops after it.
        AddonTest::TearDown();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    // A block as an editor makes it: created, then told so.
    OXBehavior* Created(OXGUID guid)
    {
        // Block alone leaves out the creation callback, and a synchro player made that way reports
        // a parameter error for want of its state. Tests that want a working block therefore come
        // through here.
        OXBehavior* block = Block(guid);
        block->CallCallbackFunction(7);
        FeedDefaults(block);
        return block;
    }

    // Puts a key event in SDL's queue and returns. The block learns of it when the next Frame lets
    // the input manager read the queue, so call this before the Frame it is meant for.
    static void Key(int scancode, bool down)
    {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
        // SDL copies the event into its queue, so the local may go out of scope at once.
        SDL_PushEvent(&event);
    }

    // One frame of 20 ms: the clock moves, the managers read time and
    // input, the block runs with the named inputs.
    blockharness::NamedRun Frame(OXBehavior* block, const blockharness::Names& inputs = {})
    {
        // The order matters: the clock moves before the time manager reads it, and both managers
        // are up to date before the block runs. The first Frame after SetUp therefore runs at play
        // time 20, not 0. Input is closed after the run, so the block still sees what this frame
        // brought.
        clock += 20.0;
        time->PreProcess();
        input->PreProcess();
        const blockharness::NamedRun run = RunNamed(block, inputs);
        input->PostProcess();
        return run;
    }

    OXDataArray* ArrayNamed(const char* name)
    {
        return OXDataArray::Cast(context->GetObjectByNameAndClass(name, OXCID_DATAARRAY, nullptr));
    }

    static float Cell(OXDataArray& array, int row, int column)
    {
        // No expected table holds -99, so a read that leaves value untouched shows up as a
        // mismatch instead of passing as 0.
        float value = -99.0f;
        array.GetElementValue(row, column, &value);
        return value;
    }

    // In milliseconds. Starting away from zero keeps clock readings and play time apart: the first
    // Frame reads 1020 on the clock, but 20 ms of play.
    double clock = 1000.0;
    OXTimeManager* time = nullptr;
    OXInputManager* input = nullptr;
};

NuVector PositionAt(OXObjectAnimation& animation, float frame)
{
    NuVector position;
    animation.EvaluatePosition(frame, &position);
    return position;
}

// ---------------------------------------------------------------------------
// "Animation Recorder"

TEST_F(RecordingTest, AnimationRecorderTakesAKeyEveryFrameStepFrames)
{
    // RecordedX lists the x values expected at animation frames 0, 1, 2 and so on. Keys are
    // numbered by sample, not by the frame in which they were taken.
    struct Case
    {
        int Step;
        int Frames;
        std::vector<float> RecordedX;
    };
    // The entity stands at x = frame number; the first sample comes in the
    // step-th execution, counting the one in which "On" fires.
    const Case cases[] = { { 1, 4, { 0, 1, 2, 3 } }, { 3, 7, { 2, 5 } } };
    // With step 3 the third and sixth executions sample, at x = 2 and x = 5, and the seventh adds
    // nothing. Both cases share one context, hence the step number in the entity and animation
    // names.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Step);
        OX3dEntity* walker = Entity(("Walker" + std::to_string(test.Step)).c_str());
        const NuVector scale(2.0f, 3.0f, -1.0f);
        walker->SetScale(&scale, 0, 1);
        const NuVector up(0.0f, 1.0f, 0.0f);
        walker->Rotate(&up, 0.5f);
        OXBehavior* block = Created(AnimationRecorderGuid);
        FeedObject(block, ObjectsInput, walker);
        FeedText(block, NameInput, ("Path" + std::to_string(test.Step)).c_str());
        Feed(block, StepInput, test.Step);

        for (int frame = 0; frame < test.Frames; ++frame) {
            // Moved before the block runs, so that a sample taken in this frame reads x = frame.
            walker->SetPosition(static_cast<float>(frame), 0.0f, 0.0f);
            const auto run = Frame(block, frame == 0 ? blockharness::Names{ "On" } : blockharness::Names{});
            EXPECT_EQ(run.Result, OXBR_ACTIVATENEXTFRAME);
            EXPECT_EQ(run.Fired, frame == 0 ? blockharness::Names{ "Out On" } : blockharness::Names{});
        }
        // "Off" must not add a sample of its own. With step 1 a fifth key would make the length 4
        // where 3 is expected.
        const auto off = Frame(block, { "Off" });
        EXPECT_EQ(off.Result, OXBR_OK);
        EXPECT_EQ(off.Fired, blockharness::Names{ "Out Off" });

        auto* animation = OXObjectAnimation::Cast(block->GetOutputParameterObject(0));
        ASSERT_NE(animation, nullptr);
        EXPECT_STREQ(animation->GetName(), ("Path" + std::to_string(test.Step)).c_str());
        EXPECT_EQ(animation->GetEntity(), walker);
        // The length is the number of the last key, one less than the count: four samples give 3,
        // two give 1.
        EXPECT_FLOAT_EQ(animation->GetLength(), static_cast<float>(test.RecordedX.size() - 1));
        for (size_t key = 0; key < test.RecordedX.size(); ++key)
            EXPECT_NEAR(PositionAt(*animation, static_cast<float>(key)).x, test.RecordedX[key], 1e-5f) << key;
        NuVector recordedScale;
        animation->EvaluateScale(0.0f, &recordedScale);
        EXPECT_NEAR(recordedScale.x, 2.0f, 1e-5f);
        EXPECT_NEAR(recordedScale.y, 3.0f, 1e-5f);
        EXPECT_NEAR(recordedScale.z, -1.0f, 1e-5f) << "a mirrored entity keeps its sign in z";
        NuQuaternion rotation;
        animation->EvaluateRotation(0.0f, &rotation);
        // A turn of 0.5 about y has sin(0.25) as its quaternion's y part. The sign is dropped
        // because a quaternion and its negative describe the same rotation.
        EXPECT_NEAR(std::fabs(rotation.y), std::sin(0.25f), 1e-4f);
    }
}

TEST_F(RecordingTest, AnimationRecorderOffRightAfterOnRecordsNothing)
{
    OXBehavior* block = Created(AnimationRecorderGuid);
    FeedObject(block, ObjectsInput, owner);
    // Both inputs arrive in one run. The two outputs still fire in order, but recording ends
    // before a sample is taken.
    const auto run = Frame(block, { "On", "Off" });
    EXPECT_EQ(run.Result, OXBR_OK);
    EXPECT_EQ(run.Fired, (blockharness::Names{ "Out On", "Out Off" }));
    auto* animation = OXObjectAnimation::Cast(block->GetOutputParameterObject(0));
    ASSERT_NE(animation, nullptr);
    // With no keys the last key's number is 0 - 1, so an empty animation has length -1 and not 0,
    // which would mean one key.
    EXPECT_FLOAT_EQ(animation->GetLength(), -1.0f);
    EXPECT_FALSE(animation->HasPosition());
}

TEST_F(RecordingTest, GroupedRecordingSkipsEmptyPlacesAndMembersRemovedSinceOn)
{
    OX3dEntity* first = Entity("First");
    OX3dEntity* last = Entity("Last");
    // A group member that is no 3D entity stands between the two walkers. The recorder must skip
    // it without shifting the paths, so three members give two object animations.
    auto* notAnEntity = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, "Table"));
    OXGroup* squad = Group("Squad", { first, notAnEntity, last });
    OXBehavior* block = Created(AnimationRecorderGuid);
    SetLocal(block, 1, 1);
    // The setting takes effect through this callback, which turns the object input into a group
    // input and the output into a keyed animation. The squad is fed afterwards, once the input has
    // its new type.
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(block->GetInputParameter(ObjectsInput)->GetGUID(), OXTYPE_GROUP);
    EXPECT_EQ(block->GetOutputParameter(0)->GetGUID(), OXTYPE_ANIMATION);
    FeedObject(block, ObjectsInput, squad);
    FeedText(block, NameInput, "Drill");

    // "Off" before any "On": no group animation to end.
    EXPECT_EQ(Frame(block, { "Off" }).Fired, blockharness::Names{});

    first->SetPosition(1.0f, 0.0f, 0.0f);
    last->SetPosition(5.0f, 0.0f, 0.0f);
    Frame(block, { "On" });
    // The member leaves between two executions. Its path must keep the key taken at "On", x = 5 at
    // frame 0, while First goes on to a second key with x = 2.
    squad->RemoveObject(last);
    first->SetPosition(2.0f, 0.0f, 0.0f);
    Frame(block);
    EXPECT_EQ(Frame(block, { "Off" }).Fired, blockharness::Names{ "Out Off" });

    auto* drill = OXKeyedAnimation::Cast(block->GetOutputParameterObject(0));
    ASSERT_NE(drill, nullptr);
    EXPECT_STREQ(drill->GetName(), "Drill");
    // Last still has its path although it left the group, and the data array has none.
    ASSERT_EQ(drill->GetObjectAnimationCount(), 2);
    OXObjectAnimation* firstPath = drill->GetObjectAnimation(0);
    OXObjectAnimation* lastPath = drill->GetObjectAnimation(1);
    EXPECT_STREQ(firstPath->GetName(), "First_Drill");
    EXPECT_STREQ(lastPath->GetName(), "Last_Drill");
    EXPECT_NEAR(PositionAt(*firstPath, 1.0f).x, 2.0f, 1e-5f);
    EXPECT_NEAR(PositionAt(*lastPath, 0.0f).x, 5.0f, 1e-5f) << "recorded while it was a member";
}

// Creation and loading both reach the same block here. If loading made a second state beside the
// first, the count would be 6 instead of 3.
TEST_F(RecordingTest, CreationThenLoadKeepsOneStatePerBlock)
{
    const OXGUID blocks[] = { AnimationRecorderGuid, SynchroRecorderGuid, SynchroPlayerGuid };
    std::vector<OXBehavior*> made;
    for (const OXGUID guid : blocks) {
        OXBehavior* block = Created(guid);
        block->CallCallbackFunction(OXCB_LOAD);
        made.push_back(block);
    }
    EXPECT_EQ(RecordingStatesHeld(context), 3);
    // This callback must give up the state. One left behind would keep the count above 0.
    for (OXBehavior* block : made)
        block->CallCallbackFunction(2);
    EXPECT_EQ(RecordingStatesHeld(context), 0);
}

// ---------------------------------------------------------------------------
// "Synchro Recorder"

TEST_F(RecordingTest, SynchroRecorderWritesKeyPressesUntilEscape)
{
    OXBehavior* block = Created(SynchroRecorderGuid);
    // A second key added in an editor becomes "Key 1" of the key type.
    block->CreateInputParameter("added", OXTYPE_INT);
    // The edit callback renames and retypes the new input, so neither the name "added" nor the
    // integer type given above survives.
    block->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(block),
              (blockharness::Names{ "Synchro Array Name", "Min", "Max", "Key 0", "Key 1" }));
    EXPECT_EQ(block->GetInputParameter(4)->GetGUID(), OXTYPE_KEYBOARDKEY);
    Feed(block, Key0Input, KeyACode);
    Feed(block, Key0Input + 1, KeyBCode);

    // Keys are the events pushed before the frame, and Result is what the block returns from it.
    // Escape ends the recording, so its frame is the one that does not ask for another activation.
    struct Step
    {
        std::vector<std::pair<SDL_Scancode, bool>> Keys;
        int Result;
    };
    // 20 ms frames from "On" at t = 20. A key released in a frame still
    // reads as down in that frame. B pressed while A is down counts only
    // after both are up and one is pressed again.
    const Step steps[] = {
        { {}, OXBR_ACTIVATENEXTFRAME },                            // 20: "On"
        { { { SDL_SCANCODE_A, true } }, OXBR_ACTIVATENEXTFRAME },  // 40: A down, recorded
        { { { SDL_SCANCODE_B, true } }, OXBR_ACTIVATENEXTFRAME },  // 60: both down
        { { { SDL_SCANCODE_A, false } }, OXBR_ACTIVATENEXTFRAME }, // 80
        { {}, OXBR_ACTIVATENEXTFRAME },                            // 100: B alone
        { { { SDL_SCANCODE_B, false } }, OXBR_ACTIVATENEXTFRAME }, // 120
        { {}, OXBR_ACTIVATENEXTFRAME },                            // 140: none down
        { { { SDL_SCANCODE_B, true } }, OXBR_ACTIVATENEXTFRAME },  // 160: B down, recorded
        { { { SDL_SCANCODE_B, false } }, OXBR_ACTIVATENEXTFRAME }, // 180
        { {}, OXBR_ACTIVATENEXTFRAME },                            // 200: none down
        { { { SDL_SCANCODE_ESCAPE, true } }, OXBR_OK },            // 220: Escape
    };
    for (size_t index = 0; index < std::size(steps); ++index) {
        SCOPED_TRACE(index);
        // Pushed ahead of Frame so that the input manager reads them in the same frame.
        for (const auto& [key, down] : steps[index].Keys)
            Key(key, down);
        EXPECT_EQ(Frame(block, index == 0 ? blockharness::Names{ "On" } : blockharness::Names{}).Result,
                  steps[index].Result);
    }
    Key(SDL_SCANCODE_ESCAPE, false);

    // The name input is left at its default, which is where this name comes from.
    OXDataArray* array = ArrayNamed("Synchro Array");
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetColumnCount(), 3);
    EXPECT_STREQ(array->GetColumnName(0), "Time");
    EXPECT_STREQ(array->GetColumnName(1), "Amplitude");
    EXPECT_STREQ(array->GetColumnName(2), "Length");
    ASSERT_EQ(array->GetRowCount(), 3);
    // Times count from "On" at 20. A goes down at 40 and no key is down at 140, giving time 20 and
    // length 100. B's press at 160 gives time 140, and length 40 as the keys are up by 200. Escape
    // at 220 writes the end row at 200 with amplitude 0. Of two keys the first has amplitude 0.5
    // and the second 1.
    const float expected[3][3] = { { 20, 0.5f, 100 }, { 140, 1, 40 }, { 200, 0, 0 } };
    // The end row's length is never written.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < (row == 2 ? 2 : 3); ++column) {
            EXPECT_FLOAT_EQ(Cell(*array, row, column), expected[row][column]) << row << "," << column;
        }
}

TEST_F(RecordingTest, SynchroRecorderResetEndsAnInterruptedRecording)
{
    OXBehavior* block = Created(SynchroRecorderGuid);
    FeedText(block, ArrayNameInput, "Rhythm");
    Feed(block, Key0Input, KeyACode);
    Frame(block, { "On" });
    Key(SDL_SCANCODE_A, true);
    Frame(block);
    Frame(block);
    // No Frame follows to read this release, so to the block A is still held when the reset comes.
    // The reset has to close the recording by itself.
    Key(SDL_SCANCODE_A, false);
    block->CallCallbackFunction(OXCB_RESET);
    OXDataArray* array = ArrayNamed("Rhythm");
    ASSERT_NE(array, nullptr);
    // One row for the press and one for the end. The last execution was at play time 60, which is
    // 40 after "On" at 20.
    ASSERT_EQ(array->GetRowCount(), 2);
    EXPECT_FLOAT_EQ(Cell(*array, 0, 1), 1.0f) << "one key gets the maximum";
    EXPECT_FLOAT_EQ(Cell(*array, 1, 0), 40.0f) << "the last execution's time";
    EXPECT_FLOAT_EQ(Cell(*array, 1, 1), 0.0f);
    block->CallCallbackFunction(OXCB_RESET);
    EXPECT_EQ(array->GetRowCount(), 2) << "an ended recording gets no second end row";
}

// ---------------------------------------------------------------------------
// "Synchro Player"

class SynchroPlayerTest : public RecordingTest
{
protected:
    // Builds an array in the recorder's three-column layout. A row may give fewer than three
    // values; the cells beyond them are not written, which suits an end row without a length.
    OXDataArray* Synchro(const char* name, const std::vector<std::vector<float>>& rows)
    {
        auto* array = OXDataArray::Cast(context->CreateObject(OXCID_DATAARRAY, name));
        for (const char* column : { "Time", "Amplitude", "Length" })
            array->InsertColumn(-1, OX_ARRAYTYPE_FLOAT, column);
        for (const std::vector<float>& values : rows) {
            array->InsertRow(-1);
            // The row just appended is the last one, hence the count less one. The 4 is the size
            // of a float in bytes.
            for (size_t column = 0; column < values.size(); ++column)
                array->SetElementValue(array->GetRowCount() - 1, static_cast<int>(column), &values[column], 4);
        }
        return array;
    }

    // The play times (ms after "On") at which "Impulse" fired, with their
    // amplitudes, and the time of "End" (-1 for none), over 30 frames.
    struct Playback
    {
        std::vector<std::pair<int, float>> Impulses;
        int End = -1;
    };
    // Plays until "End" fires or 30 frames have run, the last at 580 ms, so a test's rows must end
    // by then. An output other than "Impulse" is taken as the end.
    Playback Play(OXDataArray* array, bool keepActivated)
    {
        OXBehavior* block = Created(SynchroPlayerGuid);
        FeedObject(block, 0, array);
        SetLocal(block, 1, keepActivated ? 1 : 0);
        Playback playback;
        for (int frame = 0; frame < 30 && playback.End < 0; ++frame) {
            const auto run = Frame(block, frame == 0 ? blockharness::Names{ "On" } : blockharness::Names{});
            for (const std::string& fired : run.Fired) {
                if (fired == "Impulse")
                    playback.Impulses.emplace_back(frame * 20, Output<float>(block, 0));
                else
                    playback.End = frame * 20;
            }
        }
        return playback;
    }
};

TEST_F(SynchroPlayerTest, EveryRowFiresOnceAtItsTimeAndTheLastRowEnds)
{
    // The rows lie on multiples of 20 ms, so each is reached exactly: 100 in frame 5, 300 in frame
    // 15 and the end at 500 in frame 25.
    OXDataArray* array = Synchro("Beats", { { 100, 0.5f, 50 }, { 300, 1, 0 }, { 500, 0 } });
    const Playback playback = Play(array, false);
    EXPECT_EQ(playback.Impulses, (std::vector<std::pair<int, float>>{ { 100, 0.5f }, { 300, 1.0f } }));
    EXPECT_EQ(playback.End, 500);
}

TEST_F(SynchroPlayerTest, PlaybackFollowsThePlayTimeNotTheWallClock)
{
    // At scale 2 the row at 100 is due after 50 ms of clock time and fires in the next frame, at
    // 60. Likewise 300 is due at 150 and fires at 160, and 500 is due at 250 and ends at 260.
    time->SetTimeScale(2.0f);
    OXDataArray* array = Synchro("Fast", { { 100, 0.5f, 50 }, { 300, 1, 0 }, { 500, 0 } });
    const Playback playback = Play(array, false);
    // Wall-clock milliseconds of 20 ms frames, each 40 ms of play time.
    EXPECT_EQ(playback.Impulses, (std::vector<std::pair<int, float>>{ { 60, 0.5f }, { 160, 1.0f } }));
    EXPECT_EQ(playback.End, 260);
}

TEST_F(SynchroPlayerTest, KeepActivatedFiresThroughTheRowsLength)
{
    OXDataArray* array = Synchro("Held", { { 100, 0.5f, 50 }, { 300, 0 } });
    const Playback playback = Play(array, true);
    std::vector<std::pair<int, float>> expected;
    // The row lasts until 100 + 50 = 150. The frame at 160 is the first to find that passed and
    // still fires, which makes four impulses.
    for (int at = 100; at <= 160; at += 20)
        expected.emplace_back(at, 0.5f);
    EXPECT_EQ(playback.Impulses, expected) << "until its time plus its length has passed";
    EXPECT_EQ(playback.End, 300);
}

TEST_F(SynchroPlayerTest, OneRowEndsAtItsTimeWithoutImpulse)
{
    // A single row is also the last row, so it marks the end and its amplitude is not played.
    const Playback playback = Play(Synchro("Single", { { 60, 1, 10 } }), false);
    EXPECT_TRUE(playback.Impulses.empty());
    EXPECT_EQ(playback.End, 60);
}

TEST_F(SynchroPlayerTest, MissingArrayOrStateIsAParameterError)
{
    OXBehavior* noArray = Created(SynchroPlayerGuid);
    FeedObject(noArray, 0, nullptr);
    EXPECT_EQ(Frame(noArray, { "On" }).Result, OXBR_PARAMETERERROR);

    // Made without the creation callback, so the array is there but the player's state is not.
    OXBehavior* noState = Block(SynchroPlayerGuid);
    FeedObject(noState, 0, Synchro("Stateless", { { 0, 1, 0 }, { 10, 0 } }));
    EXPECT_EQ(Frame(noState, { "On" }).Result, OXBR_PARAMETERERROR);
}

} // namespace

namespace {

using addontest::AddonTest;

// Runs on the plain fixture, which does not register the input manager. The creation callback is
// still called, so the missing manager is what makes the run fail.
TEST_F(AddonTest, SynchroRecorderWithoutInputManagerIsAParameterError)
{
    OXBehavior* block = Block(SynchroRecorderGuid);
    block->CallCallbackFunction(7);
    FeedDefaults(block);
    EXPECT_EQ(RunNamed(block, { "On" }).Result, OXBR_PARAMETERERROR);
}

} // namespace
