/*
 * Checks how Windows-style data names are turned into native paths, matched to the disk without
 * regard to case, and screened as plain file names. The conversion and the screening work on text
 * alone, while the matching needs real folders, which its test builds under /tmp and removes
 * again.
 */
#include "NuDataPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

// The drive prefix goes and backslashes become slashes. A name with a drive but no separator after
// it stays relative, so "C:relative\\b" gives "relative/b" without a leading slash.
TEST(NuDataPath, WindowsNamesBecomeNative)
{
    struct Case
    {
        const char* data;
        const char* native;
    };
    const Case cases[] = {
        { "C:\\Data\\a.txt", "/Data/a.txt" },     { "d:/x/y", "/x/y" },
        { "C:relative\\b", "relative/b" },        { "Textures\\wood.bmp", "Textures/wood.bmp" },
        { "/already/native", "/already/native" }, { "", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NuDataPath::ToNative(c.data), c.native) << c.data;
    EXPECT_EQ(NuDataPath::ToNative(nullptr), "");
}

TEST(NuDataPath, NamesAreFoundWithoutRegardToCase)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/NuDataPathXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    mkdir((root + "/Data").c_str(), 0777);
    mkdir((root + "/Data/Textures").c_str(), 0777);
    // The temporary stream closes at the end of the statement, so the file exists before any name
    // is looked up.
    std::ofstream(root + "/Data/Textures/Wood.PNG") << "x";

    struct Case
    {
        std::string data;
        std::string resolved;
    };
    // Each part of the path takes the spelling found on disk, a trailing separator survives, and
    // "." and ".." stay in the result instead of being folded away.
    const Case cases[] = {
        { root + "\\data\\TEXTURES\\wood.png", root + "/Data/Textures/Wood.PNG" },
        { root + "/Data/Textures/Wood.PNG", root + "/Data/Textures/Wood.PNG" },
        { root + "\\DATA\\textures\\", root + "/Data/Textures/" },
        // What matches nothing is kept as written, below what was found.
        { root + "\\data\\textures\\New.png", root + "/Data/Textures/New.png" },
        { root + "\\data\\Missing\\Wood.png", root + "/Data/Missing/Wood.png" },
        { root + "/Data/./textures/../TEXTURES/wood.png", root + "/Data/./Textures/../Textures/Wood.PNG" },
    };
    // EXPECT instead of ASSERT lets the loop finish, so the folder below is removed even when a
    // case fails.
    for (const Case& c : cases)
        EXPECT_EQ(NuDataPath::Resolve(c.data.c_str()), c.resolved) << c.data;
    std::system(("rm -rf '" + root + "'").c_str());
}

// A leaf name may hold no separator of either kind and no drive colon. Two dots in a row are
// refused even inside a name, as in "a..b", while a single leading dot is allowed.
TEST(NuDataPath, LeafNamesStayInTheirFolder)
{
    struct Case
    {
        const char* name;
        bool safe;
    };
    const Case cases[] = {
        { "texture.bmp", true }, { "a..b", false },      { "..", false },
        { ".", false },          { "", false },          { "../up", false },
        { "sub/file", false },   { "sub\\file", false }, { "/etc/passwd", false },
        { "C:file", false },     { "C:\\file", false },  { ".hidden", true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NuDataPath::IsSafeLeafName(c.name), c.safe) << c.name;
    EXPECT_FALSE(NuDataPath::IsSafeLeafName(nullptr));
}
