// The keyboard blocks frame by frame, the keys pushed as SDL events into the
// queue the input manager reads: waiting for a key, chords, switches on held
// keys, and the keys posted as messages.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "ControllersFixture.h"
#include "OXBuiltinParameterTypes.h"
#include "OXObjectArray.h"

namespace {

using namespace controllerstest;

using KeyboardBlocksTest = ControllersTest;

// The blocks name keys by scan code; the names of the "Keyboard Key" type
// give them, and below the extended keys they are the evdev numbers.
TEST_F(KeyboardBlocksTest, KeyNamesGiveTheScanCodesTheBlocksUse)
{
    // The extended keys are given as plain numbers because the evdev constants differ: KEY_HOME is
    // 102, for example, while the blocks use 199.
    const struct {
        const char* Name;
        unsigned Code;
    } keys[] = {
        { "Return", KEY_ENTER }, { "Backspace", KEY_BACKSPACE }, { "Escape", KEY_ESC }, { "A", KEY_A },
        { "Keypad 4", KEY_KP4 }, { "Keypad 8", KEY_KP8 },        { "Keypad *", KEY_KPASTERISK },
        { "Keypad Enter", 156 }, { "Home", 199 },                { "Delete", 211 },   { "Left", 203 },
        { "PageDown", 209 },    { "Insert", 210 },
    };
    for (const auto& key : keys)
        EXPECT_EQ(Key(key.Name), key.Code) << key.Name;
}

TEST_F(KeyboardBlocksTest, KeyWaiterPassesInTheFrameItsKeyIsHeld)
{
    OXBehavior* waiter = Made(KeyWaiterGuid);
    Feed(waiter, 0, static_cast<int>(Key("A")));
    waiter->ActivateInput(0, 1);
    // With the key up the waiter returns 1 and leaves its input on, so it goes on waiting in later
    // frames.
    EXPECT_EQ(Step(waiter).Result, 1);
    EXPECT_TRUE(waiter->IsInputActive(0));
    // Held before the activation, it passes at once.
    Push(Key("A"));
    // This frame runs no block and takes the press event out of the queue. The waiter then passes
    // on the held state alone, without an event of its own frame.
    Step(std::vector<OXBehavior*>{});
    const Frame held = Step(waiter);
    EXPECT_EQ(held.Result, 0);
    EXPECT_EQ(held.Fired, std::set<int>{ 0 });
    EXPECT_FALSE(waiter->IsInputActive(0));
}

TEST_F(KeyboardBlocksTest, KeyWaiterForAnyKeyLooksOnlyAtTheFirstEventOfTheFrame)
{
    OXBehavior* waiter = Made(KeyWaiterGuid);
    // Local 0 chooses between one given key and any key. The settings callback swaps the pins to
    // match: the "Key" input goes, and a "Key" output comes to report the key found.
    SetLocal(waiter, 0, 1);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(waiter->GetInputParameterCount(), 0);
    ASSERT_EQ(waiter->GetOutputParameterCount(), 1);
    EXPECT_STREQ(waiter->GetOutputParameter(0)->GetName(), "Key");
    EXPECT_EQ(waiter->GetOutputParameter(0)->GetGUID(), OXTYPE_KEYBOARDKEY);

    // The press of A is used up in a frame without the waiter. The next frame then holds a release
    // of A followed by a press of B, and the release in front hides the press.
    Push(Key("A"));
    Step(std::vector<OXBehavior*>{});
    Push(Key("A"), false);
    Push(Key("B"));
    const Frame releaseFirst = Step(waiter);
    EXPECT_EQ(releaseFirst.Result, 1);
    EXPECT_TRUE(releaseFirst.Fired.empty());
    // B is still held, yet C is reported, because the waiter goes by this frame's event and not by
    // the held keys.
    Push(Key("C"));
    const Frame pressed = Step(waiter);
    EXPECT_EQ(pressed.Result, 0);
    EXPECT_EQ(pressed.Fired, std::set<int>{ 0 });
    EXPECT_EQ(Output<int>(waiter, 0), static_cast<int>(Key("C")));

    // Back to one key: the input parameter returns.
    SetLocal(waiter, 0, 0);
    waiter->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(waiter->GetOutputParameterCount(), 0);
    ASSERT_EQ(waiter->GetInputParameterCount(), 1);
    EXPECT_STREQ(waiter->GetInputParameter(0)->GetName(), "Key");
    EXPECT_EQ(waiter->GetInputParameter(0)->GetGUID(), OXTYPE_KEYBOARDKEY);
}

TEST_F(KeyboardBlocksTest, KeyEventFiresOnceForEachChangeOfTheWholeChord)
{
    OXBehavior* chord = Made(KeyEventGuid);
    OXParameterIn* second = chord->CreateInputParameter("Extra", OXTYPE_INT);
    ASSERT_NE(second, nullptr);
    // The edit callback renames and retypes the added parameter in place: the pointer taken before
    // the call still serves for the checks after it. The number in the name is the parameter's
    // index.
    chord->CallCallbackFunction(OXCB_EDITED);
    EXPECT_STREQ(second->GetName(), "Key Waited 1");
    EXPECT_EQ(second->GetGUID(), OXTYPE_KEYBOARDKEY);
    Feed(chord, 0, static_cast<int>(Key("A")));
    Feed(chord, 1, static_cast<int>(Key("B")));
    chord->ActivateInput(0, 1);
    // Pin 0 fires when the last missing key goes down and pin 1 when the chord breaks, each only
    // once per change. A alone leaves the state at 0, B completes it to 1, and a frame without
    // events fires nothing. B pressed again completes the chord at once because A was held all
    // along.
    const struct {
        const char* Key;
        bool Down;
        std::set<int> Fired;
        int State;
    } frames[] = {
        // A key stays down through the frame of its release.
        { "A", true, {}, 0 },      { "B", true, { 0 }, 1 }, { nullptr, false, {}, 1 }, { "B", false, {}, 1 },
        { nullptr, false, { 1 }, 0 }, { "B", true, { 0 }, 1 }, { "A", false, {}, 1 },  { nullptr, false, { 1 }, 0 },
    };
    for (const auto& frame : frames) {
        SCOPED_TRACE(std::string(frame.Key ? frame.Key : "-") + (frame.Down ? " down" : " up"));
        // A null key stands for a frame without any event, in which the release pushed the frame
        // before takes effect.
        if (frame.Key)
            Push(Key(frame.Key), frame.Down);
        const Frame run = Step(chord);
        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Fired, frame.Fired);
        EXPECT_EQ(Output<int>(chord, 0), frame.State);
    }
}

