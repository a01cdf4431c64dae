/*
 * Follows messages from the send calls through the queue to their recipients and to the behaviors
 * waiting for them, and checks how type names are numbered, saved and remapped. Sending only
 * queues a message; PostProcess ends the frame, drops what receivers held from the frame before,
 * hands out the queue and fires matching waits. The tests therefore send, call PostProcess and
 * then look at last-frame messages, output states and counts. Types 0 and 1, "OnClick" and
 * "OnDblClick", exist from the start, so the tests use those numbers directly.
 */
#include "BehaviorRunFixture.h"

#include <memory>
#include <vector>

#include "OXBuiltinParameterTypes.h"
#include "OXDebugContext.h"
#include "OXFile.h"
#include "OXGroup.h"
#include "OXLevel.h"
#include "OXMessage.h"
#include "OXMessageManager.h"
#include "OXParameterOut.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "XObjectPointerArray.h"

using namespace behaviorrun;

namespace {

class MessageManagerTest : public BehaviorRunTest
{
protected:
    void SetUp() override
    {
        BehaviorRunTest::SetUp();
        messages = context->GetMessageManager();
        ASSERT_NE(messages, nullptr);
    }

    // Makes an object that has asked for messages. Those from MakeObject have not, and serve as
    // the deaf ones in the tests below.
    OXBeObject* Waiting(const char* name, OX_CLASSID classId = OXCID_BEOBJECT)
    {
        OXBeObject* object = OXBeObject::Cast(context->CreateObject(classId, name));
        object->SetAsWaitingForMessages(1);
        return object;
    }

    OXGroup* MakeGroup(const char* name, std::initializer_list<OXBeObject*> members)
    {
        OXGroup* group = OXGroup::Cast(context->CreateObject(OXCID_GROUP, name));
        for (OXBeObject* member : members)
            group->AddObject(member);
        return group;
    }

    // A behaviour with two outputs, as a wait needs one.
    OXBehavior* MakeWaiter(const char* name)
    {
        OXBehavior* behavior = MakeBlock(name, 0);
        // MakeBlock supplies the first output, so this one is number 1. With two outputs a test
        // can tell which of them a wait fired.
        behavior->CreateOutput("Second");
        return behavior;
    }

    // Compares addresses and never reads the message, so it can also be asked about a message that
    // nobody kept and that may already be released.
    static bool Holds(OXBeObject* object, OXMessage* message)
    {
        for (int index = 0; index < object->GetLastFrameMessageCount(); ++index)
            if (object->GetLastFrameMessage(index) == message)
                return true;
        return false;
    }

    OXMessageManager* messages = nullptr;
};

TEST_F(MessageManagerTest, DefaultTypesSurviveAClearAll)
{
    EXPECT_EQ(messages->GetValidFunctionsMask(), 0x4019u);
    EXPECT_EQ(messages->GetMessageTypeCount(), 2);
    EXPECT_STREQ(messages->GetMessageTypeName(0), "OnClick");
    EXPECT_STREQ(messages->GetMessageTypeName(1), "OnDblClick");
    // Adding a known name answers its present number, while a new name gets the next free one:
    // "Hit" becomes 2 after the two defaults.
    EXPECT_EQ(messages->AddMessageType("OnClick"), 0);
    EXPECT_EQ(messages->AddMessageType(""), -1);
    EXPECT_EQ(messages->AddMessageType(nullptr), -1);
    EXPECT_EQ(messages->AddMessageType("Hit"), 2);
    EXPECT_EQ(messages->GetMessageTypeName(3), nullptr);

    messages->RenameMessageType("Unknown", "Renamed"); // registers the old name, then renames it
    EXPECT_STREQ(messages->GetMessageTypeName(3), "Renamed");
    // A null name empties the entry but keeps its slot, so type 2 still exists and the numbers
    // after it do not shift.
    messages->RenameMessageType(2, nullptr);
    EXPECT_STREQ(messages->GetMessageTypeName(2), "");

    messages->PreClearAll();
    EXPECT_EQ(messages->GetMessageTypeCount(), 2);
    // The added types are gone and the defaults have their old numbers back, so code that holds 0
    // or 1 stays right after a clear.
    EXPECT_EQ(messages->AddMessageType("OnClick"), 0);
    EXPECT_EQ(messages->AddMessageType("OnDblClick"), 1);
}

TEST_F(MessageManagerTest, MessageSentInOneFrameIsReadDuringTheNextAndReleasedAfterIt)
{
    OXBeObject* recipient = Waiting("Recipient");
    OXBeObject* sender = MakeObject("Sender");
    OXMessage* message = messages->SendMessageSingle(1, recipient, sender);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->RefCount, 1) << "only the queue holds it";
    EXPECT_EQ(message->SendType, OX_MESSAGE_SINGLE);
    EXPECT_EQ(message->Sender, sender->GetID());
    EXPECT_EQ(message->Recipient, recipient->GetID());
    EXPECT_EQ(recipient->GetLastFrameMessageCount(), 0);

