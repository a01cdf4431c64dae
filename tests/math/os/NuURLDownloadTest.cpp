/*
 * Checks that a URL or path naming a local file is answered with the path of that file, and that
 * other input fails with a distinct code. The fixture creates one real file in a temporary folder,
 * and the tests name it in several spellings. Each call is judged by its result and by what it
 * left in the caller's buffer.
 */
#include "NuURLDownload.h"

#include "NuEscapeURL.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

namespace {

class NuURLDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/NuURLDownloadXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The space in the folder name gives the escaping something to change.
        mkdir((m_Folder + "/My Files").c_str(), 0777);
        m_File = m_Folder + "/My Files/a.txt";
        std::ofstream(m_File) << "content";
    }
    void TearDown() override { std::system(("rm -rf '" + m_Folder + "'").c_str()); }
    std::string m_Folder;
    std::string m_File;
};

} // namespace

TEST_F(NuURLDownloadTest, LocalFilesAndFileUrlsGiveTheLocalFile)
{
    XString escaped;
    ASSERT_EQ(NuEscapeURL(m_File.c_str(), escaped), 0u);
    // Four spellings of one file: plain path, escaped path, file URL, and a file URL whose scheme
    // and path differ in case. The answer is the name as it stands on disk each time.
    const std::string urls[] = {
        m_File,
        escaped.CStr(),
        "file://" + m_File,
        "FILE://" + m_Folder + "/my files/A.TXT",
    };
    for (const std::string& url : urls) {
        // Old text in the buffer shows whether the call really wrote its answer.
        char file[512] = "stale";
        EXPECT_EQ(NuURLDownloadToCacheFile(url.c_str(), file, sizeof file), NU_S_OK) << url;
        EXPECT_EQ(std::string(file), m_File) << url;
    }
}

TEST_F(NuURLDownloadTest, EverythingElseFailsClearly)
{
    struct Case
    {
        std::string url;
        int size;
        unsigned result;
    };
    // Web addresses are refused by their protocol, while a folder counts as not found just like an
    // absent file. The last case names a good file, but 4 bytes cannot hold its path.
    const Case cases[] = {
        { "http://example.com/a.txt", 512, NU_INET_E_UNKNOWN_PROTOCOL },
        { "https://example.com/a.txt", 512, NU_INET_E_UNKNOWN_PROTOCOL },
        { "file://" + m_Folder + "/missing.txt", 512, NU_INET_E_RESOURCE_NOT_FOUND },
        { "file://" + m_Folder, 512, NU_INET_E_RESOURCE_NOT_FOUND },
        { m_File, 4, NU_E_INSUFFICIENT_BUFFER },
    };
    for (const Case& c : cases) {
        char file[512] = "stale";
        EXPECT_EQ(NuURLDownloadToCacheFile(c.url.c_str(), file, c.size), c.result) << c.url;
        // A failure with a usable buffer leaves an empty string, so a caller cannot mistake old
        // text for a path.
        EXPECT_STREQ(file, "") << c.url;
    }
}

TEST_F(NuURLDownloadTest, BadBufferIsRefusedWithoutTouchingIt)
{
    char file[16] = "stale";
    // With a size of 0 or less there is no room even for a closing zero, so here the old text
    // stays, unlike in the failures above.
    EXPECT_EQ(NuURLDownloadToCacheFile(m_File.c_str(), file, 0), NU_E_INVALIDARG);
    EXPECT_EQ(NuURLDownloadToCacheFile(m_File.c_str(), file, -5), NU_E_INVALIDARG);
    EXPECT_STREQ(file, "stale");
    EXPECT_EQ(NuURLDownloadToCacheFile(m_File.c_str(), nullptr, 16), NU_E_INVALIDARG);
}
