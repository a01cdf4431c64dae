/*
 * Manages one node of the settings tree through two hash tables keyed by name, one of entries and
 * one of child sections. The numeric AddEntry overloads format their value and forward to the text
 * one, which overwrites or inserts. Deletion and removal look the name up, take the pointer out of
 * its table and then destroy the object. Clear, RemoveSection and CountOverTree cover a whole
 * subtree by popping a section from a pending list and pushing its children.
 */
#include "NuConfigurationSection.h"

#include "XArray.h"

// Trees are walked with explicit stacks rather than recursion: a file can
// nest sections deeper than the call stack reaches.

NuConfigurationSection::NuConfigurationSection(NuConfigurationSection* parent, const char* name)
    : m_Name(name), m_Parent(parent), m_Entries(16), m_SubSections(16)
{}

NuConfigurationSection::~NuConfigurationSection() { Clear(); }

// Adding an existing name changes the text of the entry already there, so pointers to it stay
// valid: "width" set to 10 and then 20 leaves one entry reading "20". The pointer given back
// through `entry` still belongs to the section.
void NuConfigurationSection::AddEntry(const char* name, const char* value, NuConfigurationEntry** entry)
{
    if (!name)
        return;
    const XString key(name);
    NuConfigurationEntry* found = nullptr;
    if (NuConfigurationEntry** existing = m_Entries.FindPtr(key)) {
        found = *existing;
        found->SetValue(value);
    } else {
        found = new NuConfigurationEntry(name, this, value ? value : "");
        m_Entries.Insert(key, found);
    }
    if (entry)
        *entry = found;
}

void NuConfigurationSection::AddEntry(const char* name, int value, NuConfigurationEntry** entry)
{
    // The temporary string lives until the call returns, so the pointer into it holds for the
    // whole call.
    AddEntry(name, XString().Format("%d", value).CStr(), entry);
}

void NuConfigurationSection::AddEntry(const char* name, unsigned int value, NuConfigurationEntry** entry)
{
    AddEntry(name, XString().Format("%u", value).CStr(), entry);
}

void NuConfigurationSection::AddEntry(const char* name, long value, NuConfigurationEntry** entry)
{
    AddEntry(name, XString().Format("%ld", value).CStr(), entry);
}

void NuConfigurationSection::AddEntry(const char* name, unsigned long value, NuConfigurationEntry** entry)
{
    AddEntry(name, XString().Format("%lu", value).CStr(), entry);
}

void NuConfigurationSection::AddEntry(const char* name, float value, NuConfigurationEntry** entry)
{
    // Formatted to its full length: "%f" of a large float needs more than
    // 40 characters.
    AddEntry(name, XString().Format("%f", static_cast<double>(value)).CStr(), entry);
}

NuConfigurationEntry* NuConfigurationSection::GetEntry(const char* name) const
{
    if (!name)
        return nullptr;
    NuConfigurationEntry* const* found = m_Entries.FindPtr(XString(name));
    return found ? *found : nullptr;
}

NuConfigurationSection* NuConfigurationSection::GetSubSection(const char* name) const
{
    if (!name)
        return nullptr;
    NuConfigurationSection* const* found = m_SubSections.FindPtr(XString(name));
    return found ? *found : nullptr;
}

// A name already taken gives back the existing section with its contents untouched.
NuConfigurationSection* NuConfigurationSection::CreateSubSection(const char* name)
{
    if (!name)
        return nullptr;
    const XString key(name);
    if (NuConfigurationSection** existing = m_SubSections.FindPtr(key))
        return *existing;
    NuConfigurationSection* section = new NuConfigurationSection(this, name);
    m_SubSections.Insert(key, section);
    return section;
}

int NuConfigurationSection::DeleteEntry(const char* name)
{
    NuConfigurationEntry* entry = GetEntry(name);
    if (!entry)
        return 0;
    // Removed from the table before the delete, because `name` may point into the entry itself, as
    // when a caller passes its GetName().
    m_Entries.Remove(XString(name));
    delete entry;
    return 1;
}

int NuConfigurationSection::DeleteSection(const char* name)
{
    NuConfigurationSection* section = GetSubSection(name);
    if (!section)
        return 0;
    m_SubSections.Remove(XString(name));
    delete section;
    return 1;
}

