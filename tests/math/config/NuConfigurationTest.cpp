/*
 * Builds configurations from text, from files and by single calls, then checks the tree, the
 * reported errors and the saved text. A configuration answers from a main tree and, where that has
 * nothing, from a tree of defaults; only the main one is counted and saved. Describe flattens a
 * main tree so that two can be compared, and Value looks up one dotted name. Tests that need files
 * use the fixture, which gives each its own temporary folder.
 */
#include "NuConfiguration.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// A tree as sorted text, so two trees compare whatever their hash order.
void Describe(const NuConfigurationSection* section, const std::string& path, std::map<std::string, std::string>& out)
{
    NuConfigurationSection::EntryIterator entries = section->BeginChildEntry();
    while (const NuConfigurationEntry* entry = section->GetNextChildEntry(entries))
        out[path + "/" + entry->GetName()] = entry->GetValue();
    NuConfigurationSection::SectionIterator sections = section->BeginChildSection();
    while (const NuConfigurationSection* child = section->GetNextChildSection(sections)) {
        // Checks the parent link of each section on the way, so comparing trees also covers their
        // structure.
        EXPECT_EQ(child->GetParent(), section);
        // The trailing slash keeps a section apart from an entry of the same name and makes an
        // empty section visible.
        out[path + "/" + child->GetName() + "/"] = "<section>";
        Describe(child, path + "/" + child->GetName(), out);
    }
}

// Handles the root, whose children are reached through the configuration itself, and leaves the
// sections below to the recursive overload. Entry b in section s becomes the key "/s/b".
std::map<std::string, std::string> Describe(const NuConfiguration& configuration)
{
    std::map<std::string, std::string> out;
    NuConfigurationSection::SectionIterator sections = configuration.BeginSections();
    NuConfigurationSection::EntryIterator entries = configuration.BeginEntries();
    while (const NuConfigurationEntry* entry = configuration.GetNextEntry(entries))
        out["/" + std::string(entry->GetName())] = entry->GetValue();
    while (const NuConfigurationSection* section = configuration.GetNextSection(sections)) {
        out["/" + std::string(section->GetName()) + "/"] = "<section>";
        Describe(section, "/" + std::string(section->GetName()), out);
    }
    return out;
}

class NuConfigurationFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/NuConfigurationTest.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string PathOf(const char* name) const { return (folder / name).string(); }
    // A file that cannot be opened reads as empty text.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    std::filesystem::path folder;
};

// Returns a marker instead of null so the result can go straight into a string comparison. It
// needs a section in the name: root entries are not found this way and are looked up with
// GetEntry(name, false).
const char* Value(const NuConfiguration& configuration, const char* dottedName)
{
    const NuConfigurationEntry* entry = configuration.GetEntry(dottedName, true);
    return entry ? entry->GetValue() : "<absent>";
}

TEST(NuConfigurationTest, ParsesRootEntriesAndSections)
{
    NuConfiguration configuration;
    int line = 0;
    // Preset so that the check below shows that success leaves the error text alone.
    XString error("untouched");
    ASSERT_EQ(configuration.BuildFromMemory("a = 1\n\n<s>\nb=2\n</s>\n", &line, &error), 1);
    EXPECT_STREQ(error.CStr(), "untouched");
    const NuConfigurationEntry* a = configuration.GetEntry("a", false);
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->GetValue(), "1");
    EXPECT_STREQ(Value(configuration, "s.b"), "2");
    // The plain count covers the root only; the recursive one adds s.b.
    EXPECT_EQ(configuration.GetNumberOfEntries(), 1u);
    EXPECT_EQ(configuration.GetNumberOfEntriesRecursive(), 2u);
    EXPECT_EQ(configuration.GetNumberOfSubSectionsRecursive(), 1u);
}

