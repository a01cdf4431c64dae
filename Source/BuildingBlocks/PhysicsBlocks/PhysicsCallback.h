#pragma once
// A deferred operation of a physics block: work on bodies that may not
// exist yet, tried when handed to the manager and again at each physics step
// until it finishes. It reads its block's parameters when it runs, and is
// dropped unrun once its behaviour is gone (the behaviour's id no longer
// gives that behaviour).
#include "OXDefines.h"

class OXBehavior;
class OXIpionManager;

class PhysicsCallback
{
public:
    // The queue lists are 0, 1 and 2; every operation of the library uses 2.
    static constexpr int PriorityCount = 3;
    static constexpr int BlockPriority = 2;

    PhysicsCallback(OXIpionManager* manager, OXBehavior* behavior, int priority = BlockPriority);
    virtual ~PhysicsCallback() = default;
    PhysicsCallback(const PhysicsCallback&) = delete;
    PhysicsCallback& operator=(const PhysicsCallback&) = delete;

    // Nonzero when finished, 0 to be tried again.
    virtual int Execute() = 0;

    OXIpionManager* GetManager() const { return m_Manager; }
    int GetPriority() const { return m_Priority; }
    OXBehavior* GetBehavior() const { return m_Behavior; }
    // Whether the behaviour that made the operation still exists.
    bool HasLiveBehavior() const;

private:
    OXIpionManager* m_Manager;
    int m_Priority;
    OXBehavior* m_Behavior;
    OX_ID m_BehaviorId;
};
