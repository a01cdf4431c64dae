#pragma once
// A message between behavioural objects. It lives while someone holds a
// reference: the sender's queue and every object that keeps it as a
// last-frame message.
class OXMessage
{
public:
    OXMessage() = default;
    virtual ~OXMessage() = default;
    OXMessage(const OXMessage&) = delete;
    OXMessage& operator=(const OXMessage&) = delete;

    int AddRef() { return ++m_RefCount; }
    // Deletes the message when the last reference goes; the count left.
    int Release();
    int GetRefCount() const { return m_RefCount; }

protected:
    int m_RefCount = 1;
};
