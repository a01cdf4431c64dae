#pragma once
// A message between behavioural objects. It lives while someone holds a
// reference: the message manager's queue from sending to the next delivery,
// and every recipient from that delivery to the following one. Building
// blocks read the public fields directly.
#include "OXDefines.h"

class OXContext;
class OXParameter;
class XObjectArray;

typedef int OX_MESSAGE_SENDTYPE;
constexpr OX_MESSAGE_SENDTYPE OX_MESSAGE_BROADCAST = 1;
constexpr OX_MESSAGE_SENDTYPE OX_MESSAGE_SINGLE = 2;
constexpr OX_MESSAGE_SENDTYPE OX_MESSAGE_GROUP = 3;

class OXMessage
{
public:
    explicit OXMessage(OXContext* context = nullptr) : Context(context) {}
    virtual ~OXMessage();
    OXMessage(const OXMessage&) = delete;
    OXMessage& operator=(const OXMessage&) = delete;

    // With destroy set the parameter goes with the message's last reference.
    OXERROR AddParameter(OXParameter* parameter, int destroy = 0);
    OXERROR RemoveParameter(OXParameter* parameter);
    OXParameter* GetParameter(int index);
    int GetParameterCount() const;
    // -1 for a class that is not a behavioural object class.
    OXERROR SetBroadcastObjectType(OX_CLASSID classId);

    int AddRef() { return ++RefCount; }
    // Frees the message and its flagged parameters when the last reference
    // goes; the count left.
    int Release();
    int GetRefCount() const { return RefCount; }

    int RefCount = 1;
    int MessageType = -1;
    XObjectArray* Parameters = nullptr;
    OX_MESSAGE_SENDTYPE SendType = OX_MESSAGE_SINGLE;
    OX_ID Sender = 0;
    // The object (single), the group (group) or the class (broadcast).
    OX_ID Recipient = 0;
    OXContext* Context = nullptr;
};