    OXParameterOut* owned = context->CreateOXParameterOut("Owned", OXTYPE_MESSAGE);
    OXParameterOut* lent = context->CreateOXParameterOut("Lent", OXTYPE_MESSAGE);
    // The id is kept because the pointer is no good once the message has destroyed the parameter;
    // looking the id up is the way to see that it is gone.
    const OX_ID ownedId = owned->GetID();
    // The second argument decides ownership: with 1 the parameter is destroyed along with the
    // message, with 0 it stays with whoever made it.
    EXPECT_EQ(message->AddParameter(owned, 1), OX_OK);
    EXPECT_EQ(message->AddParameter(lent, 0), OX_OK);
    EXPECT_EQ(message->GetParameterCount(), 2);
    EXPECT_EQ(message->GetParameter(1), lent);
    EXPECT_EQ(message->GetParameter(2), nullptr);

    messages->PostProcess(); // end of frame N
    EXPECT_EQ(recipient->GetLastFrameMessage(0), message);
    EXPECT_EQ(message->RefCount, 1) << "now only the recipient holds it";
    EXPECT_EQ(messages->GetQueuedMessageCount(), 0);

    // The recipient held the last reference, so emptying its list releases the message, and the
    // owned parameter goes with it.
    messages->PostProcess(); // end of frame N + 1
    EXPECT_EQ(recipient->GetLastFrameMessageCount(), 0);
    EXPECT_EQ(context->GetObjectA(ownedId), nullptr);
    EXPECT_EQ(context->GetObjectA(lent->GetID()), lent);
}

// The queue's storage is reused from frame to frame: every frame delivers
// exactly its own messages, however many the frames before it held.
TEST_F(MessageManagerTest, EachFrameDeliversTheMessagesSentDuringIt)
{
    OXBeObject* recipient = Waiting("Recipient");
    OXBeObject* sender = MakeObject("Sender");
    // The counts shrink, grow and reach zero, so leftovers would show: after 40 messages, the
    // empty frame must deliver none and the next one exactly 7.
    for (const int count : {3, 1, 40, 0, 7}) {
        std::vector<OXMessage*> sent;
        for (int index = 0; index < count; ++index)
            sent.push_back(messages->SendMessageSingle(1, recipient, sender));
        EXPECT_EQ(messages->GetQueuedMessageCount(), count);
        messages->PostProcess();
        // An assertion, as the loop below reads that many entries and also checks that they arrive
        // in the order they were sent.
        ASSERT_EQ(recipient->GetLastFrameMessageCount(), count);
        for (int index = 0; index < count; ++index)
            EXPECT_EQ(recipient->GetLastFrameMessage(index), sent[static_cast<size_t>(index)]);
        EXPECT_EQ(messages->GetQueuedMessageCount(), 0);
    }
}

