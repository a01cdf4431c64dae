/*
 * Checks how OXPathMaker glues drive, directory, name and extension into one path. Backslashes
 * become slashes, a dot is added before an extension that lacks one, and no separator is put
 * between directory and name, so "dir" and "name" give "dirname". Null parts count as empty.
 */
#include "OXPathMaker.h"

#include <gtest/gtest.h>

#include <string>

TEST(OXPathMaker, JoinsPartsWithForwardSlashes)
{
    struct Case
    {
        const char* drive;
        const char* dir;
        const char* name;
        const char* extension;
        const char* path;
    };
    const Case cases[] = {
        { "C:", "\\data\\", "file", "txt", "C:/data/file.txt" },
        { "C:", "\\data\\", "file", ".txt", "C:/data/file.txt" },
        { "C:", "\\data\\", "file", "", "C:/data/file" },
        { nullptr, "/usr/lib/", "module", nullptr, "/usr/lib/module" },
        { nullptr, "a\\b/", "c", "tar.gz", "a/b/c.tar.gz" },
        { "", "dir", "name", "x", "dirname.x" },
        { nullptr, nullptr, nullptr, nullptr, "" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(OXPathMaker(c.drive, c.dir, c.name, c.extension).GetFileName(), c.path) << c.path;
}

TEST(OXPathMaker, CutsAt259Characters)
{
    const std::string dir(200, 'd');
    const std::string name(100, 'n');
    const OXPathMaker maker(nullptr, dir.c_str(), name.c_str(), "ext");
    const std::string path = maker.GetFileName();
    // The 200 directory characters leave room for 59 of the 100 name characters, so nothing of the
    // extension fits.
    EXPECT_EQ(path.size(), 259u);
    EXPECT_EQ(path, dir + name.substr(0, 59));

    OXPathMaker copy = maker;
    EXPECT_EQ(std::string(copy.GetFileName()), path);
}
