// The blocks that message the player: which message, posted or sent, to
// which window, with which parameters.
#include "InterfaceBlockHarness.h"

#include <cstring>
#include <functional>

#include "InterfaceBlockGuids.h"
#include "OXRenderDriverDesc.h"

namespace interfacetests {
namespace {

// Runs a block, then compares the window messages it caused with the expected ones. The harness's
// window procedure records what arrives, and Deliver pumps the queue, marks what had arrived
// before as sent and empties the record. One Deliver after a run therefore yields that run's
// messages and leaves nothing for the next. Which messages appear depends on the state the test
// gives the manager: with a record, without one, or no manager at all.
class InterfaceMessagesTest : public InterfaceBlockHarness
{
};

// One row of the table: how to set the scene for a block, and the single message expected from it.
struct MessageCase
{
    const char* Label;
    OXGUID Block;
    // What the case changes before the run.
    std::function<void(OXBehavior*)> Prepare;
    uint32_t Message;
    // False stands for the main window, true for its child that carries the render context.
    bool ToRenderWindow;
    uintptr_t WParam;
    intptr_t LParam;
};

TEST_F(InterfaceMessagesTest, EachCommandReachesItsWindowWithItsParameters)
{
    // An earlier row may have adopted a record, as "restart" does right before "restart without a
    // record", so it is deleted here rather than assumed absent.
    auto noRecord = [this](OXBehavior*) { manager->DeleteGameInfo(); };
    // The inputs are filled before the manager goes, so that the missing manager is what makes the
    // block ask for an abort, not an empty array or name.
    auto noManager = [this](OXBehavior* block) {
        FeedObject(block, 0, Array("Scores"));
        FeedText(block, 1, "level.olc");
        RemoveManager();
    };
    auto record = [this](OXBehavior*) { manager->AdoptGameInfo(new CGameInfo); };
    const MessageCase cases[] = {
        {"exit", ExitToSystemGuid, nullptr, 1530, false, 0, 0},
        {"restart", RestartOLCGuid, record, 1528, false, 0, 0},
        {"restart without a record", RestartOLCGuid, noRecord, 1528, false, 0, 0},
        {"frame rate by default", LimitFramerateGuid, nullptr, 1532, true, 60, 0},
        {"frame rate", LimitFramerateGuid, [this](OXBehavior* b) { Feed(b, 0, 30); }, 1532,
         true, 30, 0},
        {"game bonus without a record", GetGameBonusGuid, noRecord, 1527, false, 0, 0},
        {"game name set without a record", SetGameNameGuid, noRecord, 1527, false, 8, 0},
        {"level id without a record", GetLevelIDGuid, noRecord, 1527, false, 14, 0},
        {"level score without a record", GetLevelScoreGuid, noRecord, 1527, false, 14, 0},
        {"level reached set without a record", SetLevelReachedGuid, noRecord, 1527, false, 21, 0},
        {"install without the manager", InstallArrayGuid, noManager, 1527, true, 26, 1},
        {"uninstall without the manager", UninstallArrayGuid, noManager, 1527, true, 29, 1},
        {"read without the manager", ReadArrayGuid, noManager, 1527, true, 25, 1},
        {"write without the manager", WriteArrayGuid, noManager, 1527, true, 30, 1},
    };
    for (const MessageCase& sample : cases) {
        SCOPED_TRACE(sample.Label);
        // A row that removes the manager leaves the pointer null, so the next row makes a new one.
        // The uninstall row, for example, follows the install row that deleted it.
        if (!manager) {
            manager = new InterfaceManager(context);
        }
        OXBehavior* block = Block(sample.Block);
        ASSERT_NE(block, nullptr);
        // A row with nullptr holds an empty function, and calling that would throw.
        if (sample.Prepare)
            sample.Prepare(block);
        Run(block);
        const std::vector<ReceivedMessage> messages = Deliver();
        // Exactly one message is required before the first is read; a second one would mean the
        // block also did something else.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Message, sample.Message);
        // False means the message was still in the queue when the run ended, so the block posted
        // it and did not wait for the player.
        EXPECT_FALSE(messages[0].Sent);
        EXPECT_EQ(messages[0].Window, sample.ToRenderWindow ? renderWindow : mainWindow);
        EXPECT_EQ(messages[0].WParam, sample.WParam);
        EXPECT_EQ(messages[0].LParam, sample.LParam);
    }
}

TEST_F(InterfaceMessagesTest, EveryInformationBlockWithoutARecordAsksForAnAbortWithItsCode)
{
    // The second value is the code the abort request carries in WParam. The codes run from 0 to 21
    // without 12, and the level id and level score blocks share 14, so that code alone does not
    // tell which of the two ran.
    const std::pair<OXGUID, uintptr_t> blocks[] = {
        {OXGUID(0x12480CB5, 0x4816349F), 0},  {OXGUID(0x16875322, 0x72422C5C), 1},
        {OXGUID(0x63527B75, 0x1F9A40D9), 2},  {OXGUID(0x39B21B0C, 0x5DB65810), 3},
        {OXGUID(0x34951557, 0x4D180895), 4},  {OXGUID(0x78587CF6, 0x0DDB1BB0), 5},
        {OXGUID(0x7C805C49, 0x78A601D3), 6},  {OXGUID(0x36AF3944, 0x67C75AA7), 7},
        {OXGUID(0x30641426, 0x12403BB9), 8},  {OXGUID(0x2A5A3D0B, 0x04E6466C), 9},
        {OXGUID(0x573705FA, 0x1710468E), 10}, {OXGUID(0x6BCA40F9, 0x42641A24), 11},
        {OXGUID(0x6A3D4643, 0x4F0462DD), 13}, {OXGUID(0x649011FE, 0x437D5918), 14},
        {OXGUID(0x7FE65A65, 0x490A49B5), 14}, {OXGUID(0x2E8344E0, 0x05101432), 15},
        {OXGUID(0x4F9B6FA1, 0x57040B1B), 16}, {OXGUID(0x02030EA1, 0x30182971), 17},
        {OXGUID(0x20B86A4C, 0x3C62472A), 18}, {OXGUID(0x7AEC3D66, 0x4AA904C5), 19},
        {OXGUID(0x568E2C3C, 0x24547EF7), 20}, {OXGUID(0x0CF151B2, 0x0B1B6001), 21},
    };
    // Nothing has to be prepared, as the new manager of the fixture holds no record.
    for (const auto& [guid, code] : blocks) {
        SCOPED_TRACE(code);
        OXBehavior* block = Block(guid);
        ASSERT_NE(block, nullptr);
        EXPECT_FALSE(Run(block).OutActive);
        const std::vector<ReceivedMessage> messages = Deliver();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Message, 1527u);
        EXPECT_EQ(messages[0].Window, mainWindow);
        EXPECT_EQ(messages[0].WParam, code);
        EXPECT_EQ(messages[0].LParam, 0);
    }
}

TEST_F(InterfaceMessagesTest, LoadOlcPointsAtTheManagersNameSoTheLaterNameWins)
{
    manager->AdoptGameInfo(new CGameInfo);
    OXBehavior* first = Block(LoadOLCGuid);
    OXBehavior* second = Block(LoadOLCGuid);
    FeedText(first, 0, "first.olc");
    FeedText(second, 0, "second.olc");
    // Both blocks run before the queue is emptied, so the first message is still waiting when the
    // second name overwrites the buffer.
    Run(first);
    Run(second);
    const std::vector<ReceivedMessage> messages = Deliver();
    ASSERT_EQ(messages.size(), 2u);
    for (const ReceivedMessage& message : messages) {
        EXPECT_EQ(message.Message, 1529u);
        EXPECT_EQ(message.Window, mainWindow);
        // The message carries the address of the manager's buffer and not a copy, so both lead to
        // "second.olc" by the time they are read.
        EXPECT_EQ(message.WParam, reinterpret_cast<uintptr_t>(manager->OlcName));
    }
    EXPECT_STREQ(manager->OlcName, "second.olc");

    // Without a record nothing is asked; a long name is cut to the field.
    manager->DeleteGameInfo();
    // The input still holds a name, so the missing record is what stops the request.
    Run(first);
    EXPECT_TRUE(Deliver().empty());
    EXPECT_TRUE(Logged("LoadOLC: gameInfo == NULL, exit OLC"));
    manager->AdoptGameInfo(new CGameInfo);
    FeedText(first, 0, std::string(600, 'n').c_str());
    Run(first);
    EXPECT_EQ(std::strlen(manager->OlcName), 511u);
}

TEST_F(InterfaceMessagesTest, ChangeScreenModeRefusesBeforeSendingAndReportsThePlayersAnswer)
{
    OXRenderManager* renderManager = context->GetRenderManager();
    const OXRenderDriverDesc* description = renderManager->GetRenderDriverDescription(0);
    ASSERT_NE(description, nullptr);
    ASSERT_GT(description->DisplayModeCount, 0);
    int deep = -1;
    // Takes the first mode with at least 16 bits per pixel, because a palette mode is refused
    // before anything is sent. The index stays -1 if there is none, and the assertion below then
    // ends the test.
    for (int mode = 0; mode < description->DisplayModeCount && deep < 0; ++mode)
        if (description->DisplayModes[mode].Bpp >= 16)
            deep = mode;
    ASSERT_GE(deep, 0);

    OXBehavior* block = Block(ChangeScreenModeGuid);
    struct Refusal
    {
        int Driver;
        int Mode;
        const char* Text;
    };
    // The mode indices lie just outside the valid range on both sides: -1 below 0, and the count
    // itself, one past the last index.
    const Refusal refusals[] = {
        {99, 0, "Change Screen Mode: No Driver Description for Driver-ID '99' is found"},
        {0, -1, "Change Screen Mode: ScreenMode is not exist"},
        {0, description->DisplayModeCount, "Change Screen Mode: ScreenMode is not exist"},
    };
    for (const Refusal& refusal : refusals) {
        console.clear();
        Feed(block, 0, refusal.Driver);
        Feed(block, 1, refusal.Mode);
        Run(block);
        EXPECT_TRUE(block->IsOutputActive(1)) << refusal.Text;
        EXPECT_TRUE(Logged(refusal.Text)) << refusal.Text;
        // An empty result covers sent messages as well as posted ones, so the player heard nothing
        // of the refused mode.
        EXPECT_TRUE(Deliver().empty()) << refusal.Text;
        block->ActivateOutput(1, 0);
    }

    Feed(block, 0, 0);
    Feed(block, 1, deep);
    // The recorder returns this value for message 1533, and the block receives it as the result of
    // its send: 1 must lead to output 0, and 0 to output 1.
    for (const intptr_t answered : {intptr_t(1), intptr_t(0)}) {
        answer() = answered;
        console.clear();
        block->ActivateOutput(1, 0);
        const blockharness::BlockRun run = Run(block);
        const std::vector<ReceivedMessage> messages = Deliver();
        ASSERT_EQ(messages.size(), 1u);
        // The message was recorded during the run, before Deliver. It has to be sent rather than
        // posted, since the block picks its output from the answer.
        EXPECT_TRUE(messages[0].Sent);
        EXPECT_EQ(messages[0].Window, mainWindow);
        EXPECT_EQ(messages[0].Message, 1533u);
        EXPECT_EQ(messages[0].WParam, static_cast<uintptr_t>(deep));
        EXPECT_EQ(messages[0].LParam, 0);
        EXPECT_EQ(run.OutActive, answered != 0);
        EXPECT_EQ(block->IsOutputActive(1) != 0, answered == 0);
        // A refusal by the player shows on output 1 alone; the console texts belong to the checks
        // made before sending.
        EXPECT_TRUE(console.empty());
    }
    // The answer is static and outlives the test, and the loop leaves it at 0, so the default is
    // put back for tests that follow in the same process.
    answer() = 1;
}

TEST_F(InterfaceMessagesTest, ChangeScreenModeRefusesAnEightBitMode)
{
    // The driver's first mode made a palette mode for the run: the render
    // manager hands out its own mode list.
    OXRenderDriverDesc* description = context->GetRenderManager()->GetRenderDriverDescription(0);
    ASSERT_NE(description, nullptr);
    ASSERT_GT(description->DisplayModeCount, 0);
    const int32_t depth = description->DisplayModes[0].Bpp;
    description->DisplayModes[0].Bpp = 8;
    OXBehavior* block = Block(ChangeScreenModeGuid);
    Feed(block, 0, 0);
    Feed(block, 1, 0);
    Run(block);
    // The depth is restored before the checks, so the shared description is whole again whatever
    // they report.
    description->DisplayModes[0].Bpp = depth;
    EXPECT_TRUE(block->IsOutputActive(1));
    // The mode index 0 is valid, so the depth alone causes the refusal, with the same text as an
    // index out of range.
    EXPECT_TRUE(Logged("Change Screen Mode: ScreenMode is not exist"));
    EXPECT_TRUE(Deliver().empty());
}

} // namespace
} // namespace interfacetests
