/*
 * Checks joining paths, creating and deleting folders, the current and temporary folders, and free
 * disk space. Each test works in a fresh folder under /tmp that the fixture creates first and
 * deletes last, and states the outcome by looking at the disk directly. The current folder and
 * TMPDIR belong to the whole process, so the tests that change them put them back.
 */
#include "NuFileSystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class NuFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the generated name into this array, which is why it is not a pointer to a
        // literal.
        char pattern[] = "/tmp/NuFileSystemXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_Folder + "'").c_str()); }

    std::string At(const std::string& relative) const { return m_Folder + "/" + relative; }
    static bool IsFolder(const std::string& path)
    {
        struct stat status;
        // lstat looks at the link itself, so a link to a folder does not count as a folder here.
        return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }
    static bool Exists(const std::string& path)
    {
        struct stat status;
        // With lstat a link counts as existing even if its target is gone, so a deleted link can
        // be told from a deleted target.
        return lstat(path.c_str(), &status) == 0;
    }
    static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

    std::string m_Folder;
};

} // namespace

// A folder that ends in either separator gets no second one. Otherwise a folder written with
// backslashes gets a backslash, and one without them gets a slash.
TEST_F(NuFileSystemTest, MakePathJoinsWithOneSeparatorWithinTheLimit)
{
    struct Case
    {
        std::string folder;
        const char* file;
        int result;
        const char* joined;
    };
    // The limit of 260 includes the terminator: 257 + 1 + 1 = 259 characters just fit, while 258 +
    // 1 + 1 = 260 do not. A refused join leaves the destination as it was.
    const Case cases[] = {
        { "C:\\data", "a.txt", 1, "C:\\data\\a.txt" },
        { "C:\\data\\", "a.txt", 1, "C:\\data\\a.txt" },
        { "C:/data/", "a.txt", 1, "C:/data/a.txt" },
        { "/usr/share", "a.txt", 1, "/usr/share/a.txt" },
        { "", "a.txt", 1, "a.txt" },
        { std::string(258, 'd'), "a", 0, "untouched" },
        { std::string(257, 'd'), "a", 1, nullptr },
        { std::string(260, 'd'), "", 0, "untouched" },
    };
    for (const Case& c : cases) {
        char destination[260] = "untouched";
        EXPECT_EQ(NuMakePath(destination, c.folder.c_str(), c.file), c.result) << c.folder;
        // A null joined stands for the long case that fits, whose expected text is put together
        // here.
        const std::string expected = c.joined ? c.joined : c.folder + "/" + c.file;
        EXPECT_EQ(std::string(destination), expected) << c.folder;
    }
    char destination[260];
    EXPECT_EQ(NuMakePath(destination, nullptr, "a"), 0);
    EXPECT_EQ(NuMakePath(destination, "a", nullptr), 0);
    EXPECT_EQ(NuMakePath(nullptr, "a", "b"), 0);
}

// Whatever follows the last separator is taken as a file name and not created. A path that ends in
// a separator therefore has its last folder made too, as with "sub" below.
TEST_F(NuFileSystemTest, CreateFileTreeMakesEveryLevelButNotTheFile)
{
    EXPECT_EQ(NuCreateFileTree(At("a/b/c/file.txt").c_str()), 1);
    EXPECT_TRUE(IsFolder(At("a")));
    EXPECT_TRUE(IsFolder(At("a/b")));
    EXPECT_TRUE(IsFolder(At("a/b/c")));
    EXPECT_FALSE(Exists(At("a/b/c/file.txt")));

    EXPECT_EQ(NuCreateFileTree((m_Folder + "\\win\\sub\\").c_str()), 1);
    EXPECT_TRUE(IsFolder(At("win/sub")));

    EXPECT_EQ(NuCreateFileTree(nullptr), 0);
    EXPECT_EQ(NuCreateFileTree("ab"), 0);
}

TEST_F(NuFileSystemTest, CreateFileTreeStopsAtAFileInTheWay)
{
    // A plain file where a folder is needed makes the call fail, and nothing may appear beneath
    // it.
    Touch(At("blocker"));
    EXPECT_EQ(NuCreateFileTree(At("blocker/b/file.txt").c_str()), 0);
    EXPECT_FALSE(Exists(At("blocker/b")));
}

