/*
 * Tests how the path manager keeps categories of search folders, classifies path forms, turns
 * names into existing files and manages a temporary folder per context. Most lookups go through
 * the Resolve helper, which returns the name as ResolveFileName left it and hands out the error
 * code on request. TMPDIR, the working folder and the random seed belong to the whole process, so
 * these tests cannot share a process with others running in parallel. The fixture restores the
 * first two; tests that depend on the seed set it themselves.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "NuFileSystem.h"
#include "NuRandom.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPathManager.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const char* text = "x")
{
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the test looks for it.
    std::ofstream(path) << text;
}

// A fixture tree of its own, used as the system temporary folder too, so
// what the path manager makes and deletes stays inside it.
class OXPathManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the
        // six X characters.
        char pattern[] = "/tmp/OXPathManagerTestXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_Temp = m_Root / "temp";
        fs::create_directories(m_Temp);
        m_OldWorkingFolder = fs::current_path();
        const char* oldTemp = std::getenv("TMPDIR");
        // Remembers the difference between an unset variable and an empty one, so that TearDown
        // can restore either. The value itself is copied because setenv may invalidate the pointer
        // from getenv.
        m_HadTemp = oldTemp != nullptr;
        if (oldTemp)
            m_OldTemp = oldTemp;
        // Has to come before start-up and the first context, so that no temporary folder can be
        // placed outside the tree.
        setenv("TMPDIR", m_Temp.c_str(), 1);
        ASSERT_EQ(OXStartUp(), OX_OK);
        m_Context = NewContext();
        ASSERT_NE(m_Context, nullptr);
        m_Paths = m_Context->GetPathManager();
        ASSERT_NE(m_Paths, nullptr);
    }

    void TearDown() override
    {
        // Closing comes first, since it removes the temporary folders while the tree still exists.
        for (OXContext* context : { m_Context, m_Second })
            if (context)
                OXCloseContext(context);
        OXShutdown();
        // Some tests move into the tree, so the process leaves it before it is deleted.
        fs::current_path(m_OldWorkingFolder);
        if (m_HadTemp)
            setenv("TMPDIR", m_OldTemp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::error_code ignored;
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(m_Root, ignored);
    }

    static OXContext* NewContext()
    {
        OXContext* context = nullptr;
        return OXCreateContext(&context, nullptr, 0, 0) == OX_OK ? context : nullptr;
    }

    std::string Resolve(const std::string& name, int category = OX_BITMAP_PATH_IDX, int start = -1,
                        OXERROR* result = nullptr)
    {
        // ResolveFileName rewrites its argument, so it works on a copy. On failure the returned
        // text lets a test check that the name was left as given.
        XString text(name.c_str());
        const OXERROR error = m_Paths->ResolveFileName(text, category, start);
        if (result)
            *result = error;
        return text.CStr();
    }

    fs::path m_Root;
    fs::path m_Temp;
    fs::path m_OldWorkingFolder;
    std::string m_OldTemp;
    bool m_HadTemp = false;
    OXContext* m_Context = nullptr;
    OXContext* m_Second = nullptr;
    OXPathManager* m_Paths = nullptr;
};

TEST_F(OXPathManagerTest, StartsWithTheThreeFixedCategories)
{
    ASSERT_EQ(m_Paths->GetCategoryCount(), 3);
    const char* names[] = { "Bitmap Paths", "Data Paths", "Sound Paths" };
    for (int index = 0; index < 3; ++index) {
        XString name;
        EXPECT_EQ(m_Paths->GetCategoryName(index, name), 0);
        EXPECT_STREQ(name.CStr(), names[index]);
        EXPECT_EQ(m_Paths->GetCategoryIndex(names[index]), index);
    }
    EXPECT_EQ(m_Paths->AddCategory("Data Paths"), -1);
    // Category names are compared with case, so this is a new fourth category and not a duplicate.
    EXPECT_EQ(m_Paths->AddCategory("data paths"), 3);
}

TEST_F(OXPathManagerTest, PathListsRefuseDuplicatesOnlyOnAdd)
{
    EXPECT_EQ(m_Paths->AddPath(OX_DATA_PATH_IDX, "/a"), 0);
    EXPECT_EQ(m_Paths->AddPath(OX_DATA_PATH_IDX, "/b"), 1);
    EXPECT_EQ(m_Paths->AddPath(OX_DATA_PATH_IDX, "/a"), -1);
    EXPECT_EQ(m_Paths->AddPath(7, "/a"), -1);
    // Renaming does not look for duplicates: the list is now /a, /a.
    EXPECT_EQ(m_Paths->RenamePath(OX_DATA_PATH_IDX, 1, "/a"), 0);
    EXPECT_EQ(m_Paths->GetPathCount(OX_DATA_PATH_IDX), 2);
    // With two entries, index 2 is one past the end.
    EXPECT_EQ(m_Paths->SwapPaths(OX_DATA_PATH_IDX, 0, 2), -1);
    // From /a, /a the list becomes /c, /a, then /a, /c after the swap, and removing entry 0 leaves
    // /c at index 0.
    EXPECT_EQ(m_Paths->RenamePath(OX_DATA_PATH_IDX, 0, "/c"), 0);
    EXPECT_EQ(m_Paths->SwapPaths(OX_DATA_PATH_IDX, 0, 1), 0);
    XString name;
    EXPECT_EQ(m_Paths->GetPathName(OX_DATA_PATH_IDX, 0, name), 0);
    EXPECT_STREQ(name.CStr(), "/a");
    EXPECT_EQ(m_Paths->RemovePath(OX_DATA_PATH_IDX, 0), 0);
    EXPECT_EQ(m_Paths->GetPathIndex(OX_DATA_PATH_IDX, "/c"), 0);
    EXPECT_EQ(m_Paths->GetPathCount(9), 0);
}

TEST_F(OXPathManagerTest, PathTestsAcceptWindowsAndPosixForms)
{
    struct Case
    {
        const char* Path;
        int Absolute, Unc, Url, File;
    };
    // Rows worth noting: a drive without a separator, "C:", is not absolute; "//server/share"
    // counts as both absolute and UNC; "https:" is not among the accepted URL schemes; and "file:"
    // has a test of its own and is not a URL here.
    const Case cases[] = {
        { "C:\\data\\a.bmp", 1, 0, 0, 0 },
        { "c:/data", 1, 0, 0, 0 },
        { "C:", 0, 0, 0, 0 },
        { "/usr/share/a.bmp", 1, 0, 0, 0 },
        { "\\\\server\\share", 0, 1, 0, 0 },
        { "//server/share", 1, 1, 0, 0 },
        { "data\\a.bmp", 0, 0, 0, 0 },
        { "http://host/a b", 0, 0, 1, 0 },
        { "https://host/a", 0, 0, 0, 0 },
        { "ftp:x", 0, 0, 1, 0 },
        { "javascript:go()", 0, 0, 1, 0 },
        { "file:///tmp/a", 0, 0, 0, 1 },
        { "", 0, 0, 0, 0 },
    };
    for (const Case& test : cases) {
        // Adds the row's path to a failure message, which would otherwise show only the shared
        // line.
        SCOPED_TRACE(test.Path);
        EXPECT_EQ(m_Paths->PathIsAbsolute(test.Path), test.Absolute);
        EXPECT_EQ(m_Paths->PathIsUNC(test.Path), test.Unc);
        EXPECT_EQ(m_Paths->PathIsURL(test.Path), test.Url);
        EXPECT_EQ(m_Paths->PathIsFile(test.Path), test.File);
    }
}

TEST_F(OXPathManagerTest, ResolveRefusesBadArguments)
{
    OXERROR result = 0;
    Resolve("", OX_DATA_PATH_IDX, -1, &result);
    EXPECT_EQ(result, OXERR_INVALIDFILE);
    // Category 12 does not exist, and the name must come back unchanged.
    const std::string kept = Resolve("nowhere.bin", 12, 0, &result);
    EXPECT_EQ(result, OXERR_INVALIDPARAMETER);
    EXPECT_EQ(kept, "nowhere.bin");
    m_Paths->AddPath(OX_DATA_PATH_IDX, m_Root.c_str());
    // The category has one folder, at index 0, so starting at 1 leaves nothing to search and is
    // reported as not found. A start of -2 is refused as a parameter, which makes -1 the lowest
    // accepted value.
    Resolve("nowhere.bin", OX_DATA_PATH_IDX, 1, &result);
    EXPECT_EQ(result, OXERR_NOTFOUND);
    Resolve("nowhere.bin", OX_DATA_PATH_IDX, -2, &result);
    EXPECT_EQ(result, OXERR_INVALIDPARAMETER);
}

TEST_F(OXPathManagerTest, AbsoluteNamesResolveToThemselvesOrByTheirFilePart)
{
    WriteFile(m_Root / "here.bmp");
    WriteFile(m_Root / "bitmaps" / "moved.bmp");
    m_Paths->AddPath(OX_BITMAP_PATH_IDX, (m_Root / "bitmaps").c_str());
    // Starts as a value that is not a success code, so a result that was never written cannot pass
    // as OX_OK.
    OXERROR result = -99;
    EXPECT_EQ(Resolve((m_Root / "here.bmp").string(), OX_BITMAP_PATH_IDX, -1, &result), (m_Root / "here.bmp").string());
    EXPECT_EQ(result, OX_OK);
    // This path does not exist, so its folder is dropped and moved.bmp is looked up in the
    // category folders.
    EXPECT_EQ(Resolve("/gone/away/moved.bmp", OX_BITMAP_PATH_IDX, -1, &result),
              (m_Root / "bitmaps" / "moved.bmp").string());
    EXPECT_EQ(result, OX_OK);
}

TEST_F(OXPathManagerTest, NamesWrittenForWindowsAreFoundWhateverTheirCase)
{
    WriteFile(m_Root / "comp" / "Textures" / "wall.bmp");
    WriteFile(m_Root / "bitmaps" / "floor.bmp");
    // Only the folder part is used for the search; level.olc itself is never created.
    m_Context->SetLastOlcLoaded((m_Root / "comp" / "level.olc").c_str());
    // A category folder written with '\' separators after its root.
    m_Paths->AddPath(OX_BITMAP_PATH_IDX, (m_Root.string() + "\\Bitmaps").c_str());
    OXERROR result = -99;
    // Both the folder and the file differ in case from the disk, and the result carries the
    // spelling found on disk.
    EXPECT_EQ(Resolve("TEXTURES\\Wall.BMP", OX_BITMAP_PATH_IDX, -1, &result),
              (m_Root / "comp" / "Textures" / "wall.bmp").string());
    EXPECT_EQ(result, OX_OK);
    // A drive path from another system cannot exist here, so Floor.Bmp alone is searched in the
    // category, whose own folder name also differs in case.
    EXPECT_EQ(Resolve("C:\\old\\Floor.Bmp", OX_BITMAP_PATH_IDX, -1, &result),
              (m_Root / "bitmaps" / "floor.bmp").string());
    EXPECT_EQ(result, OX_OK);
}

TEST_F(OXPathManagerTest, CompositionFolderComesBeforeTheWorkingFolder)
{
    WriteFile(m_Root / "comp" / "both.bin", "composition");
    WriteFile(m_Root / "work" / "both.bin", "working");
    WriteFile(m_Root / "work" / "only.bin");
    fs::current_path(m_Root / "work");
    m_Context->SetLastOlcLoaded((m_Root / "comp" / "level.olc").c_str());
    // The name exists in both folders, so the result shows which is tried first. The file present
    // only in the working folder shows that the search goes on.
    EXPECT_EQ(Resolve("both.bin"), (m_Root / "comp" / "both.bin").string());
    EXPECT_EQ(Resolve("only.bin"), (m_Root / "work" / "only.bin").string());
    // A folder of the name is not a file that opens.
    fs::create_directories(m_Root / "work" / "folder.bin");
    OXERROR result = 0;
    EXPECT_EQ(Resolve("folder.bin", OX_DATA_PATH_IDX, -1, &result), "folder.bin");
    EXPECT_EQ(result, OXERR_NOTFOUND);
}

TEST_F(OXPathManagerTest, UrlsAreAcceptedAtOnceInEscapedForm)
{
    OXERROR result = -99;
    const std::string escaped = Resolve("http://host/a b.bmp", OX_BITMAP_PATH_IDX, -1, &result);
    EXPECT_EQ(result, OX_OK);
    // The exact escaping is left open: the host must survive and the space must have changed.
    EXPECT_EQ(escaped.rfind("http://host/", 0), 0u);
    EXPECT_NE(escaped, "http://host/a b.bmp");
    // Not one of the three schemes: searched like a file, and not found.
    EXPECT_EQ(Resolve("https://host/a.bmp", OX_BITMAP_PATH_IDX, -1, &result), "https://host/a.bmp");
    EXPECT_EQ(result, OXERR_NOTFOUND);
}

TEST_F(OXPathManagerTest, CategorySearchFollowsItsPathKinds)
{
    WriteFile(m_Root / "first" / "tex.bmp");
    WriteFile(m_Root / "second" / "tex.bmp");
    WriteFile(m_Root / "rel" / "only.bmp");
    WriteFile(m_Root / "via file" / "f.bmp");
    // Puts rel within reach of the working folder, so the failed lookup of only.bmp shows that
    // relative category folders are skipped and not merely missing.
    fs::current_path(m_Root);
    m_Paths->AddPath(OX_BITMAP_PATH_IDX, (m_Root / "first").c_str());
    m_Paths->AddPath(OX_BITMAP_PATH_IDX, (m_Root / "second").c_str());
    m_Paths->AddPath(OX_BITMAP_PATH_IDX, "rel");
    // The folder on disk has a real space, so the search must strip the scheme and turn %20 back
    // into a space.
    m_Paths->AddPath(OX_BITMAP_PATH_IDX, ("file://" + (m_Root / "via%20file").string()).c_str());
    OXERROR result = -99;
    // The x folder does not exist, which leaves tex.bmp to be found under the category. The start
    // index then decides which folder wins: 0 gives first, 1 gives second.
    EXPECT_EQ(Resolve("x\\tex.bmp", OX_BITMAP_PATH_IDX, 0, &result), (m_Root / "first" / "tex.bmp").string());
    EXPECT_EQ(Resolve("x\\tex.bmp", OX_BITMAP_PATH_IDX, 1, &result), (m_Root / "second" / "tex.bmp").string());
    // Found under the relative category folder, which is never searched.
    EXPECT_EQ(Resolve("y\\only.bmp", OX_BITMAP_PATH_IDX, 0, &result), "y\\only.bmp");
    EXPECT_EQ(result, OXERR_NOTFOUND);
    EXPECT_EQ(Resolve("f.bmp", OX_BITMAP_PATH_IDX, 0, &result), (m_Root / "via file" / "f.bmp").string());
    EXPECT_EQ(result, OX_OK);
    m_Paths->AddPath(OX_SOUND_PATH_IDX, "http://server/sounds");
    // A URL folder is joined with the name and accepted although no such file exists in the tree.
    EXPECT_EQ(Resolve("a.wav", OX_SOUND_PATH_IDX, 0, &result).rfind("http://server/sounds/", 0), 0u);
    EXPECT_EQ(result, OX_OK);
}

TEST_F(OXPathManagerTest, TemporaryFolderIsPrivateUniqueAndRemoved)
{
    // Both contexts draw the same number, so only the unique creation keeps
    // them apart.
    NuSrand(7);
    OXContext* first = NewContext();
    NuSrand(7);
    m_Second = NewContext();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(m_Second, nullptr);
    const std::string firstFolder = first->GetPathManager()->GetLumivoreTemporaryFolder().CStr();
    const std::string secondFolder = m_Second->GetPathManager()->GetLumivoreTemporaryFolder().CStr();
    EXPECT_NE(firstFolder, secondFolder);
    for (const std::string& folder : { firstFolder, secondFolder }) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(fs::path(folder).parent_path(), m_Temp);
        EXPECT_EQ(fs::path(folder).filename().string().rfind("LTmp", 0), 0u);
        // lstat does not follow links, so a link in place of the folder would fail the directory
        // check.
        struct stat status = {};
        ASSERT_EQ(lstat(folder.c_str(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        // Access for the owner alone, whatever the usual mode of new folders would be.
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
    // Asking again must return the same folder and not create another.
    EXPECT_EQ(first->GetPathManager()->GetLumivoreTemporaryFolder().CStr(), firstFolder);
    // A file inside shows that closing removes the folder with its content and not just an empty
    // one.
    WriteFile(fs::path(firstFolder) / "extracted.bin");
    OXCloseContext(first);
    EXPECT_FALSE(fs::exists(firstFolder));
    EXPECT_TRUE(fs::exists(secondFolder));
}

TEST_F(OXPathManagerTest, TemporaryFolderRemovalLeavesLinkTargetsAlone)
{
    WriteFile(m_Root / "victim" / "keep.bin");
    NuSrand(11);
    // Drawing once reveals the number the context will get after the same seed is set again.
    const int drawn = NuRand();
    // A link planted under the name a context drawing the same number used to take.
    fs::create_directory_symlink(m_Root / "victim", m_Temp / ("LTmp" + std::to_string(drawn)));
    NuSrand(11);
    m_Second = NewContext();
    ASSERT_NE(m_Second, nullptr);
    const std::string folder = m_Second->GetPathManager()->GetLumivoreTemporaryFolder().CStr();
    EXPECT_FALSE(fs::is_symlink(folder));
    // The matching number proves that the context met the planted name, yet it ended up with a
    // real folder of its own that merely begins the same way.
    EXPECT_EQ(fs::path(folder).filename().string().rfind("LTmp" + std::to_string(drawn), 0), 0u);
    // Removal must delete this link itself; following it would empty the victim folder.
    fs::create_directory_symlink(m_Root / "victim", fs::path(folder) / "link");
    OXCloseContext(m_Second);
    m_Second = nullptr;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(m_Root / "victim" / "keep.bin"));
    EXPECT_TRUE(fs::is_symlink(m_Temp / ("LTmp" + std::to_string(drawn))));
}

TEST_F(OXPathManagerTest, UnknownRelativeNameCreatesTheTemporaryFolderOnlyThen)
{
    // A context already exists at this point, so creating one does not create the folder.
    EXPECT_TRUE(fs::is_empty(m_Temp));
    OXERROR result = 0;
    // The name is found nowhere earlier, so the search reaches the temporary folder, and asking
    // for that folder creates it.
    Resolve("unknown.bin", OX_DATA_PATH_IDX, -1, &result);
    EXPECT_EQ(result, OXERR_NOTFOUND);
    int folders = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_Temp))
        folders += entry.is_directory() ? 1 : 0;
    EXPECT_EQ(folders, 1);
    OXCloseContext(m_Context);
    m_Context = nullptr;
    EXPECT_TRUE(fs::is_empty(m_Temp));
}

TEST_F(OXPathManagerTest, FilesInTheTemporaryFolderResolve)
{
    const std::string folder = m_Paths->GetLumivoreTemporaryFolder().CStr();
    WriteFile(fs::path(folder) / "included.bmp");
    // No category folder has been added, so the hit can only come from the temporary folder.
    EXPECT_EQ(Resolve("included.bmp"), (fs::path(folder) / "included.bmp").string());
}

TEST_F(OXPathManagerTest, EscapedSpacesRoundTrip)
{
    // A writable array, as the text is shortened in place from 7 to 5 characters. The cut-off "%2"
    // at the end is no full escape and must stay, without a read past the terminator.
    char text[] = "a%20b%2";
    m_Paths->RemoveEscapedSpace(text);
    EXPECT_STREQ(text, "a b%2");
    // Null is accepted and does nothing.
    m_Paths->RemoveEscapedSpace(nullptr);
}

} // namespace
