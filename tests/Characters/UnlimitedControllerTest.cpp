// "Unlimited Controller" with records written here: its default records,
// the choice of the primary record, the options and play modes handed to
// the character, the check against "Anims", the upgrade of version-1
// records and the floor step against a recording floor manager and
// against the collision library's.
#include <cmath>
#include <cstring>

#include "AnimationMessageRecord.h"
#include "CharactersFixture.h"
#include "NuBbox.h"
#include "OXBuiltinParameterTypes.h"
#include "OXParameterIn.h"
#include "OXFloorManager.h"
#include "XObjectArray.h"

namespace {

using namespace characterstest;

// Milliseconds per frame, as the turning formula and the frame counts below use it.
constexpr float FrameTime = 100.0f;
// The values are the indices of the block's local parameters, so their order has to match the
// order in which the block declares them; a name inserted in the middle would shift all that
// follow.
enum Locals { AnimsLocal = 0, DataLocal, NbDataLocal, FloorLocal, RotatesLocal, MsgRotLocal, Data2Local, NbData2Local,
              DetectionOffsetLocal };

// These helpers copy bytes in the machine's own order and need no alignment. They do not check the
// range, so the field must lie inside the buffer. PutText leaves out the terminator and relies on
// the zeros already in the buffer.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }
void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) { std::memcpy(&bytes[at], &value, 4); }
void PutText(std::vector<uint8_t>& bytes, size_t at, const char* text) { std::memcpy(&bytes[at], text, std::strlen(text)); }

// The three records a fresh block gets, byte by byte.
std::vector<uint8_t> DefaultRecordsImage(int32_t up, int32_t down)
{
    // Three records of 160 bytes. Starting from zeros means that every byte not written below,
    // padding included, is expected to be zero in the block's data too.
    std::vector<uint8_t> bytes(480, 0);
    const struct {
        const char* Animation;
        const char* Message;
        uint32_t Position;
        int32_t Type;
    } records[] = { { "Walk Animation", "Joy_Up", 0, up },
                    { "Walkback Animation", "Joy_Down", 1, down },
                    { "Stand Animation", "", 128, -1 } };
    for (size_t index = 0; index < 3; ++index) {
        const size_t base = index * 160;
        Put32(bytes, base + 0, 0xFFFFFFFFu);
        Put32(bytes, base + 4, records[index].Position);
        PutText(bytes, base + 8, records[index].Animation);
        // Sixteen signed bytes of -1, one per input slot, mean that no option is mapped to an
        // input parameter.
        std::memset(&bytes[base + 60], 0xFF, 16);
        PutText(bytes, base + 76, records[index].Message);
        // The stand record has no message, and its type of -1 becomes 0xFFFFFFFF here.
        Put32(bytes, base + 140, static_cast<uint32_t>(records[index].Type));
        PutFloat(bytes, base + 144, 30.0f);
        PutFloat(bytes, base + 148, 5.0f);
        bytes[base + 152] = 0xAB;
    }
    return bytes;
}

// Builds a record with no mapped inputs. The message type stays 0 because the block works it out
// from the name when it loads the record. Zeroing the record first also keeps the name terminated,
// as strncpy copies at most one byte less than the field.
AnimationMessageRecord Record(int index, const char* message, uint16_t options = 0xAB)
{
    AnimationMessageRecord record{};
    record.AnimationIndex = index;
    std::memset(record.Inputs, 0xFF, sizeof(record.Inputs));
    std::strncpy(record.MessageName, message, sizeof(record.MessageName) - 1);
    record.FrameRate = 30.0f;
    record.WarpLength = 5.0f;
    record.Options = options;
    return record;
}

// Gives each test a hero with five animations and a fresh controller. A test usually fills "Anims"
// with List, writes records with Use, then drives the block with Frame or Chosen and looks at what
// happened to the hero. The indices are 0 walk, 1 back, 2 stand, 3 wave and 4 run; the last is
// kept out of the lists, so it can mark a choice that was not made.
class UnlimitedControllerTest : public CharactersTest
{
protected:
    void SetUp() override
    {
        CharactersTest::SetUp();
        if (HasFatalFailure())
            return;
        hero = MakeCharacter("Hero");
        for (const char* name : { "walk", "back", "stand", "wave", "run" }) {
            OXKeyedAnimation* animation = Keyed(name, 20.0f);
            Motion(animation, "Root", hero->GetRootBodyPart(), 20.0f);
            hero->AddAnimation(animation);
            animations.push_back(animation);
        }
        SetDeltaTime(FrameTime);
        controller = BlockOn(hero, UnlimitedGuid);
    }

