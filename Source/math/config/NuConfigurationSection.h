#pragma once
// A named section of a configuration tree: entries and sub-sections found by
// name (case-sensitive). A section owns both and destroys them with itself.
#include "NuConfigurationEntry.h"
#include "XHashTable.h"
#include "XString.h"

class NuConfigurationSection
{
public:
    using EntryTable = XHashTable<NuConfigurationEntry*, XString>;
    using SectionTable = XHashTable<NuConfigurationSection*, XString>;
    using EntryIterator = XHashTableConstIt<NuConfigurationEntry*, XString>;
    using SectionIterator = XHashTableConstIt<NuConfigurationSection*, XString>;

    NuConfigurationSection(NuConfigurationSection* parent, const char* name);
    ~NuConfigurationSection();
    NuConfigurationSection(const NuConfigurationSection&) = delete;
    NuConfigurationSection& operator=(const NuConfigurationSection&) = delete;

    const char* GetName() const { return m_Name.CStr(); }
    NuConfigurationSection* GetParent() const { return m_Parent; }

    // A null name does nothing and leaves `entry` untouched.
    void AddEntry(const char* name, const char* value, NuConfigurationEntry** entry = nullptr);
    void AddEntry(const char* name, int value, NuConfigurationEntry** entry = nullptr);
    void AddEntry(const char* name, unsigned int value, NuConfigurationEntry** entry = nullptr);
    void AddEntry(const char* name, long value, NuConfigurationEntry** entry = nullptr);
    void AddEntry(const char* name, unsigned long value, NuConfigurationEntry** entry = nullptr);
    void AddEntry(const char* name, float value, NuConfigurationEntry** entry = nullptr);

    NuConfigurationEntry* GetEntry(const char* name) const;
    NuConfigurationSection* GetSubSection(const char* name) const;
    NuConfigurationSection* CreateSubSection(const char* name);

    int DeleteEntry(const char* name);
    int DeleteSection(const char* name);
    // The removed element comes back detached (no parent), owned by the caller.
    NuConfigurationEntry* RemoveEntry(const char* name);
    NuConfigurationSection* RemoveSection(const char* name);

    void Clear();

    int GetNumberOfEntries() const { return m_Entries.Size(); }
    int GetNumberOfSubSections() const { return m_SubSections.Size(); }
    int GetNumberOfEntriesRecursive() const;
    int GetNumberOfSubSectionsRecursive() const;

    // Hash-table order, neither insertion nor alphabetical order.
    EntryIterator BeginChildEntry() const { return m_Entries.Begin(); }
    SectionIterator BeginChildSection() const { return m_SubSections.Begin(); }
    // The element under the iterator, which then advances; null at the end.
    NuConfigurationEntry* GetNextChildEntry(EntryIterator& iterator) const;
    NuConfigurationSection* GetNextChildSection(SectionIterator& iterator) const;

private:
    // Sums `count` over this section and every section below it.
    int CountOverTree(int (NuConfigurationSection::*count)() const) const;

    XString m_Name;
    NuConfigurationSection* m_Parent;
    EntryTable m_Entries;
    SectionTable m_SubSections;
};
