#pragma once
// The render engine as the player loads it from the build tree, with this
// rasterizer beside it, drawing headless through OpenGL into a window of
// the test, with the composition and picture plug-ins registered.
#if OX_WITH_RENDER_ENGINE
#include "D3D9TestSupport.h"
#include "OXContext.h"
#include "OXRenderContext.h"
#include "OXRenderManager.h"

#include <gtest/gtest.h>

#include <filesystem>

class OXPluginManager;

// The Direct3D device behind a render context.
IDirect3DDevice9* DeviceOf(OXRenderContext* renderContext);
// A render-context callback that reads the back buffer into the D3D9Picture
// given as its argument.
void ReadFrame(OXRenderContext* renderContext, void* picture);

class DX9EngineFixture : public ::testing::Test
{
protected:
    static constexpr int Width = 160;
    static constexpr int Height = 120;

    void SetUp() override;
    void TearDown() override;

    // Depth and stencil bits as the render manager takes them (-1 for its choice).
    OXRenderContext* CreateRenderContext(int width = Width, int height = Height, int zbpp = -1, int stencilBpp = -1);
    template <class T>
    T* Make(OX_CLASSID classId, const char* name)
    {
        T* object = T::Cast(m_Context->CreateObject(classId, name));
        EXPECT_NE(object, nullptr) << name;
        return object;
    }

    void* m_Window = nullptr;
    OXPluginManager* m_Plugins = nullptr;
    OXContext* m_Context = nullptr;
    OXRenderManager* m_Manager = nullptr;
    std::filesystem::path m_Folder;
};
#endif