NuConfigurationEntry* NuConfigurationSection::RemoveEntry(const char* name)
{
    NuConfigurationEntry* entry = GetEntry(name);
    if (!entry)
        return nullptr;
    // An entry cannot change its parent, so a parentless copy is handed out and pointers to the
    // original die with it. The copy comes first because it reads the original's strings.
    NuConfigurationEntry* detached = new NuConfigurationEntry(entry->GetName(), nullptr, entry->GetValue());
    m_Entries.Remove(XString(name));
    delete entry;
    return detached;
}

NuConfigurationSection* NuConfigurationSection::RemoveSection(const char* name)
{
    NuConfigurationSection* section = GetSubSection(name);
    if (!section)
        return nullptr;
    NuConfigurationSection* detached = new NuConfigurationSection(nullptr, section->GetName());
    struct CopyStep
    {
        const NuConfigurationSection* source;
        NuConfigurationSection* copy;
    };
    // Each step pairs a source section with its copy, which exists but is still empty. For a
    // section with two children, the first step creates both child copies and queues two pairs.
    // CreateSubSection sets the parents, so they point within the copied tree.
    XArray<CopyStep> pending;
    pending.PushBack({ section, detached });
    while (!pending.IsEmpty()) {
        const CopyStep step = pending.Back();
        pending.PopBack();
        for (NuConfigurationEntry* entry : step.source->m_Entries)
            step.copy->AddEntry(entry->GetName(), entry->GetValue());
        for (NuConfigurationSection* child : step.source->m_SubSections)
            pending.PushBack({ child, step.copy->CreateSubSection(child->GetName()) });
    }
    m_SubSections.Remove(XString(name));
    delete section;
    return detached;
}

void NuConfigurationSection::Clear()
{
    XArray<NuConfigurationSection*> pending;
    // The children are noted before the table is cleared; afterwards nothing would lead to them.
    for (NuConfigurationSection* child : m_SubSections)
        pending.PushBack(child);
    m_SubSections.Clear();
    for (NuConfigurationEntry* entry : m_Entries)
        delete entry;
    m_Entries.Clear();
    while (!pending.IsEmpty()) {
        NuConfigurationSection* section = pending.Back();
        pending.PopBack();
        // Children move to the list before their parent is deleted. The destructor then runs Clear
        // on a section without children, which frees just its entries, so destructors do not nest
        // with the depth of the tree.
        for (NuConfigurationSection* child : section->m_SubSections)
            pending.PushBack(child);
        // Emptied first, so its own destructor finds no sub-sections.
        section->m_SubSections.Clear();
        delete section;
    }
}

// The starting section adds its own count but is not itself counted as a sub-section: with two
// children, one of which has three, the sub-section total is 2 + 3 = 5.
int NuConfigurationSection::CountOverTree(int (NuConfigurationSection::*count)() const) const
{
    int total = 0;
    XArray<const NuConfigurationSection*> pending;
    pending.PushBack(this);
    while (!pending.IsEmpty()) {
        const NuConfigurationSection* section = pending.Back();
        pending.PopBack();
        total += (section->*count)();
        for (const NuConfigurationSection* child : section->m_SubSections)
            pending.PushBack(child);
    }
    return total;
}

int NuConfigurationSection::GetNumberOfEntriesRecursive() const
{
    return CountOverTree(&NuConfigurationSection::GetNumberOfEntries);
}

int NuConfigurationSection::GetNumberOfSubSectionsRecursive() const
{
    return CountOverTree(&NuConfigurationSection::GetNumberOfSubSections);
}

NuConfigurationEntry* NuConfigurationSection::GetNextChildEntry(EntryIterator& iterator) const
{
    // The iterator must come from this section, as it is compared with the end of this table. Null
    // means the end and nothing else, because AddEntry inserts no null pointers.
    if (iterator == m_Entries.End())
        return nullptr;
    NuConfigurationEntry* entry = *iterator;
    ++iterator;
    return entry;
}

NuConfigurationSection* NuConfigurationSection::GetNextChildSection(SectionIterator& iterator) const
{
    if (iterator == m_SubSections.End())
        return nullptr;
    NuConfigurationSection* section = *iterator;
    ++iterator;
    return section;
}
