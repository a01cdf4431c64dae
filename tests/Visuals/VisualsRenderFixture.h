/*
 * Renders a small scene into a real render context and turns the result into pixels that tests can
 * compare. MainWindow makes the windows, and SetUp then builds the context on the child window, so
 * the windows must exist by that point. A test fills the scene with Shown and calls Frame, which
 * runs a block if given one, renders, reads the target back and writes it to disk. Results are
 * compared in memory through Picture or on disk through DifferingPixels. TearDown releases the
 * context before the windows under it.
 */
#pragma once
// Visual blocks drawn through the GL layer headless: a window and a render
// context of the render engine over the rasterizer, current for the
// blocks; unlit flat materials; frames rendered, read back and written as
// PNG pictures a person can look at.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "OXRenderManager.h"
#include "VisualsFixture.h"

namespace visualstest {

constexpr int Width = 160;
constexpr int Height = 120;
constexpr const char* WindowClass = "Visuals Render Test";

// Rows are packed without padding, three bytes to a pixel. A failed read-back leaves the size at 0
// × 0 and Rgb empty.
struct Picture
{
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;

    // x and y must lie inside the picture. At a width of 160, pixel (2, 1) starts at byte 3 × (1 ×
    // 160 + 2) = 486.
    const unsigned char* At(int x, int y) const { return &Rgb[3 * (static_cast<size_t>(y) * Width + x)]; }
};

// How many pixels two pictures differ in, as ImageMagick's compare counts
// them.
inline std::string DifferingPixels(const std::string& first, const std::string& second)
{
    // compare prints its count on stderr, so 2>&1 is needed to bring it into the pipe; null:
    // discards the difference image. Error messages arrive in the same answer.
    const std::string command = "compare -metric AE '" + first + "' '" + second + "' null: 2>&1";
    std::string answer;
    // If the pipe can't be opened the answer stays empty, which a test expecting "0" sees as a
    // failure.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[128];
        while (std::fgets(buffer, sizeof(buffer), pipe))
            answer += buffer;
        pclose(pipe);
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == ' '))
        answer.pop_back();
    return answer;
}

class VisualsRenderTest : public VisualsTest
{
protected:
    void* MainWindow() override
    {
        NuRegisterWindowClass(WindowClass, 0, nullptr);
        mainWindow = NuCreateWindowEx(0, WindowClass, "Visuals", 0, 0, 0, Width, Height, nullptr, nullptr);
        renderWindow = NuCreateWindowEx(0, WindowClass, "Render", NU_WS_CHILD, 0, 0, Width, Height, mainWindow, nullptr);
        return mainWindow;
    }

