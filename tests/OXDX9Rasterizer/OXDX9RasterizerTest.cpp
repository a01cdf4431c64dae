// The plug-in entry, start and close, the shared D3DX library and the
// stage-blend table.
#include "DX9RasterizerFixture.h"

#include "NuEnvironment.h"
#include "NuSharedLibrary.h"
#include "OXRasterizerTypes.h"

#include <set>
#include <string>

namespace {

// These tests run the rasterizer both through the plug-in's exported entry point and by calling
// the class directly, over a recording Direct3D layer or one whose creation is made to fail. They
// check what Start and Close leave behind: return values, the Direct3D pointer and the reference
// count of the shared D3DX functions. That count and the Direct3D factory hook outlive a single
// rasterizer, so each test that sets the hook puts it back to null. NoDirect3D is the factory that
// stands for a machine without Direct3D.
IDirect3D9* NoDirect3D(UINT)
{
    return nullptr;
}

// Names the file of the module that contains an address, which shows the library a function
// pointer really came from. If the module or its name cannot be found the result is an empty
// string, so a path comparison fails instead of reading a null pointer.
std::string ModuleFileOf(const void* address)
{
    char path[4096] = {};
    void* module = NuGetModuleHandleFromAddress(address);
    if (!module || NuGetModuleFileName(module, path, sizeof(path)) == 0)
        return {};
    return path;
}

class OXDX9RasterizerTest : public DX9RecordingFixture
{
};

TEST_F(OXDX9RasterizerTest, PluginEntryStartsAndClosesARasterizerOnTheLayer)
{
    NuSharedLibrary plugin;
    ASSERT_NE(plugin.Load(OX_RUNTIME_DIR "/RenderEngines/OXDX9Rasterizer.dll"), nullptr);
    auto getInfo = reinterpret_cast<OXRasterizerGetInfoFunction>(plugin.GetFunctionPtr("OXRasterizerGetInfo"));
    ASSERT_NE(getInfo, nullptr);
    EXPECT_EQ(plugin.GetFunctionPtr("StartDX9Rasterizer"), nullptr) << "only the entry point is exported";
    OXRasterizerInfo info;
    getInfo(&info);
    EXPECT_STREQ(info.Description.CStr(), "DirectX 9 Rasterizer");
    ASSERT_NE(info.StartFunction, nullptr);
    ASSERT_NE(info.CloseFunction, nullptr);
    {
        // The rasterizer is started and closed inside this block, so it does not outlive the
        // recording layer it runs on.
        RecordingDirect3D9Scope scope;
        OXRasterizer* rasterizer = info.StartFunction(nullptr);
        ASSERT_NE(rasterizer, nullptr);
        EXPECT_EQ(rasterizer->GetDriverCount(), 1);
        info.CloseFunction(rasterizer);
        // Closing a null rasterizer has to be harmless, because a failed start hands the caller
        // null.
        info.CloseFunction(nullptr);
    }
    {
        RecordingDirect3D9Scope scope(std::vector<NuD3D9AdapterProfile>{});
        EXPECT_EQ(info.StartFunction(nullptr), nullptr) << "no adapter gives no driver";
    }
    // With this factory the start fails for want of Direct3D itself, while the block above fails
    // for want of an adapter.
    NuD3D9TestHooks::SetDirect3DFactory(&NoDirect3D);
    EXPECT_EQ(info.StartFunction(nullptr), nullptr);
    NuD3D9TestHooks::SetDirect3DFactory(nullptr);
    plugin.ReleaseLibrary();
}

TEST_F(OXDX9RasterizerTest, CloseAfterAFailedDirect3DCreationReleasesNothing)
{
    NuD3D9TestHooks::SetDirect3DFactory(&NoDirect3D);
    OXDX9Rasterizer rasterizer;
    EXPECT_EQ(rasterizer.Start(nullptr), 0);
    NuD3D9TestHooks::SetDirect3DFactory(nullptr);
    EXPECT_EQ(rasterizer.m_Direct3D, nullptr);
    EXPECT_EQ(D3DXFunctions.References.load(), 0) << "no D3DX reference is taken without Direct3D";
    // Close is called on a rasterizer that never started, and again at the end, so it has to cope
    // with members that are still null.
    rasterizer.Close();
    EXPECT_EQ(rasterizer.m_Started, 0);
    EXPECT_EQ(rasterizer.m_D3DXLibrary, nullptr);
    EXPECT_EQ(rasterizer.GetDriverCount(), 0);
    rasterizer.Close();
}

TEST_F(OXDX9RasterizerTest, StartWithoutUsableAdapterClosesAndGivesD3DXBack)
{
    m_Adapters.clear();
    m_Scope = std::make_unique<RecordingDirect3D9Scope>(m_Adapters);
    OXDX9Rasterizer rasterizer;
    EXPECT_EQ(rasterizer.Start(nullptr), 0);
    // Close is not called here, so Start has to undo its own partial work before it returns 0.
    EXPECT_EQ(rasterizer.m_Started, 0);
    EXPECT_EQ(rasterizer.m_Direct3D, nullptr);
    EXPECT_EQ(D3DXFunctions.References.load(), 0);
    EXPECT_FALSE(D3DXFunctions.IsLoaded());
}

TEST_F(OXDX9RasterizerTest, TwoRasterizersShareD3DXUntilTheSecondCloses)
{
    m_Scope = std::make_unique<RecordingDirect3D9Scope>(m_Adapters);
    OXDX9Rasterizer first;
    OXDX9Rasterizer second;
    ASSERT_EQ(first.Start(nullptr), 1);
    ASSERT_EQ(second.Start(nullptr), 1);
    ASSERT_TRUE(D3DXFunctions.IsLoaded()) << "the build tree's d3dx9_43 is beside the engine";
    // The address of a loaded function tells which file was mapped, which a successful load alone
    // would not.
    EXPECT_EQ(ModuleFileOf(reinterpret_cast<const void*>(D3DXFunctions.DeclaratorFromFVF)),
              std::string(OX_RUNTIME_DIR) + "/d3dx9_43.so");
    EXPECT_EQ(D3DXFunctions.References.load(), 2);
    // The repeated close must not drop a second reference: the count goes from 2 to 1 and stays
    // there, otherwise the library would vanish under the second rasterizer.
    first.Close();
    first.Close();
    EXPECT_EQ(D3DXFunctions.References.load(), 1);
    EXPECT_TRUE(D3DXFunctions.IsLoaded());
    EXPECT_NE(NuGetModuleHandle(OX_RUNTIME_DIR "/d3dx9_43.dll"), nullptr);
    second.Close();
    EXPECT_EQ(D3DXFunctions.References.load(), 0);
    EXPECT_EQ(D3DXFunctions.Library, nullptr);
    EXPECT_EQ(NuGetModuleHandle(OX_RUNTIME_DIR "/d3dx9_43.dll"), nullptr) << "the last close frees the library";
}

TEST_F(OXDX9RasterizerTest, D3DXIsTheNewestVersionThatOffersAllSevenNames)
{
    // Kept is the file that must supply the functions. Freed is a library name without extension
    // that must not stay loaded, or null when there is nothing to check.
    struct Case {
        const char* Folder;
        const char* Kept;
        const char* Freed;
    };
    const Case cases[] = {
        {"OnlyForty", "d3dx9_40.so", nullptr},
        {"Incomplete", "d3dx9_41.so", "d3dx9_43"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Folder);
        // The trailing slash matters, as file names are appended directly to the folder.
        const std::string folder = std::string(OX_D3DX_FIXTURE_DIR) + "/" + test.Folder + "/";
        ASSERT_TRUE(LoadD3DXFunctions({folder}));
        EXPECT_EQ(ModuleFileOf(reinterpret_cast<const void*>(D3DXFunctions.CreateTextureFromFileExA)), folder + test.Kept);
        if (test.Freed) {
            EXPECT_EQ(NuGetModuleHandle((folder + test.Freed + ".dll").c_str()), nullptr);
        }
        // Taking one reference and releasing it brings the count back to zero, which unloads the
        // library, so the next folder starts with nothing loaded.
        ASSERT_TRUE(AddD3DXReference());
        ReleaseD3DXReference();
        EXPECT_FALSE(D3DXFunctions.IsLoaded());
    }
    EXPECT_FALSE(LoadD3DXFunctions({std::string(OX_D3DX_FIXTURE_DIR) + "/Missing/"}));
    EXPECT_FALSE(AddD3DXReference());
}

TEST_F(OXDX9RasterizerTest, StageBlendTableHoldsTheElevenSingleStageBlends)
{
    StartRasterizer();
    std::set<int> filled;
    // Collecting the filled indices in a set catches both a missing blend and an unexpected one.
    for (int index = 0; index < OXDX9Rasterizer::StageBlendCount; ++index)
        if (m_Rasterizer->GetStageBlend(index))
            filled.insert(index);
    EXPECT_EQ(filled, (std::set<int>{19, 20, 33, 34, 38, 67, 82, 86, 145, 147, 149}));
    EXPECT_EQ(m_Rasterizer->GetStageBlend(-1), nullptr);
    EXPECT_EQ(m_Rasterizer->GetStageBlend(256), nullptr);

    // The expected operations and arguments of four entries. Argument order counts for
    // subtraction: entry 67 computes current minus texture, so its arguments are the reverse of
    // those in entry 86.
    struct Case {
        int Index;
        OXDX9StageBlend Blend;
    };
    const Case cases[] = {
        {86, {D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_CURRENT}},
        {67, {D3DTOP_SUBTRACT, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTOP_SUBTRACT, D3DTA_CURRENT, D3DTA_TEXTURE}},
        {20, {D3DTOP_MODULATEINVALPHA_ADDCOLOR, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_SELECTARG1, D3DTA_CURRENT,
              D3DTA_CURRENT}},
        {149, {D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_CURRENT, D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_CURRENT}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Index);
        const OXDX9StageBlend* blend = m_Rasterizer->GetStageBlend(test.Index);
        // Stops before the null pointer would be read below.
        ASSERT_NE(blend, nullptr);
        EXPECT_EQ(blend->ColorOp, test.Blend.ColorOp);
        EXPECT_EQ(blend->ColorArg1, test.Blend.ColorArg1);
        EXPECT_EQ(blend->ColorArg2, test.Blend.ColorArg2);
        EXPECT_EQ(blend->AlphaOp, test.Blend.AlphaOp);
        EXPECT_EQ(blend->AlphaArg1, test.Blend.AlphaArg1);
        EXPECT_EQ(blend->AlphaArg2, test.Blend.AlphaArg2);
    }
    m_Rasterizer->Close();
    EXPECT_EQ(m_Rasterizer->GetStageBlend(86), nullptr) << "Close frees the table";
}

} // namespace
