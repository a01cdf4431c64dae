/*
 * Runs the directory parser over real folders and compares the paths it hands out, order included.
 * Each test builds a small tree in its own temporary folder, constructs a parser on it and calls
 * GetNextFile until it gives null. The parser keeps its place between calls, so several tests scan
 * twice or call Reset to check what a second pass gives.
 */
#include "OXDirectoryParser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

class OXDirectoryParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "OXDirectoryParserTest-XXXXXX").string();
        // mkdtemp writes the chosen name over the X characters, so it needs a writable string,
        // which afterwards holds the real path.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        std::error_code error;
        // The form with an error code does not throw on failure. Links are removed and not
        // followed, so a link back to the root does no harm.
        fs::remove_all(m_Root, error);
    }

    std::string Path(const std::string& relative) const { return m_Root + "/" + relative; }

    void MakeFile(const std::string& relative) const
    {
        // Makes the folders on the way, so a test can name "s/t/h1.txt" without preparing s and t.
        fs::create_directories(fs::path(Path(relative)).parent_path());
        std::ofstream(Path(relative)) << "x";
    }

    static std::vector<std::string> Scan(OXDirectoryParser& parser)
    {
        std::vector<std::string> files;
        while (const char* file = parser.GetNextFile()) {
            files.emplace_back(file);
            // A parser caught in a loop ends in a failed comparison after 101 paths instead of
            // hanging the test.
            if (files.size() > 100)
                break;
        }
        return files;
    }

    std::vector<std::string> Paths(const std::vector<std::string>& relatives) const
    {
        std::vector<std::string> paths;
        for (const std::string& relative : relatives)
            paths.push_back(Path(relative));
        return paths;
    }

    std::string m_Root;
};

} // namespace

// The order is the parser's own, not that of creation: f2 is made first but listed second. In s,
// both files come before the sub-folder t, although t sorts before z.
TEST_F(OXDirectoryParserTest, RecursiveScanGivesOwnFilesThenSubFoldersDepthFirst)
{
    MakeFile("f2.txt");
    MakeFile("f1.txt");
    MakeFile("other.dat");
    MakeFile("s/g1.txt");
    MakeFile("s/t/h1.txt");
    MakeFile("s/z.txt");
    // A folder whose name matches is entered, never listed.
    MakeFile("u.txt/inner.txt");

    OXDirectoryParser parser(m_Root.c_str(), "*.txt", true);
    EXPECT_EQ(Scan(parser), Paths({ "f1.txt", "f2.txt", "s/g1.txt", "s/z.txt", "s/t/h1.txt", "u.txt/inner.txt" }));

    // After the end a recursive parser starts over without its own files.
    EXPECT_EQ(Scan(parser), Paths({ "s/g1.txt", "s/z.txt", "s/t/h1.txt", "u.txt/inner.txt" }));

    // Null keeps the folder and the pattern of before; only the recursion flag changes. Without
    // recursion a second pass gives the full list again.
    parser.Reset(nullptr, nullptr, false);
    EXPECT_EQ(Scan(parser), Paths({ "f1.txt", "f2.txt" }));
    EXPECT_EQ(Scan(parser), Paths({ "f1.txt", "f2.txt" }));
}

TEST_F(OXDirectoryParserTest, PatternsMatchWithoutCaseAndDllMeansSharedModule)
{
    MakeFile("Alpha.TXT");
    MakeFile("beta.txt");
    MakeFile("OX2_3D.so");
    MakeFile("Old.dll");
    MakeFile("OXDX9Rasterizer.so");
    MakeFile("noextension");

    struct Case
    {
        const char* pattern;
        std::vector<std::string> files;
    };
    // A pattern ending in .dll finds .so files and passes over Old.dll, and *.* also takes a name
    // without a dot. The order ignores case: Old.dll comes before OX2_3D.so, which a plain byte
    // comparison would reverse.
    const Case cases[] = {
        { "*.txt", { "Alpha.TXT", "beta.txt" } },
        { "?eta.*", { "beta.txt" } },
        { "*.dll", { "OX2_3D.so", "OXDX9Rasterizer.so" } },
        { "*DX9Rasterizer.dll", { "OXDX9Rasterizer.so" } },
        { "*.*", { "Alpha.TXT", "beta.txt", "noextension", "Old.dll", "OX2_3D.so", "OXDX9Rasterizer.so" } },
        { "*.none", {} },
    };
    for (const Case& c : cases) {
        OXDirectoryParser parser(m_Root.c_str(), c.pattern, false);
        EXPECT_EQ(Scan(parser), Paths(c.files)) << c.pattern;
    }
}