    // The local holds a pointer to the array, so a change made through the returned reference
    // reaches the block without writing the local back.
    XObjectArray& Anims()
    {
        XObjectArray* listed = nullptr;
        EXPECT_EQ(controller->GetLocalParameterValue(AnimsLocal, &listed), OX_OK);
        return *listed;
    }

    // Replaces the whole content with object ids, 0 standing for a null object. It sends no load
    // message, so records already in use keep their old indices until the block itself notices the
    // change.
    void List(std::initializer_list<OXObject*> objects)
    {
        Anims().Resize(0);
        for (OXObject* object : objects)
            Anims().PushBack(object ? object->GetID() : 0);
    }

    // Overwrites one of the two record locals and its matching count, then has the block load
    // them. A negative count means the true number of records; a test can pass a larger one to
    // claim more than the buffer holds. The count has to be set before the load message, which
    // reads both.
    void Use(int data, const std::vector<AnimationMessageRecord>& records, int count = -1)
    {
        controller->SetLocalParameterValue(data, records.data(), static_cast<int>(records.size() * sizeof(records[0])));
        SetLocal(controller, data == DataLocal ? NbDataLocal : NbData2Local,
                 count < 0 ? static_cast<int>(records.size()) : count);
        ASSERT_EQ(controller->CallCallbackFunction(OXCB_LOAD), 0);
    }

    std::vector<AnimationMessageRecord> Records(int data)
    {
        OXParameterLocal* local = controller->GetLocalParameter(data);
        // Dividing by 160 and copying whole records relies on the structure being exactly 160
        // bytes. The result is a copy, so a changed record has to go back through Use.
        std::vector<AnimationMessageRecord> records(static_cast<size_t>(local->GetDataSize()) / 160);
        std::memcpy(records.data(), local->GetReadDataPtr(0), records.size() * 160);
        return records;
    }

    // Plays one frame. The messages are posted first and the frame is ended before the block runs,
    // so that they have reached the character when the block looks for them.
    int Frame(std::initializer_list<const char*> messages)
    {
        Post(hero, messages);
        EndFrame();
        return Run(controller).Result;
    }

    // The animation a frame chose, with nothing active before it.
    OXAnimation* Chosen(std::initializer_list<const char*> messages)
    {
        hero->SetActiveAnimation(nullptr);
        // The run animation serves as a marker. Getting it back means the block left the next
        // animation alone, while a null means the block cleared it.
        hero->SetNextActiveAnimation(animations[4], 1, 0.0f);
        EXPECT_EQ(Frame(messages), ActivateNextFrame);
        return hero->GetNextActiveAnimation();
    }

    OXCharacter* hero = nullptr;
    std::vector<OXKeyedAnimation*> animations;
    OXBehavior* controller = nullptr;
};

TEST_F(UnlimitedControllerTest, AFreshBlockHasTheThreeDefaultRecords)
{
    OXParameterLocal* data = controller->GetLocalParameter(DataLocal);
    ASSERT_EQ(data->GetDataSize(), 480);
    const auto* bytes = static_cast<const uint8_t*>(data->GetReadDataPtr(0));
    // Compares the raw bytes, so a field that moved or a stray value in an unused byte shows up
    // here.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 480), DefaultRecordsImage(MessageType("Joy_Up"), MessageType("Joy_Down")));
    int32_t turns[2] = {};
    // Two 32-bit message types, the left turn first and the right turn second.
    ASSERT_EQ(controller->GetLocalParameter(MsgRotLocal)->GetDataSize(), 8);
    ASSERT_EQ(controller->GetLocalParameterValue(MsgRotLocal, turns), OX_OK);
    EXPECT_EQ(turns[0], MessageType("Joy_Left"));
    EXPECT_EQ(turns[1], MessageType("Joy_Right"));
    // The message output is 0 until the block has run; after a run that chose a default record it
    // is -1, as the next test shows.
    EXPECT_EQ(Output<int>(controller, 1), 0);
    int count = -1;
    controller->GetLocalParameterValue(NbDataLocal, &count);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(hero->IsWaitingForMessages());
    // With "Anims" empty no record has an animation: each frame clears the
    // character's next animation.
    EXPECT_EQ(Chosen({}), nullptr);
    EXPECT_EQ(Chosen({ "Joy_Up" }), nullptr);
    EXPECT_TRUE(hero->IsAutomaticProcess());
}

