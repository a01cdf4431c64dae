// The message blocks between behavioural objects of one context, each
// with a script of its own: senders run in a frame, the message manager
// delivers at the frame's end, and receivers see the messages during the
// next frame only.
#include "LogicsBlockGuids.h"
#include "LogicsBlockHarness.h"
#include "OXBuiltinParameterTypes.h"
#include "OXGroup.h"
#include "OXMessage.h"
#include "OXMessageManager.h"
#include "RaisedError.h"

namespace {

using namespace logicstest;

class MessageBlocksTest : public LogicsTest
{
protected:
    void SetUp() override
    {
        LogicsTest::SetUp();
        messages = context->GetMessageManager();
        hit = messages->AddMessageType("Hit");
        other = messages->AddMessageType("Other");
        sender = MakeObject("Sender");
        receiver = MakeObject("Receiver");
    }

    OXBeObject* MakeObject(const char* name)
    {
        OXBeObject* object = OXBeObject::Cast(context->CreateObject(OXCID_BEOBJECT, name));
        OXBehavior* objectScript = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR, name));
        objectScript->UseGraph();
        objectScript->SetType(1);
        EXPECT_EQ(object->AddScript(objectScript), OX_OK);
        return object;
    }

    // A block in the object's script, attached to it as a host attaches it.
    OXBehavior* BlockOn(OXBeObject* object, OXGUID guid)
    {
        OXBehavior* block = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
        EXPECT_EQ(block->InitFromGuid(guid), OX_OK);
        EXPECT_EQ(object->GetScript(0)->AddSubBehavior(block), OX_OK);
        return block;
    }

    // A "Send Message" of the type to the recipient, carrying the values.
    OXBehavior* Sender(OXBeObject* from, OXBeObject* to, int type, const std::vector<int>& data = {})
    {
        OXBehavior* block = BlockOn(from, SendMessageGuid);
        Feed(block, 0, type);
        Feed(block, 1, to ? to->GetID() : OX_ID(0));
        for (int value : data) {
            block->CreateInputParameter("Data", OXTYPE_INT);
            Feed(block, block->GetInputParameterCount() - 1, value);
        }
        return block;
    }

    // The end of a frame: the message manager delivers what was sent.
    void EndFrame() { messages->PostProcess(); }

    OXMessageManager* messages = nullptr;
    int hit = -1;
    int other = -1;
    OXBeObject* sender = nullptr;
    OXBeObject* receiver = nullptr;
};

TEST_F(MessageBlocksTest, AMessageSentInOneFrameIsSeenInTheNextOnly)
{
    OXBehavior* check = BlockOn(receiver, CheckForMessageGuid);
    Feed(check, 0, hit);
    OXBehavior* send = Sender(sender, receiver, hit);
    EXPECT_EQ(Fired(send, { "In" }), Names{ "Out" });
    EXPECT_EQ(Fired(check, { "In" }), Names{ "No Message" });
    EndFrame();
    EXPECT_EQ(Fired(check, { "In" }), Names{ "Message Arrived" });
    EXPECT_EQ(Output<int>(check, 0), 1);
    EndFrame();
    EXPECT_EQ(Fired(check, { "In" }), Names{ "No Message" });
    // "No Message" leaves the count as it was.
    EXPECT_EQ(Output<int>(check, 0), 1);

    // Two of the type, one of another, in one frame.
    Step(send, { "In" });
    Step(send, { "In" });
    Step(Sender(sender, receiver, other), { "In" });
    EndFrame();
    EXPECT_EQ(Fired(check, { "In" }), Names{ "Message Arrived" });
    EXPECT_EQ(Output<int>(check, 0), 2);
}

TEST_F(MessageBlocksTest, AReceiverKeepsItsOwnerWaitingWhileAttached)
{
    EXPECT_FALSE(receiver->IsWaitingForMessages());
    OXBehavior* check = BlockOn(receiver, CheckForMessageGuid);
    OXBehavior* switcher = BlockOn(receiver, SwitchOnMessageGuid);
    EXPECT_TRUE(receiver->IsWaitingForMessages());
    // Without a waiting receiver the object gets nothing in its list.
    Step(Sender(sender, sender, hit), { "In" });
    EndFrame();
    EXPECT_EQ(sender->GetLastFrameMessageCount(), 0);
    check->SetOwner(nullptr);
    EXPECT_TRUE(receiver->IsWaitingForMessages());
    switcher->SetOwner(nullptr);
    EXPECT_FALSE(receiver->IsWaitingForMessages());
    // A load counts up as an attach does.
    check->SetOwner(receiver, 0);
    check->CallCallbackFunction(OXCB_LOAD);
    EXPECT_TRUE(receiver->IsWaitingForMessages());
}