TEST_F(NuFileSystemTest, MakeAndRemoveOneFolder)
{
    EXPECT_EQ(NuMakeDirectory(At("one").c_str()), 1);
    EXPECT_EQ(NuMakeDirectory(At("one").c_str()), 0) << "exists";
    // Only one level is made, so a missing parent is a failure, unlike with NuCreateFileTree.
    EXPECT_EQ(NuMakeDirectory(At("missing/two").c_str()), 0);
    Touch(At("one/file"));
    EXPECT_EQ(NuRemoveDirectory(At("one").c_str()), 0) << "not empty";
    // The folder has to be empty before the removal below can succeed.
    unlink(At("one/file").c_str());
    EXPECT_NE(NuRemoveDirectory(At("ONE").c_str()), 0) << "found without regard to case";
    EXPECT_FALSE(Exists(At("one")));
}

TEST_F(NuFileSystemTest, DeleteDirectoryRemovesTheTreeButNeverFollowsALink)
{
    // Lies beside the tree to be deleted and is reachable from it only through links. The file
    // inside must survive both deletions.
    mkdir(At("outside").c_str(), 0777);
    Touch(At("outside/precious"));
    NuCreateFileTree(At("tree/deep/er/").c_str());
    Touch(At("tree/file"));
    Touch(At("tree/deep/er/file"));
    // ASSERT matters here: without the links the test would pass and prove nothing about following
    // them.
    ASSERT_EQ(symlink(At("outside").c_str(), At("tree/deep/link").c_str()), 0);
    ASSERT_EQ(symlink(At("outside/precious").c_str(), At("tree/filelink").c_str()), 0);

    EXPECT_EQ(NuDeleteDirectory(At("tree").c_str()), 1);
    EXPECT_FALSE(Exists(At("tree")));
    EXPECT_TRUE(Exists(At("outside/precious")));

    // A path that is itself a link loses only the link.
    ASSERT_EQ(symlink(At("outside").c_str(), At("alias").c_str()), 0);
    EXPECT_EQ(NuDeleteDirectory(At("alias").c_str()), 1);
    EXPECT_FALSE(Exists(At("alias")));
    EXPECT_TRUE(Exists(At("outside/precious")));

    EXPECT_EQ(NuDeleteDirectory(At("missing").c_str()), 0);
    EXPECT_EQ(NuDeleteDirectory(""), 0);
    EXPECT_EQ(NuDeleteDirectory(nullptr), 0);
}

TEST_F(NuFileSystemTest, CurrentDirectoryRoundTrips)
{
    // Kept so that the process can leave the temporary folder before TearDown deletes it.
    char before[260];
    ASSERT_EQ(NuGetCurrentDirectory(before), 1);
    ASSERT_EQ(NuSetCurrentDirectory(m_Folder.c_str()), 1);
    char now[260];
    ASSERT_EQ(NuGetCurrentDirectory(now), 1);
    EXPECT_EQ(std::string(now), m_Folder);
    EXPECT_EQ(NuSetCurrentDirectory(At("missing").c_str()), 0);
    EXPECT_EQ(NuSetCurrentDirectory(before), 1);
    EXPECT_EQ(NuGetCurrentDirectory(nullptr), 0);
}

TEST_F(NuFileSystemTest, TempPathEndsWithASeparatorAndHonoursTmpdir)
{
    const char* saved = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer that getenv returned. The pointer itself is
    // used later only to tell an unset variable from a set one.
    const std::string savedValue = saved ? saved : "";
    setenv("TMPDIR", m_Folder.c_str(), 1);
    EXPECT_EQ(std::string(NuGetTempPath().CStr()), m_Folder + "/");
    // A TMPDIR that names no existing folder is ignored in favour of /tmp/.
    setenv("TMPDIR", At("missing").c_str(), 1);
    EXPECT_STREQ(NuGetTempPath().CStr(), "/tmp/");
    if (saved)
        setenv("TMPDIR", savedValue.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST_F(NuFileSystemTest, DiskSpaceComparesWithTheFreeBytes)
{
    EXPECT_EQ(NuTestDiskSpace(m_Folder.c_str(), 1), 1);
    // No disk has this many bytes free, so the answer must be 0. The missing folder below gives 0
    // as well, so that result does not tell a full disk from a bad path.
    EXPECT_EQ(NuTestDiskSpace(m_Folder.c_str(), UINT64_MAX), 0);
    EXPECT_EQ(NuTestDiskSpace(At("missing").c_str(), 1), 0);
    EXPECT_EQ(NuTestDiskSpace(nullptr, 1), 0);
}
