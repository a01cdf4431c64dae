/*
 * Brings up the engine, a window and a context for a test, and reads frames back through the
 * Direct3D device behind a render context. SetUp fills the members in order of dependency and
 * TearDown closes them in reverse, so the window outlives the context that draws into it.
 */
#include "DX9EngineFixture.h"

#if OX_WITH_RENDER_ENGINE
#include "NuWindow.h"
#include "OXDX9RasterizerContext.h"
#include "OXGlobals.h"
#include "OXPluginManager.h"

#include <unistd.h>

#include <string>

IDirect3DDevice9* DeviceOf(OXRenderContext* renderContext)
{
    auto* data = static_cast<OXDX9DriverData*>(renderContext->GetDriverData());
    // Missing driver data gives a null device instead of a dereference.
    return data ? static_cast<IDirect3DDevice9*>(data->Slots[OXDX9DriverData::DeviceSlot]) : nullptr;
}

void ReadFrame(OXRenderContext* renderContext, void* picture)
{
    *static_cast<D3D9Picture*>(picture) = ReadBackBufferOf(DeviceOf(renderContext));
}

void DX9EngineFixture::SetUp()
{
    m_Window = NuCreateWindow("Render engine", 0, 0, Width, Height);
    ASSERT_NE(m_Window, nullptr);
    ASSERT_EQ(OXStartUp(), OX_OK);
    m_Plugins = OXGetPluginManager();
    ASSERT_EQ(m_Plugins->ParsePlugins(OX_RUNTIME_DIR "/RenderEngines"), 1) << "the render engine alone is a plug-in";
    ASSERT_EQ(m_Plugins->RegisterPlugin(OX_RUNTIME_DIR "/Plugins/LumivoreLoader.dll"), OX_OK);
    ASSERT_EQ(m_Plugins->RegisterPlugin(OX_RUNTIME_DIR "/Plugins/PictureReader.dll"), OX_OK);
    ASSERT_EQ(OXCreateContext(&m_Context, m_Window, 0, 0), OX_OK);
    m_Manager = m_Context->GetRenderManager();
    ASSERT_NE(m_Manager, nullptr);
    // The process id and the test's name keep the folders of runs side by side apart.
    m_Folder = std::filesystem::temp_directory_path() /
               ("DX9EngineFixture-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(m_Folder);
}

void DX9EngineFixture::TearDown()
{
    // TearDown also runs after a fatal assertion in SetUp, when the context or the window may
    // still be null.
    if (m_Context)
        OXCloseContext(m_Context);
    OXShutdown();
    if (m_Window)
        NuDestroyWindow(m_Window);
    std::filesystem::remove_all(m_Folder);
}

OXRenderContext* DX9EngineFixture::CreateRenderContext(int width, int height, int zbpp, int stencilBpp)
{
    OXRECT rect = {0, 0, width, height};
    // The window takes the size of the rectangle before the context is made on it.
    NuMoveWindow(m_Window, 0, 0, width, height, 0);
    return m_Manager->CreateRenderContext(m_Window, 0, &rect, 0, 32, zbpp, stencilBpp);
}
#endif
