/*
 * Checks how OXPathSplitter cuts a path into drive, directory, name and extension. The directory
 * keeps its trailing separator with backslashes turned into slashes, the extension keeps its dot,
 * and absent parts read as empty strings.
 */
#include "OXPathSplitter.h"

#include <gtest/gtest.h>

#include <string>

TEST(OXPathSplitter, SplitsEitherSeparator)
{
    struct Case
    {
        const char* path;
        const char* drive;
        const char* dir;
        const char* name;
        const char* extension;
    };
    // The last dot after the last separator starts the extension unless it opens the name:
    // "file.tar.gz" yields ".gz", ".profile" has none, and the dot in "dir.d" is ignored. A digit
    // before the colon makes no drive, so "1:abc" is all name.
    const Case cases[] = {
        { "C:\\data\\file.tar.gz", "C:", "/data/", "file.tar", ".gz" },
        { "C:/data/file.tar.gz", "C:", "/data/", "file.tar", ".gz" },
        { "dir.d/readme", "", "dir.d/", "readme", "" },
        { "dir.d\\readme", "", "dir.d/", "readme", "" },
        { ".profile", "", "", ".profile", "" },
        { "a.", "", "", "a", "." },
        { "a/b\\c.x", "", "a/b/", "c", ".x" },
        { "a\\b/c.x", "", "a/b/", "c", ".x" },
        { "c:", "c:", "", "", "" },
        { "c:name.ext", "c:", "", "name", ".ext" },
        { "/usr/lib/", "", "/usr/lib/", "", "" },
        { "/home/u/.cfg/x", "", "/home/u/.cfg/", "x", "" },
        { "1:abc", "", "", "1:abc", "" },
        { "", "", "", "", "" },
    };
    for (const Case& c : cases) {
        const OXPathSplitter splitter(c.path);
        EXPECT_STREQ(splitter.GetDrive(), c.drive) << c.path;
        EXPECT_STREQ(splitter.GetDir(), c.dir) << c.path;
        EXPECT_STREQ(splitter.GetName(), c.name) << c.path;
        EXPECT_STREQ(splitter.GetExtension(), c.extension) << c.path;
    }
    const OXPathSplitter none(nullptr);
    EXPECT_STREQ(none.GetName(), "");
}

TEST(OXPathSplitter, CutsEachPartAt255Characters)
{
    const std::string dir = std::string(300, 'd') + "/";
    const std::string name(300, 'n');
    const std::string extension = "." + std::string(300, 'e');
    const OXPathSplitter splitter((dir + name + extension).c_str());
    // Parts are cut separately: the 301-character directory loses its closing slash, and the
    // extension keeps its dot plus 254 letters.
    EXPECT_EQ(std::string(splitter.GetDir()), dir.substr(0, 255));
    EXPECT_EQ(std::string(splitter.GetName()), name.substr(0, 255));
    EXPECT_EQ(std::string(splitter.GetExtension()), extension.substr(0, 255));
}
