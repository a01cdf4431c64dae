/*
 * Queues messages between behavioural objects and hands them out in PostProcess, and keeps the
 * table of type names whose indices are the message types. Sending only appends to the queue;
 * PostProcess first strips the recipients of the previous delivery, then takes the whole queue and
 * runs one Delivery per message, which gives it to its recipients and fires the matching waits.
 * Names and wait lists are parallel arrays, so they have to grow and be cleared together.
 * SequenceToBeDeleted keeps the raw pointers in waits and receivers from outliving their objects.
 * Saves store names, because type numbers can differ between sessions.
 */
#include "OXMessageManager.h"

#include <cstring>
#include <new>

#include "OXBeObject.h"
#include "OXBodyPart.h"
#include "OXCharacter.h"
#include "OXBehavior.h"
#include "OXBehaviorIO.h"
#include "OXBuiltinParameterTypes.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXDebugContext.h"
#include "OXFile.h"
#include "OXFileSaveEntry.h"
#include "OXGroup.h"
#include "OXMessage.h"
#include "OXParameter.h"
#include "OXScene.h"
#include "OXStateChunk.h"
#include "XBitArray.h"

namespace {

// Chunk class and section identifier of the saved type names.
constexpr OX_CLASSID MessageChunkClass = 83;
constexpr uint32_t MessageTypesIdentifier = 83;
constexpr int InitialQueueCapacity = 100;

// The data size is in bytes and the read position in 4-byte words, so 40 bytes with the position
// at 3 leave 10 - 3 = 7 words. A position past the end gives 0 instead of a negative count.
int RemainingWords(const OXStateChunk* chunk)
{
    const int remaining = chunk->GetDataSize() / 4 - chunk->GetCurrentPos();
    return remaining > 0 ? remaining : 0;
}

bool IsBeObject(OXObject* object) { return OXIsChildClassOf(object, OXCID_BEOBJECT) != 0; }

// The "Message" value the object of a save's table entry holds, or -1.
int MessageValueOf(OXContext* context, const OXFileObject& entry)
{
    if (!entry.ObjPtr)
        return -1;
    const OX_CLASSID classId = OXSavedEntryClass(context, entry);
    if (classId != OXCID_PARAMETEROUT && classId != OXCID_PARAMETERLOCAL)
        return -1;
    OXParameter* parameter = static_cast<OXParameter*>(entry.ObjPtr);
    if (parameter->GetGUID() != OXTYPE_MESSAGE || parameter->GetDataSize() < static_cast<int>(sizeof(int)))
        return -1;
    const int* value = static_cast<const int*>(parameter->GetReadDataPtr(1));
    return value ? *value : -1;
}

} // namespace

OXMessageManager::OXMessageManager(OXContext* context)
    : OXBaseManager(context, MESSAGE_MANAGER_GUID, "Message Manager")
{
    m_Queue.Reserve(InitialQueueCapacity);
    RegisterDefaultMessages();
    context->RegisterNewManager(this);
}

// The context's objects are gone by now: the messages must not look for
// the parameters they own.
OXMessageManager::~OXMessageManager()
{
    FreeWaitLists();
    // Release tests the message's Context before it looks up parameters, so clearing it first is
    // what skips them. A message still held elsewhere survives with a null Context.
    for (OXMessage* message : m_Queue) {
        message->Context = nullptr;
        message->Release();
    }
}

uint32_t OXMessageManager::GetValidFunctionsMask()
{
    return OXMANAGER_FUNC_OnSequenceToBeDeleted | OXMANAGER_FUNC_PostProcess | OXMANAGER_FUNC_PreClearAll |
           OXMANAGER_FUNC_OnOXReset;
}

// ---------------------------------------------------------------------------
// Message types