TEST_F(KeyboardBlocksTest, KeyEventOnResetsTheStateAndAnEmptyChordIsPressed)
{
    OXBehavior* chord = Made(KeyEventGuid);
    Feed(chord, 0, static_cast<int>(Key("A")));
    Push(Key("A"));
    EXPECT_EQ(Step(chord).Fired, std::set<int>{ 0 });
    EXPECT_TRUE(Step(chord).Fired.empty());
    // "On" clears the remembered state, so a key held all the time counts as newly pressed and
    // fires pin 0 once more.
    chord->ActivateInput(0, 1);
    EXPECT_EQ(Step(chord).Fired, std::set<int>{ 0 });

    OXBehavior* empty = Made(KeyEventGuid);
    // Removing the parameter only detaches it and returns it, so the test destroys it itself. The
    // block is left with no key to check, and a chord with no key up counts as pressed.
    context->DestroyObject(empty->RemoveInputParameter(0));
    EXPECT_EQ(Step(empty).Fired, std::set<int>{ 0 });
    empty->ActivateInput(1, 1);
    EXPECT_EQ(Step(empty).Result, 0);
}

TEST_F(KeyboardBlocksTest, SwitchOnKeyFiresEveryHeldKeyAndRefusesUnequalCounts)
{
    OXBehavior* switcher = Made(SwitchOnKeyGuid);
    Feed(switcher, 0, static_cast<int>(Key("A")));
    Feed(switcher, 1, static_cast<int>(Key("B")));
    Push(Key("A"));
    Push(Key("B"));
    // Key parameter and output pair up by index. Both pins fire again in the second frame without
    // new events, since the block looks at held keys and not at changes.
    for (int frame = 0; frame < 2; ++frame) {
        const Frame run = Step(switcher);
        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Fired, (std::set<int>{ 0, 1 }));
    }
    // Three outputs now face two keys. Until the edit callback has run, the step reports the
    // mismatch and returns 0xA000.
    switcher->AddOutput("Out 2");
    EXPECT_EQ(Step(switcher).Result, 0xA000);
    EXPECT_TRUE(ConsoleLinesHold(console, "Switch On Key: Input parameter / Output mismatch"));
    switcher->CallCallbackFunction(OXCB_EDITED);
    ASSERT_EQ(switcher->GetInputParameterCount(), 3);
    EXPECT_STREQ(switcher->GetInputParameter(2)->GetName(), "Key 2");
    EXPECT_EQ(switcher->GetInputParameter(2)->GetGUID(), OXTYPE_KEYBOARDKEY);
    // Deleting from the back keeps the lower indices valid; the callback then trims the key
    // parameters to the one output left. A is still fed and held, so the block works again at
    // once.
    switcher->DeleteOutput(2);
    switcher->DeleteOutput(1);
    switcher->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(switcher->GetInputParameterCount(), 1);
    EXPECT_EQ(Step(switcher).Fired, std::set<int>{ 0 });
}