TEST(NuConfigurationTest, ErrorsGiveTheirTextAndLine)
{
    struct Case
    {
        const char* text;
        const char* error;
        int line;
    };
    // Line numbers skip empty lines but count comments and lines of blanks: b2 stands on the
    // fourth line and is reported on 3. A missing closing tag is reported one past the last line.
    // The tag </> is taken as the opening of a section named "/", hence its odd message. A
    // mismatch names both the short name and the full path that would have fitted.
    const Case cases[] = {
        { "a = 1\n\n<s>\nb2\n</s>\n", "Invalid entry format (missing '='): b2", 3 },
        { "# comment\n; comment\r\n\r\n   \nz\n", "Invalid entry format (missing '='): z", 4 },
        { "key", "Invalid entry format (missing '='): key", 1 },
        { " = v", "Empty key in entry: ", 1 },
        { "<s>\nx = 1\n", "Missing closing tag for section: s", 3 },
        { "</s>", "Unexpected closing tag: s", 1 },
        { "<a", "Invalid section format: <a", 1 },
        { "<>", "Invalid section format: <>", 1 },
        { "  <s> x", "Invalid section format: <s> x", 1 },
        { "<s>\n</ \t>", "Invalid closing tag format: </ \t>", 2 },
        { "<a>\n</x>", "Mismatched closing tag: x (expected a or a)", 2 },
        { "<a>\n<b>\n</ x >", "Mismatched closing tag: x (expected b or a.b)", 3 },
        { "</>", "Missing closing tag for section: /", 2 },
        { "<a..b>", "Failed to create hierarchical section: a..b", 1 },
        { "<.a>", "Failed to create hierarchical section: .a", 1 },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        NuConfiguration configuration;
        // Both outputs start with values no case expects, so each must really be written.
        int line = -1;
        XString error("previous");
        EXPECT_EQ(configuration.BuildFromMemory(test.text, &line, &error), 0);
        EXPECT_STREQ(error.CStr(), test.error);
        EXPECT_EQ(line, test.line);
    }
}

TEST(NuConfigurationTest, NullTextChangesNothing)
{
    // Null is refused before anything is cleared, unlike faulty text, which replaces the old
    // content as far as it was parsed.
    NuConfiguration configuration;
    configuration.AddEntry(nullptr, "kept", "1");
    int line = 7;
    XString error("previous");
    EXPECT_EQ(configuration.BuildFromMemory(nullptr, &line, &error), 0);
    EXPECT_EQ(line, 7);
    EXPECT_STREQ(error.CStr(), "previous");
    EXPECT_NE(configuration.GetEntry("kept", false), nullptr);
}

TEST(NuConfigurationTest, ErrorKeepsWhatWasParsedBefore)
{
    NuConfiguration configuration;
    configuration.AddEntry(nullptr, "old", "1");
    EXPECT_EQ(configuration.BuildFromMemory("a=1\n<s>\nb=2\nbad\nc=3\n", nullptr, nullptr), 0);
    // Parsing starts from an empty tree, so the old entry is gone even though the build failed.
    EXPECT_EQ(configuration.GetEntry("old", false), nullptr);
    EXPECT_STREQ(Value(configuration, "s.b"), "2");
    // Parsing stops at the bad line, so c after it is never read.
    EXPECT_STREQ(Value(configuration, "s.c"), "<absent>");
    EXPECT_NE(configuration.GetEntry("a", false), nullptr);
}

TEST(NuConfigurationTest, ClosingTagsReturnByNameOrByDottedPath)
{
    // One tag with the full path leaves both levels at once; otherwise each level is closed by its
    // own name.
    for (const char* closing : { "</s.t>\n", "</t>\n</s>\n" }) {
        SCOPED_TRACE(closing);
        NuConfiguration configuration;
        const std::string text = std::string("<s>\n<t>\nx = 1\n") + closing + "y = 2\n";
        ASSERT_EQ(configuration.BuildFromMemory(text.c_str(), nullptr, nullptr), 1);
        EXPECT_STREQ(Value(configuration, "s.t.x"), "1");
        // Found as a root entry, so both forms end back at the root.
        EXPECT_NE(configuration.GetEntry("y", false), nullptr);
    }
}

