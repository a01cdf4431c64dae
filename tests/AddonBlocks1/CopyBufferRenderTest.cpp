// "Copy Buffer to Texture" drawn through the GL layer headless: a frame
// red above and blue below is copied into a texture, which a full-view
// frame then shows; read back, red is still on top. The pictures go to
// "pictures/CopyBuffer*.ppm".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "HeadlessScreen.h"
#include "OX2dEntity.h"
#include "TextureAccessBlocks.h"

namespace {

// Two solid panels are rendered on a headless screen, the copy block runs on a texture, and that
// texture is then drawn over the full view and read back. The first read-back proves the source
// picture is upright, so a flipped second one can only come from the copy or from showing it. The
// texture is created and put in video memory before the block runs, and the scene is drawn once
// more just before the copy.
constexpr int Side = 64;
constexpr OX_CLASSID Class2dEntity = 27;

class CopyBufferRenderTest : public addontest::AddonTest
{
protected:
    void* MainWindow() override { return screen.MainWindow(Side, Side); }

    // The screen was opened on the context and level, so it closes while they still exist; the
    // windows go last because the harness was given one through MainWindow.
    void TearDown() override
    {
        screen.Close();
        AddonTest::TearDown();
        screen.DestroyWindows();
    }

    OX2dEntity* Panel(const char* name, const NuRect& rect, OXMaterial* material)
    {
        auto* panel = OX2dEntity::Cast(context->CreateObject(Class2dEntity, name));
        EXPECT_NE(panel, nullptr);
        panel->SetMaterial(material);
        panel->SetRect(rect);
        panel->Show(OX_SHOW);
        level->AddObject(panel);
        return panel;
    }

    OXMaterial* Flat(const char* name, const NuColor& color)
    {
        auto* material = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        material->SetDiffuse(color);
        // The test adds no light, so the emissive colour is what makes the panel show its full
        // colour.
        material->SetEmissive(color);
        return material;
    }

    static void Save(const headlessscreen::HeadlessScreen::Frame& frame, const std::string& name)
    {
        const std::filesystem::path folder = std::filesystem::current_path() / "pictures";
        std::filesystem::create_directories(folder);
        FILE* file = std::fopen((folder / (name + ".ppm")).c_str(), "wb");
        // The pictures are only for looking at: a file that cannot be opened is skipped without
        // failing the test.
        if (!file)
            return;
        std::fprintf(file, "P6 %d %d 255\n", frame.Width, frame.Height);
        for (uint32_t texel : frame.Texels) {
            // Red sits in bits 16 to 23 of a texel and blue in the lowest eight, so 0xFFFF0000 is
            // written as 255, 0, 0.
            const unsigned char rgb[3] = { static_cast<unsigned char>(texel >> 16), static_cast<unsigned char>(texel >> 8),
                                           static_cast<unsigned char>(texel) };
            std::fwrite(rgb, 1, 3, file);
        }
        std::fclose(file);
    }

    headlessscreen::HeadlessScreen screen;
};

// White fails both checks, since its red and blue are both 255 and each check wants the other
// channel below 60.
bool IsRed(uint32_t texel) { return ((texel >> 16) & 0xFF) > 200 && (texel & 0xFF) < 60; }
bool IsBlue(uint32_t texel) { return (texel & 0xFF) > 200 && ((texel >> 16) & 0xFF) < 60; }

TEST_F(CopyBufferRenderTest, TheCopiedFrameStaysUpright)
{
    OXRenderContext* render = screen.Open(context, level);
    ASSERT_NE(render, nullptr) << "no rasterizer under the render context";
    OX2dEntity* top = Panel("Top", NuRect(0, 0, Side, Side / 2), Flat("Red", NuColor(1, 0, 0, 1)));
    OX2dEntity* bottom = Panel("Bottom", NuRect(0, Side / 2, Side, Side), Flat("Blue", NuColor(0, 0, 1, 1)));
    render->AddObject(top);
    render->AddObject(bottom);
    render->Render();
    const auto pattern = screen.ReadBack();
    Save(pattern, "CopyBufferPattern");
    ASSERT_EQ(pattern.Width, Side);
    // Rows 8 and 56 lie 24 rows from the seam at row 32, clear of any blending there.
    ASSERT_TRUE(IsRed(pattern.At(Side / 2, 8))) << std::hex << pattern.At(Side / 2, 8);
    ASSERT_TRUE(IsBlue(pattern.At(Side / 2, Side - 8))) << std::hex << pattern.At(Side / 2, Side - 8);

    auto* copy = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Copy"));
    ASSERT_TRUE(copy->Create(Side, Side, 32, 0));
    ASSERT_TRUE(copy->SystemToVideoMemory(render, 0));
    OXBehavior* block = Block(CopyBufferToTextureGuid, ScriptOf(copy));
    FeedDefaults(block);
    // The frame is drawn again and copied before it is shown.
    render->DrawScene(0);
    EXPECT_EQ(Run(block).Result, BlockAccess::Done);

    // With both panels hidden, red and blue in the next frame can only come from the texture.
    top->Show(OX_HIDE);
    bottom->Show(OX_HIDE);
    OXMaterial* shown = Flat("Shown", NuColor(1, 1, 1, 1));
    shown->SetTexture0(copy);
    render->AddObject(Panel("Screen", NuRect(0, 0, Side, Side), shown));
    render->Render();
    const auto result = screen.ReadBack();
    Save(result, "CopyBufferShown");
    EXPECT_TRUE(IsRed(result.At(Side / 2, 8))) << std::hex << result.At(Side / 2, 8);
    EXPECT_TRUE(IsBlue(result.At(Side / 2, Side - 8))) << std::hex << result.At(Side / 2, Side - 8);
}

} // namespace