TEST_F(KeyboardBlocksTest, KeyboardControllerPostsTheButtonBeforeTheDirectionEveryFrame)
{
    OXBehavior* controller = Made(KeyboardControllerGuid);
    owner->SetAsWaitingForMessages(1);
    controller->ActivateInput(0, 1);
    Push(Key("Home"));
    Push(Key("Keypad 4"));
    // The keys are pushed once, before the loop, so the repeated messages come from the held
    // state.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Step(controller).Result, 1);
        EXPECT_EQ(Received(owner), (std::vector<std::string>{ "Joy_Button2", "Joy_Left" }));
    }
    Push(Key("Home"), false);
    // Home still counts as down in the frame of its release, so it takes a second step before its
    // message is gone.
    Step(controller);
    Step(controller);
    EXPECT_EQ(Received(owner), std::vector<std::string>{ "Joy_Left" });
    controller->ActivateInput(1, 1);
    EXPECT_EQ(Step(controller).Result, 0);
}

} // namespace

namespace controllerstest {

// A mapper's entry as the authoring tool writes it: key or command code,
// message number, and the name in 32 bytes.
struct MapRecord
{
    // Signed, so that a table can hold keys such as -1 that are no scan code.
    int32_t Key;
    int32_t Message;
    // A name of 32 characters leaves no room for a terminator, so readers must stop at the size of
    // the field.
    char Name[32];
};
// Tables are stored and read as raw bytes, so the entry size must stay 4 + 4 + 32.
static_assert(sizeof(MapRecord) == 40);

std::vector<MapRecord> MapTable(std::initializer_list<std::pair<int, const char*>> entries)
{
    std::vector<MapRecord> table;
    for (const auto& [key, name] : entries) {
        MapRecord record = {};
        record.Key = key;
        // Every entry gets the same number, so a mapper that posted the stored number without
        // looking at the name could not produce the distinct messages the tests expect.
        record.Message = 4321;
        // The copy stops at 32 bytes. The record was zeroed first, so any shorter name ends in a
        // zero byte.
        std::memcpy(record.Name, name, std::min(std::strlen(name), sizeof(record.Name)));
        table.push_back(record);
    }
    return table;
}

// The table and the count the mapper keeps in its first two locals.
void SetMap(OXBehavior* mapper, const std::vector<MapRecord>& table, int count)
{
    // Size and count are stored separately, which lets a test claim more or fewer entries than the
    // table has.
    mapper->SetLocalParameterValue(0, table.data(), static_cast<int>(table.size() * sizeof(MapRecord)));
    mapper->SetLocalParameterValue(1, &count, static_cast<int>(sizeof(count)));
}

} // namespace controllerstest