TEST(NuConfigurationTest, CommentsAreWholeLinesAndTheLastValueWins)
{
    NuConfiguration configuration;
    // A comment sign counts only at the start of a line; further on it belongs to the value.
    // Blanks around key and value are trimmed.
    ASSERT_EQ(configuration.BuildFromMemory("x = a # b\n# y = 1\n; z = 1\n\tk\t=  first \nk = last ; not a comment\n",
                                            nullptr, nullptr),
              1);
    EXPECT_STREQ(configuration.GetEntry("x", false)->GetValue(), "a # b");
    EXPECT_EQ(configuration.GetEntry("y", false), nullptr);
    // The comment must not have been taken for an entry whose key starts with the sign.
    EXPECT_EQ(configuration.GetEntry("# y", false), nullptr);
    EXPECT_STREQ(configuration.GetEntry("k", false)->GetValue(), "last ; not a comment");
    // Only x and k remain, as the second k replaced the first.
    EXPECT_EQ(configuration.GetNumberOfEntries(), 2u);
}

TEST(NuConfigurationTest, DottedTagFromInsideASectionCountsFromTheRoot)
{
    NuConfiguration configuration;
    // Section a.b opens below the root although s is still open, and its closing tag leads to the
    // root, not back to s. That is why r is a root entry and no closing tag for s is demanded.
    ASSERT_EQ(configuration.BuildFromMemory("<s>\n<a.b>\nk = 1\n</a.b>\nr = 2\n", nullptr, nullptr), 1);
    EXPECT_NE(configuration.GetEntry("r", false), nullptr);
    EXPECT_STREQ(Value(configuration, "a.b.k"), "1");
    // Nothing of the path was created below s.
    EXPECT_EQ(configuration.GetSubSection("s.a", true), nullptr);
    // Reopening an existing section adds to it.
    ASSERT_EQ(configuration.BuildFromMemory("<s>\nx = 1\n</s>\n<s>\ny = 2\n</s>\n", nullptr, nullptr), 1);
    EXPECT_EQ(configuration.GetSubSection("s", false)->GetNumberOfEntries(), 2);
}

// Values read for a section that also has defaults must land in the main
// tree: the default tree is never saved.
TEST_F(NuConfigurationFiles, ValuesForADefaultSectionAreSaved)
{
    NuConfiguration configuration;
    ASSERT_EQ(configuration.AddDefaultEntry("a.b", "k", "1"), 1);
    // The section is entered twice, left once by its path and once level by level, so both ways
    // are tried while a default section of that name exists.
    ASSERT_EQ(
        configuration.BuildFromMemory("<a.b>\nv = 2\n</a.b>\n<a.b>\nw = 3\n</b>\n</a>\nroot = 4\n", nullptr, nullptr),
        1);
    EXPECT_STREQ(Value(configuration, "a.b.v"), "2");
    EXPECT_STREQ(Value(configuration, "a.b.w"), "3");
    // Only the defaults hold k, yet it is found beside the values of the main tree.
    EXPECT_STREQ(Value(configuration, "a.b.k"), "1");
    EXPECT_NE(configuration.GetEntry("root", false), nullptr);
    // The entries v, w and root; the default k is not counted.
    EXPECT_EQ(configuration.GetNumberOfEntriesRecursive(), 3u);

    // Puts k into the main tree, where it hides the default 1 and becomes part of what is saved.
    ASSERT_EQ(configuration.AddEntry("a.b", "k", "5"), 1);
    EXPECT_STREQ(Value(configuration, "a.b.k"), "5");
    ASSERT_EQ(configuration.SaveToFile(PathOf("saved.cfg").c_str()), 1);

    // This instance has no defaults, so what it finds must come from the file.
    NuConfiguration reread;
    ASSERT_EQ(reread.BuildFromFile(PathOf("saved.cfg").c_str(), nullptr, nullptr), 1);
    EXPECT_STREQ(Value(reread, "a.b.v"), "2");
    EXPECT_STREQ(Value(reread, "a.b.w"), "3");
    EXPECT_STREQ(Value(reread, "a.b.k"), "5");
}

