// The render engine as the player meets it: a plug-in found in the build
// tree's "RenderEngines" folder and initialised for every new context.
#include "NuRect.h"
#include "NuSharedLibrary.h"
#include "OXClassRegistry.h"
#include "OXContext.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"
#include "OXRenderContext.h"
#include "OXRenderDriverDesc.h"
#include "OXRenderManager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// Every test brings the whole engine up and down again, so a test may run the plug-in's exit
// callback by hand without spoiling the next one.
class ROXRenderEnginePluginTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        m_Plugins = OXGetPluginManager();
        // The folder is parsed before the context is created, because the context gets its render
        // manager from the plug-in. Any result other than 1 ends the set-up here, and gtest then
        // skips the test body.
        ASSERT_EQ(m_Plugins->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        ASSERT_EQ(OXCreateContext(&m_Context, nullptr, 0, 0), OX_OK);
    }
    void TearDown() override
    {
        // The context is closed first, while the engine it belongs to is still up.
        OXCloseContext(m_Context);
        OXShutdown();
    }

    // Goes from the first render engine entry through its DllIndex to the library's handle, and
    // looks up the exported function there. Returns null when the entry or its library is not
    // listed, so callers check before calling.
    OXPLUGINGETINFOFCT GetInfoFunction()
    {
        OXPluginEntry* entry = m_Plugins->GetPluginInfo(OX_PLUGIN_RENDERENGINE, 0);
        OXPluginDll* dll = entry ? m_Plugins->GetPluginDllInfo(entry->DllIndex) : nullptr;
        if (!dll)
            return nullptr;
        // Attached to the handle the plug-in manager already holds. The returned pointer is used
        // after this wrapper is gone, so it relies on the manager keeping the library loaded.
        NuSharedLibrary library;
        library.Attach(dll->Handle);
        return reinterpret_cast<OXPLUGINGETINFOFCT>(library.GetFunctionPtr("OXGetPluginInfo"));
    }

    OXPluginManager* m_Plugins = nullptr;
    OXContext* m_Context = nullptr;
};

TEST_F(ROXRenderEnginePluginTest, IsListedAsTheDefaultRenderEngine)
{
    ASSERT_EQ(m_Plugins->GetPluginCount(OX_PLUGIN_RENDERENGINE), 1);
    const OXPluginEntry* entry = m_Plugins->GetPluginInfo(OX_PLUGIN_RENDERENGINE, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Info.Guid, OXGUID(0x0AABCF63, 0));
    EXPECT_STREQ(entry->Info.Description.CStr(), "Default Render Engine");
    EXPECT_STREQ(entry->Info.Author.CStr(), "Lumivore");
    EXPECT_STREQ(entry->Info.Summary.CStr(), "Lumivore Default Rendering Engine");
    EXPECT_EQ(entry->Info.Version, 1u);
    EXPECT_EQ(entry->Info.Type, OX_PLUGIN_RENDERENGINE);
    EXPECT_NE(entry->Info.InitFunction, nullptr);
    EXPECT_NE(entry->Info.ExitFunction, nullptr);
    EXPECT_EQ(entry->Active, 1);
}

TEST_F(ROXRenderEnginePluginTest, ContextGetsRenderManagerOverTheDirect3D9Rasterizer)
{
    OXRenderManager* manager = m_Context->GetRenderManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_STREQ(manager->GetName(), "Render Manager");
    // The Direct3D 9 rasterizer lies beside the render engine: the null one is not added.
    ASSERT_GE(manager->GetRenderDriverCount(), 1);
    OXRenderDriverDesc* driver = manager->GetRenderDriverDescription(0);
    ASSERT_NE(driver, nullptr);
    // Only the suffix is compared; the text before it is left open.
    EXPECT_THAT(driver->DriverName, ::testing::EndsWith(" (T&L DX9)"));
    EXPECT_EQ(manager->GetEffectCount(), 7);
    EXPECT_NE(m_Context->GetObjectByName("Default Mat"), nullptr);

    OXRECT rect = {0, 0, 640, 480};
    OXRenderContext* renderContext = manager->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);
    EXPECT_EQ(renderContext->GetClassID(), OXCID_RENDERCONTEXT);
    // The first render context made becomes the player's without a separate call.
    EXPECT_EQ(m_Context->GetPlayerRenderContext(), renderContext);
    EXPECT_EQ(manager->GetRenderContextCount(), 1);
}

TEST_F(ROXRenderEnginePluginTest, InfoIsTheSameRecordForEveryIndex)
{
    OXPLUGINGETINFOFCT getInfo = GetInfoFunction();
    ASSERT_NE(getInfo, nullptr);
    OXPluginInfo* first = getInfo(0);
    // Index 3 has no record of its own: the same pointer as for index 0 must come back, not null
    // and not a copy.
    OXPluginInfo* again = getInfo(3);
    EXPECT_EQ(first, again);
    EXPECT_STREQ(again->Description.CStr(), "Default Render Engine");
    EXPECT_TRUE(OXIsChildClassOf(39, 33));
}

TEST_F(ROXRenderEnginePluginTest, ExitCallbackRunsTwiceQuietly)
{
    const OXPluginEntry* entry = m_Plugins->GetPluginInfo(OX_PLUGIN_RENDERENGINE, 0);
    ASSERT_NE(entry, nullptr);
    OXRenderManager* manager = m_Context->GetRenderManager();
    OXRECT rect = {0, 0, 64, 48};
    OXRenderContext* renderContext = manager->CreateRenderContext(nullptr, 0, &rect);
    ASSERT_NE(renderContext, nullptr);
    // Checked before the exit callback runs; otherwise the null found afterwards would prove
    // nothing.
    ASSERT_NE(renderContext->GetRasterizerContext(), nullptr);
    EXPECT_EQ(entry->Info.ExitFunction(m_Context), OX_OK);
    // The rasterizers went before their libraries: nothing of theirs is left.
    EXPECT_EQ(renderContext->GetRasterizerContext(), nullptr);
    EXPECT_EQ(manager->GetRenderDriverCount(), 0);
    // The second call finds no drivers left and must still report success.
    EXPECT_EQ(entry->Info.ExitFunction(m_Context), OX_OK);
}

} // namespace
