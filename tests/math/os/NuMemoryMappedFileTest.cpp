/*
 * Checks that a file is mapped into memory whole and that a failed mapping names its step. Each
 * test works on real files in a temporary folder of its own, which the fixture creates beforehand
 * and removes afterwards. The mapping happens in the constructor, so the tests read its outcome
 * from the object: error type, validity, base address and size.
 */
#include "NuMemoryMappedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class NuMemoryMappedFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/NuMemoryMappedFileXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_Folder + "'").c_str()); }
    std::string Write(const char* name, const std::string& content)
    {
        const std::string path = m_Folder + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the content is in the file
        // before a test maps it.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::string m_Folder;
};

} // namespace

TEST_F(NuMemoryMappedFileTest, MapsTheWholeFile)
{
    // The explicit length keeps the zero byte and what follows it: 6 + 1 + 4 = 11. Without it the
    // string would end after "header".
    const std::string path = Write("data.bin", std::string("header\0body", 11));
    NuMemoryMappedFile file(path.c_str());
    ASSERT_EQ(file.GetErrorType(), NUMMF_NOERROR);
    EXPECT_EQ(file.IsValid(), 1);
    EXPECT_EQ(file.GetFileSize(), 11u);
    ASSERT_NE(file.GetBase(), nullptr);
    EXPECT_EQ(std::memcmp(file.GetBase(), "header\0body", 11), 0);
}

TEST_F(NuMemoryMappedFileTest, FailuresTellTheStepThatFailed)
{
    Write("empty.bin", "");
    mkdir((m_Folder + "/folder").c_str(), 0777);
    struct Case
    {
        std::string path;
        NuMMF_Error error;
    };
    // The first three fail when the file is opened. The empty file does open, but a mapping of
    // zero length is not possible, so it fails one step later.
    const Case cases[] = {
        { m_Folder + "/missing.bin", NUMMF_FILEERROR },
        { m_Folder + "/folder", NUMMF_FILEERROR },
        { "", NUMMF_FILEERROR },
        { m_Folder + "/empty.bin", NUMMF_MAPPINGERROR },
    };
    for (const Case& c : cases) {
        NuMemoryMappedFile file(c.path.c_str());
        EXPECT_EQ(file.GetErrorType(), c.error) << c.path;
        EXPECT_EQ(file.IsValid(), 0) << c.path;
        EXPECT_EQ(file.GetBase(), nullptr) << c.path;
    }
    NuMemoryMappedFile none(nullptr);
    EXPECT_EQ(none.GetErrorType(), NUMMF_FILEERROR);
}

TEST_F(NuMemoryMappedFileTest, DataPathsAreResolved)
{
    mkdir((m_Folder + "/Data").c_str(), 0777);
    Write("Data/Level.CMO", "abc");
    // Differs from the name on disk in its separators and in the case of "Data" and "Level.CMO",
    // yet has to find the same file.
    const std::string windowsStyle = m_Folder + "\\data\\level.cmo";
    NuMemoryMappedFile file(windowsStyle.c_str());
    ASSERT_EQ(file.IsValid(), 1);
    EXPECT_EQ(file.GetFileSize(), 3u);
}