TEST_F(MessageManagerTest, SendingRefusesBadArguments)
{
    EXPECT_EQ(messages->SendMessageSingle(-1, nullptr), nullptr);
    EXPECT_EQ(messages->SendMessageGroup(0, nullptr), nullptr);
    EXPECT_EQ(messages->SendMessageBroadcast(-1, OXCID_BEOBJECT), nullptr);
    EXPECT_EQ(messages->SendMessage(nullptr), OXERR_INVALIDPARAMETER);
    // A message on which nothing has been set is refused, so the queue never takes hold of this
    // local object.
    OXMessage unset(context);
    EXPECT_EQ(messages->SendMessage(&unset), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(messages->GetQueuedMessageCount(), 0);

    // A broadcast to the behavior class still yields a message, but with recipient 0. The listener
    // is waiting when the frame ends and yet receives nothing.
    OXMessage* toNobody = messages->SendMessageBroadcast(0, OXCID_BEHAVIOR);
    ASSERT_NE(toNobody, nullptr);
    EXPECT_EQ(toNobody->Recipient, 0u);
    OXBeObject* listener = Waiting("Listener");
    messages->PostProcess();
    EXPECT_EQ(messages->GetReceiverCount(), 0);

    // A number beyond the registered types still reaches its recipient.
    OXMessage* unknownType = messages->SendMessageSingle(50, listener);
    messages->PostProcess();
    EXPECT_EQ(listener->GetLastFrameMessage(0), unknownType);
}

// Host notices of one kind, in the order they came.
struct HostNotices
{
    int Kind = 0;
    std::vector<int64_t> FirstValues;
};

int RecordHostNotice(OXUICallbackStruct& parameters, void* userData)
{
    // The user data must point to a HostNotices that lives for as long as the callback is
    // installed. Notices of other kinds are passed over.
    auto* notices = static_cast<HostNotices*>(userData);
    if (parameters.Reason == notices->Kind)
        notices->FirstValues.push_back(parameters.Param1);
    return 0;
}

TEST_F(MessageManagerTest, TheHostHearsOfMessagesSentWhileDebugging)
{
    HostNotices notices;
    notices.Kind = OXUIM_MSGSENT;
    // Takes the place of the fixture's console recorder until the end of the test.
    context->SetInterfaceMode(1, RecordHostNotice, &notices);
    OXBeObject* listener = Waiting("Listener");
    messages->SendMessageSingle(0, listener);
    EXPECT_TRUE(notices.FirstValues.empty()) << "outside debug mode the host is not told";

    OXDebugContext* debug = context->GetDebugContext();
    ASSERT_NE(debug, nullptr);
    // An empty object list is enough to enter debug mode; no frame has to be stepped. Clear leaves
    // the mode again.
    debug->Init(XObjectPointerArray(), 0.0f);
    OXMessage* sent = messages->SendMessageSingle(1, listener);
    debug->Clear();
    ASSERT_EQ(notices.FirstValues.size(), 1u);
    // The notice carries the message's address as an integer, so the host can tell which message
    // was sent.
    EXPECT_EQ(notices.FirstValues[0], reinterpret_cast<int64_t>(sent));
    // The notices are local to this test while the context lives until TearDown, so the callback
    // must be taken off them before they go.
    context->SetInterfaceMode(1, RecordConsoleLine, &console);
}

TEST_F(MessageManagerTest, OnlyWaitingObjectsReceiveUnlessTheyHoldAWait)
{
    OXBeObject* deaf = MakeObject("Deaf");
    OXMessage* first = messages->SendMessageSingle(0, deaf);
    messages->PostProcess();
    EXPECT_FALSE(Holds(deaf, first));

    OXBehavior* waiter = MakeWaiter("Waiter");
    // The object still has not asked for messages; the wait alone lets it receive one. Output 1 is
    // named so that the checks below can tell it from output 0.
    ASSERT_EQ(messages->RegisterWait(0, waiter, 1, deaf), OX_OK);
    EXPECT_NE(waiter->GetFlags() & OXBEHAVIOR_WAITSFORMESSAGE, 0u);
    OXMessage* second = messages->SendMessageSingle(0, deaf);
    messages->PostProcess();
    EXPECT_TRUE(Holds(deaf, second));
    EXPECT_NE(waiter->IsOutputActive(1), 0u);
    EXPECT_EQ(waiter->IsOutputActive(0), 0u);
    // The flag goes with the behavior's last wait, and firing removes the wait.
    EXPECT_EQ(waiter->GetFlags() & OXBEHAVIOR_WAITSFORMESSAGE, 0u);
    EXPECT_EQ(messages->GetWaitCount(0), 0) << "a wait fires once";
}

TEST_F(MessageManagerTest, WaitRegistrationChecksItsArguments)
{
    OXBehavior* waiter = MakeWaiter("Waiter");
    OXBeObject* object = MakeObject("Object");
    // Only types 0 and 1 exist here, so 2 is the first number past the end.
    EXPECT_EQ(messages->RegisterWait(2, waiter, 0, object), OXERR_INVALIDMESSAGE);
    EXPECT_EQ(messages->RegisterWait(-1, waiter, 0, object), OXERR_INVALIDMESSAGE);
    EXPECT_EQ(messages->RegisterWait(0, nullptr, 0, object), OXERR_INVALIDPARAMETER);
    EXPECT_EQ(messages->RegisterWait(0, waiter, 0, object), OX_OK);
    // Same type, behavior, output and object as the line before, so it counts as a duplicate.
    EXPECT_EQ(messages->RegisterWait(0, waiter, 0, object), OXERR_ALREADYPRESENT);
    // Given by name, an unknown type is registered on the spot. Adding "Jump" again then answers
    // 2, the number it got here.
    EXPECT_EQ(messages->RegisterWait("Jump", waiter, 1, object), OX_OK);
    EXPECT_EQ(messages->AddMessageType("Jump"), 2);
    // A type number that does not exist is an error, whereas an existing type without waits, as in
    // the next call, is not.
    EXPECT_EQ(messages->UnRegisterWait(5, waiter, 0), OXERR_INVALIDMESSAGE);
    EXPECT_EQ(messages->UnRegisterWait(1, waiter, 0), OX_OK) << "no list for the type";
    EXPECT_EQ(messages->UnRegisterWait(0, nullptr, 0), OX_OK);
    // Neither the calls that failed nor the ones that found nothing to remove have touched the
    // wait registered for type 0.
    EXPECT_EQ(messages->GetWaitCount(0), 1);
}

TEST_F(MessageManagerTest, UnRegisterWaitKeepsTheFlagWhileAnotherTypeStillWaits)
{
    OXBehavior* waiter = MakeWaiter("Waiter");
    OXBeObject* object = MakeObject("Object");
    messages->RegisterWait(0, waiter, 0, object);
    messages->RegisterWait(0, waiter, 1, object);
    // Two waits are now on type 0 and one on type 1, all for the same behavior. They share a
    // single flag, which may only go when the last of them does.
    messages->RegisterWait(1, waiter, 0, object);

    EXPECT_EQ(messages->UnRegisterWait(0, waiter, 7), OX_OK) << "an index out of range removes all";
    EXPECT_EQ(messages->GetWaitCount(0), 0);
    EXPECT_NE(waiter->GetFlags() & OXBEHAVIOR_WAITSFORMESSAGE, 0u);
    // This is type 1 by its name, the last wait left, so the flag goes now.
    EXPECT_EQ(messages->UnRegisterWait("OnDblClick", waiter, 0), OX_OK);
    EXPECT_EQ(waiter->GetFlags() & OXBEHAVIOR_WAITSFORMESSAGE, 0u);
}

TEST_F(MessageManagerTest, OnlyTheFirstOfTwoWaitsOfOneBehaviourFires)
{
    OXBehavior* waiter = MakeWaiter("Waiter");
    OXBeObject* object = MakeObject("Object");
    messages->RegisterWait(0, waiter, 0, object);
    // Differs from the wait before only in its output, so it is not a duplicate and both are on
    // the list when the message arrives.
    messages->RegisterWait(0, waiter, 1, object);
    messages->SendMessageSingle(0, object);
    messages->PostProcess();
    EXPECT_NE(waiter->IsOutputActive(0), 0u);
    EXPECT_EQ(waiter->IsOutputActive(1), 0u);
    // The second wait is removed along with the first although its output never fired, so a
    // behavior is triggered once for one message and no stale wait is left behind.
    EXPECT_EQ(messages->GetWaitCount(0), 0);
}

TEST_F(MessageManagerTest, GroupMessageReachesMembersAtEveryDepthAndEndsOnCycles)
{
    OXBeObject* direct = Waiting("Direct");
    OXBeObject* deep = Waiting("Deep");
    OXBeObject* deaf = MakeObject("Deaf");
    OXGroup* inner = MakeGroup("Inner", { deep, deaf });
    OXGroup* outer = MakeGroup("Outer", { direct, inner });
    // Outer holds inner and inner holds outer, so a walk that did not remember visited groups
    // would never end.
    inner->AddObject(outer); // groups that contain each other
    // Inner receives as an object in its own right, besides passing the message on to its members.
    inner->SetAsWaitingForMessages(1);

    OXBehavior* onGroup = MakeWaiter("OnGroup");
    OXBehavior* onMember = MakeWaiter("OnMember");
    OXBehavior* onDeep = MakeWaiter("OnDeep");
    messages->RegisterWait(0, onGroup, 0, outer);
    messages->RegisterWait(0, onMember, 0, direct);
    messages->RegisterWait(0, onDeep, 0, deep);

    OXMessage* message = messages->SendMessageGroup(0, outer);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->SendType, OX_MESSAGE_GROUP);
    messages->PostProcess();

    EXPECT_TRUE(Holds(direct, message));
    EXPECT_TRUE(Holds(deep, message));
    EXPECT_TRUE(Holds(inner, message));
    EXPECT_TRUE(Holds(outer, message)) << "the wait on the group gives it the message";
    EXPECT_FALSE(Holds(deaf, message));
    EXPECT_NE(onGroup->IsOutputActive(0), 0u);
    EXPECT_NE(onMember->IsOutputActive(0), 0u);
    EXPECT_EQ(onDeep->IsOutputActive(0), 0u) << "waits match only the group and its direct members";
    // Of the three waits, those on the group and on its direct member have fired. The one on the
    // deep object remains, even though that object got the message.
    EXPECT_EQ(messages->GetWaitCount(0), 1);
    // Direct, deep, inner and outer; each is counted once in spite of the cycle.
    EXPECT_EQ(messages->GetReceiverCount(), 4);
}

