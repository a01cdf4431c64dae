#pragma once
// A context with the render engine from the build tree's "RenderEngines"
// (textures in system memory, the null rasterizer) and the interface
// library registered as the player's plug-in manager holds it; a current
// level; and a test font on a texture of 16 x 8 cells of 8 pixels whose
// characters are ink blocks of known widths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ConsoleRecorder.h"
#include "InterfacePlugin.h"
#include "InterfaceTypes.h"
#include "OX2dEntity.h"
#include "OXContext.h"
#include "OXFontManager.h"
#include "OXGlobals.h"
#include "OXLevel.h"
#include "OXPluginManager.h"
#include "OXTexture.h"
#include "OXTextureFont.h"
#include "RecordingRenderContext.h"

namespace interfacetest {

// Ink columns of a character of the test font: from 1 to 1 + width - 1 of its cell.
inline int InkWidth(int code)
{
    if (code == ' ')
        return 0;
    if (code == 'i')
        return 2;
    if (code == 'W')
        return 7;
    return 4;
}

// A 32-bit texture of the level whose pixels come from the function (ARGB).
inline OXTexture* MakeTestTexture(OXContext* context, OXLevel* level, const char* name, int width, int height,
                                  const std::function<uint32_t(int, int)>& pixel, bool dynamic = false)
{
    auto* texture =
        dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name, dynamic ? OX_CREATE_DYNAMIC : 0));
    EXPECT_NE(texture, nullptr);
    if (!texture)
        return nullptr;
    EXPECT_TRUE(texture->Create(width, height, 32, 0));
    uint8_t* pixels = texture->LockSurfacePtr(-1);
    EXPECT_NE(pixels, nullptr);
    for (int y = 0; pixels && y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t value = pixel(x, y);
            std::memcpy(pixels + (static_cast<size_t>(y) * width + x) * 4, &value, 4);
        }
    texture->ReleaseSurfacePtr(-1);
    level->AddObject(texture);
    return texture;
}

// The grid of the test font, codes from 32: each cell has ink in the
// columns 1 to InkWidth, every row.
inline OXTexture* MakeTestGridTexture(OXContext* context, OXLevel* level, const char* name, bool dynamic = false)
{
    return MakeTestTexture(
        context, level, name, 128, 64,
        [](int x, int y) {
            const int code = 32 + (y / 8) * 16 + x / 8;
            const int column = x % 8;
            return column >= 1 && column <= InkWidth(code) ? 0xFFFFFFFFu : 0x00FFFFFFu;
        },
        dynamic);
}

// A texture font on a grid texture: 4-pixel glyphs with no space between
// them, spaces of 4 pixels, lines of 8 pixels.
inline int MakeTestFont(OXFontManager& manager, OXContext* context, OXLevel* level, const char* name,
                        OXTexture* texture = nullptr, float spaceSize = 0.5f)
{
    if (!texture)
        texture = MakeTestGridTexture(context, level, (std::string(name) + "Texture").c_str());
    NuRect bounds;
    const Nu2DVector grid(16.0f, 8.0f);
    return manager.CreateTextureFont(name, texture, &bounds, &grid, 0, 32, spaceSize);
}

class InterfaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(OXStartUp(), OX_OK);
        OXPluginManager* plugins = OXGetPluginManager();
        ASSERT_EQ(plugins->ParsePlugins(OX_RENDER_ENGINES_DIR), 1);
        ASSERT_EQ(plugins->RegisterPlugin(LUMIVORE_LOADER_PATH), OX_OK);
        RegisterInterface();
        ASSERT_EQ(OXCreateContext(&context, nullptr, 0, 0), OX_OK);
        context->SetInterfaceMode(1, RecordConsoleLine, &console);
        manager = dynamic_cast<OXFontManager*>(context->GetManagerByGuid(FONT_MANAGER_GUID));
        ASSERT_NE(manager, nullptr);
        level = OXLevel::Cast(context->CreateObject(OXCID_LEVEL, "Level"));
        ASSERT_NE(level, nullptr);
        context->SetCurrentLevel(level);
    }

    // The library linked into the test; a test of the module loads it instead.
    virtual void RegisterInterface()
    {
        ASSERT_EQ(OXGetPluginManager()->RegisterStaticPlugin("Interface", GetInterfacePluginInfoCount,
                                                            GetInterfacePluginInfo, nullptr,
                                                            RegisterInterfaceDeclarations),
                  OX_OK);
    }

    void TearDown() override
    {
        render.reset();
        OXCloseContext(context);
        OXShutdown();
    }

    RecordingRenderContext& Render()
    {
        if (!render)
            render = std::make_unique<RecordingRenderContext>(context);
        return *render;
    }

    OXTexture* MakeTexture(const char* name, int width, int height, const std::function<uint32_t(int, int)>& pixel,
                           bool dynamic = false)
    {
        return MakeTestTexture(context, level, name, width, height, pixel, dynamic);
    }

    OXTexture* MakeGridTexture(const char* name, bool dynamic = false)
    {
        return MakeTestGridTexture(context, level, name, dynamic);
    }

    int MakeFont(const char* name, OXTexture* texture = nullptr, float spaceSize = 0.5f)
    {
        return MakeTestFont(*manager, context, level, name, texture, spaceSize);
    }

    OX2dEntity* MakeEntity(const char* name, int zOrder = 0)
    {
        OX2dEntity* entity = OX2dEntity::Cast(context->CreateObject(OX2dEntity::ClassID, name));
        EXPECT_NE(entity, nullptr);
        if (entity)
            entity->SetZOrder(zOrder);
        return entity;
    }

    OXContext* context = nullptr;
    OXFontManager* manager = nullptr;
    OXLevel* level = nullptr;
    std::vector<std::string> console;
    std::unique_ptr<RecordingRenderContext> render;
};

} // namespace interfacetest
