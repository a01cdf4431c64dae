#pragma once
// Carries messages between behavioural objects, frame by frame: messages
// sent during a frame are delivered in its PostProcess and read by the
// recipients' behaviours during the next frame. Behaviours can also wait
// for a message type on an object; a delivered message of that type fires
// one of their outputs once. Type numbers are indices of registered names.
#include "OXBaseManager.h"
#include "XArray.h"
#include "XClassArray.h"
#include "XOpenHashTable.h"
#include "XString.h"

class OXBeObject;
class OXBehavior;
class OXBehaviorIO;
class OXGroup;
class OXMessage;
class OXScene;

// One behaviour waiting for a message type on an object.
struct OXMessageWait
{
    OXBeObject* Object = nullptr;
    OXBehavior* Behavior = nullptr;
    OXBehaviorIO* Output = nullptr; // null when the behaviour has no output of that index
};

typedef XArray<OXMessageWait> OXMessageWaitList;

class OXMessageManager : public OXBaseManager
{
public:
    explicit OXMessageManager(OXContext* context);
    ~OXMessageManager() override;

    OXStateChunk* SaveData(OXFile* file) override;
    OXERROR LoadData(OXStateChunk* chunk, OXFile* file) override;
    OXERROR PreClearAll() override;
    OXERROR PostProcess() override;
    OXERROR OnOXReset() override;
    OXERROR SequenceToBeDeleted(OX_ID* objectIds, int count) override;
    uint32_t GetValidFunctionsMask() override;

    // Message types.
    int AddMessageType(const char* name);
    int GetMessageTypeCount() const { return m_MessageTypes.Size(); }
    const char* GetMessageTypeName(int type) const;
    void RenameMessageType(int type, const char* name);
    void RenameMessageType(const char* oldName, const char* newName);
    OXERROR RegisterDefaultMessages();

    // Sending; the returned message stays valid until the delivery has
    // passed and its recipients have released it.
    OXERROR SendMessage(OXMessage* message);
    OXMessage* SendMessageSingle(int type, OXBeObject* recipient, OXBeObject* sender = nullptr);
    OXMessage* SendMessageGroup(int type, OXGroup* group, OXBeObject* sender = nullptr);
    OXMessage* SendMessageBroadcast(int type, OX_CLASSID classId, OXBeObject* sender = nullptr);

    // Waits.
    OXERROR RegisterWait(int type, OXBehavior* behavior, int outputIndex, OXBeObject* object);
    OXERROR RegisterWait(const char* typeName, OXBehavior* behavior, int outputIndex, OXBeObject* object);
    OXERROR UnRegisterWait(int type, OXBehavior* behavior, int outputIndex);
    OXERROR UnRegisterWait(const char* typeName, OXBehavior* behavior, int outputIndex);
    // Entries waiting on a type, for inspection; 0 without a wait list.
    int GetWaitCount(int type) const;

    int GetQueuedMessageCount() const { return m_Queue.Size(); }
    int GetReceiverCount() const { return m_Receivers.Size(); }

protected:
    OXMessage* NewMessage(int type, OXBeObject* sender);
    OXMessage* QueueNewMessage(OXMessage* message);
    void ReleaseQueue();
    void ReleaseReceivers();
    void FreeWaitLists();

    // Delivery.
    class Delivery;
    void Deliver(OXMessage* message, OXScene* scene);
    void GiveMessage(OXBeObject* object, OXMessage* message);
    int IsBehaviorWaitingElsewhere(OXBehavior* behavior) const;

    XClassArray<XString> m_MessageTypes;
    XArray<OXMessageWaitList*> m_Waits;
    XArray<OXMessage*> m_Queue;
    XArray<OXBeObject*> m_Receivers;
    // Empty storage that trades places with the two lists above each frame.
    XArray<OXMessage*> m_SpareQueue;
    XArray<OXBeObject*> m_SpareReceivers;
    // The same objects, so a broadcast adds each in constant time.
    XOpenHashTable<int, OXBeObject*> m_ReceiverSet;
};