TEST_F(UnlimitedControllerTest, TheFirstRecordWhoseMessageArrivedChoosesElseTheDefault)
{
    List({ animations[0], animations[1], animations[2] });
    // Two records have no message. The default has to be the first of them, which plays the stand
    // animation, and not the last one, which would play the walk.
    Use(DataLocal, { Record(0, "Joy_Up"), Record(1, "Joy_Down"), Record(2, ""), Record(0, "") });
    const struct {
        std::initializer_list<const char*> Messages;
        OXAnimation* Chosen;
        const char* Message;
    } rows[] = {
        { {}, animations[2], nullptr },
        { { "Joy_Up" }, animations[0], "Joy_Up" },
        { { "Joy_Down", "Joy_Up" }, animations[0], "Joy_Up" },
        { { "Joy_Down", "Joy_Left" }, animations[1], "Joy_Down" },
        { { "Joy_Button3" }, animations[2], nullptr },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Message ? row.Message : "default");
        // With "Joy_Down" posted before "Joy_Up", the walk still wins, because the records are
        // searched in their own order and not in the order of the messages.
        EXPECT_EQ(Chosen(row.Messages), row.Chosen);
        EXPECT_EQ(Output<int>(controller, 1), row.Message ? MessageType(row.Message) : -1);
    }
    // Without a default record the character keeps its next animation.
    Use(DataLocal, { Record(0, "Joy_Up") });
    EXPECT_EQ(Chosen({ "Joy_Down" }), animations[4]);
}

// The option bits masked with 0x1808 give the transition; the others the
// animation's interruption, frame-rate link, turning and root orientation.
TEST_F(UnlimitedControllerTest, OptionBitsBecomeTheTransitionAndTheAnimationsFlags)
{
    List({ animations[0], animations[1] });
    const struct {
        uint16_t Options;
        uint32_t Transition;
    } rows[] = { { 0x8, 34 }, { 0x808, 18 }, { 0x1008, 258 }, { 0x1808, 1 }, { 0x800, 1 }, { 0xA2, 1 } };
    // Options & 0x1808 picks the transition: 0x8 alone gives 34, with 0x800 it gives 18, with
    // 0x1000 it gives 258. All three bits together, 0x800 alone, or none of them as in 0xA2, give
    // the break, which is 1.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Options);
        Use(DataLocal, { Record(1, "", row.Options) });
        // The walk is half played and can be interrupted.
        hero->SetNextActiveAnimation(nullptr, 0, 0.0f);
        animations[0]->SetCanBeInterrupted(1);
        hero->SetActiveAnimation(animations[0]);
        animations[0]->SetStep(0.5f);
        EXPECT_EQ(Frame({}), ActivateNextFrame);
        // A break leaves nothing pending, so the active animation is checked. The other modes only
        // prepare the next animation, which shows in the transition parameters.
        if (row.Transition == 1) {
            EXPECT_EQ(hero->GetActiveAnimation(), static_cast<OXAnimation*>(animations[1])) << "a break switches at once";
        } else {
            uint32_t mode = 0;
            OXAnimation* next = nullptr;
            hero->GetTransitionParameters(&mode, nullptr, nullptr, &next, nullptr);
            // The block adds the bits 0xC0 to the mode, so 34 is read back as 226 and 18 as 210.
            EXPECT_EQ(mode, row.Transition | 0xC0);
            EXPECT_EQ(next, static_cast<OXAnimation*>(animations[1]));
        }
    }
    // Of these two bits, 0x80 links the animation to the record's frame rate and 0x40 asks for the
    // root orientation. With 0x2 and 0x20 missing, the animation can be neither interrupted nor
    // turned.
    Use(DataLocal, { Record(1, "", 0x80 | 0x40) });
    std::vector<AnimationMessageRecord> records = Records(DataLocal);
    // Record always sets a frame rate of 30, so a different rate is written to show that the link
    // takes its value from the record.
    records[0].FrameRate = 12.0f;
    Use(DataLocal, records);
    EXPECT_EQ(Frame({}), ActivateNextFrame);
    EXPECT_NE(animations[1]->IsLinkedToFrameRate(), 0);
    EXPECT_FLOAT_EQ(animations[1]->GetLinkedFrameRate(), 12.0f);
    EXPECT_EQ(animations[1]->CanBeInterrupted(), 0);
    // Both flag bits are masked together, so the test fails if the expected one is missing and
    // also if the other is set.
    EXPECT_EQ(animations[1]->GetFlags() & 0x18u, 0x10u) << "root orientation, no turning";
    // The opposite pair: 0x2 allows interruption and 0x20 allows turning. The same animation is
    // used again, so the flags set just before have to be taken back.
    Use(DataLocal, { Record(1, "", 0x22) });
    EXPECT_EQ(Frame({}), ActivateNextFrame);
    EXPECT_EQ(animations[1]->IsLinkedToFrameRate(), 0);
    EXPECT_NE(animations[1]->CanBeInterrupted(), 0);
    EXPECT_EQ(animations[1]->GetFlags() & 0x18u, 0x8u);
}