TEST(NuConfigurationTest, DefaultsAnswerWhatTheMainTreeLacks)
{
    NuConfiguration configuration;
    // The parent section does not exist among the defaults yet, and it is not created on the way.
    // The same call succeeds further down, after AddDefaultEntry has made "video".
    EXPECT_EQ(configuration.CreateDefaultSubSection("video", "mode"), nullptr);
    configuration.AddDefaultEntry(nullptr, "volume", 80);
    configuration.AddDefaultEntry("video", "width", 640u);
    configuration.AddDefaultEntry("video", "gamma", 1.5f);
    configuration.AddEntry("video", "width", 800);
    EXPECT_STREQ(configuration.GetEntry("volume", false)->GetValue(), "80");
    // Both trees have a width, and the main tree's wins.
    EXPECT_STREQ(Value(configuration, "video.width"), "800");
    EXPECT_STREQ(Value(configuration, "video.gamma"), "1.500000");
    EXPECT_NE(configuration.CreateDefaultSubSection("video", "mode"), nullptr);
    EXPECT_NE(configuration.GetSubSection("video.mode", true), nullptr);
    // Defaults are not part of the tree's counts.
    EXPECT_EQ(configuration.GetNumberOfEntriesRecursive(), 1u);
    configuration.ClearDefault();
    EXPECT_EQ(configuration.GetEntry("volume", false), nullptr);
    EXPECT_STREQ(Value(configuration, "video.gamma"), "<absent>");
    // Clearing the defaults leaves the main tree's own value in place.
    EXPECT_STREQ(Value(configuration, "video.width"), "800");
}

TEST(NuConfigurationTest, EntryLookupWithAndWithoutDottedNames)
{
    NuConfiguration configuration;
    ASSERT_EQ(configuration.BuildFromMemory("k = root\n<s>\n<t>\nk = deep\n</t>\n</s>\n", nullptr, nullptr), 1);
    EXPECT_STREQ(Value(configuration, "s.t.k"), "deep");
    // With dotted names on, a name without a section part finds nothing, even though the root has
    // a k.
    EXPECT_EQ(configuration.GetEntry("k", true), nullptr);
    EXPECT_STREQ(configuration.GetEntry("k", false)->GetValue(), "root");
    // With dotted names off, the whole text is the name of a root entry and the dots mean nothing.
    EXPECT_EQ(configuration.GetEntry("s.t.k", false), nullptr);
    EXPECT_EQ(configuration.GetEntry(nullptr, true), nullptr);
    EXPECT_NE(configuration.GetSubSection("s.t", true), nullptr);
    // Section t exists only below s, and a plain name reaches the root's direct children only.
    EXPECT_EQ(configuration.GetSubSection("t", false), nullptr);
}

TEST(NuConfigurationTest, AddEntryCreatesTheDottedPathAndHandsOutTheEntry)
{
    NuConfiguration configuration;
    NuConfigurationEntry* entry = nullptr;
    // Creates the three sections a, a.b and a.b.c on the way; the null value is stored as empty
    // text.
    EXPECT_EQ(configuration.AddEntry("a.b.c", "k", nullptr, &entry), 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetValue(), "");
    // The pointer handed out is the entry in the tree, not a copy.
    EXPECT_EQ(entry, configuration.GetEntry("a.b.c.k", true));
    EXPECT_EQ(configuration.AddEntry("a", nullptr, "v"), 0);
    // An empty part in the path is refused, as it is in a tag.
    EXPECT_EQ(configuration.AddEntry("a..c", "k", "v"), 0);
    // A null section name stands for the root.
    EXPECT_EQ(configuration.AddEntry(nullptr, "top", -5L), 1);
    EXPECT_STREQ(configuration.GetEntry("top", false)->GetValue(), "-5");
}

TEST(NuConfigurationTest, CreateDeleteAndRemoveWorkOnDirectSubSections)
{
    NuConfiguration configuration;
    // Unlike AddEntry, this does not create a missing parent.
    EXPECT_EQ(configuration.CreateSubSection("missing", "x"), nullptr);
    NuConfigurationSection* s = configuration.CreateSubSection(nullptr, "s");
    ASSERT_NE(s, nullptr);
    NuConfigurationSection* t = configuration.CreateSubSection("s", "t");
    ASSERT_NE(t, nullptr);
    // Creating a section that exists returns the existing one.
    EXPECT_EQ(configuration.CreateSubSection("s", "t"), t);
    // The parent is a plain name here: s.t exists, but the dotted text does not find it.
    EXPECT_EQ(configuration.CreateSubSection("s.t", "u"), nullptr);
    configuration.AddEntry("s", "k", "v");
    configuration.AddEntry(nullptr, "r", "v");

    NuConfigurationEntry* removed = configuration.RemoveEntry("s", "k");
    ASSERT_NE(removed, nullptr);
    EXPECT_STREQ(removed->GetValue(), "v");
    EXPECT_EQ(removed->GetParent(), nullptr);
    // The removed entry is a detached copy, and the caller owns it.
    delete removed;
    EXPECT_EQ(configuration.RemoveEntry("s", "k"), nullptr);
    EXPECT_EQ(configuration.DeleteEntry(nullptr, "r"), 1);
    EXPECT_EQ(configuration.DeleteEntry(nullptr, "r"), 0);
    EXPECT_EQ(configuration.DeleteSection("s.t", "x"), 0);
    EXPECT_EQ(configuration.DeleteSection(nullptr, "s"), 1);
    // Deleting s took its subsection t along.
    EXPECT_EQ(configuration.GetNumberOfSubSections(), 0u);
}