TEST_F(OXDirectoryParserTest, LinksToFoldersAreNotFollowed)
{
    MakeFile("a.txt");
    MakeFile("s/b.txt");
    // Leads from s back to the root, so following it would never end; following alias below would
    // list b.txt twice.
    fs::create_directory_symlink(m_Root, Path("s/loop"));
    fs::create_directory_symlink(Path("s"), Path("alias"));
    fs::create_symlink(Path("a.txt"), Path("link.txt"));
    // A link without a target and a pipe both match the pattern but are not files to open, so
    // neither is listed. The link to a.txt is.
    fs::create_symlink(Path("missing.txt"), Path("broken.txt"));
    ASSERT_EQ(mkfifo(Path("pipe.txt").c_str(), 0600), 0);

    OXDirectoryParser parser(m_Root.c_str(), "*.txt", true);
    EXPECT_EQ(Scan(parser), Paths({ "a.txt", "link.txt", "s/b.txt" }));
}

TEST_F(OXDirectoryParserTest, TrailingSeparatorIsNotDoubled)
{
    MakeFile("s/a.txt");
    for (const std::string& folder : { m_Root + "/", m_Root + "\\", m_Root + "/s/..\\" }) {
        OXDirectoryParser parser(folder.c_str(), "*.txt", true);
        const std::vector<std::string> files = Scan(parser);
        ASSERT_EQ(files.size(), 1u) << folder;
        EXPECT_EQ(files[0].find("//"), std::string::npos) << files[0];
        // The last eight characters are "/s/a.txt", so the join has one forward slash even where
        // the folder ended in a backslash.
        EXPECT_EQ(files[0].substr(files[0].size() - 8), "/s/a.txt");
    }
}

TEST_F(OXDirectoryParserTest, BackslashFoldersAreAccepted)
{
    MakeFile("s/t/a.txt");
    const std::string folder = m_Root + "\\s\\t";
    OXDirectoryParser parser(folder.c_str(), "*.txt", false);
    EXPECT_EQ(Scan(parser), Paths({ "s/t/a.txt" }));
}

TEST_F(OXDirectoryParserTest, MissingFolderOrPatternYieldsNothing)
{
    OXDirectoryParser missing(Path("nothere").c_str(), "*.*", true);
    EXPECT_EQ(missing.GetNextFile(), nullptr);
    OXDirectoryParser noFolder(nullptr, "*.*", true);
    EXPECT_EQ(noFolder.GetNextFile(), nullptr);
    MakeFile("a.txt");
    OXDirectoryParser noPattern(m_Root.c_str(), nullptr, false);
    EXPECT_EQ(noPattern.GetNextFile(), nullptr);
    // A null folder keeps the one given to the constructor, so a parser built without a pattern
    // becomes usable.
    noPattern.Reset(nullptr, "*.txt", false);
    EXPECT_EQ(Scan(noPattern), Paths({ "a.txt" }));
}

TEST_F(OXDirectoryParserTest, PathsTooLongAreSkippedNotCut)
{
    const std::string longName(200, 'n');
    MakeFile("short.txt");
    MakeFile(longName + ".txt");
    // The file path here fits only when cut: it must not come back at all.
    MakeFile(longName + "/" + std::string(100, 'm') + ".txt");
    MakeFile("z/fits.txt");
    // Keeps the first long file within reach: at most 249 characters, a slash and ".txt" make 254.
    // The file in the long folder has over 300.
    ASSERT_LT(m_Root.size() + longName.size(), 250u);

    OXDirectoryParser parser(m_Root.c_str(), "*.txt", true);
    // A path cut short would name nothing on the disk, so existence is enough to expose it.
    for (const std::string& file : Scan(parser))
        EXPECT_TRUE(fs::exists(file)) << file;
    // Needed because a recursive parser that has reached its end starts over without the files of
    // its top folder.
    parser.Reset(nullptr, nullptr, true);
    EXPECT_EQ(Scan(parser), Paths({ longName + ".txt", "short.txt", "z/fits.txt" }));
}

TEST_F(OXDirectoryParserTest, ResetAcceptsAPathItHandedOut)
{
    MakeFile("s/a.txt");
    OXDirectoryParser parser(m_Root.c_str(), "*.*", false);
    parser.Reset(Path("s").c_str(), nullptr, false);
    const char* file = parser.GetNextFile();
    ASSERT_NE(file, nullptr);
    // The pointer comes from the parser itself and serves as both arguments, so Reset must cope if
    // it points into storage it is about to overwrite. The folder then names a file, which yields
    // nothing.
    parser.Reset(file, file, false);
    EXPECT_EQ(parser.GetNextFile(), nullptr);
}