namespace {

using namespace controllerstest;

// The stored count may claim more entries than the table holds, a key may
// be no scan code, and a name may fill its 32 bytes without a terminator.
TEST_F(KeyboardBlocksTest, KeyboardMapperPostsTheNamedMessagesOfHeldKeys)
{
    OXBehavior* mapper = Made(KeyboardMapperGuid);
    owner->SetAsWaitingForMessages(1);
    // A is mapped twice, and 300 and -1 lie outside the 256 key states, so their message must
    // never be posted.
    std::vector<MapRecord> table = MapTable({ { static_cast<int>(Key("A")), "Jump" },
                                              { 300, "Never" },
                                              { -1, "Never" },
                                              { static_cast<int>(Key("B")), "" },
                                              { static_cast<int>(Key("A")), "Duck" } });
    std::memset(table[3].Name, 'F', sizeof(table[3].Name));
    // Five entries are stored but nine are claimed; the mapper has to stop at the five that exist.
    SetMap(mapper, table, 9);
    // Has to follow SetMap, since it prepares the entries stored there for posting by name.
    mapper->CallCallbackFunction(OXCB_LOAD);
    mapper->ActivateInput(0, 1);
    Push(Key("A"));
    Push(Key("B"));
    EXPECT_EQ(Step(mapper).Result, 1);
    EXPECT_FALSE(mapper->IsInputActive(0));
    // The order is that of the table: both entries of A are posted, with B's between them.
    EXPECT_EQ(Received(owner), (std::vector<std::string>{ "Jump", std::string(32, 'F'), "Duck" }));
    // A negative count means no entries, so nothing is posted although both keys are still held.
    SetMap(mapper, table, -3);
    Step(mapper);
    EXPECT_TRUE(Received(owner).empty());
    mapper->ActivateInput(1, 1);
    EXPECT_EQ(Step(mapper).Result, 0);
}

TEST_F(KeyboardBlocksTest, KeyboardMapperLoadedFromACompositionSendsTheNamesOfItsEntries)
{
    OXBehavior* mapper = Made(KeyboardMapperGuid);
    SetMap(mapper, MapTable({ { static_cast<int>(Key("A")), "Open Door" } }), 1);
    // Run before saving, so the saved entries carry this context's message numbers, which mean
    // something else after the restart.
    mapper->CallCallbackFunction(OXCB_LOAD);
    owner->SetName("Mapped");
    OXObjectArray saved;
    saved.InsertRear(owner);
    const std::string path = ::testing::TempDir() + "ControllersMapper-" + std::to_string(getpid()) + ".olc";
    ASSERT_EQ(context->Save(path.c_str(), &saved, 0xFFFFFFFF), OX_OK);

    Restart();
    // Other names take the numbers the saved ones had.
    for (const char* name : { "First", "Second", "Third" })
        context->GetMessageManager()->AddMessageType(name);
    OXObjectArray loaded;
    ASSERT_EQ(context->Load(path.c_str(), &loaded), OX_OK);
    std::remove(path.c_str());
    auto* mapped = OXBeObject::Cast(context->GetObjectByNameAndClass("Mapped", OXCID_3DENTITY));
    ASSERT_NE(mapped, nullptr);
    mapped->SetAsWaitingForMessages(1);
    ASSERT_EQ(mapped->GetScriptCount(), 1);
    OXBehavior* loadedMapper = mapped->GetScript(0)->GetSubBehavior(0);
    ASSERT_NE(loadedMapper, nullptr);
    Push(Key("A"));
    // The test neither calls the load callback nor activates the mapper after loading, so the
    // names must have been looked up again without its help.
    Step(loadedMapper);
    EXPECT_EQ(Received(mapped), std::vector<std::string>{ "Open Door" });
}

} // namespace

