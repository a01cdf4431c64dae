#pragma once
// The operations that did not finish when handed over, one list per
// priority. A run walks the lists in priority order, each from its last
// entry to its first, so the most recently queued operation of a list is
// retried first.
#include "PhysicsCallback.h"
#include "XArray.h"

class PhysicsCallbackQueue
{
public:
    explicit PhysicsCallbackQueue(OXIpionManager* owner) : m_Owner(owner) {}
    // Operations still queued go unrun.
    ~PhysicsCallbackQueue();
    PhysicsCallbackQueue(const PhysicsCallbackQueue&) = delete;
    PhysicsCallbackQueue& operator=(const PhysicsCallbackQueue&) = delete;

    // The operation's priority is known to be 0, 1 or 2.
    void Append(PhysicsCallback* operation);
    void Run();
    bool IsPending() const { return m_Pending != 0; }
    int GetCount(int priority) const { return m_Lists[priority].Size(); }
    OXIpionManager* GetOwner() const { return m_Owner; }

private:
    OXIpionManager* m_Owner;
    int32_t m_Pending = 0;
    XArray<PhysicsCallback*> m_Lists[PhysicsCallback::PriorityCount];
};