// Input parameters the composition added can stand for the animation and
// any option of a record.
TEST_F(UnlimitedControllerTest, ParameterSourcesTakeValuesFromAddedInputs)
{
    List({ animations[0] });
    // The fresh block has no inputs of its own, so these two get the indices 0 and 1, in the order
    // of their creation. The records refer to them by those indices.
    OXParameterIn* animationInput = controller->CreateInputParameter("Which", OXGUID(0x5BFA474D, 0x19E60236));
    OXParameterIn* rateInput = controller->CreateInputParameter("Rate", OXTYPE_FLOAT);
    ASSERT_NE(animationInput, nullptr);
    ASSERT_NE(rateInput, nullptr);
    FeedObject(controller, 0, animations[3]);
    Feed(controller, 1, 8.0f);
    AnimationMessageRecord record = Record(0, "", 0x80);
    // ParameterSources tells which fields come from inputs, 0x1 for the animation and 0x20 for the
    // frame rate, and Inputs names the input for each. The record's own values would give the walk
    // at 30 frames a second. The wave is not even listed in "Anims", so it can only have come from
    // the input.
    record.ParameterSources = 0x1 | 0x20;
    record.Inputs[AnimationSlot] = 0;
    record.Inputs[FrameRateSlot] = 1;
    Use(DataLocal, { record });
    EXPECT_EQ(Chosen({}), animations[3]);
    EXPECT_FLOAT_EQ(animations[3]->GetLinkedFrameRate(), 8.0f);
}

TEST_F(UnlimitedControllerTest, SecondaryRecordsPlayAndStopByTheirPlayMode)
{
    List({ animations[3] });
    animations[3]->SetLength(8.0f);
    const struct {
        uint16_t Options;
        bool PlayingAfterItsEnd;
    } rows[] = { { 0x90, false }, { 0x81, true }, { 0x91, true }, { 0x490, true }, { 0x280, true } };
    // The rows differ in their play-mode bits, as 0x80 is only the frame-rate link. With 0x10
    // alone the animation ends for good, while 0x1 or 0x400 added to it, or 0x200 without it, keep
    // it playing.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Options);
        // Removes what the previous row left playing, so the counts below belong to this row
        // alone.
        hero->FlushSecondaryAnimations();
        AnimationMessageRecord record = Record(0, "Joy_Button2", row.Options);
        record.SetStartFrame(3.0f);
        record.LoopCount = 2;
        Use(Data2Local, { record });
        EXPECT_EQ(Frame({ "Joy_Button2" }), ActivateNextFrame);
        ASSERT_EQ(hero->GetSecondaryAnimationCount(), 1);
        EXPECT_EQ(hero->GetSecondaryAnimation(0), static_cast<OXAnimation*>(animations[3]));
        EXPECT_FLOAT_EQ(animations[3]->GetFrame(), 3.0f);
        // Nine frames at 30 frames a second: past the end once.
        hero->ProcessAnimation(300.0f);
        EXPECT_EQ(hero->GetSecondaryAnimationCount() == 1, row.PlayingAfterItsEnd);
    }
    // No play-mode bit stops it; a frame without the message leaves it.
    hero->FlushSecondaryAnimations();
    ASSERT_EQ(hero->PlaySecondaryAnimation(animations[3], 0.0f, 8, 0.0f), OX_OK);
    // Options of 0 carry no play mode, so when its message arrives the record stops the animation
    // instead of starting it.
    Use(Data2Local, { Record(0, "Joy_Button4", 0) });
    EXPECT_EQ(Frame({ "Joy_Button3" }), ActivateNextFrame);
    EXPECT_EQ(hero->GetSecondaryAnimationCount(), 1);
    EXPECT_EQ(Frame({ "Joy_Button4" }), ActivateNextFrame);
    EXPECT_EQ(hero->GetSecondaryAnimationCount(), 0);
}

