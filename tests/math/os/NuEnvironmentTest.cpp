/*
 * Checks environment variables, the library search list, and module handles and names. Setting a
 * variable and adding a search folder change state shared by the whole process, so the variable is
 * removed at the end of its test, and the search list is checked only at its front and its last
 * character.
 */
#include "NuEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>

#include <unistd.h>

TEST(NuEnvironment, VariablesReadOnlyWhenSetAndNotEmpty)
{
    // The old text shows whether a failed read empties the output: value is set to "stale" again
    // before the later reads that must return 0 and leave nothing behind.
    XString value("stale");
    ASSERT_EQ(NuSetEnvironmentVariable("NU_ENVIRONMENT_TEST", "some value"), 1);
    EXPECT_EQ(NuGetEnvironmentVariable("NU_ENVIRONMENT_TEST", value), 1);
    EXPECT_STREQ(value.CStr(), "some value");

    ASSERT_EQ(NuSetEnvironmentVariable("NU_ENVIRONMENT_TEST", ""), 1);
    value = "stale";
    EXPECT_EQ(NuGetEnvironmentVariable("NU_ENVIRONMENT_TEST", value), 0);
    EXPECT_STREQ(value.CStr(), "");

    // A null value removes the variable, whereas the empty text above leaves it set. Both read
    // back as 0.
    ASSERT_NE(NuSetEnvironmentVariable("NU_ENVIRONMENT_TEST", nullptr), 0);
    EXPECT_EQ(std::getenv("NU_ENVIRONMENT_TEST"), nullptr);
    value = "stale";
    EXPECT_EQ(NuGetEnvironmentVariable("NU_ENVIRONMENT_TEST", value), 0);
    EXPECT_STREQ(value.CStr(), "");
    EXPECT_EQ(NuGetEnvironmentVariable(nullptr, value), 0);

    // Longer than an XString holds.
    ASSERT_EQ(NuSetEnvironmentVariable("NU_ENVIRONMENT_TEST", std::string(70000, 'x').c_str()), 1);
    // A value of 70000 characters is reported as a failure with an empty result, not cut short.
    value = "stale";
    EXPECT_EQ(NuGetEnvironmentVariable("NU_ENVIRONMENT_TEST", value), 0);
    EXPECT_STREQ(value.CStr(), "");
    NuSetEnvironmentVariable("NU_ENVIRONMENT_TEST", nullptr);
}

TEST(NuEnvironment, SearchFoldersGoInFrontEachTimeWithoutLengthLimitAndLeavePathAlone)
{
    const std::string pathBefore = std::getenv("PATH") ? std::getenv("PATH") : "";
    const std::string longFolder = "/" + std::string(5000, 'f');
    // Each folder goes in front, so the list begins "/opt/first;", then the long folder, then
    // "/opt/first;" again: a repeated folder is neither dropped nor moved.
    NuAddLibrarySearchPath("/opt/first");
    NuAddLibrarySearchPath(longFolder.c_str());
    NuAddLibrarySearchPath("/opt/first");
    const std::string list = NuGetLibrarySearchPath();
    // "/opt/first" has 10 characters, and the separator makes 11.
    EXPECT_EQ(list.substr(0, 11), "/opt/first;");
    EXPECT_NE(list.find(";" + longFolder + ";/opt/first;"), std::string::npos);
    EXPECT_EQ(list.back(), ';');
    const std::string pathAfter = std::getenv("PATH") ? std::getenv("PATH") : "";
    EXPECT_EQ(pathAfter, pathBefore) << "PATH serves the shell; ';' lists would corrupt it";
}

TEST(NuEnvironment, ModuleNamesOfTheProgramAndOfNuMath)
{
    char expected[PATH_MAX];
    // readlink does not terminate the text, so one byte is held back for the zero written below.
    const ssize_t length = readlink("/proc/self/exe", expected, sizeof expected - 1);
    ASSERT_GT(length, 0);
    expected[length] = 0;

    char name[PATH_MAX];
    // The result counts characters without the terminator.
    EXPECT_EQ(NuGetModuleFileName(nullptr, name, sizeof name), static_cast<uint64_t>(length));
    EXPECT_STREQ(name, expected);
    EXPECT_EQ(NuGetModuleFileName(NuGetModuleHandle(nullptr), name, sizeof name), static_cast<uint64_t>(length));
    EXPECT_EQ(NuGetModuleFileName(nullptr, nullptr, 10), 0u);
    EXPECT_EQ(NuGetModuleFileName(nullptr, name, 0), 0u);
    // Cut to fit: the size comes back and the text is terminated.
    EXPECT_EQ(NuGetModuleFileName(nullptr, name, 5), 5u);
    // A buffer of 5 holds 4 characters and the terminator, yet 5 is returned. A result equal to
    // the buffer size therefore means the name was cut.
    EXPECT_EQ(std::string(name), std::string(expected, 4));

    // The address of a function in the library leads to the library's handle, against which the
    // lookups by name are compared.
    void* numath = NuGetModuleHandleFromAddress(reinterpret_cast<void*>(&NuGetOs));
    ASSERT_NE(numath, nullptr);
    EXPECT_EQ(NuGetModuleHandle("libNuMath.so"), numath);
    // The Windows name finds the library although its file is called libNuMath.so, and the next
    // lookup shows that case does not matter.
    EXPECT_EQ(NuGetModuleHandle("NuMath.dll"), numath) << "the name the engine writes";
    EXPECT_EQ(NuGetModuleHandle("LIBNUMATH.SO"), numath);
    ASSERT_GT(NuGetModuleFileName(numath, name, sizeof name), 0u);
    const std::string numathName = name;
    // Only the part from the last slash is compared, since the folder depends on where the library
    // was built or installed.
    EXPECT_EQ(numathName.substr(numathName.rfind('/')), "/libNuMath.so");
    EXPECT_EQ(NuGetModuleHandle("NotLoaded.dll"), nullptr);
    EXPECT_EQ(NuGetModuleHandle(""), nullptr);
}

TEST(NuEnvironment, OperatingSystemIsNoneOfTheWindowsKinds) { EXPECT_EQ(NuGetOs(), NU_OS_UNKNOWN); }
