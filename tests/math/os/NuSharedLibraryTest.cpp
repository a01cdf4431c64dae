/*
 * Checks loading of shared libraries through a wrapper object, together with the lookup of module
 * handles and the search path. The tests use small fixture modules and observe through
 * NuGetModuleHandle whether a module is still in the process. Because loaded modules and search
 * folders belong to the whole process, each test releases what it loaded. The last test compares
 * the floating-point control state before and after a load, with the wrapper and then with plain
 * dlopen.
 */
#include "NuSharedLibrary.h"

#include "NuEnvironment.h"
#include "NuFPUControl.h"

#include <gtest/gtest.h>

#include <string>

#include <dlfcn.h>
#include <fpu_control.h>
#include <xmmintrin.h>

namespace {

// The fixture modules lie in "fixtures" beside the test program.
std::string FixtureFolder()
{
    char program[4096];
    if (!NuGetModuleFileName(nullptr, program, sizeof program))
        return std::string();
    std::string folder = program;
    // Keeps the path up to and including the last slash, so "/a/b/test" becomes "/a/b/fixtures".
    // Without a slash, npos + 1 wraps to 0 and the result is just "fixtures".
    return folder.substr(0, folder.rfind('/') + 1) + "fixtures";
}

std::string Fixture(const char* name) { return FixtureFolder() + "/" + name; }

using AddFunction = int (*)(int, int);
using CountFunction = int (*)();

} // namespace

TEST(NuSharedLibrary, LoadsAModuleAndCallsItsExports)
{
    NuSharedLibrary library;
    void* module = library.Load(Fixture("NuFixtureLibrary.so").c_str());
    ASSERT_NE(module, nullptr);
    auto add = reinterpret_cast<AddFunction>(library.GetFunctionPtr("NuFixtureAdd"));
    auto count = reinterpret_cast<CountFunction>(library.GetFunctionPtr("NuFixtureCallCount"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(add(2, 40), 42);
    EXPECT_EQ(add(-1, 1), 0);
    // The two calls above give 2, which relies on the module being freshly loaded: a copy left
    // over from another test would bring its earlier calls along.
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(library.GetFunctionPtr("NoSuchExport"), nullptr);
    EXPECT_EQ(library.GetFunctionPtr(nullptr), nullptr);

    char name[4096];
    ASSERT_GT(NuGetModuleFileName(module, name, sizeof name), 0u);
    EXPECT_EQ(std::string(name), Fixture("NuFixtureLibrary.so"));
    EXPECT_EQ(NuGetModuleHandle("NuFixtureLibrary.so"), module);
    // The same module is found under its ".dll" name, because the suffix is translated for lookups
    // as it is for loading.
    EXPECT_EQ(NuGetModuleHandle("NuFixtureLibrary.dll"), module);
    EXPECT_EQ(NuGetModuleHandleFromAddress(reinterpret_cast<void*>(add)), module);
    // This drops the last hold on the module and unloads it, so add and count must not be called
    // from here on.
    library.ReleaseLibrary();
    EXPECT_EQ(library.GetFunctionPtr("NuFixtureAdd"), nullptr);
    EXPECT_EQ(NuGetModuleHandle("NuFixtureLibrary.so"), nullptr);
}

TEST(NuSharedLibrary, EmptyWrapperAndFailedLoadHoldNothing)
{
    NuSharedLibrary library;
    EXPECT_EQ(library.GetFunctionPtr("NuFixtureAdd"), nullptr);
    // Releasing a wrapper that holds nothing has to be harmless.
    library.ReleaseLibrary();
    EXPECT_EQ(library.Load(nullptr), nullptr);
    EXPECT_EQ(library.Load(Fixture("Missing.so").c_str()), nullptr);
    EXPECT_EQ(library.Load("NoSuchLibraryAnywhere.dll"), nullptr);
    EXPECT_EQ(library.GetModule(), nullptr);
}

TEST(NuSharedLibrary, AttachOverAHeldModuleKeepsItLoaded)
{
    NuSharedLibrary loader;
    void* module = loader.Load(Fixture("NuFixtureLibrary.so").c_str());
    ASSERT_NE(module, nullptr);
    NuSharedLibrary other;
    other.Attach(module);
    // Attaching null makes the loader let go of the module without unloading it. From here the
    // second wrapper is the one that has to release it.
    loader.Attach(nullptr);
    EXPECT_EQ(NuGetModuleHandle("NuFixtureLibrary.so"), module);
    auto add = reinterpret_cast<AddFunction>(other.GetFunctionPtr("NuFixtureAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(1, 2), 3);
    // Released through a fresh wrapper, as the engine releases plug-ins.
    other.ReleaseLibrary();
    EXPECT_EQ(NuGetModuleHandle("NuFixtureLibrary.so"), nullptr);
}

TEST(NuSharedLibrary, BareNamesAreFoundInAddedSearchFolders)
{
    NuSharedLibrary library;
    // The list is process-wide: only a first run sees it without the folder.
    if (NuGetLibrarySearchPath().find(FixtureFolder()) == std::string::npos) {
        // A bare name is not looked up beside the test program by itself; the folder has to be
        // added first.
        EXPECT_EQ(library.Load("NuFixtureLibrary.so"), nullptr);
    }
    NuAddLibrarySearchPath(FixtureFolder().c_str());
    // ".dll" names stand for the platform's suffix.
    ASSERT_NE(library.Load("NuFixtureLibrary.dll"), nullptr);
    EXPECT_NE(library.GetFunctionPtr("NuFixtureAdd"), nullptr);
    library.ReleaseLibrary();
}

TEST(NuSharedLibrary, FastMathModuleLeavesTheLoadersFloatingPointStateAlone)
{
    // Starts from a known state, so that the comparison does not depend on what earlier tests left
    // behind.
    NuSetBaseFPUControlWord();
    const unsigned mxcsrBefore = _mm_getcsr();
    fpu_control_t x87Before;
    _FPU_GETCW(x87Before);

    NuSharedLibrary library;
    ASSERT_NE(library.Load(Fixture("NuFixtureFastMath.so").c_str()), nullptr);
    fpu_control_t x87After;
    _FPU_GETCW(x87After);
    EXPECT_EQ(_mm_getcsr(), mxcsrBefore);
    EXPECT_EQ(x87After, x87Before);
    using SumFunction = float (*)(float);
    auto sum = reinterpret_cast<SumFunction>(library.GetFunctionPtr("NuFixtureFlushedSum"));
    ASSERT_NE(sum, nullptr);
    // 1e-40 lies below the smallest normal float, about 1.18e-38. If denormals were flushed to
    // zero, the sum would be 0 and the check would fail.
    EXPECT_GT(sum(1e-40f), 0.0f) << "denormals still kept";
    // The module has to be unloaded before the next load. While it stayed in the process, dlopen
    // would just return it again without running its start-up code.
    library.ReleaseLibrary();

    // Loaded without the guard, the same module does change the state, so
    // the comparison above shows the guard at work.
    void* raw = dlopen(Fixture("NuFixtureFastMath.so").c_str(), RTLD_NOW);
    ASSERT_NE(raw, nullptr);
    // The start-up code runs inside dlopen on the calling thread, and the control register belongs
    // to that thread, so the change is visible here.
    EXPECT_NE(_mm_getcsr(), mxcsrBefore);
    // Puts both control words back, because later tests run on this same thread.
    _mm_setcsr(mxcsrBefore);
    _FPU_SETCW(x87Before);
    dlclose(raw);
}
