#pragma once
// Settings as a tree of named sections holding named text values, read from
// and written to a small tag-structured text format:
//   key = value
//   <Section>
//     key = value
//   </Section>
// Beside the main tree an optional default tree holds values the program
// registers as defaults; lookups fall back to it, and it is never saved.
// Names containing "." are dotted paths from a root where the operations
// below say so ("a.b" is the section b inside a).
#include "NuConfigurationEntry.h"
#include "NuConfigurationSection.h"
#include "XString.h"

#include <cstdint>

class NuConfiguration
{
public:
    explicit NuConfiguration(uint16_t indentation = 2);
    ~NuConfiguration();
    NuConfiguration(const NuConfiguration&) = delete;
    NuConfiguration& operator=(const NuConfiguration&) = delete;

    void Clear();
    void ClearDefault();

    // Values always go into the main tree, even for a section that also
    // exists among the defaults (the default tree is never saved).
    int AddEntry(const char* section, const char* name, const char* value, NuConfigurationEntry** entry = nullptr);
    int AddEntry(const char* section, const char* name, int value, NuConfigurationEntry** entry = nullptr);
    int AddEntry(const char* section, const char* name, unsigned int value, NuConfigurationEntry** entry = nullptr);
    int AddEntry(const char* section, const char* name, long value, NuConfigurationEntry** entry = nullptr);
    int AddEntry(const char* section, const char* name, unsigned long value, NuConfigurationEntry** entry = nullptr);
    int AddEntry(const char* section, const char* name, float value, NuConfigurationEntry** entry = nullptr);

    int AddDefaultEntry(const char* section, const char* name, const char* value);
    int AddDefaultEntry(const char* section, const char* name, int value);
    int AddDefaultEntry(const char* section, const char* name, unsigned int value);
    int AddDefaultEntry(const char* section, const char* name, long value);
    int AddDefaultEntry(const char* section, const char* name, unsigned long value);
    int AddDefaultEntry(const char* section, const char* name, float value);

    // Main tree first, then the default tree.
    NuConfigurationSection* GetSubSection(const char* name, bool dotted) const;
    NuConfigurationEntry* GetEntry(const char* name, bool dotted) const;

    // `parent` names a direct sub-section of the root, not a dotted path.
    NuConfigurationSection* CreateSubSection(const char* parent, const char* name);
    NuConfigurationSection* CreateDefaultSubSection(const char* parent, const char* name);

    int DeleteEntry(const char* section, const char* name);
    int DeleteSection(const char* section, const char* name);
    NuConfigurationEntry* RemoveEntry(const char* section, const char* name);
    NuConfigurationSection* RemoveSection(const char* section, const char* name);

    uint64_t GetNumberOfEntries() const;
    uint64_t GetNumberOfSubSections() const;
    uint64_t GetNumberOfEntriesRecursive() const;
    uint64_t GetNumberOfSubSectionsRecursive() const;

    NuConfigurationSection::EntryIterator BeginEntries() const;
    NuConfigurationSection::SectionIterator BeginSections() const;
    NuConfigurationEntry* GetNextEntry(NuConfigurationSection::EntryIterator& iterator) const;
    NuConfigurationSection* GetNextSection(NuConfigurationSection::SectionIterator& iterator) const;

    // Parses into the main tree (cleared first). On failure `error` holds the
    // message and `line` the number of the offending line, not counting empty
    // lines; what was parsed before it stays.
    int BuildFromMemory(const char* text, int* line, XString* error);
    int BuildFromFile(const char* path, int* line, XString* error);
    int BuildFromDataFile(const char* path, XString* error);

    // Written beside the file first and renamed over it, so a failed write
    // leaves the previous file whole.
    int SaveToFile(const char* path) const;
    int SaveToDataFile(const char* path) const;

private:
    NuConfigurationSection* FindSection(const char* section) const;
    NuConfigurationSection* EnsureDefaultRoot();

    NuConfigurationSection* m_Root;
    NuConfigurationSection* m_DefaultRoot = nullptr;
    uint16_t m_Indentation;
};