namespace {

using namespace controllerstest;

// The mapper's frame as it was written before its table read went inline:
// the table and count read through the parameters' general routes, the
// entries walked by index. The message types it posts, in order.
std::vector<int> FormerMapperMessages(OXBehavior* mapper, const unsigned char* states)
{
    std::vector<int> posted;
    OXParameterLocal* table = mapper->GetLocalParameter(0);
    if (!table)
        return posted;
    // The division drops an entry that was cut short: 85 bytes hold 2 entries, and the last 5
    // bytes are ignored.
    const int held = table->GetDataSize() / static_cast<int>(sizeof(MapRecord));
    // Starting from zero matters for a count stored in fewer than four bytes, as the copy below
    // fills only the bytes present. A single byte holding -1 thus reads as 255 on a little-endian
    // machine. Of an eight-byte count only the first four bytes are taken.
    int count = 0;
    OXParameterLocal* countLocal = mapper->GetLocalParameter(1);
    if (const void* value = countLocal ? countLocal->GetReadDataPtr(1) : nullptr)
        std::memcpy(&count, value, static_cast<size_t>(std::clamp(countLocal->GetDataSize(), 0, 4)));
    // Clamping to the whole entries held turns a negative count into 0 and keeps the loop inside
    // the table.
    count = std::clamp(count, 0, held);
    const auto* entries = count ? static_cast<const MapRecord*>(table->GetReadDataPtr(0)) : nullptr;
    for (int index = 0; entries && index < count; ++index) {
        const MapRecord& entry = entries[index];
        // The range test has to come first, as it guards the index into the 256 states.
        if (entry.Key >= 0 && entry.Key < 256 && states[entry.Key])
            posted.push_back(entry.Message);
    }
    return posted;
}

// Random tables (keys past both ends of the scan codes, sizes that cut an
// entry, counts below zero and past the table, counts of one to eight
// bytes) over random held keys: the block posts what the former route did,
// in its order.
TEST_F(KeyboardBlocksTest, KeyboardMapperPostsWhatItsFormerRoutePostedOnRandomTables)
{
    OXBehavior* mapper = Made(KeyboardMapperGuid);
    owner->SetAsWaitingForMessages(1);
    // The fixed seed gives the same trials on every run with the same standard library, so a
    // failing trial number can be found again.
    std::mt19937 random(72);
    // Gives 0 to count - 1, so count must be at least 1.
    const auto below = [&random](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    constexpr int Keys[] = { 0, 1, 2, 127, 200, 254, 255, 256, 257, 1000, -1, -256, INT32_MIN, INT32_MAX };
    for (int trial = 0; trial < 300 && !HasFailure(); ++trial) {
        SCOPED_TRACE(trial);
        std::vector<MapRecord> table(static_cast<size_t>(below(70)));
        for (MapRecord& record : table) {
            record = {};
            // About three keys in four are in range; the others come from the list of edge values.
            record.Key = below(4) ? below(256) : Keys[below(static_cast<int>(std::size(Keys)))];
            // Twelve names for up to 69 entries make repeated messages common.
            std::snprintf(record.Name, sizeof(record.Name), "Message %d", below(12));
        }
        // The raw copy can be given a size that is no multiple of 40. Cutting 1 to 39 bytes spoils
        // just the last entry, and adding as many never completes a new one. An empty table can
        // grow too, and still holds no whole entry.
        std::vector<uint8_t> bytes(table.size() * sizeof(MapRecord));
        if (!table.empty())
            std::memcpy(bytes.data(), table.data(), bytes.size());
        // A table cut inside an entry, or grown by a few bytes.
        if (!bytes.empty() && below(4) == 0)
            bytes.resize(bytes.size() - static_cast<size_t>(1 + below(39)));
        else if (below(4) == 0)
            bytes.resize(bytes.size() + static_cast<size_t>(1 + below(39)));
        mapper->SetLocalParameterValue(0, bytes.empty() ? nullptr : bytes.data(), static_cast<int>(bytes.size()));
        // Two counts in three lie in 0 to 79, the others in -100 to 99. The 64-bit variable backs
        // every size chosen below, up to eight bytes.
        const int64_t count = below(3) ? static_cast<int64_t>(below(80)) : static_cast<int64_t>(below(200)) - 100;
        const int sizes[] = { 4, 4, 1, 2, 8 };
        mapper->SetLocalParameterValue(1, &count, sizes[below(5)]);
        // Repeated for each trial, since the new table's entries have not been through the load
        // step yet.
        mapper->CallCallbackFunction(OXCB_LOAD);

        // About a third of the keys are held, with any value from 1 to 255, because every non-zero
        // state counts as down.
        unsigned char states[256] = {};
        for (unsigned char& state : states)
            state = below(3) == 0 ? static_cast<unsigned char>(1 + below(255)) : 0;
        std::vector<int> expected;
        const Frame frame = Step(mapper, [&] {
            input->SetKeyboardState(states, nullptr);
            // Worked out inside the frame from the manager's own state, so the former route and
            // the block see the same keys.
            expected = FormerMapperMessages(mapper, input->GetKeyboardState());
        });
        EXPECT_EQ(frame.Result, 1);
        std::vector<int> received;
        for (int index = 0; index < owner->GetLastFrameMessageCount(); ++index)
            received.push_back(owner->GetLastFrameMessage(index)->MessageType);
        EXPECT_EQ(received, expected);
    }
}

} // namespace
