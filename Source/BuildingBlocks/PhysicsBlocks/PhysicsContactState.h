#pragma once
// What a "PhysicsContinuousContact" block watches on one body: the two
// delays, and per group whether its on output fired (and the off output
// not yet) and how many contacts with the group's entities last. The body's
// record owns it; the block names it by a handle.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "OXDefines.h"
#include "PhysicsHandleTable.h"

class OXBehavior;
class OXIpionManager;
class PhysicsContactListener;
class PhysicsContactTracker;
struct PhysicsBodyRecord;

struct PhysicsContactGroup
{
    int32_t On = 0;
    int32_t Count = 0;
};

class PhysicsContactState
{
public:
    PhysicsContactState(OXIpionManager* manager, PhysicsBodyRecord* record, OXBehavior* behavior, float startDelay,
                        float endDelay, int groupCount);

    // The on output of group k is output 2k, its off output 2k + 1.
    static int OnOutput(int group) { return 2 * group; }
    static int OffOutput(int group) { return 2 * group + 1; }

    float GetStartDelay() const { return m_StartDelay; }
    float GetEndDelay() const { return m_EndDelay; }
    int GetGroupCount() const { return static_cast<int>(m_Groups.size()); }
    PhysicsContactGroup& Group(int group) { return m_Groups[static_cast<size_t>(group)]; }
    const PhysicsContactGroup& Group(int group) const { return m_Groups[static_cast<size_t>(group)]; }
    PhysicsBodyRecord* GetRecord() const { return m_Record; }
    OXIpionManager* GetManager() const { return m_Manager; }
    OXBehavior* GetBehavior() const { return m_Behavior; }
    // Whether the block still exists (its id still gives it).
    bool HasLiveBehavior() const;
    // Fires the block's output when the block still exists.
    void Fire(int output) const;

    PhysicsContactListener* Listener = nullptr;
    PhysicsHandleTable::Handle Handle = PhysicsHandleTable::NoHandle;

private:
    OXIpionManager* m_Manager;
    PhysicsBodyRecord* m_Record;
    OXBehavior* m_Behavior;
    OX_ID m_BehaviorId;
    float m_StartDelay;
    float m_EndDelay;
    std::vector<PhysicsContactGroup> m_Groups;
};
