/*
 * Delays the outputs of a contact group until a contact, or the pause after it, has lasted long
 * enough. ContactStarted and ContactEnded count the contacts of a group and keep a stamped entry
 * for a pending change; Process compares the entry's age with the delay and fires. The group's On
 * flag tells what an entry waits for: the on output while it is clear, the off output while it is
 * set.
 */
#include "PhysicsContactTracker.h"

#include <algorithm>

#include "OXIpionManager.h"
#include "PhysicsContactState.h"

namespace {

// Ages are compared in single precision, like the delays.
float Age(double now, double stamp) { return static_cast<float>(now - stamp); }

} // namespace

// Only the first contact of a group matters here; further ones just raise the count. With a start
// delay of 0.5, a touch at 1.0 that ends at 1.2 leaves its entry behind. A new touch at 1.4 goes
// on with the stamp 1.0, while one at 1.6 finds an age of 0.6 and turns the group on at once.
void PhysicsContactTracker::ContactStarted(PhysicsBodyRecord& record, int group, double now)
{
    PhysicsContactState& state = *record.ContactState;
    PhysicsContactGroup& watched = state.Group(group);
    if (watched.Count++ != 0)
        return;
    if (watched.On) {
        // Back in contact before the end delay ran out: still on.
        RemoveEntry(&record, group);
        return;
    }
    bool due = false;
    // Runs backwards so that an erase moves only entries already visited.
    for (int index = static_cast<int>(m_Entries.size()) - 1; index >= 0; --index) {
        const Entry& entry = m_Entries[static_cast<size_t>(index)];
        if (entry.Record != &record || entry.Group != group || !(Age(now, entry.Stamp) > state.GetStartDelay()))
            continue;
        m_Entries.erase(m_Entries.begin() + index);
        watched.On = 1;
        state.Fire(PhysicsContactState::OnOutput(group));
        due = true;
    }
    if (!due)
        Add(record, group, now);
}

void PhysicsContactTracker::ContactEnded(PhysicsBodyRecord& record, int group, double now)
{
    PhysicsContactState& state = *record.ContactState;
    PhysicsContactGroup& watched = state.Group(group);
    // Only the step from 1 to 0 ends the group's contact. An end without a counted start would
    // give -1; it is set back to 0 and treated as the last end.
    const int before = watched.Count--;
    if (watched.Count < 0)
        watched.Count = 0;
    else if (before != 1)
        return;
    // A group that is still off keeps the entry of its start, which Process turns on or drops
    // later.
    if (watched.On)
        Add(record, group, now);
}

void PhysicsContactTracker::Process(double now)
{
    for (int index = static_cast<int>(m_Entries.size()) - 1; index >= 0; --index) {
        const Entry entry = m_Entries[static_cast<size_t>(index)];
        PhysicsContactState* state = entry.Record ? entry.Record->ContactState : nullptr;
        if (!state || entry.Group >= state->GetGroupCount()) {
            m_Entries.erase(m_Entries.begin() + index);
            continue;
        }
        PhysicsContactGroup& watched = state->Group(entry.Group);
        const float age = Age(now, entry.Stamp);
        bool remove = false;
        // The group is on and touched again, so the pending off change no longer applies.
        if (watched.On && watched.Count != 0) {
            remove = true;
        } else if (watched.On) {
            // The comparison is strict: an age equal to the delay still waits for a later call.
            if (age > state->GetEndDelay()) {
                watched.On = 0;
                state->Fire(PhysicsContactState::OffOutput(entry.Group));
                remove = true;
            }
        } else if (watched.Count > 0) {
            if (age > state->GetStartDelay()) {
                watched.On = 1;
                state->Fire(PhysicsContactState::OnOutput(entry.Group));
                remove = true;
            }
        } else {
            // A contact shorter than the start delay is dropped after twice that delay.
            remove = age * 0.5f > state->GetStartDelay();
        }
        if (remove)
            m_Entries.erase(m_Entries.begin() + index);
    }
}

void PhysicsContactTracker::Add(PhysicsBodyRecord& record, int group, double now)
{
    // An entry already there keeps its older stamp, so short gaps do not restart the delay.
    if (!HasEntry(&record, group))
        m_Entries.push_back({ now, group, &record });
}

void PhysicsContactTracker::RemoveEntry(const PhysicsBodyRecord* record, int group)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [record, group](const Entry& entry) {
                                       return entry.Record == record && entry.Group == group;
                                   }),
                    m_Entries.end());
}

void PhysicsContactTracker::RemoveEntriesOf(const PhysicsBodyRecord* record)
{
    m_Entries.erase(std::remove_if(m_Entries.begin(), m_Entries.end(),
                                   [record](const Entry& entry) { return entry.Record == record; }),
                    m_Entries.end());
}

bool PhysicsContactTracker::HasEntry(const PhysicsBodyRecord* record, int group) const
{
    return std::any_of(m_Entries.begin(), m_Entries.end(), [record, group](const Entry& entry) {
        return entry.Record == record && entry.Group == group;
    });
}