TEST_F(MessageBlocksTest, GetMessageDataDeliversEachMessageOnceWithNextData)
{
    BlockOn(receiver, CheckForMessageGuid);
    OXBehavior* data = BlockOn(receiver, GetMessageDataGuid);
    Feed(data, 0, hit);
    SetLocal(data, 0, 1);
    data->CallCallbackFunction(OXCB_SETTINGSEDITED);
    ASSERT_EQ(PinNames(data, false), (Names{ "In", "Next Data" }));
    ASSERT_EQ(PinNames(data, true), (Names{ "Out", "Data Received" }));
    data->CreateOutputParameter("Value", OXTYPE_INT);

    OXBeObject* third = MakeObject("Third");
    Step(Sender(sender, receiver, hit, { 10 }), { "In" });
    Step(Sender(third, receiver, other, { 99 }), { "In" });
    // A message of the type with another number of data only names its sender.
    Step(Sender(sender, receiver, hit, { 1, 2 }), { "In" });
    Step(Sender(third, receiver, hit, { 20 }), { "In" });
    Step(Sender(sender, receiver, hit, { 30 }), { "In" });
    EndFrame();

    const struct
    {
        const char* Input;
        const char* Fired;
        int Value;
        OXBeObject* From;
    } deliveries[] = {
        { "In", "Data Received", 10, sender },
        { "Next Data", "Data Received", 20, third },
        { "Next Data", "Data Received", 30, sender },
        { "Next Data", "Out", 30, sender },
        { "In", "Data Received", 10, sender },
    };
    for (const auto& delivery : deliveries) {
        SCOPED_TRACE(delivery.Input);
        EXPECT_EQ(Fired(data, { delivery.Input }), Names{ delivery.Fired });
        EXPECT_EQ(Output<int>(data, 1), delivery.Value);
        EXPECT_EQ(Output<OX_ID>(data, 0), delivery.From->GetID());
    }

    // Without the setting "Out" says that one came.
    SetLocal(data, 0, 0);
    data->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(PinNames(data, true), Names{ "Out" });
    EXPECT_EQ(Fired(data, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(data, 1), 10);
}

TEST_F(MessageBlocksTest, SendersFireOutAndReportWhatTheyCouldNotSend)
{
    BlockOn(receiver, CheckForMessageGuid);
    // A negative type sends nothing, silently.
    OXBehavior* negative = Sender(sender, receiver, -1, { 5 });
    EXPECT_EQ(Step(negative, { "In" }).Fired, Names{ "Out" });
    EXPECT_EQ(messages->GetQueuedMessageCount(), 0);
    EXPECT_FALSE(ConsoleHas("Error"));

    OXBehavior* broadcast = BlockOn(sender, BroadcastMessageGuid);
    Feed(broadcast, 0, -1);
    const BlockRun refused = Step(broadcast, { "In" });
    EXPECT_EQ(refused.Fired, Names{ "Out" });
    EXPECT_TRUE(ConsoleHas("Broadcast Message=>Error(Execution)"));
    broadcast->ActivateInput(0, 1);
    EXPECT_EQ(RaisedError(context, broadcast), "Message wasn't send normally");

    OXBehavior* toGroup = BlockOn(sender, SendMessageToGroupGuid);
    Feed(toGroup, 0, hit);
    const BlockRun noGroup = Step(toGroup, { "In" });
    EXPECT_EQ(noGroup.Fired, Names{ "Out" });
    EXPECT_EQ(noGroup.Result, OXBR_PARAMETERERROR);
    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Team"));
    Feed(toGroup, 0, -1);
    Feed(toGroup, 1, group->GetID());
    EXPECT_EQ(RaisedError(context, toGroup), "Message wasn't send normally");

    // A sender without a target consumes nothing.
    OXBehavior* ownerless = OXBehavior::Cast(context->CreateObject(OXCID_BEHAVIOR));
    ASSERT_EQ(ownerless->InitFromGuid(SendMessageGuid), OX_OK);
    const BlockRun lost = Step(ownerless, { "In" });
    EXPECT_EQ(lost.Result, OXBR_TARGETERROR);
    EXPECT_TRUE(ownerless->IsInputActive(0));
}

TEST_F(MessageBlocksTest, BroadcastAndGroupMessagesCarryTheirData)
{
    OXBehavior* check = BlockOn(receiver, CheckForMessageGuid);
    OXBehavior* data = BlockOn(receiver, GetMessageDataGuid);
    Feed(check, 0, hit);
    Feed(data, 0, hit);
    data->CreateOutputParameter("Value", OXTYPE_INT);

    // "Type" and the data after it, from the current version on.
    OXBehavior* broadcast = BlockOn(sender, BroadcastMessageGuid);
    Feed(broadcast, 0, hit);
    Feed(broadcast, 1, OXCID_BEOBJECT);
    broadcast->CreateInputParameter("Data", OXTYPE_INT);
    Feed(broadcast, 2, 7);
    Step(broadcast, { "In" });
    EndFrame();
    EXPECT_EQ(Fired(data, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<int>(data, 1), 7);

    // Older broadcasts have no class: their data follow the message.
    broadcast->SetVersion(0x00010000);
    Step(broadcast, { "In" });
    EndFrame();
    ASSERT_EQ(receiver->GetLastFrameMessageCount(), 1);
    OXMessage* older = receiver->GetLastFrameMessage(0);
    ASSERT_EQ(older->GetParameterCount(), 2);
    EXPECT_EQ(older->GetParameter(0), broadcast->GetInputParameter(1)->GetDirectSource());
    EXPECT_EQ(older->GetParameter(1), broadcast->GetInputParameter(2)->GetDirectSource());
    // A message whose data do not fit the outputs only names its sender.
    data->SetOutputParameterObject(0, nullptr);
    EXPECT_EQ(Fired(data, { "In" }), Names{ "Out" });
    EXPECT_EQ(Output<OX_ID>(data, 0), sender->GetID());

    OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, "Team"));
    group->AddObject(receiver);
    OXBehavior* toGroup = BlockOn(sender, SendMessageToGroupGuid);
    Feed(toGroup, 0, hit);
    Feed(toGroup, 1, group->GetID());
    toGroup->CreateInputParameter("Data", OXTYPE_INT);
    Feed(toGroup, 2, 9);
    Step(toGroup, { "In" });
    EndFrame();
    Step(data, { "In" });
    EXPECT_EQ(Output<int>(data, 1), 9);
    EXPECT_EQ(Fired(check, { "In" }), Names{ "Message Arrived" });
}