TEST_F(NuConfigurationFiles, SaveWritesTheTextLayout)
{
    struct Case
    {
        const char* text;
        uint16_t indentation;
        const char* saved;
    };
    // Indentation applies to entries only and does not grow with depth: with 4, both b and the
    // deeper c get four blanks and the tags get none. An empty line separates root entries from
    // the sections, but a lone section gets none before it.
    const Case cases[] = {
        { "a = 1\n<s>\nb = 2\n</s>\n", 2, "a = 1\n\n<s>\n  b = 2\n</s>\n" },
        { "<s>\nb = 2\n</s>\n", 2, "<s>\n  b = 2\n</s>\n" },
        { "<s>\nb = 2\n<t>\nc = 3\n</t>\n</s>\n", 4, "<s>\n    b = 2\n<t>\n    c = 3\n</t>\n</s>\n" },
        { "a = 1\n", 2, "a = 1\n" },
        { "", 2, "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        NuConfiguration configuration(test.indentation);
        ASSERT_EQ(configuration.BuildFromMemory(test.text, nullptr, nullptr), 1);
        ASSERT_EQ(configuration.SaveToDataFile(PathOf("layout.cfg").c_str()), 1);
        EXPECT_EQ(ReadText(PathOf("layout.cfg")), test.saved);
    }
    // Two top-level sections: an empty line before each.
    NuConfiguration two;
    ASSERT_EQ(two.BuildFromMemory("<s>\n</s>\n<t>\n</t>\n", nullptr, nullptr), 1);
    ASSERT_EQ(two.SaveToFile(PathOf("two.cfg").c_str()), 1);
    const std::string saved = ReadText(PathOf("two.cfg"));
    // The order of sections is not fixed, so both results are accepted.
    EXPECT_TRUE(saved == "\n<s>\n</s>\n\n<t>\n</t>\n" || saved == "\n<t>\n</t>\n\n<s>\n</s>\n") << saved;
}

TEST_F(NuConfigurationFiles, ParseSaveParseGivesTheSameTree)
{
    NuConfiguration configuration(3);
    for (int i = 0; i < 40; ++i) {
        // The remainders of 5 and 3 spread the 40 keys over 15 sections, level0.inner0 to
        // level4.inner2.
        const std::string section = "level" + std::to_string(i % 5) + ".inner" + std::to_string(i % 3);
        // The values contain an equals sign and both comment signs, which must survive because
        // only the first equals sign splits a line.
        configuration.AddEntry(section.c_str(), ("key" + std::to_string(i)).c_str(),
                               ("value " + std::to_string(i * 7) + " = # ;").c_str());
        configuration.AddEntry(nullptr, ("root" + std::to_string(i)).c_str(), i);
    }
    // An empty section and an empty value are the two things a writer could most easily drop.
    configuration.CreateSubSection("level1", "empty");
    configuration.AddEntry("level2", "blank", "");
    ASSERT_EQ(configuration.SaveToFile(PathOf("first.cfg").c_str()), 1);

    NuConfiguration reread;
    int line = 0;
    XString error;
    ASSERT_EQ(reread.BuildFromFile(PathOf("first.cfg").c_str(), &line, &error), 1) << error.CStr() << " at " << line;
    EXPECT_EQ(Describe(reread), Describe(configuration));
    // 40 entries in sections, 40 in the root and the blank one.
    EXPECT_EQ(reread.GetNumberOfEntriesRecursive(), 81u);

    NuConfiguration third(3);
    ASSERT_EQ(third.BuildFromDataFile(PathOf("first.cfg").c_str(), &error), 1);
    ASSERT_EQ(third.SaveToFile(PathOf("second.cfg").c_str()), 1);
    // Trees are compared, not file texts, because the order of the lines may differ between the
    // two files.
    EXPECT_EQ(Describe(third), Describe(configuration));
    // Saving goes through a temporary file beside the target, which must be gone afterwards.
    EXPECT_FALSE(std::filesystem::exists(PathOf("second.cfg.tmp")));
}

TEST_F(NuConfigurationFiles, FileErrorsAreReported)
{
    NuConfiguration configuration;
    XString error;
    const std::string missing = PathOf("missing.cfg");
    EXPECT_EQ(configuration.BuildFromFile(missing.c_str(), nullptr, &error), 0);
    EXPECT_EQ(std::string(error.CStr()), "Could not open file: " + missing);
    // Linux lets a folder be opened for reading, so this must be recognised rather than read as an
    // empty file.
    EXPECT_EQ(configuration.BuildFromFile(folder.c_str(), nullptr, &error), 0);
    EXPECT_EQ(std::string(error.CStr()), "Could not open file: " + folder.string());
    EXPECT_EQ(configuration.BuildFromFile(nullptr, nullptr, &error), 0);
    // A null path is reported like an empty one.
    EXPECT_STREQ(error.CStr(), "Could not open file: ");

    // CRLF line ends must not reach the error text, and the empty line among them is not counted,
    // so the fourth line is reported as 3.
    std::ofstream(PathOf("bad.cfg"), std::ios::binary) << "a = 1\r\n\r\n<s>\r\nbroken\r\n";
    int line = 0;
    EXPECT_EQ(configuration.BuildFromFile(PathOf("bad.cfg").c_str(), &line, &error), 0);
    EXPECT_STREQ(error.CStr(), "Invalid entry format (missing '='): broken");
    EXPECT_EQ(line, 3);

    EXPECT_EQ(configuration.SaveToFile(nullptr), 0);
    // Saving does not create missing folders.
    EXPECT_EQ(configuration.SaveToFile(PathOf("no/such/folder.cfg").c_str()), 0);
}

TEST_F(NuConfigurationFiles, FailedSaveKeepsThePreviousFile)
{
    const std::string path = PathOf("kept.cfg");
    std::ofstream(path, std::ios::binary) << "old = 1\n";
    // A folder in the way of the temporary file makes the write fail.
    std::filesystem::create_directory(path + ".tmp");
    NuConfiguration configuration;
    configuration.AddEntry(nullptr, "new", "2");
    EXPECT_EQ(configuration.SaveToFile(path.c_str()), 0);
    // The target is only replaced after the temporary file was written, so the old text is still
    // whole.
    EXPECT_EQ(ReadText(path), "old = 1\n");
}

TEST(NuConfigurationTest, DeeplyNestedTextIsParsedAndReleased)
{
    // Deep enough that walking the tree by recursion would exhaust the stack.
    constexpr int depth = 50000;
    // The 50000 sections are nested in one chain and never closed. The build therefore fails, but
    // what was parsed stays and can be counted.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<n>\n";
    text += "k = deep\n";
    NuConfiguration configuration;
    XString error;
    EXPECT_EQ(configuration.BuildFromMemory(text.c_str(), nullptr, &error), 0);
    EXPECT_STREQ(error.CStr(), "Missing closing tag for section: n");
    // Counting must cope with the full depth as well, not just parsing.
    EXPECT_EQ(configuration.GetNumberOfSubSectionsRecursive(), static_cast<uint64_t>(depth));
    EXPECT_EQ(configuration.GetNumberOfEntriesRecursive(), 1u);
    // Building again first releases the deep tree, which puts the freeing of the chain to the
    // test.
    EXPECT_EQ(configuration.BuildFromMemory("a = 1\n", nullptr, nullptr), 1);
    EXPECT_EQ(configuration.GetNumberOfSubSectionsRecursive(), 0u);
}

} // namespace