int OXMessageManager::AddMessageType(const char* name)
{
    // Empty names are refused because SaveData writes an empty string for an unused type and
    // LoadData reads it back as no type.
    if (!name || !*name)
        return -1;
    // A known name returns its existing number, which lets the name-based functions and LoadData
    // call this freely. The comparison is case-sensitive.
    for (int type = 0; type < m_MessageTypes.Size(); ++type)
        if (std::strcmp(m_MessageTypes[type].CStr(), name) == 0)
            return type;
    m_MessageTypes.PushBack(XString(name));
    // The slot keeps m_Waits as long as m_MessageTypes, and RegisterWait relies on that for its
    // range check. The list itself is allocated at the first wait.
    m_Waits.PushBack(nullptr);
    return m_MessageTypes.Size() - 1;
}

const char* OXMessageManager::GetMessageTypeName(int type) const
{
    if (type < 0 || type >= m_MessageTypes.Size())
        return nullptr;
    return m_MessageTypes[type].CStr();
}

void OXMessageManager::RenameMessageType(int type, const char* name)
{
    if (type >= 0 && type < m_MessageTypes.Size())
        m_MessageTypes[type] = XString(name ? name : "");
}

void OXMessageManager::RenameMessageType(const char* oldName, const char* newName)
{
    if (!oldName || !newName)
        return;
    RenameMessageType(AddMessageType(oldName), newName);
}