TEST_F(MessageManagerTest, BroadcastReachesWaitingObjectsOfDerivedClasses)
{
    OXBeObject* object = Waiting("Object");
    OXBeObject* group = Waiting("Group", OXCID_GROUP);
    OXBeObject* deaf = MakeObject("Deaf");
    OXMessage* message = messages->SendMessageBroadcast(0, OXCID_BEOBJECT);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->SendType, OX_MESSAGE_BROADCAST);
    // For a broadcast this field holds the class id, not the id of an object.
    EXPECT_EQ(message->Recipient, static_cast<OX_ID>(OXCID_BEOBJECT));

    OXBehavior* onGroups = MakeWaiter("OnGroups");
    // The wait is on type 1 so that the first broadcast, of type 0, cannot fire it. Its object is
    // a plain one, which the broadcast to groups does not cover.
    messages->RegisterWait(1, onGroups, 0, deaf);
    OXMessage* toGroups = messages->SendMessageBroadcast(1, OXCID_GROUP);
    messages->PostProcess();

    EXPECT_TRUE(Holds(object, message));
    EXPECT_TRUE(Holds(group, message));
    EXPECT_FALSE(Holds(deaf, message));
    EXPECT_TRUE(Holds(group, toGroups));
    EXPECT_FALSE(Holds(object, toGroups));
    EXPECT_EQ(onGroups->IsOutputActive(0), 0u) << "the waiting object is not a group";
    // A wait that finds no match stays registered for later frames.
    EXPECT_EQ(messages->GetWaitCount(1), 1);
}