// "Joy_Right" and "Joy_Left" turn right and left by r × dt × "Rotates" /
// 1000 while the active animation allows it; both in one frame undo each
// other.
TEST_F(UnlimitedControllerTest, TurningFollowsMsgRotWhileTheAnimationAllows)
{
    List({ animations[0] });
    Use(DataLocal, { Record(0, "") });
    SetLocal(controller, RotatesLocal, 0.1f);
    // Returns the angle one frame turned the hero. The matrix is reset first, so turns of earlier
    // calls do not add up. After a turn by an angle a about y, the right vector is (cos a, 0, -sin
    // a), and atan2(-z, x) gives a back with its sign.
    auto turned = [this](std::initializer_list<const char*> messages) {
        const NuMatrix start;
        hero->SetWorldMatrix(start);
        EXPECT_EQ(Frame(messages), ActivateNextFrame);
        NuVector right;
        hero->GetOrientation(nullptr, nullptr, &right);
        return std::atan2(-right.z, right.x);
    };
    // The first frame only names the next animation, and processing makes it active. Turning
    // depends on the active animation's flag, so this has to come before the measurements.
    EXPECT_EQ(Frame({}), ActivateNextFrame);
    hero->ProcessAnimation(FrameTime);
    ASSERT_EQ(hero->GetActiveAnimation(), static_cast<OXAnimation*>(animations[0]));
    // 30 × 100 × 0.1 / 1000 is 0.3 radians in one frame.
    const float angle = 30.0f * FrameTime * 0.1f * 0.001f;
    EXPECT_NEAR(turned({ "Joy_Right" }), angle, 1e-5f);
    EXPECT_NEAR(turned({ "Joy_Left" }), -angle, 1e-5f);
    EXPECT_NEAR(turned({ "Joy_Right", "Joy_Left" }), 0.0f, 1e-5f);
    // 0x8B is the default 0xAB without 0x20. The flag has to work within the same frame, as the
    // hero may not turn at all in the one measured.
    Use(DataLocal, { Record(0, "", 0x8B) });
    EXPECT_NEAR(turned({ "Joy_Left" }), 0.0f, 1e-6f) << "the animation no longer allows turning";
}

TEST_F(UnlimitedControllerTest, TheOutputsTellTheActiveAnimation)
{
    List({ animations[0] });
    Use(DataLocal, { Record(0, "") });
    EXPECT_EQ(Frame({}), ActivateNextFrame);
    // After the first frame the walk is only the next animation. The outputs describe the active
    // one, and there is none yet.
    EXPECT_EQ(controller->GetOutputParameterObject(0), nullptr);
    hero->ProcessAnimation(FrameTime);
    animations[0]->SetFrame(5.0f);
    EXPECT_EQ(Frame({}), ActivateNextFrame);
    EXPECT_EQ(controller->GetOutputParameterObject(0), static_cast<OXObject*>(animations[0]));
    // Frame 5 of 20 is told twice, as the step 0.25 and as the frame itself.
    EXPECT_FLOAT_EQ(Output<float>(controller, 2), 0.25f);
    EXPECT_FLOAT_EQ(Output<float>(controller, 3), 5.0f);
    // The second input switches the block off: it ends with Done instead of asking for another
    // frame, and gives up the character's automatic processing.
    const blockharness::BlockRun off = RunWith(controller, { 1 });
    EXPECT_EQ(off.Result, Done);
    EXPECT_TRUE(off.Outputs[1]);
    EXPECT_FALSE(hero->IsAutomaticProcess());
}

// An animation moved to another place of "Anims" is found again by its
// object; one of another character, or of none, is reported once and
// loses its index.
TEST_F(UnlimitedControllerTest, TheRecordsFollowAnimsAndRefuseForeignAnimations)
{
    List({ animations[0], animations[1] });
    Use(DataLocal, { Record(0, "Joy_Up"), Record(1, "") });
    EXPECT_EQ(Chosen({ "Joy_Up" }), animations[0]);
    // Only the array changes here and nothing is loaded again. Index 0 now holds the stand
    // animation, so a block that trusted the old index would choose that one.
    List({ animations[2], animations[1], animations[0] });
    EXPECT_EQ(Chosen({ "Joy_Up" }), animations[0]);
    std::vector<AnimationMessageRecord> records = Records(DataLocal);
    // The walk's index was corrected from 0 to 2, while the second record's animation kept its
    // place and its index.
    EXPECT_EQ(records[0].AnimationIndex, 2);
    EXPECT_EQ(records[1].AnimationIndex, 1);

    OXCharacter* other = MakeCharacter("Other");
    OXKeyedAnimation* theirs = Keyed("dance", 20.0f);
    other->AddAnimation(theirs);
    OXKeyedAnimation* nobodys = Keyed("float", 20.0f);
    List({ theirs, nobodys });
    Use(DataLocal, { Record(0, "Joy_Up"), Record(1, "") });
    // Drops earlier output, so the comparison below sees the reports of these two frames only.
    console.clear();
    EXPECT_EQ(Chosen({ "Joy_Up" }), nullptr);
    // The second frame must add no line to the console. After the first report the index is -1,
    // and there is nothing left to complain about.
    EXPECT_EQ(Chosen({ "Joy_Up" }), nullptr);
    EXPECT_EQ(console, (std::vector<std::string>{
                           "Character Hero : invalid animation in Unlimited Controller (dance belongs to a different "
                           "character Other)",
                           "Character Hero : invalid animation in Unlimited Controller (float does not belong to this "
                           "character)" }));
    records = Records(DataLocal);
    EXPECT_EQ(records[0].AnimationIndex, -1);
    EXPECT_EQ(records[1].AnimationIndex, -1);
}

