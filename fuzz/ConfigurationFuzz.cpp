// The configuration text parser: any text either parses or fails with a
// message, and a tree that parses is saved and read back unchanged.
#include "NuConfiguration.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

namespace {

void Describe(const NuConfigurationSection* section, const std::string& path, std::map<std::string, std::string>& out)
{
    NuConfigurationSection::EntryIterator entries = section->BeginChildEntry();
    while (const NuConfigurationEntry* entry = section->GetNextChildEntry(entries))
        out[path + '\n' + entry->GetName()] = entry->GetValue();
    NuConfigurationSection::SectionIterator sections = section->BeginChildSection();
    while (const NuConfigurationSection* child = section->GetNextChildSection(sections)) {
        if (child->GetParent() != section)
            __builtin_trap();
        out[path + '\n' + child->GetName() + '\n'] = std::string();
        Describe(child, path + '\n' + child->GetName(), out);
    }
}

// Names the text cannot carry back: closing tags are trimmed and opening tags
// are not, so blanks at either end never close again; a dotted tag can make a
// name such as "/s", whose own tag "</s>" reads as a closing tag.
bool HasUnclosableName(const NuConfigurationSection* section)
{
    NuConfigurationSection::SectionIterator sections = section->BeginChildSection();
    while (const NuConfigurationSection* child = section->GetNextChildSection(sections)) {
        const std::string name = child->GetName();
        if (name.empty() || name.front() == ' ' || name.front() == '\t' || name.back() == ' ' || name.back() == '\t'
            || (name.front() == '/' && name.size() > 1))
            return true;
        if (HasUnclosableName(child))
            return true;
    }
    return false;
}

const NuConfigurationSection* RootOf(const NuConfiguration& configuration)
{
    NuConfigurationSection::SectionIterator sections = configuration.BeginSections();
    const NuConfigurationSection* first = configuration.GetNextSection(sections);
    if (first)
        return first->GetParent();
    NuConfigurationSection::EntryIterator entries = configuration.BeginEntries();
    const NuConfigurationEntry* entry = configuration.GetNextEntry(entries);
    return entry ? entry->GetParent() : nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    NuConfiguration configuration;
    configuration.AddDefaultEntry("a.b", "k", "1");
    int line = 0;
    XString error;
    const int parsed = configuration.BuildFromMemory(text.c_str(), &line, &error);
    if (!parsed) {
        if (error.IsEmpty() || line < 1)
            __builtin_trap();
        return 0;
    }
    configuration.GetEntry("a.b.k", true);
    configuration.GetSubSection("a.b", true);

    const NuConfigurationSection* root = RootOf(configuration);
    if (!root || HasUnclosableName(root))
        return 0;
    std::map<std::string, std::string> before;
    Describe(root, std::string(), before);

    const std::string path = "/tmp/ConfigurationFuzz." + std::to_string(getpid()) + ".cfg";
    if (!configuration.SaveToFile(path.c_str()))
        __builtin_trap();
    NuConfiguration reread;
    const int reparsed = reread.BuildFromFile(path.c_str(), &line, &error);
    std::remove(path.c_str());
    if (!reparsed)
        __builtin_trap();
    std::map<std::string, std::string> after;
    if (const NuConfigurationSection* rereadRoot = RootOf(reread))
        Describe(rereadRoot, std::string(), after);
    if (after != before)
        __builtin_trap();
    return 0;
}
