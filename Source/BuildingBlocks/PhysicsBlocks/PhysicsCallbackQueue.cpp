/*
 * Owns the unfinished operations and retries them until they finish or their behaviour is gone.
 */
#include "PhysicsCallbackQueue.h"

PhysicsCallbackQueue::~PhysicsCallbackQueue()
{
    for (XArray<PhysicsCallback*>& list : m_Lists)
        for (PhysicsCallback* operation : list)
            delete operation;
}

void PhysicsCallbackQueue::Append(PhysicsCallback* operation)
{
    m_Lists[operation->GetPriority()].PushBack(operation);
    m_Pending = 1;
}

void PhysicsCallbackQueue::Run()
{
    m_Pending = 0;
    for (XArray<PhysicsCallback*>& list : m_Lists) {
        // Going down keeps the indices still to come valid after RemoveAt. An operation appended
        // to this list meanwhile waits for the next run.
        for (int index = list.Size() - 1; index >= 0; --index) {
            PhysicsCallback* operation = list[index];
            if (!operation)
                continue;
            // The liveness test comes first, so Execute is not called for a vanished behaviour.
            if (!operation->HasLiveBehavior() || operation->Execute()) {
                delete operation;
                list.RemoveAt(index);
            }
        }
        if (list.Size() > 0)
            m_Pending = 1;
    }
}
