#pragma once
// The pending contact transitions of the continuous-contact blocks, made and
// deleted with the world: at most one entry per (record, group), stamped
// with the world's time when the transition began. A contact that lasts
// past the start delay turns its group on; one that has ended for longer
// than the end delay turns it off; one shorter than the start delay, or a
// pause shorter than the end delay, is forgotten. It knows the attribute
// type that names the contact groups ("Continuous Contact ID", -1 without
// one).
#include <vector>

struct PhysicsBodyRecord;

class PhysicsContactTracker
{
public:
    struct Entry
    {
        double Stamp = 0.0;
        int Group = 0;
        PhysicsBodyRecord* Record = nullptr;
    };

    explicit PhysicsContactTracker(int contactAttribute) : m_ContactAttribute(contactAttribute) {}

    int GetContactAttribute() const { return m_ContactAttribute; }

    // A lasting contact of the record's body with an entity of group k
    // began or ended at the world's time; the record holds a contact state
    // with more than k groups.
    void ContactStarted(PhysicsBodyRecord& record, int group, double now);
    void ContactEnded(PhysicsBodyRecord& record, int group, double now);
    // Delivers the transitions due at the world's time.
    void Process(double now);

    void RemoveEntriesOf(const PhysicsBodyRecord* record);
    bool HasEntry(const PhysicsBodyRecord* record, int group) const;
    int GetEntryCount() const { return static_cast<int>(m_Entries.size()); }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

private:
    void Add(PhysicsBodyRecord& record, int group, double now);
    void RemoveEntry(const PhysicsBodyRecord* record, int group);

    std::vector<Entry> m_Entries;
    int m_ContactAttribute;
};