    void SetUp() override
    {
        VisualsTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so it has to be
        // asked for here before the context and level are used.
        if (HasFatalFailure())
            return;
        OXRECT area{ 0, 0, Width, Height };
        screen = context->GetRenderManager()->CreateRenderContext(renderWindow, 0, &area, 0, 32);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->GetRasterizerContext(), nullptr) << "no rasterizer under the render context";
        level->AddRenderContext(screen, 1);
        // Set directly, not through Render(): calling that in a derived test would make the
        // recording context current in place of this one.
        context->GetBehaviorContext().CurrentRenderContext = screen;
        // About (51, 76, 204) in bytes, so background counts neither as floor, because red is too
        // low, nor as shadow, because green is above 60.
        screen->GetBackgroundMaterial()->SetDiffuse(NuColor(0.2f, 0.3f, 0.8f, 1.0f));
        OX3dEntity* eye = screen->GetViewpoint();
        eye->SetPosition(0.0f, 7.0f, -9.0f);
        const NuVector target(0.0f, 0.5f, 0.0f);
        // Turned after it is placed, since the direction depends on the position; from here it
        // looks down at about 36 degrees.
        eye->LookAt(&target);
        std::filesystem::create_directories(VISUALS_PICTURES_DIR);
    }

    void TearDown() override
    {
        // Cleared first so that the behaviour context does not keep a pointer to a destroyed
        // render context.
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        // TearDown also runs after a failed SetUp, when there may be no context to destroy.
        if (screen)
            context->GetRenderManager()->DestroyRenderContext(screen);
        VisualsTest::TearDown();
        // The child goes before its parent, and the class last, once no window uses it.
        NuDestroyWindow(renderWindow);
        NuDestroyWindow(mainWindow);
        NuUnregisterWindowClass(WindowClass);
    }

    // Unlit and one colour, so that what shows is the effect and not light.
    OXMaterial* Flat(const char* name, const NuColor& color, float alpha = 1.0f)
    {
        auto* material = static_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, name));
        NuColor shade = color;
        shade.a = alpha;
        material->SetDiffuse(shade);
        material->SetEmissive(color);
        material->SetAmbient(NuColor(0, 0, 0, 1));
        material->SetTwoSided(1);
        // A translucent surface does not write depth, so it can't hide what is drawn behind it
        // later in the frame.
        if (alpha < 1.0f) {
            material->EnableAlphaBlend(1);
            material->SetSourceBlend(5);
            material->SetDestBlend(6);
            material->EnableZWrite(0);
        }
        return material;
    }

    OX3dEntity* Shown(const char* name, const NuVector& position, OXMesh* mesh, OXMaterial* material)
    {
        // The material is put on the mesh, not the entity, so entities sharing a mesh share it
        // too.
        mesh->SetAllFacesMaterial(material);
        mesh->BuildNormals();
        OX3dEntity* entity = Object(name, position, mesh);
        // Object adds the entity to the level only; the render context needs it as well.
        screen->AddObject(entity);
        return entity;
    }

    Picture Frame(const std::string& name, OXBehavior* block)
    {
        // The block runs before the render so that what it sets up applies to this very frame. A
        // null block gives the plain frame to compare with.
        if (block)
            RunWith(block, { 0 });
        screen->Render();
        Picture picture = ReadBack(screen);
        Write(name, picture);
        return picture;
    }

    // What the render context's current target holds, as RGB.
    static Picture ReadBack(OXRenderContext* renderContext)
    {
        Picture picture;
        NuImageDescEx image;
        // The first call, without a buffer, gives the size and the second fills the buffer. The
        // checks are non-fatal because a function returning a value can't use ASSERT, hence the
        // explicit return.
        const int size = renderContext->DumpToMemory(nullptr, 1, &image);
        EXPECT_GT(size, 0);
        if (size <= 0)
            return picture;
        std::vector<uint8_t> pixels(static_cast<size_t>(size));
        image.Image = pixels.data();
        EXPECT_GT(renderContext->DumpToMemory(nullptr, 1, &image), 0);
        EXPECT_EQ(image.BitsPerPixel, 32);
        picture.Width = image.Width;
        picture.Height = image.Height;
        picture.Rgb.resize(static_cast<size_t>(3 * image.Width * image.Height));
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                uint32_t pixel = 0;
                // Steps by BytesPerLine, which may be larger than 4 × Width.
                std::memcpy(&pixel, pixels.data() + static_cast<size_t>(y) * image.BytesPerLine + 4 * x, 4);
                unsigned char* rgb = &picture.Rgb[3 * (static_cast<size_t>(y) * image.Width + x)];
                // The mask's trailing zeros give the shift: with a mask of 0x00FF0000 it is 16,
                // and 0x00336699 yields 0x33. The masks must not be zero.
                rgb[0] = static_cast<unsigned char>((pixel & image.RedMask) >> __builtin_ctz(image.RedMask));
                rgb[1] = static_cast<unsigned char>((pixel & image.GreenMask) >> __builtin_ctz(image.GreenMask));
                rgb[2] = static_cast<unsigned char>((pixel & image.BlueMask) >> __builtin_ctz(image.BlueMask));
            }
        return picture;
    }

    static std::string PicturePath(const std::string& name)
    {
        return std::string(VISUALS_PICTURES_DIR) + "/" + name + ".png";
    }

    static void Write(const std::string& name, const Picture& picture)
    {
        stbi_write_png(PicturePath(name).c_str(), picture.Width, picture.Height, 3, picture.Rgb.data(),
                       picture.Width * 3);
    }

    // The pixels where the floor shows without any effect: light grey.
    static bool IsFloor(const unsigned char* rgb) { return rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200; }
    // Near black in all three channels; values from 60 to 200 are neither shadow nor floor.
    static bool IsShadow(const unsigned char* rgb) { return rgb[0] < 60 && rgb[1] < 60 && rgb[2] < 60; }

    void* mainWindow = nullptr;
    void* renderWindow = nullptr;
    OXRenderContext* screen = nullptr;
};

} // namespace visualstest
