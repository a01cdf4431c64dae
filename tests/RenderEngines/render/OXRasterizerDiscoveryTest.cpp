/*
 * Checks how rasterizer libraries are found in a folder, loaded and listed, with fixture folders
 * standing for the different cases. A discovery scans once: it lists what it finds, or the NULL
 * rasterizer if it finds nothing usable, and later scans leave the list alone. For that reason the
 * tests use a fresh local object per scan, apart from the last, which works on the discovery
 * shared by the whole process.
 */
#include "OXRasterizer.h"
#include "OXRasterizerDiscovery.h"
#include "OXRasterizerDriver.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// The build supplies this path. The tests append subfolders with a leading slash.
const std::string FixtureFolder = OX_RASTERIZER_FIXTURE_DIR;

bool IsNullRasterizerList(const OXRasterizerDiscovery& discovery)
{
    // The count is tested first so that entry 0 is not read from an empty list. A null handle
    // tells the built-in rasterizer from one loaded out of a library.
    return discovery.GetRasterizerInfoCount() == 1 &&
           std::string(discovery.GetRasterizerInfo(0)->Description.CStr()) == "NULL Rasterizer" &&
           !discovery.GetRasterizerInfo(0)->LibraryHandle;
}

} // namespace

TEST(OXRasterizerDiscoveryTest, FindsRasterizerInSubFolderAndStartsIt)
{
    OXRasterizerDiscovery discovery;
    discovery.DiscoverRasterizers((FixtureFolder + "/WithRasterizer/").c_str());
    ASSERT_EQ(discovery.GetRasterizerInfoCount(), 1);
    OXRasterizerInfo* info = discovery.GetRasterizerInfo(0);
    EXPECT_STREQ(info->Description.CStr(), "Fixture DX9 Rasterizer");
    EXPECT_NE(info->LibraryHandle, nullptr);
    // Searched for as a part, because the stored name may have a folder in front.
    EXPECT_NE(std::string(info->DllName.CStr()).find("OXFixtureDX9Rasterizer.so"), std::string::npos);
    ASSERT_NE(info->StartFunction, nullptr);
    OXRasterizer* rasterizer = info->StartFunction(nullptr);
    ASSERT_NE(rasterizer, nullptr);
    ASSERT_EQ(rasterizer->GetDriverCount(), 1);
    EXPECT_STREQ(rasterizer->GetDriver(0)->m_Desc.CStr(), "Fixture Driver");
    EXPECT_EQ(rasterizer->CreateObjectIndex(OX_RASTERIZER_OBJ_VERTEXBUFFER), 256);
    // The rasterizer came from the library's start function, so it goes back through the same
    // entry's close function while the library is still loaded.
    info->CloseFunction(rasterizer);
}

TEST(OXRasterizerDiscoveryTest, FallsBackToNullRasterizer)
{
    // These include a folder with no library, one whose library lacks the needed export, and one
    // that does not exist. Each must end in the same one-entry list.
    const std::string folders[] = {FixtureFolder + "/Empty/", FixtureFolder + "/NoExport/",
                                   FixtureFolder + "/Missing/", ""};
    for (const std::string& folder : folders) {
        OXRasterizerDiscovery discovery;
        discovery.DiscoverRasterizers(folder.c_str());
        EXPECT_TRUE(IsNullRasterizerList(discovery)) << folder;
        // A scan that finds nothing still counts as done, so it will not be repeated.
        EXPECT_TRUE(discovery.IsDiscoveryDone());
    }
}

TEST(OXRasterizerDiscoveryTest, SecondDiscoveryDoesNotScanAgain)
{
    OXRasterizerDiscovery discovery;
    discovery.DiscoverRasterizers((FixtureFolder + "/Empty/").c_str());
    // This folder holds a working library, so a second scan would show up as a changed list.
    discovery.DiscoverRasterizers((FixtureFolder + "/WithRasterizer/").c_str());
    EXPECT_TRUE(IsNullRasterizerList(discovery));
}