TEST_F(MessageBlocksTest, AWaitIsRegisteredOnceAndFiresOnce)
{
    OXBehavior* wait = BlockOn(receiver, WaitMessageGuid);
    Feed(wait, 0, hit);
    EXPECT_EQ(Step(wait, { "In" }).Result, OXBR_OK);
    Step(wait, { "In" });
    EXPECT_EQ(messages->GetWaitCount(hit), 1);
    OXBehavior* send = Sender(sender, receiver, hit);
    Step(send, { "In" });
    Step(send, { "In" });
    EndFrame();
    EXPECT_TRUE(wait->IsOutputActive(0));
    EXPECT_EQ(messages->GetWaitCount(hit), 0);
    // The wait put the message in the receiver's list.
    EXPECT_EQ(receiver->GetLastFrameMessageCount(), 1);
    wait->ActivateOutput(0, 0);
    Step(send, { "In" });
    EndFrame();
    EXPECT_FALSE(wait->IsOutputActive(0));

    // "Stop" takes the wait back; a negative type consumes nothing.
    Step(wait, { "In" });
    Step(wait, { "Stop" });
    EXPECT_EQ(messages->GetWaitCount(hit), 0);
    Feed(wait, 0, -1);
    Step(wait, { "In" });
    EXPECT_TRUE(wait->IsInputActive(0));
}

TEST_F(MessageBlocksTest, SwitchOnMessageListensUntilOffAndFiresEveryPinOfTheType)
{
    OXBehavior* switcher = BlockOn(receiver, SwitchOnMessageGuid);
    Feed(switcher, 0, hit);
    Feed(switcher, 1, hit);
    EXPECT_EQ(Step(switcher, { "On" }).Result, OXBR_ACTIVATENEXTFRAME);
    Step(Sender(sender, receiver, hit), { "In" });
    EndFrame();
    const BlockRun heard = Step(switcher);
    EXPECT_EQ(heard.Fired, (Names{ "Received 0", "Received 1" }));
    EXPECT_EQ(heard.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(Step(switcher, { "Off" }).Result, OXBR_OK);

    // Edited: one "Message" pin per output.
    switcher->AddOutput("Received 2");
    switcher->CallCallbackFunction(OXCB_EDITED);
    EXPECT_EQ(InputParameterNames(switcher), (Names{ "Message 0", "Message 1", "Message 2" }));
    EXPECT_EQ(switcher->GetInputParameter(2)->GetGUID(), OXTYPE_MESSAGE);
    // A pin without a source listens for the type of the one before.
    Step(Sender(sender, receiver, hit), { "In" });
    EndFrame();
    EXPECT_EQ(Fired(switcher), (Names{ "Received 0", "Received 1", "Received 2" }));
}

} // namespace