TEST_F(MessageManagerTest, WithACurrentSceneOnlyItsActiveObjectsAreEligible)
{
    OXLevel* level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
    OXScene* scene = OXScene::Cast(context->CreateObject(OXCID_SCENE, "Scene"));
    context->SetCurrentLevel(level);
    level->AddScene(scene);
    // Launching makes the scene current, and from then on eligibility depends on it. Without a
    // current scene all three objects below would receive the broadcast.
    ASSERT_EQ(level->LaunchScene(scene), OX_OK);
    ASSERT_EQ(context->GetCurrentScene(), scene);
    OXBeObject* active = Waiting("Active");
    OXBeObject* inactive = Waiting("Inactive");
    OXBeObject* outside = Waiting("Outside");
    scene->AddObject(active);
    scene->AddObject(inactive);
    // All three objects wait for messages and differ only in their standing: active in the scene,
    // in the scene but inactive, and not in it at all.
    scene->Activate(active, 0);
    scene->DeActivate(inactive);

    OXMessage* message = messages->SendMessageBroadcast(0, OXCID_BEOBJECT);
    messages->PostProcess();
    EXPECT_TRUE(Holds(active, message));
    EXPECT_FALSE(Holds(inactive, message));
    EXPECT_FALSE(Holds(outside, message));
}