// Counts larger than the records a buffer holds, and names without their
// terminator, are read within what is there.
TEST_F(UnlimitedControllerTest, CountsAndNamesAreReadWithinTheRecords)
{
    List({ animations[0], animations[1] });
    AnimationMessageRecord unterminated = Record(1, "");
    // Fills the whole name field and leaves no terminator, so reading has to stop at the field's
    // 64 bytes. The type expected below belongs to a name of exactly 64 letters.
    std::memset(unterminated.MessageName, 'A', sizeof(unterminated.MessageName));
    Use(DataLocal, { Record(0, "Joy_Up"), unterminated }, 1000);
    Use(Data2Local, { Record(1, "Joy_Up", 0x1) }, 77);
    EXPECT_EQ(Chosen({ "Joy_Up" }), animations[0]);
    // One record with a claimed count of 77 must start one animation, not read further records
    // from behind the buffer.
    EXPECT_EQ(hero->GetSecondaryAnimationCount(), 1);
    EXPECT_EQ(Records(DataLocal)[1].MessageType, MessageType(std::string(64, 'A').c_str()));
    // No records at all but a count of 5: the frame still has to go through.
    Use(DataLocal, {}, 5);
    EXPECT_EQ(Frame({ "Joy_Up" }), ActivateNextFrame);
}

// A behaviour saved at version 1 had no input mapping: its records lose
// theirs on reading, and it is version 2 afterwards.
TEST_F(UnlimitedControllerTest, VersionOneRecordsAreUpgradedWhenRead)
{
    // Each of these messages reads the records, so each has to do the upgrade by itself. The
    // version is set back in every pass.
    for (uint32_t message : { OXCB_LOAD, OXCB_RESET, OXCB_READSTATE }) {
        SCOPED_TRACE(message);
        AnimationMessageRecord record = Record(0, "Joy_Up");
        record.ParameterSources = 0x7;
        for (int slot = 0; slot < 16; ++slot)
            record.Inputs[slot] = static_cast<int8_t>(slot);
        // An invented type that has to be replaced, since message types are worked out from the
        // name on reading and not taken from the stored record.
        record.MessageType = 4242;
        controller->SetLocalParameterValue(DataLocal, &record, sizeof(record));
        SetLocal(controller, NbDataLocal, 1);
        controller->SetVersion(0x00010000);
        ASSERT_EQ(controller->CallCallbackFunction(message), 0);
        const AnimationMessageRecord read = Records(DataLocal)[0];
        EXPECT_EQ(read.ParameterSources, 0);
        for (int slot = 0; slot < 16; ++slot)
            EXPECT_EQ(read.Inputs[slot], -1);
        EXPECT_EQ(read.MessageType, MessageType("Joy_Up"));
        EXPECT_EQ(controller->GetVersion(), 0x00020000u);
        // At version 2 the mapping stays.
        controller->SetLocalParameterValue(DataLocal, &record, sizeof(record));
        ASSERT_EQ(controller->CallCallbackFunction(message), 0);
        EXPECT_EQ(Records(DataLocal)[0].ParameterSources, 0x7);
    }
}

// What a save writes of the records holds zeros where the running block
// keeps its resolved animations.
TEST_F(UnlimitedControllerTest, SavedRecordsHoldZerosForTheResolvedAnimations)
{
    List({ animations[0] });
    Use(DataLocal, { Record(0, "") });
    // Use has only loaded the record and no frame has run, so the animation is already resolved on
    // loading.
    EXPECT_NE(Records(DataLocal)[0].ResolvedAnimation, 0u);
    // Zeros are written into the local itself, not into a copy, so the block cannot use its
    // resolved animations until the message after the save restores them.
    ASSERT_EQ(controller->CallCallbackFunction(OXCB_PRESAVE), 0);
    const std::vector<AnimationMessageRecord> saved = Records(DataLocal);
    EXPECT_EQ(saved[0].ResolvedAnimation, 0u);
    EXPECT_EQ(saved[0].ResolvedReserved, 0u);
    ASSERT_EQ(controller->CallCallbackFunction(OXCB_POSTSAVE), 0);
    EXPECT_NE(Records(DataLocal)[0].ResolvedAnimation, 0u);
    EXPECT_EQ(Chosen({}), animations[0]);
}