OXERROR OXMessageManager::RegisterDefaultMessages()
{
    AddMessageType("OnClick");
    AddMessageType("OnDblClick");
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Sending

OXMessage* OXMessageManager::NewMessage(int type, OXBeObject* sender)
{
    OXMessage* message = new (std::nothrow) OXMessage(m_Context);
    if (!message)
        return nullptr;
    message->MessageType = type;
    message->Sender = sender ? sender->GetID() : 0;
    return message;
}

OXERROR OXMessageManager::SendMessage(OXMessage* message)
{
    if (!message || message->MessageType < 0)
        return OXERR_INVALIDPARAMETER;
    // This reference belongs to the queue and goes in PostProcess, ReleaseQueue or the destructor.
    // The caller keeps its own and has to release it separately.
    message->AddRef();
    m_Queue.PushBack(message);
    OXDebugContext* debug = m_Context ? m_Context->GetDebugContext() : nullptr;
    if (debug && debug->IsInDebugMode())
        m_Context->CallInterface(OXUIM_MSGSENT, reinterpret_cast<int64_t>(message), 0);
    return OX_OK;
}

// The queue now holds its reference; the creation reference goes.
OXMessage* OXMessageManager::QueueNewMessage(OXMessage* message)
{
    if (!message)
        return nullptr;
    // NewMessage starts the count at 1, SendMessage makes it 2 and Release brings it back to 1, so
    // the queue alone holds the returned message. The callers have already refused negative types;
    // a refusal by SendMessage would leave Release to free the message that is then returned.
    SendMessage(message);
    message->Release();
    return message;
}

OXMessage* OXMessageManager::SendMessageSingle(int type, OXBeObject* recipient, OXBeObject* sender)
{
    if (type < 0)
        return nullptr;
    OXMessage* message = NewMessage(type, sender);
    if (message) {
        message->SendType = OX_MESSAGE_SINGLE;
        message->Recipient = recipient ? recipient->GetID() : 0;
    }
    return QueueNewMessage(message);
}

OXMessage* OXMessageManager::SendMessageGroup(int type, OXGroup* group, OXBeObject* sender)
{
    if (type < 0 || !group)
        return nullptr;
    OXMessage* message = NewMessage(type, sender);
    if (message) {
        message->SendType = OX_MESSAGE_GROUP;
        message->Recipient = group->GetID();
    }
    return QueueNewMessage(message);
}

OXMessage* OXMessageManager::SendMessageBroadcast(int type, OX_CLASSID classId, OXBeObject* sender)
{
    if (type < 0)
        return nullptr;
    OXMessage* message = NewMessage(type, sender);
    if (message) {
        message->SendType = OX_MESSAGE_BROADCAST;
        message->Recipient = 0;
        message->SetBroadcastObjectType(classId);
    }
    return QueueNewMessage(message);
}

// ---------------------------------------------------------------------------
// Waits

OXERROR OXMessageManager::RegisterWait(int type, OXBehavior* behavior, int outputIndex, OXBeObject* object)
{
    if (type < 0 || type >= m_Waits.Size())
        return OXERR_INVALIDMESSAGE;
    if (!behavior)
        return OXERR_INVALIDPARAMETER;
    OXBehaviorIO* output = behavior->GetOutput(outputIndex);
    behavior->ModifyFlags(OXBEHAVIOR_WAITSFORMESSAGE, 0);
    if (!m_Waits[type]) {
        m_Waits[type] = new (std::nothrow) OXMessageWaitList();
        if (!m_Waits[type])
            return OXERR_OUTOFMEMORY;
    }
    OXMessageWaitList& waits = *m_Waits[type];
    // The object is not part of the test: the same behaviour and output cannot wait on two objects
    // for one type, and a second request returns OXERR_ALREADYPRESENT with the first object kept.
    for (const OXMessageWait& wait : waits)
        if (wait.Behavior == behavior && wait.Output == output)
            return OXERR_ALREADYPRESENT;
    OXMessageWait wait;
    wait.Object = object;
    wait.Behavior = behavior;
    wait.Output = output;
    waits.PushBack(wait);
    return OX_OK;
}

OXERROR OXMessageManager::RegisterWait(const char* typeName, OXBehavior* behavior, int outputIndex,
                                       OXBeObject* object)
{
    return RegisterWait(AddMessageType(typeName), behavior, outputIndex, object);
}

OXERROR OXMessageManager::UnRegisterWait(int type, OXBehavior* behavior, int outputIndex)
{
    if (type < 0 || type >= m_Waits.Size())
        return OXERR_INVALIDMESSAGE;
    OXMessageWaitList* waits = m_Waits[type];
    if (!waits)
        return OX_OK;
    // An output index of -1 leaves this null, and the loop then drops every entry the behaviour
    // has in this list instead of one.
    OXBehaviorIO* output = behavior && outputIndex != -1 ? behavior->GetOutput(outputIndex) : nullptr;
    int removed = 0;
    for (int index = 0; index < waits->Size();) {
        const OXMessageWait& wait = (*waits)[index];
        if (wait.Behavior != behavior || (output && wait.Output != output)) {
            ++index;
            continue;
        }
        waits->RemoveAt(index);
        ++removed;
        if (output)
            break;
    }
    // The flag covers the behaviour's waits of all types, so it may go only once no list names the
    // behaviour. FireWaits needs the flag set to activate an output.
    if (behavior && removed > 0 && !IsBehaviorWaitingElsewhere(behavior))
        behavior->ModifyFlags(0, OXBEHAVIOR_WAITSFORMESSAGE);
    return OX_OK;
}

OXERROR OXMessageManager::UnRegisterWait(const char* typeName, OXBehavior* behavior, int outputIndex)
{
    return UnRegisterWait(AddMessageType(typeName), behavior, outputIndex);
}

int OXMessageManager::IsBehaviorWaitingElsewhere(OXBehavior* behavior) const
{
    for (const OXMessageWaitList* waits : m_Waits) {
        if (!waits)
            continue;
        for (const OXMessageWait& wait : *waits)
            if (wait.Behavior == behavior)
                return 1;
    }
    return 0;
}

int OXMessageManager::GetWaitCount(int type) const
{
    if (type < 0 || type >= m_Waits.Size() || !m_Waits[type])
        return 0;
    return m_Waits[type]->Size();
}

void OXMessageManager::FreeWaitLists()
{
    for (OXMessageWaitList*& waits : m_Waits) {
        delete waits;
        waits = nullptr;
    }
    // This leaves m_Waits shorter than m_MessageTypes, so the names have to be cleared as well
    // before types are registered again, as PreClearAll does.
    m_Waits.Clear();
}

// ---------------------------------------------------------------------------
// Delivery

// What one message reaches: its recipients and the waits that match it.
class OXMessageManager::Delivery
{
public:
    Delivery(OXMessageManager& manager, OXMessage* message, OXScene* scene)
        : m_Manager(manager), m_Message(message), m_Scene(scene), m_Context(manager.m_Context)
    {
    }

    void Run()
    {
        if (m_Message->SendType == OX_MESSAGE_BROADCAST)
            DeliverToClass();
        else
            DeliverToRecipient();
        FireWaits();
    }

private:
    bool IsEligible(OXBeObject* object) const
    {
        if (!object->IsWaitingForMessages())
            return false;
        return !m_Scene || m_Scene->IsObjectActive(object);
    }

    void GiveIfEligible(OXBeObject* object)
    {
        if (IsEligible(object))
            m_Manager.GiveMessage(object, m_Message);
    }

    void DeliverToClass()
    {
        const OX_CLASSID root = static_cast<OX_CLASSID>(m_Message->Recipient);
        for (OX_CLASSID classId = 1; classId < OXGetClassCount(); ++classId) {
            if (!OXIsChildClassOf(classId, root))
                continue;
            const int count = m_Context->GetObjectsCountByClassID(classId);
            const OX_ID* ids = m_Context->GetObjectsListByClassID(classId);
            for (int index = 0; ids && index < count; ++index) {
                OXObject* object = m_Context->GetObjectA(ids[index]);
                if (IsBeObject(object))
                    GiveIfEligible(static_cast<OXBeObject*>(object));
            }
        }
    }

    // The recipient, and for a group message every member at every depth.
    // Each group is expanded once per message, so groups that contain each
    // other end the walk; the explicit stack keeps deep nesting off the
    // call stack.
    void DeliverToRecipient()
    {
        OXObject* recipient = m_Context->GetObjectA(m_Message->Recipient);
        if (!IsBeObject(recipient))
            return;
        const bool expandGroups = m_Message->SendType == OX_MESSAGE_GROUP;
        XArray<OXObject*> pending;
        pending.PushBack(recipient);
        while (pending.Size() > 0) {
            OXObject* object = pending.Back();
            pending.PopBack();
            if (!IsBeObject(object))
                continue;
            OXBeObject* target = static_cast<OXBeObject*>(object);
            GiveIfEligible(target);
            // A body part's messages reach the character that owns it.
            if (target->GetClassID() == OXCID_BODYPART)
                if (OXBodyPart* part = OXBodyPart::Cast(target))
                    if (OXCharacter* character = part->GetCharacter())
                        pending.PushBack(character);
            // The order of the tests matters: AddIfNotHere records the object, and must do so only
            // for a group about to be expanded. With A holding B and B holding A, the second visit
            // to A stops here.
            if (!expandGroups || target->GetClassID() != OXCID_GROUP || !m_ExpandedGroups.AddIfNotHere(object))
                continue;
            OXGroup* group = static_cast<OXGroup*>(target);
            // Pushed last to first because the stack pops from the back: members A, B, C go in as
            // C, B, A and come out in group order, a nested group's members before its next
            // sibling.
            for (int member = group->GetObjectCount() - 1; member >= 0; --member)
                pending.PushBack(group->GetObjectA(member));
        }
    }

    bool WaitMatches(const OXMessageWait& wait, OXObject* recipient) const
    {
        switch (m_Message->SendType) {
        case OX_MESSAGE_BROADCAST:
            return OXIsChildClassOf(wait.Object, static_cast<OX_CLASSID>(m_Message->Recipient)) != 0;
        case OX_MESSAGE_SINGLE:
            return wait.Object == recipient;
        case OX_MESSAGE_GROUP:
            if (wait.Object == recipient)
                return true;
            return OXIsChildClassOf(recipient, OXCID_GROUP) &&
                   wait.Object->IsInGroup(static_cast<OXGroup*>(recipient));
        default:
            return false;
        }
    }

    void FireWaits()
    {
        const int type = m_Message->MessageType;
        if (type < 0 || type >= m_Manager.m_Waits.Size() || !m_Manager.m_Waits[type])
            return;
        OXObject* recipient =
            m_Message->SendType == OX_MESSAGE_BROADCAST ? nullptr : m_Context->GetObjectA(m_Message->Recipient);
        OXMessageWaitList& waits = *m_Manager.m_Waits[type];
        for (int index = 0; index < waits.Size();) {
            const OXMessageWait wait = waits[index];
            // A skipped entry advances the index; a fired one is removed, which moves the next
            // entry into its place.
            if (!wait.Object || !WaitMatches(wait, recipient)) {
                ++index;
                continue;
            }
            // The object gets the message without the IsEligible test, so a waited-for message
            // arrives even when the object is not active in the scene.
            m_Manager.GiveMessage(wait.Object, m_Message);
            // A behaviour that registered outputs 0 and 1 for the same object and type activates
            // 0, loses the flag below, and its second entry is then removed without activating 1.
            // RegisterWait sets the flag again.
            if (wait.Output && (wait.Behavior->GetFlags() & OXBEHAVIOR_WAITSFORMESSAGE))
                wait.Output->Activate(1);
            wait.Behavior->ModifyFlags(0, OXBEHAVIOR_WAITSFORMESSAGE);
            waits.RemoveAt(index);
        }
    }

    OXMessageManager& m_Manager;
    OXMessage* m_Message;
    OXScene* m_Scene;
    OXContext* m_Context;
    XArray<OXObject*> m_ExpandedGroups;
};

void OXMessageManager::GiveMessage(OXBeObject* object, OXMessage* message)
{
    object->AddLastFrameMessage(message);
    // The set decides whether the object joins the list, so one that gets three messages in a
    // frame is listed, and later stripped, once.
    if (m_ReceiverSet.Insert(object, 1, false))
        m_Receivers.PushBack(object);
}

void OXMessageManager::Deliver(OXMessage* message, OXScene* scene)
{
    Delivery delivery(*this, message, scene);
    delivery.Run();
}

OXERROR OXMessageManager::PostProcess()
{
    // The recipients give up the previous delivery's messages first; done after the loop below, it
    // would strip the ones just delivered.
    ReleaseReceivers();
    OXScene* scene = m_Context->GetCurrentScene();
    // Messages sent while this delivery runs wait for the next one. The two
    // queues trade places every frame, so a steady frame allocates nothing.
    XArray<OXMessage*> queue;
    // The local array takes the spare storage, then exchanges it for the pending messages, so
    // m_Queue starts out empty while Deliver runs and a SendMessage from there cannot touch the
    // array being walked.
    queue.Swap(m_SpareQueue);
    queue.Resize(0);
    queue.Swap(m_Queue);
    for (OXMessage* message : queue)
        Deliver(message, scene);
    // The queue's references go only after all deliveries. A message that nobody else holds is
    // freed here, together with the parameters it owns.
    for (OXMessage* message : queue)
        message->Release();
    queue.Resize(0);
    if (m_SpareQueue.Capacity() < queue.Capacity())
        m_SpareQueue.Swap(queue);
    return OX_OK;
}

// Both lists are taken out first: a release may destroy parameters, whose
// deletion notifications edit the lists.
void OXMessageManager::ReleaseQueue()
{
    XArray<OXMessage*> queue;
    queue.Swap(m_Queue);
    m_Queue.Reserve(queue.Capacity());
    for (OXMessage* message : queue)
        message->Release();
}

void OXMessageManager::ReleaseReceivers()
{
    XArray<OXBeObject*> receivers;
    receivers.Swap(m_SpareReceivers);
    receivers.Resize(0);
    receivers.Swap(m_Receivers);
    // The set has to be emptied with the list: an object left in it would not be listed at the
    // next delivery and would keep its messages.
    m_ReceiverSet.Clear();
    for (OXBeObject* object : receivers)
        object->RemoveAllLastFrameMessage();
    receivers.Resize(0);
    if (m_SpareReceivers.Capacity() < receivers.Capacity())
        m_SpareReceivers.Swap(receivers);
}

// ---------------------------------------------------------------------------
// Manager events

OXERROR OXMessageManager::OnOXReset()
{
    // The lists are emptied but kept, and the names stay, so type numbers held by behaviours
    // remain valid after a reset.
    for (OXMessageWaitList* waits : m_Waits)
        if (waits)
            waits->Resize(0);
    ReleaseQueue();
    ReleaseReceivers();
    return OX_OK;
}

OXERROR OXMessageManager::PreClearAll()
{
    // Wait lists and names go together, then the defaults are registered again, which makes
    // OnClick 0 and OnDblClick 1 as after construction. Other types lose their numbers.
    FreeWaitLists();
    m_MessageTypes.Clear();
    ReleaseQueue();
    // The receivers are being destroyed with everything else.
    m_Receivers.Resize(0);
    m_ReceiverSet.Clear();
    RegisterDefaultMessages();
    return OX_OK;
}

// A wait whose behaviour goes is dropped too: nothing else would tell the
// list that the pointer is stale.
OXERROR OXMessageManager::SequenceToBeDeleted(OX_ID*, int)
{
    // Both arguments are unused: the objects that are going are recognised by IsToBeDeleted, so
    // they have to be marked before this event and still be readable during it.
    for (OXMessageWaitList* waits : m_Waits) {
        if (!waits)
            continue;
        for (int index = 0; index < waits->Size();) {
            const OXMessageWait& wait = (*waits)[index];
            const bool going = (wait.Object && wait.Object->IsToBeDeleted()) ||
                               (wait.Output && wait.Output->IsToBeDeleted()) ||
                               (wait.Behavior && wait.Behavior->IsToBeDeleted());
            if (going)
                waits->RemoveAt(index);
            else
                ++index;
        }
    }
    for (int index = 0; index < m_Receivers.Size();) {
        if (m_Receivers[index]->IsToBeDeleted()) {
            m_ReceiverSet.Remove(m_Receivers[index]);
            m_Receivers.RemoveAt(index);
        } else
            ++index;
    }
    return OX_OK;
}

// ---------------------------------------------------------------------------
// Saving and loading the type names

OXStateChunk* OXMessageManager::SaveData(OXFile* file)
{
    const int typeCount = m_MessageTypes.Size();
    XBitArray used;
    bool anyUsed = false;
    if (file) {
        OXContext* context = file->GetContext();
        for (const OXFileObject& entry : file->m_FileObjects) {
            const int type = MessageValueOf(context, entry);
            if (type >= 0 && type < typeCount) {
                used.Set(type);
                anyUsed = true;
            }
        }
    }
    if (!anyUsed)
        return nullptr;
    OXStateChunk* chunk = CreateOXStateChunk(MessageChunkClass, file);
    if (!chunk)
        return nullptr;
    chunk->StartWrite();
    chunk->WriteIdentifier(MessageTypesIdentifier);
    chunk->WriteDword(static_cast<uint32_t>(typeCount));
    // Unused types keep their place as empty strings, so the position of a name is its number in
    // the file. With only type 2 of three used, the strings are empty, empty and the third name.
    for (int type = 0; type < typeCount; ++type)
        chunk->WriteString(used.IsSet(type) ? m_MessageTypes[type].CStr() : "");
    chunk->CloseChunk();
    return chunk;
}

OXERROR OXMessageManager::LoadData(OXStateChunk* chunk, OXFile* file)
{
    if (!chunk)
        return OXERR_INVALIDPARAMETER;
    chunk->StartRead();
    if (!chunk->SeekIdentifier(MessageTypesIdentifier))
        return OX_OK;
    const int typeCount = chunk->ReadInt();
    if (typeCount <= 0)
        return OX_OK;
    // Every name takes at least its size word.
    if (typeCount > RemainingWords(chunk))
        return OXERR_INVALIDFILE;
    // The check above bounds this size, so a damaged count cannot ask for a huge array: a count of
    // 1000 with 10 words left was already refused.
    XArray<int> remap;
    remap.Resize(typeCount);
    XString name;
    for (int fileType = 0; fileType < typeCount; ++fileType) {
        chunk->ReadString(name);
        // If the name that was type 2 in the file is type 5 here, remap[2] becomes 5; a name not
        // known yet is added. The -1 marks a number whose name was not saved.
        remap[fileType] = name.IsEmpty() ? -1 : AddMessageType(name.CStr());
    }
    if (file)
        file->RemapManagerInt(MESSAGE_MANAGER_GUID, remap.Begin(), typeCount);
    return OX_OK;
}