TEST_F(MessageManagerTest, ResetDropsQueueWaitsAndLastFrameMessages)
{
    OXBeObject* recipient = Waiting("Recipient");
    messages->SendMessageSingle(0, recipient);
    messages->PostProcess();
    // The first message is now held by the recipient and this one is still queued. With the wait
    // below, the reset finds something in each of the three places it has to empty.
    messages->SendMessageSingle(0, recipient);
    messages->RegisterWait(0, MakeWaiter("Waiter"), 0, recipient);

    messages->OnOXReset();
    EXPECT_EQ(recipient->GetLastFrameMessageCount(), 0);
    EXPECT_EQ(messages->GetQueuedMessageCount(), 0);
    EXPECT_EQ(messages->GetWaitCount(0), 0);
    // A reset keeps the types, which only a clear takes back to the defaults.
    EXPECT_EQ(messages->GetMessageTypeCount(), 2);
}

TEST_F(MessageManagerTest, DestroyedWaitersAndReceiversAreForgotten)
{
    OXBeObject* recipient = Waiting("Recipient");
    OXBeObject* other = MakeObject("Other");
    OXBehavior* orphan = MakeWaiter("Orphan");
    messages->RegisterWait(0, MakeWaiter("Waiter"), 0, recipient);
    messages->RegisterWait(0, orphan, -1, other); // no output: only the behaviour tells it is gone
    messages->SendMessageSingle(1, recipient);
    messages->PostProcess();
    ASSERT_EQ(messages->GetReceiverCount(), 1);

    // The first wait loses its object and the second its behavior; either loss must remove the
    // wait. The recipient also leaves the receiver list, which would otherwise keep a dangling
    // entry.
    context->DestroyObject(recipient);
    context->DestroyObject(orphan);
    EXPECT_EQ(messages->GetReceiverCount(), 0);
    EXPECT_EQ(messages->GetWaitCount(0), 0);
    messages->SendMessageSingle(0, other);
    messages->PostProcess();
    // This object never asked for messages and the wait that would have let it receive is gone, so
    // the message passes it by.
    EXPECT_EQ(other->GetLastFrameMessageCount(), 0);
}