// A floor manager that answers what the test sets and keeps what it was
// asked.
class RecordingFloorManager : public OXFloorManager
{
public:
    explicit RecordingFloorManager(OXContext* context) : OXFloorManager(context, FLOOR_MANAGER_GUID, "Floor Manager")
    {
        context->RegisterNewManager(this);
    }

    int GetNearestFloors(const NuVector* point, NearestFloors* result, OX3dEntity* excluded) override
    {
        Asked.push_back(*point);
        // Copied before the answer overwrites it, so the test can check how the caller filled the
        // structure.
        Given = *result;
        Excluded = excluded;
        *result = Answer;
        return Status;
    }
    void SetAngleLimit(float) override {}
    float GetAngleLimit() override { return 0.0f; }
    int AddFloorObjectsByName(OXLevel*, const char*, int, int, int, int, int) override { return 0; }
    void AddFloorObject(OX3dEntity*, int, int, int, int, int) override {}
    int RemoveFloorObject(OX3dEntity*) override { return 0; }
    int GetFloorObjectCount() override { return 0; }
    OX3dEntity* GetFloorObject(int) override { return nullptr; }
    float GetCacheThreshold() override { return 0.0f; }
    void SetCacheThreshold(float) override {}
    int GetCacheSize() override { return 0; }
    void SetCacheSize(int) override {}
    int GetFloorObjectParameters(OX3dEntity*, int*, int*, int*, int*, int*) override { return 0; }
    int GetFloorAttribute() override { return -1; }
    int ConstrainMoveToFloor(const NuVector*, const NuVector*, float, NuVector*, int) override { return 0; }
    int GetNearestFloor(const NuVector*, OX3dEntity**, int*, NuVector*, float*, OX3dEntity*) override { return 0; }

    std::vector<NuVector> Asked;
    NearestFloors Given{};
    OX3dEntity* Excluded = nullptr;
    NearestFloors Answer{};
    int Status = OX_FLOOR_NONE;
};

