// "Animation Synchronizer" over tables written here: which flagged frames
// send their message in which call, and tables a file could hold that run
// past their buffer.
#include <cstring>
#include <utility>

#include "CharactersFixture.h"
#include "OXParameterLocal.h"
#include "XObjectArray.h"

namespace {

using namespace characterstest;

// One message of an animation and the frames that send it. Each frame has to lie in 0 to
// FrameCount - 1, because Table uses it unchecked as an index into the record's flags.
struct Record
{
    std::string Name;
    std::vector<int> Frames;
    int FrameCount;
};

// The records of one animation. AnimationIndex counts into the collection SetUp fills, so 0 is
// "walk" and 1 is "wave"; any other value names no animation.
struct Entry
{
    int AnimationIndex;
    std::vector<Record> Records;
};

// Adds the four bytes in the machine's own order and without padding, so every offset in a table
// is a plain sum of field sizes.
void Append(std::vector<uint8_t>& bytes, int32_t value)
{
    const auto* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes.insert(bytes.end(), raw, raw + sizeof(value));
}

// Overwrites four bytes in place and never grows the buffer: at + 4 must not exceed its size.
void Put(std::vector<uint8_t>& bytes, size_t at, int32_t value) { std::memcpy(bytes.data() + at, &value, sizeof(value)); }

// The table as an authoring tool writes it: its end is the byte count.
std::vector<uint8_t> Table(const std::vector<Entry>& entries)
{
    std::vector<uint8_t> bytes;
    // Holds the place of the total size, which is known only once all entries are written.
    Append(bytes, 0);
    Append(bytes, static_cast<int32_t>(entries.size()));
    for (const Entry& entry : entries) {
        // The entry's size counts from here, its own size field included. One record with 20 flags
        // gives 12 + 64 + 4 + 4 + 20 = 104 bytes.
        const size_t start = bytes.size();
        Append(bytes, 0);
        Append(bytes, entry.AnimationIndex);
        Append(bytes, static_cast<int32_t>(entry.Records.size()));
        for (const Record& record : entry.Records) {
            char name[64] = {};
            // Copying at most 63 characters into the zeroed field keeps a terminating zero; a
            // longer name is cut.
            std::strncpy(name, record.Name.c_str(), sizeof(name) - 1);
            bytes.insert(bytes.end(), name, name + sizeof(name));
            // The message type stays -1 here, since loading derives it from the name.
            Append(bytes, -1);
            Append(bytes, record.FrameCount);
            std::vector<uint8_t> flags(static_cast<size_t>(record.FrameCount), 0);
            for (int frame : record.Frames)
                flags[static_cast<size_t>(frame)] = 1;
            bytes.insert(bytes.end(), flags.begin(), flags.end());
        }
        Put(bytes, start, static_cast<int32_t>(bytes.size() - start));
    }
    Put(bytes, 0, static_cast<int32_t>(bytes.size()));
    return bytes;
}

// Gives each test a character with two animations and a synchronizer block that lists both. Tests
// pass a table to Use, set an active animation, then call At for the names sent.
class AnimationSynchronizerTest : public CharactersTest
{
protected:
    void SetUp() override
    {
        CharactersTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so the failure is asked
        // for before anything is built on it.
        if (HasFatalFailure())
            return;
        hero = MakeCharacter("Hero");
        for (const char* name : { "walk", "wave" }) {
            OXKeyedAnimation* animation = Keyed(name, 20.0f);
            Motion(animation, "Root", hero->GetRootBodyPart(), 20.0f);
            hero->AddAnimation(animation);
            animations.push_back(animation);
        }
        hero->SetAsWaitingForMessages(1);
        sync = BlockOn(hero, SynchronizerGuid);
        ASSERT_EQ(sync->CallCallbackFunction(CreateMessage), 0);
        XObjectArray* listed = nullptr;
        ASSERT_EQ(sync->GetLocalParameterValue(0, &listed), OX_OK);
        ASSERT_NE(listed, nullptr);
        // The order of pushing fixes the indices the entries refer to.
        for (OXKeyedAnimation* animation : animations)
            listed->PushBack(static_cast<OXObject*>(animation)->GetID());
        // Half a frame of a 30 frames-per-second animation.
        SetDeltaTime(50.0f / 3.0f);
    }