// The saving context numbers "Hit" 2; the loading one already has two
// more types, so the name is appended as 4 and the stored value follows.
TEST_F(MessageManagerTest, SavedTypeNamesRemapTheFileValues)
{
    EXPECT_EQ(messages->AddMessageType("Hit"), 2);
    EXPECT_EQ(messages->AddMessageType("Unused"), 3);
    OXParameterOut* hit = context->CreateOXParameterOut("Hit", OXTYPE_MESSAGE);
    OXParameterOut* click = context->CreateOXParameterOut("Click", OXTYPE_MESSAGE);
    const int hitValue = 2;
    const int doubleClick = 1;
    hit->SetValue(&hitValue);
    click->SetValue(&doubleClick);

    OXFile saving(context);
    // The file has no objects yet, so there is nothing whose type names would need saving.
    EXPECT_EQ(messages->SaveData(&saving), nullptr) << "no saved parameter uses a type";
    OXFileObject entry;
    entry.ObjPtr = hit;
    saving.m_FileObjects.PushBack(entry);
    entry.ObjPtr = click;
    saving.m_FileObjects.PushBack(entry);
    std::unique_ptr<OXStateChunk> chunk(messages->SaveData(&saving));
    saving.m_FileObjects.Resize(0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->GetChunkClassID(), 83);
    chunk->StartRead();
    ASSERT_TRUE(chunk->SeekIdentifier(83));
    ASSERT_EQ(chunk->ReadInt(), 4);
    // One name for each type, in number order. Types that no saved parameter uses are stored
    // empty, so the position still gives the number: "OnDblClick" is at 1 and "Hit" at 2, with
    // blanks for types 0 and 3.
    const char* expected[] = { "", "OnDblClick", "Hit", "" };
    for (const char* name : expected) {
        XString text;
        chunk->ReadString(text);
        EXPECT_STREQ(text.CStr(), name);
    }

    // Back to the two defaults, after which "Jump" takes 2 and "Run" takes 3. The stored 2 would
    // now mean "Jump" if it were not remapped.
    messages->PreClearAll();
    messages->AddMessageType("Jump");
    messages->AddMessageType("Run");
    OXFile loading(context);
    OXFileObject loaded;
    loaded.Data = new OXStateChunk(OXCID_PARAMETEROUT);
    loaded.Data->StartWrite();
    loaded.Data->WriteIdentifier(1);
    // Written under the manager's own id, which marks the number as a message type that loading
    // has to translate; a plain integer carries no such mark.
    loaded.Data->WriteManagerInt(MESSAGE_MANAGER_GUID, 2);
    loaded.Data->WriteManagerInt(MESSAGE_MANAGER_GUID, 0);
    loaded.Data->CloseChunk();
    loading.m_FileObjects.PushBack(loaded);

    EXPECT_EQ(messages->LoadData(chunk.get(), &loading), OX_OK);
    EXPECT_EQ(messages->GetMessageTypeCount(), 5);
    EXPECT_STREQ(messages->GetMessageTypeName(4), "Hit");
    // Loading changes the numbers inside the object's own chunk, so they are read back from the
    // file's entry. The first went from 2 to 4, the place of "Hit" in this context.
    OXStateChunk* values = loading.m_FileObjects[0].Data;
    values->StartRead();
    ASSERT_TRUE(values->SeekIdentifier(1));
    OXGUID guid;
    EXPECT_EQ(values->ReadManagerInt(&guid), 4);
    EXPECT_EQ(values->ReadManagerInt(&guid), -1) << "an unused slot maps to no type";
}

TEST_F(MessageManagerTest, LoadRefusesATypeCountTheChunkCannotHold)
{
    OXStateChunk chunk(83);
    chunk.StartWrite();
    chunk.WriteIdentifier(83);
    // Claims a million names while a single one follows. The count must be checked against the
    // chunk before it is trusted, and the type count below shows that not even "Hit" was
    // registered.
    chunk.WriteInt(1000000);
    chunk.WriteString("Hit");
    chunk.CloseChunk();
    EXPECT_EQ(messages->LoadData(&chunk, nullptr), OXERR_INVALIDFILE);
    EXPECT_EQ(messages->GetMessageTypeCount(), 2);
    EXPECT_EQ(messages->LoadData(nullptr, nullptr), OXERR_INVALIDPARAMETER);

    OXStateChunk empty(83);
    empty.StartWrite();
    empty.WriteIdentifier(83);
    empty.WriteInt(0);
    empty.CloseChunk();
    // No names at all is a valid chunk, and the missing file does no harm here.
    EXPECT_EQ(messages->LoadData(&empty, nullptr), OX_OK);
}

} // namespace