TEST_F(UnlimitedControllerTest, TheFloorStepRestsTheProbeOnTheFloorTheManagerFinds)
{
    hero->GetRootBodyPart()->SetCurrentMesh(testmeshes::Box(context, NuVector(0.5f, 1.0f, 0.5f)), 1);
    // With the box reaching one unit below the hero's position at y = 3, its bottom is at 2, and
    // the offset of 0.1 raises the probe to 2.1.
    const NuVector start(2, 3, 4);
    hero->SetPosition(&start);
    SetLocal(controller, DetectionOffsetLocal, 0.1f);
    EXPECT_EQ(Frame({}), ActivateNextFrame) << "without a floor manager the step is skipped";
    EXPECT_FLOAT_EQ(PositionOf(hero).y, 3.0f);

    auto* floors = new RecordingFloorManager(context);
    OX3dEntity* above = Entity("Above");
    OX3dEntity* below = Entity("Below");
    const struct {
        const char* Case;
        int Status;
        OX3dEntity* Above;
        float AboveDistance;
        OX3dEntity* Below;
        float BelowDistance;
        float Height;
    } rows[] = {
        { "above", OX_FLOOR_ABOVE, above, 0.5f, below, -0.7f, 3.6f },
        { "below", OX_FLOOR_BELOW, nullptr, 1e8f, below, -0.7f, 2.4f },
        { "found, neither exists", OX_FLOOR_BELOW, nullptr, 1e8f, nullptr, -0.7f, 3.0f },
        { "none", OX_FLOOR_NONE, above, 0.5f, below, -0.7f, 3.0f },
    };
    // The floor lies at the probe's height plus the reported distance, and the bottom of the box
    // is put there. For "above" that is 2.1 + 0.5 = 2.6, so the hero goes to 3.6; for "below" it
    // is 2.1 - 0.7 = 1.4, so the hero goes to 2.4. A status without an object behind it, or filled
    // entries with the status for no floor, leaves the hero where it was.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Case);
        // The previous row may have moved the hero, and the expected heights all start from y = 3.
        hero->SetPosition(&start);
        floors->Asked.clear();
        floors->Status = row.Status;
        floors->Answer.Above = { row.Above ? static_cast<OXObject*>(row.Above)->GetID() : 0, -1, {}, row.AboveDistance };
        floors->Answer.Below = { row.Below ? static_cast<OXObject*>(row.Below)->GetID() : 0, -1, {}, row.BelowDistance };
        EXPECT_EQ(Frame({}), ActivateNextFrame);
        EXPECT_NEAR(PositionOf(hero).y, row.Height, 1e-5f);
        ASSERT_EQ(floors->Asked.size(), 1u);
        // The bottom centre of the character's box, raised by the offset.
        EXPECT_NEAR(floors->Asked[0].x, 2.0f, 1e-5f);
        EXPECT_NEAR(floors->Asked[0].y, 2.1f, 1e-5f);
        EXPECT_NEAR(floors->Asked[0].z, 4.0f, 1e-5f);
        EXPECT_EQ(floors->Given.Above.ObjectId, 0u);
        EXPECT_EQ(floors->Given.Above.FaceIndex, -1);
        // The block presets both distances to far-away values and names no object, so an entry the
        // manager leaves untouched reads as no floor.
        EXPECT_FLOAT_EQ(floors->Given.Above.Distance, 1e8f);
        EXPECT_FLOAT_EQ(floors->Given.Below.Distance, -1e8f);
        EXPECT_EQ(floors->Excluded, nullptr);
    }

    // The floor reference stands for the feet; "Floor" FALSE skips the step.
    OX3dEntity* feet = Entity("Feet", NuVector(2.5f, 2.5f, 4.0f));
    hero->SetFloorReference(feet);
    floors->Asked.clear();
    floors->Status = OX_FLOOR_NONE;
    EXPECT_EQ(Frame({}), ActivateNextFrame);
    ASSERT_EQ(floors->Asked.size(), 1u);
    EXPECT_NEAR(floors->Asked[0].x, 2.5f, 1e-5f);
    // The probe is now the entity's own position raised by the same offset, 2.5 + 0.1, and the
    // character's box no longer matters.
    EXPECT_NEAR(floors->Asked[0].y, 2.6f, 1e-5f);
    SetLocal(controller, FloorLocal, 0);
    EXPECT_EQ(Frame({}), ActivateNextFrame);
    // Asked was not cleared, so the count of 1 is the earlier probe and this frame added none.
    EXPECT_EQ(floors->Asked.size(), 1u);
}

// Loads the collision library beside the characters library, so the same controller works with a
// real floor manager in place of the recording one.
class UnlimitedOnCollisionFloorsTest : public UnlimitedControllerTest
{
protected:
    std::vector<std::string> Libraries() const override { return { CHARACTERS_PATH, COLLISIONS_PATH }; }
};

// Over a ramp rising one unit per two along x, the bottom of the box
// rests on the ramp wherever the character stands.
TEST_F(UnlimitedOnCollisionFloorsTest, TheCharacterRestsOnTheCollisionLibrarysFloors)
{
    auto* floors = static_cast<OXFloorManager*>(context->GetManagerByGuid(FLOOR_MANAGER_GUID));
    ASSERT_NE(floors, nullptr);
    OX3dEntity* ramp = Entity("Ramp");
    // The ramp rises from 0 to 5 over x from 0 to 10, so its height at x is x / 2.
    ramp->SetCurrentMesh(testmeshes::Quad(context, 0, -5, 10, 5, 0, 5), 1);
    floors->AddFloorObject(ramp, OX_FLOOR_FACES, 0, 0, 0, 0);
    hero->GetRootBodyPart()->SetCurrentMesh(testmeshes::Box(context, NuVector(0.2f, 0.5f, 0.2f)), 1);
    for (const float x : { 1.0f, 4.0f, 7.5f }) {
        // The two heights test both directions. With the box reaching 0.5 below the hero, 0.2
        // starts its bottom 0.3 under the ramp and it has to be lifted, while 3.0 starts it 2.5
        // above and it has to come down.
        for (const float height : { 0.2f, 3.0f }) {
            SCOPED_TRACE(std::to_string(x) + " from " + std::to_string(height));
            const NuVector start(x, x * 0.5f + height, 0);
            hero->SetPosition(&start);
            EXPECT_EQ(Frame({}), ActivateNextFrame);
            // Only the bottom's centre touches the ramp. At x = 4 it rests at 2, though the ramp
            // is already 0.1 higher at the box's uphill edge.
            EXPECT_NEAR(hero->GetBoundingBox(0).Min.y, x * 0.5f, 1e-3f);
        }
    }
}

} // namespace