TEST(OXRasterizerDiscoveryTest, SameModuleReachedTwiceIsListedOnce)
{
    // A second name for the same module, found by the scan beside the first.
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folder.
    // Anything left under that name is removed first, as copy_file would fail on an existing file.
    const fs::path linked = fs::temp_directory_path() / ("OXRasterizerLinked" + std::to_string(getpid()));
    fs::remove_all(linked);
    fs::create_directories(linked / "Sub");
    const fs::path target = fs::path(FixtureFolder) / "WithRasterizer/Sub/OXFixtureDX9Rasterizer.so";
    fs::copy_file(target, linked / "Sub/OXFixtureDX9Rasterizer.so");
    // The link sits in the top folder and the real file in Sub, so one scan meets the module under
    // two paths.
    fs::create_symlink(linked / "Sub/OXFixtureDX9Rasterizer.so", linked / "AliasDX9Rasterizer.so");

    OXRasterizerDiscovery discovery;
    discovery.DiscoverRasterizers(linked.string().c_str());
    EXPECT_EQ(discovery.GetRasterizerInfoCount(), 1);
    // Loading a listed module directly must not add it again either.
    discovery.LoadRasterizerPlugin((linked / "Sub/OXFixtureDX9Rasterizer.so").string().c_str());
    EXPECT_EQ(discovery.GetRasterizerInfoCount(), 1);
    discovery.LoadRasterizerPlugin("");
    discovery.LoadRasterizerPlugin(nullptr);
    // A library without the needed export is refused, and a failed direct load adds no NULL
    // rasterizer as a failed scan would.
    discovery.LoadRasterizerPlugin((FixtureFolder + "/NoExport/OXNoExportDX9Rasterizer.so").c_str());
    EXPECT_EQ(discovery.GetRasterizerInfoCount(), 1);
    // The checks above are EXPECTs, so a failed one still reaches this cleanup. On POSIX systems a
    // loaded library stays usable after its file is deleted, so the discovery may outlive the
    // folder.
    fs::remove_all(linked);
}

TEST(OXRasterizerDiscoveryTest, ReleasedLibrariesLeaveNoCallableFunctions)
{
    OXRasterizerDiscovery discovery;
    discovery.DiscoverRasterizers((FixtureFolder + "/WithRasterizer").c_str());
    ASSERT_EQ(discovery.GetRasterizerInfoCount(), 1);
    // Released twice on purpose: the second call finds the handles already cleared and must do
    // nothing.
    discovery.ReleaseLibraries();
    discovery.ReleaseLibraries();
    // Releasing keeps the entry but clears its handle and start function, since a kept pointer
    // would lead into unloaded code. Callers must test StartFunction before using it.
    const OXRasterizerInfo* info = discovery.GetRasterizerInfo(0);
    EXPECT_EQ(info->LibraryHandle, nullptr);
    EXPECT_EQ(info->StartFunction, nullptr);
    discovery.DropRasterizerInfo(0);
    EXPECT_EQ(discovery.GetRasterizerInfoCount(), 0);
    // Dropping the last entry does not reopen the discovery: no scan follows and no NULL
    // rasterizer is added, so the list stays empty.
    discovery.DiscoverRasterizers((FixtureFolder + "/WithRasterizer").c_str());
    EXPECT_EQ(discovery.GetRasterizerInfoCount(), 0);
}

TEST(OXRasterizerDiscoveryTest, ProcessDiscoveryScansTheLibrarysOwnFolder)
{
    // Linked into the test program, the library's folder is the program's;
    // the fixtures lie below it.
    OXRasterizerDiscovery& discovery = GetRasterizerDiscovery();
    // A process discovers once: a fixture that ran before in this process
    // has already made it, in a folder of its own.
    if (discovery.IsDiscoveryDone())
        GTEST_SKIP() << "the process's discovery was made by an earlier test";
    DiscoverRasterizers();
    EXPECT_TRUE(discovery.IsDiscoveryDone());
    // A lower bound, because the program's folder may hold other rasterizers. ASSERT guards the
    // read of entry 0 below.
    ASSERT_GE(discovery.GetRasterizerInfoCount(), 1);
    EXPECT_STREQ(discovery.GetRasterizerInfo(0)->Description.CStr(), "Fixture DX9 Rasterizer");
    const int count = discovery.GetRasterizerInfoCount();
    // The free function obeys the same rule of one scan, so a repeated call must not add entries.
    DiscoverRasterizers();
    EXPECT_EQ(discovery.GetRasterizerInfoCount(), count);
}
