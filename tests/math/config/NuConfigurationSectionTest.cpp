/*
 * Exercises a tree node that owns named entries and subsections, without any file or parser.
 * Lookups and the Add and Create calls give pointers into the tree, while the Remove calls give
 * detached copies that the caller has to delete. The tests follow that ownership and the parent
 * links, then check replacing, null names, counting and iteration.
 */
#include "NuConfigurationSection.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(NuConfigurationSectionTest, RemoveSectionReturnsADetachedDeepCopy)
{
    NuConfigurationSection root(nullptr, "root");
    NuConfigurationSection* s = root.CreateSubSection("s");
    // The tree is s with entry a, below it t with b, and below that u with c.
    s->AddEntry("a", "1");
    NuConfigurationSection* t = s->CreateSubSection("t");
    t->AddEntry("b", 2);
    t->CreateSubSection("u")->AddEntry("c", "3");
    root.CreateSubSection("other");

    NuConfigurationSection* removed = root.RemoveSection("s");
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(root.GetSubSection("s"), nullptr);
    EXPECT_EQ(root.GetNumberOfSubSections(), 1);
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_STREQ(removed->GetName(), "s");
    EXPECT_STREQ(removed->GetEntry("a")->GetValue(), "1");
    // Parent links must lead to the copy, since the original section is gone from the tree.
    EXPECT_EQ(removed->GetEntry("a")->GetParent(), removed);
    NuConfigurationSection* copiedT = removed->GetSubSection("t");
    ASSERT_NE(copiedT, nullptr);
    EXPECT_EQ(copiedT->GetParent(), removed);
    EXPECT_STREQ(copiedT->GetEntry("b")->GetValue(), "2");
    ASSERT_NE(copiedT->GetSubSection("u"), nullptr);
    EXPECT_EQ(copiedT->GetSubSection("u")->GetParent(), copiedT);
    // Entries a, b and c; the next count is t and u, without the removed section itself.
    EXPECT_EQ(removed->GetNumberOfEntriesRecursive(), 3);
    EXPECT_EQ(removed->GetNumberOfSubSectionsRecursive(), 2);
    // A removed section has no parent that would free it, so the caller does.
    delete removed;
    EXPECT_EQ(root.RemoveSection("s"), nullptr);
}

TEST(NuConfigurationSectionTest, RemoveEntryReturnsADetachedCopy)
{
    NuConfigurationSection section(nullptr, "root");
    section.AddEntry("k", "v");
    NuConfigurationEntry* removed = section.RemoveEntry("k");
    ASSERT_NE(removed, nullptr);
    EXPECT_STREQ(removed->GetName(), "k");
    EXPECT_STREQ(removed->GetValue(), "v");
    EXPECT_EQ(removed->GetParent(), nullptr);
    EXPECT_EQ(section.GetEntry("k"), nullptr);
    EXPECT_EQ(section.RemoveEntry("k"), nullptr);
    delete removed;
}

TEST(NuConfigurationSectionTest, AddEntryReplacesAndIgnoresNullNames)
{
    NuConfigurationSection section(nullptr, "root");
    NuConfigurationEntry* first = nullptr;
    section.AddEntry("k", "1", &first);
    NuConfigurationEntry* second = nullptr;
    section.AddEntry("k", nullptr, &second);
    // Adding an existing name changes the entry in place, so pointers handed out earlier stay
    // valid; a null value becomes empty text.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first->GetValue(), "");
    EXPECT_EQ(first->GetParent(), &section);
    NuConfigurationEntry* untouched = first;
    // With a null name nothing is added and the output pointer is not written.
    section.AddEntry(nullptr, "x", &untouched);
    EXPECT_EQ(untouched, first);
    EXPECT_EQ(section.GetNumberOfEntries(), 1);
    EXPECT_EQ(section.CreateSubSection(nullptr), nullptr);
    EXPECT_EQ(section.GetEntry(nullptr), nullptr);
    EXPECT_EQ(section.DeleteEntry(nullptr), 0);
    // Names are case-sensitive.
    section.AddEntry("K", "2");
    EXPECT_EQ(section.GetNumberOfEntries(), 2);
}

TEST(NuConfigurationSectionTest, IterationVisitsEveryChildOnceThroughGrowthAndRemoval)
{
    NuConfigurationSection section(nullptr, "root");
    // Thirty children of each kind make the tables grow, and the deletions then leave gaps for the
    // iteration to skip.
    for (int i = 0; i < 30; ++i) {
        section.AddEntry(("e" + std::to_string(i)).c_str(), i);
        section.CreateSubSection(("s" + std::to_string(i)).c_str());
    }
    // Removes 0, 3, ... 27, ten of each kind, which leaves the 20 expected below.
    for (int i = 0; i < 30; i += 3) {
        EXPECT_EQ(section.DeleteEntry(("e" + std::to_string(i)).c_str()), 1);
        EXPECT_EQ(section.DeleteSection(("s" + std::to_string(i)).c_str()), 1);
    }
    std::set<std::string> entries;
    NuConfigurationSection::EntryIterator entryIterator = section.BeginChildEntry();
    while (NuConfigurationEntry* entry = section.GetNextChildEntry(entryIterator)) {
        // The insertion fails if a name comes up twice.
        EXPECT_TRUE(entries.insert(entry->GetName()).second);
        // Entry e7 holds 7, so a name paired with another entry's value would be noticed.
        EXPECT_EQ(std::string("e") + entry->GetValue(), entry->GetName());
    }
    // An exhausted iterator stays at the end when it is asked again.
    EXPECT_EQ(section.GetNextChildEntry(entryIterator), nullptr);
    std::set<std::string> sections;
    NuConfigurationSection::SectionIterator sectionIterator = section.BeginChildSection();
    while (NuConfigurationSection* child = section.GetNextChildSection(sectionIterator))
        EXPECT_TRUE(sections.insert(child->GetName()).second);
    EXPECT_EQ(entries.size(), 20u);
    EXPECT_EQ(sections.size(), 20u);
    EXPECT_EQ(entries.count("e3"), 0u);
    EXPECT_EQ(sections.count("s4"), 1u);
    section.Clear();
    EXPECT_EQ(section.GetNumberOfEntries(), 0);
    EXPECT_EQ(section.GetNumberOfSubSections(), 0);
    // On an empty section the first iterator equals a default-constructed one.
    EXPECT_EQ(section.BeginChildEntry(), NuConfigurationSection::EntryIterator());
}

} // namespace