    void Use(const std::vector<uint8_t>& table)
    {
        ASSERT_EQ(sync->SetLocalParameterValue(1, table.data(), static_cast<int>(table.size())), OX_OK);
        // The load callback has to follow the write, as it prepares the message types of the new
        // table.
        ASSERT_EQ(sync->CallCallbackFunction(OXCB_LOAD), 0);
    }

    // The messages of one call with the active animation at the frame.
    std::vector<std::string> At(float frame)
    {
        // Moves only "walk"; a test that needs "wave" at a frame sets it itself. Delivered then
        // closes the message frame, so messages of one call don't show up in the next.
        animations[0]->SetFrame(frame);
        EXPECT_EQ(Run(sync).Result, ActivateNextFrame);
        return Delivered(hero);
    }

    using Names = std::vector<std::string>;
    OXCharacter* hero = nullptr;
    std::vector<OXKeyedAnimation*> animations;
    OXBehavior* sync = nullptr;
};

TEST_F(AnimationSynchronizerTest, EachFlaggedFrameIsSentOnceInTheWindowSinceTheLastFrame)
{
    Use(Table({ { 0, { { "Step", { 10 }, 20 } } } }));
    ASSERT_EQ(hero->SetActiveAnimation(animations[0]), OX_OK);
    const struct {
        float Frame;
        Names Sent;
    } frames[] = {
        { 9.8f, {} },           // [9.3, 9.8]
        { 10.3f, { "Step" } },  // [9.8, 10.3]
        { 10.8f, {} },          // [10.3, 10.8]
        { 10.0f, { "Step" } },  // [9.5, 10.0]: both ends count
        { 10.5f, { "Step" } },  // [10.0, 10.5]
    };
    // The fourth row steps back from 10.8 to 10.0 and sends again: the window follows from the
    // current frame and the time step, not from the frame of the previous call.
    for (const auto& row : frames) {
        SCOPED_TRACE(row.Frame);
        EXPECT_EQ(At(row.Frame), row.Sent);
    }
}

TEST_F(AnimationSynchronizerTest, AnAnimationWithoutFrameRateLooksOneFrameBack)
{
    Use(Table({ { 0, { { "Step", { 8, 9, 10, 11 }, 20 }, { "Clap", { 10 }, 20 } } } }));
    animations[0]->LinkToFrameRate(0);
    ASSERT_EQ(hero->SetActiveAnimation(animations[0]), OX_OK);
    // The window is [9, 10], so of the flags 8 to 11 two send "Step". The names come record by
    // record, not sorted by frame.
    EXPECT_EQ(At(10.0f), (Names{ "Step", "Step", "Clap" }));
}

// The end of an animation counts as just past its last frame: the frame
// before it is not sent again there.
TEST_F(AnimationSynchronizerTest, TheEndOfTheAnimationIsJustPastItsLastFrame)
{
    // Frame 20 needs 21 flags, as the flags start at frame 0.
    Use(Table({ { 0, { { "Nineteen", { 19 }, 21 }, { "Twenty", { 20 }, 21 } } } }));
    animations[0]->LinkToFrameRate(0);
    ASSERT_EQ(hero->SetActiveAnimation(animations[0]), OX_OK);
    EXPECT_EQ(At(19.5f), Names{ "Nineteen" });
    // A plain window of [19, 20] with both ends counted would send "Nineteen" a second time.
    EXPECT_EQ(At(20.0f), Names{ "Twenty" });
}

TEST_F(AnimationSynchronizerTest, OnlyThePlayingAnimationsOfItsTableSend)
{
    // Index 5 lies beyond the two listed animations and must be passed over without stopping the
    // entries behind it.
    Use(Table({ { 5, { { "Lost", { 10 }, 20 } } }, { 1, { { "Wave", { 10 }, 20 } } }, { 0, { { "Walk", { 10 }, 20 } } } }));
    ASSERT_EQ(hero->SetActiveAnimation(animations[0]), OX_OK);
    EXPECT_EQ(At(10.0f), Names{ "Walk" }) << "the wave plays no part";
    ASSERT_EQ(hero->PlaySecondaryAnimation(animations[1], 10.0f, 8, 0.0f), OX_OK);
    animations[1]->SetFrame(10.0f);
    // The names follow the order of the table's entries, so the secondary animation comes before
    // the active one.
    EXPECT_EQ(At(10.0f), (Names{ "Wave", "Walk" }));
    // The run must leave no temporary mark behind on the animations.
    for (OXKeyedAnimation* animation : animations)
        EXPECT_EQ(static_cast<OXObject*>(animation)->GetObjectFlags() & OX_OBJECT_TEMPMARKER, 0u);
    EXPECT_EQ(RunWith(sync, { 1 }).Result, Done) << "Off";
}

TEST_F(AnimationSynchronizerTest, TheInitialTableSendsNothing)
{
    // The size word reads 4, not the 8 that Table writes for an empty list; with zero entries
    // there is nothing to walk.
    int32_t initial[2] = {};
    ASSERT_EQ(sync->GetLocalParameterValue(1, initial), OX_OK);
    EXPECT_EQ(initial[0], 4);
    EXPECT_EQ(initial[1], 0);
    ASSERT_EQ(hero->SetActiveAnimation(animations[0]), OX_OK);
    EXPECT_EQ(At(10.0f), Names{});
}

TEST_F(AnimationSynchronizerTest, LoadingMakesTheMessageTypesFromTheNames)
{
    std::vector<uint8_t> table = Table({ { 0, { { "Step", { 10 }, 20 } } } });
    // Offset 84 is the first record's type: 8 bytes of table header, 12 of entry header and 64 of
    // name. The planted number must give way to the type made from "Step".
    Put(table, 8 + 12 + 64, 12345);
    ASSERT_EQ(sync->SetLocalParameterValue(1, table.data(), static_cast<int>(table.size())), OX_OK);
    ASSERT_EQ(sync->CallCallbackFunction(OXCB_READSTATE), 0);
    int32_t type = 0;
    std::memcpy(&type, static_cast<uint8_t*>(sync->GetLocalParameterReadDataPtr(1)) + 8 + 12 + 64, sizeof(type));
    EXPECT_EQ(type, MessageType("Step"));
}

// Sizes, counts and offsets of a saved table are checked against its
// buffer: a bad entry or record ends the walk, the entries before it work.
TEST_F(AnimationSynchronizerTest, TablesRunningPastTheirBufferEndTheWalk)
{
    const std::vector<uint8_t> good = Table({ { 0, { { "Walk", { 10 }, 20 } } }, { 0, { { "Again", { 10 }, 20 } } } });
    // Reading one byte is enough because the first entry's size is 104, which fits in the low byte
    // on a little-endian machine. The second entry therefore starts at 112 of 216 bytes.
    const size_t second = 8 + static_cast<size_t>(good[8]);
    // Offsets relative to the second entry: +8 is its record count, and +80 its flag count, behind
    // 12 bytes of entry header, 64 of name and 4 of type. Both entries drive animation 0 at frame
    // 10, so the names sent tell how far the walk came.
    const struct {
        const char* Fault;
        size_t At;
        int32_t Value;
        Names Sent;
    } cases[] = {
        { "an entry of size 0", second, 0, { "Walk" } },
        { "an entry past the buffer", second, 4000, { "Walk" } },
        { "more records than the entry holds", second + 8, 7, { "Walk", "Again" } },
        { "more flags than the entry holds", second + 12 + 68, 100, { "Walk" } },
        { "a negative flag count", second + 12 + 68, -3, { "Walk" } },
        { "more entries than the buffer holds", 4, 1000, { "Walk", "Again" } },
        { "an end past the buffer", 0, 1 << 30, { "Walk", "Again" } },
        { "an end before the second entry", 0, static_cast<int32_t>(second), { "Walk" } },
    };
    ASSERT_EQ(hero->SetActiveAnimation(animations[0]), OX_OK);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Fault);
        // Each row damages a fresh copy, so no fault carries over to the next.
        std::vector<uint8_t> table = good;
        Put(table, row.At, row.Value);
        Use(table);
        EXPECT_EQ(At(10.0f), row.Sent);
    }
    // A table cut short anywhere.
    for (size_t size = 0; size < good.size(); size += 7) {
        Use(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(size)));
        // Only an upper bound holds for every cut, since the length decides how many of the two
        // entries survive. Steps of 7 also cut inside the four-byte fields.
        EXPECT_LE(At(10.0f).size(), 2u) << size;
    }
}

} // namespace
