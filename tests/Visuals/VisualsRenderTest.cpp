// The planar shadow and the mirror drawn through the GL layer headless: a
// cube over a floor lit from a point light, and a ball over a mirror,
// rendered, read back and written as pictures a person can look at; the
// shadow stays on the floor's pixels in stencil mode, and the render states
// and the stage-0 texture are those before the frame.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "NuWindow.h"
#include "NuWindowMessages.h"
#include "OXLight.h"
#include "OXRenderManager.h"
#include "OXRenderStats.h"
#include "OXTexture.h"
#include "PlanarShadow.h"
#include "RenderHooks.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID PlanarShadowGuid(0x731072FA, 0x56CF087F);
constexpr OXGUID ReflectionGuid(0x44FE1B3C, 0x29BA3445);
constexpr int Width = 160;
constexpr int Height = 120;
constexpr const char* WindowClass = "Visuals Render Test";

struct Picture
{
    int Width = 0;
    int Height = 0;
    std::vector<unsigned char> Rgb;

    const unsigned char* At(int x, int y) const { return &Rgb[3 * (static_cast<size_t>(y) * Width + x)]; }
};

// How many pixels two pictures differ in, as ImageMagick's compare counts
// them.
std::string DifferingPixels(const std::string& first, const std::string& second)
{
    const std::string command = "compare -metric AE '" + first + "' '" + second + "' null: 2>&1";
    std::string answer;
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
        if (HasFatalFailure())
            return;
        OXRECT area{ 0, 0, Width, Height };
        screen = context->GetRenderManager()->CreateRenderContext(renderWindow, 0, &area, 0, 32);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->GetRasterizerContext(), nullptr) << "no rasterizer under the render context";
        level->AddRenderContext(screen, 1);
        context->GetBehaviorContext().CurrentRenderContext = screen;
        screen->GetBackgroundMaterial()->SetDiffuse(NuColor(0.2f, 0.3f, 0.8f, 1.0f));
        OX3dEntity* eye = screen->GetViewpoint();
        eye->SetPosition(0.0f, 7.0f, -9.0f);
        const NuVector target(0.0f, 0.5f, 0.0f);
        eye->LookAt(&target);
        std::filesystem::create_directories(VISUALS_PICTURES_DIR);
    }

    void TearDown() override
    {
        context->GetBehaviorContext().CurrentRenderContext = nullptr;
        if (screen)
            context->GetRenderManager()->DestroyRenderContext(screen);
        VisualsTest::TearDown();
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
        mesh->SetAllFacesMaterial(material);
        mesh->BuildNormals();
        OX3dEntity* entity = Object(name, position, mesh);
        screen->AddObject(entity);
        return entity;
    }

    Picture Frame(const std::string& name, OXBehavior* block)
    {
        if (block)
            RunWith(block, { 0 });
        screen->Render();
        Picture picture;
        NuImageDescEx image;
        const int size = screen->DumpToMemory(nullptr, 1, &image);
        EXPECT_GT(size, 0);
        if (size <= 0)
            return picture;
        std::vector<uint8_t> pixels(static_cast<size_t>(size));
        image.Image = pixels.data();
        EXPECT_GT(screen->DumpToMemory(nullptr, 1, &image), 0);
        EXPECT_EQ(image.BitsPerPixel, 32);
        picture.Width = image.Width;
        picture.Height = image.Height;
        picture.Rgb.resize(static_cast<size_t>(3 * image.Width * image.Height));
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                uint32_t pixel = 0;
                std::memcpy(&pixel, pixels.data() + static_cast<size_t>(y) * image.BytesPerLine + 4 * x, 4);
                unsigned char* rgb = &picture.Rgb[3 * (static_cast<size_t>(y) * image.Width + x)];
                rgb[0] = static_cast<unsigned char>((pixel & image.RedMask) >> __builtin_ctz(image.RedMask));
                rgb[1] = static_cast<unsigned char>((pixel & image.GreenMask) >> __builtin_ctz(image.GreenMask));
                rgb[2] = static_cast<unsigned char>((pixel & image.BlueMask) >> __builtin_ctz(image.BlueMask));
            }
        const std::string png = std::string(VISUALS_PICTURES_DIR) + "/" + name + ".png";
        stbi_write_png(png.c_str(), picture.Width, picture.Height, 3, picture.Rgb.data(), picture.Width * 3);
        return picture;
    }

    // The pixels where the floor shows without any effect: light grey.
    static bool IsFloor(const unsigned char* rgb) { return rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200; }
    static bool IsShadow(const unsigned char* rgb) { return rgb[0] < 60 && rgb[1] < 60 && rgb[2] < 60; }

    void* mainWindow = nullptr;
    void* renderWindow = nullptr;
    OXRenderContext* screen = nullptr;
};

TEST_F(VisualsRenderTest, TheShadowLiesOnTheFloorsPixelsAndTheStatesComeBack)
{
    int stencilBits = 0;
    screen->GetPixelFormat(nullptr, nullptr, &stencilBits);
    ASSERT_GT(stencilBits, 0) << "the GL layer's depth buffer has a stencil";
    // A floor smaller than the shadow, on a wide grey ground below it that
    // would show any shadow spilling off the floor.
    Shown("Ground", NuVector(0.0f, -0.5f, 0.0f), Square("Ground", 6.0f), Flat("Ground", NuColor(0.5f, 0.5f, 0.5f)));
    OX3dEntity* floor = Shown("Floor", NuVector(), Square("Floor", 1.5f), Flat("Floor", NuColor(0.95f, 0.95f, 0.95f)));
    OX3dEntity* cube =
        Shown("Cube", NuVector(0.3f, 1.6f, 0.2f), Box("Cube", NuVector(0.6f, 0.6f, 0.6f)), Flat("Cube", NuColor(0.9f, 0.2f, 0.1f)));
    Mark(cube, PlanarShadowObjectAttribute);
    OXLight* lamp = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Lamp"));
    lamp->SetType(1);
    lamp->SetPosition(1.0f, 5.0f, -0.5f);
    level->AddObject(lamp);

    const Picture plain = Frame("PlanarShadowNone", nullptr);
    OXBehavior* shadow = Block(PlanarShadowGuid);
    Aim(shadow, floor);
    FeedDefaults(shadow);
    FeedObject(shadow, 1, lamp);
    const int states[] = { 14, 19, 20, 22, 27, 52, 53, 54, 55, 56, 57, 58, 59, 152 };
    std::vector<uint32_t> before;
    for (int state : states)
        before.push_back(screen->GetState(state));
    const Picture shadowed = Frame("PlanarShadowStencil", shadow);
    // The frame ends with the 2D pass; what the shadow changed within it is
    // back when the frame is done.
    for (size_t index = 0; index < before.size(); ++index) {
        if (states[index] >= 52) {
            EXPECT_EQ(screen->GetState(states[index]), before[index]) << "state " << states[index];
        }
    }

    int shadowPixels = 0;
    int spilled = 0;
    ASSERT_EQ(plain.Width, shadowed.Width);
    for (int y = 0; y < plain.Height; ++y) {
        for (int x = 0; x < plain.Width; ++x) {
            const bool onFloor = IsFloor(plain.At(x, y));
            const bool changed = std::memcmp(plain.At(x, y), shadowed.At(x, y), 3) != 0;
            if (onFloor && IsShadow(shadowed.At(x, y)))
                ++shadowPixels;
            if (!onFloor && changed)
                ++spilled;
        }
    }
    EXPECT_GT(shadowPixels, 200) << "a shadow on the floor";
    EXPECT_EQ(spilled, 0) << "no shadow pixel off the floor in stencil mode";
    // The same by ImageMagick: the shadowed frame with the floor's own pixels
    // put back differs from the frame without the effect nowhere.
    Picture withoutFloor = shadowed;
    for (int y = 0; y < plain.Height; ++y)
        for (int x = 0; x < plain.Width; ++x)
            if (IsFloor(plain.At(x, y)))
                std::memcpy(&withoutFloor.Rgb[3 * (static_cast<size_t>(y) * plain.Width + x)], plain.At(x, y), 3);
    const std::string pictures = VISUALS_PICTURES_DIR;
    stbi_write_png((pictures + "/PlanarShadowOffFloor.png").c_str(), withoutFloor.Width, withoutFloor.Height, 3,
                   withoutFloor.Rgb.data(), withoutFloor.Width * 3);
    EXPECT_EQ(DifferingPixels(pictures + "/PlanarShadowNone.png", pictures + "/PlanarShadowOffFloor.png"), "0");

    // Without confinement the same shadow runs off the floor onto the ground.
    SetLocal(shadow, 0, 0);
    const Picture unconfined = Frame("PlanarShadowUnconfined", shadow);
    int offFloor = 0;
    for (int y = 0; y < plain.Height; ++y)
        for (int x = 0; x < plain.Width; ++x)
            if (!IsFloor(plain.At(x, y)) && std::memcmp(plain.At(x, y), unconfined.At(x, y), 3) != 0)
                ++offFloor;
    EXPECT_GT(offFloor, 20);
}

// The callbacks run on the real render context as the render engine runs
// them around the floor's draw: afterwards the drawing states and the
// texture of stage 0 are those the floor's draw left.
TEST_F(VisualsRenderTest, TheDrawingStatesAndTheStageZeroTextureComeBackAfterTheShadows)
{
    OX3dEntity* floor = Shown("Floor", NuVector(), Square("Floor", 1.5f), Flat("Floor", NuColor(0.95f, 0.95f, 0.95f)));
    OX3dEntity* cube =
        Shown("Cube", NuVector(0.3f, 1.6f, 0.2f), Box("Cube", NuVector(0.6f, 0.6f, 0.6f)), Flat("Cube", NuColor(0.9f, 0.2f, 0.1f)));
    Mark(cube, PlanarShadowObjectAttribute);
    OXLight* lamp = OXLight::Cast(context->CreateObject(OXCID_LIGHT, "Lamp"));
    lamp->SetType(1);
    lamp->SetPosition(1.0f, 5.0f, -0.5f);
    OXBehavior* shadow = Block(PlanarShadowGuid);
    Aim(shadow, floor);
    FeedDefaults(shadow);
    FeedObject(shadow, 1, lamp);
    screen->Render();
    auto* texture = static_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, "Grain"));
    ASSERT_TRUE(texture->Create(8, 8, 32, 0));
    ASSERT_TRUE(texture->SystemToVideoMemory(screen, 0));
    screen->SetTexture(texture, 0, 0);
    const int current = screen->GetTextureHandle(0);
    ASSERT_NE(current, 0);
    const int states[] = { 14, 19, 20, 22, 27, 52, 53, 54, 55, 56, 57, 58, 59, 152 };
    const uint32_t preset[] = { 1, 2, 1, 3, 0, 0, 1, 1, 1, 8, 0, 0xFF, 0xFF, 0 };
    for (size_t index = 0; index < std::size(states); ++index)
        screen->SetState(states[index], preset[index]);
    const int drawsBefore = [&] {
        OXRenderStats stats{};
        screen->GetStats(&stats);
        return stats.NbTrianglesDrawn;
    }();
    MarkShadowPlane(screen, floor, nullptr);
    DrawPlaneShadows(screen, floor, BehaviorArgument(*shadow));
    OXRenderStats stats{};
    screen->GetStats(&stats);
    EXPECT_GT(stats.NbTrianglesDrawn, drawsBefore) << "the shadow was drawn";
    for (size_t index = 0; index < std::size(states); ++index)
        EXPECT_EQ(screen->GetState(states[index]), preset[index]) << "state " << states[index];
    EXPECT_EQ(screen->GetTextureHandle(0), current);
}

TEST_F(VisualsRenderTest, TheMirrorShowsTheBallBelowItsPlane)
{
    OX3dEntity* mirror = Shown("Mirror", NuVector(), Square("Mirror", 3.0f),
                               Flat("Mirror", NuColor(0.6f, 0.6f, 0.7f), 0.5f));
    OX3dEntity* ball =
        Shown("Ball", NuVector(0.0f, 2.0f, 1.0f), Box("Ball", NuVector(0.5f, 0.5f, 0.5f)), Flat("Ball", NuColor(0.1f, 0.9f, 0.1f)));
    Mark(ball, ReflectedObjectAttribute);
    const Picture plain = Frame("PlanarReflectionNone", nullptr);
    OXBehavior* reflection = Block(ReflectionGuid);
    Aim(reflection, mirror);
    FeedDefaults(reflection);
    const Picture mirrored = Frame("PlanarReflection", reflection);
    // The image shows through the half-transparent mirror as green where
    // the mirror alone was grey.
    int reflected = 0;
    for (int y = 0; y < plain.Height; ++y)
        for (int x = 0; x < plain.Width; ++x) {
            const unsigned char* was = plain.At(x, y);
            const unsigned char* now = mirrored.At(x, y);
            if (now[1] > was[1] + 30 && now[0] < was[0])
                ++reflected;
        }
    EXPECT_GT(reflected, 100);
    EXPECT_EQ(screen->GetState(52), 0u);
    EXPECT_EQ(screen->GetState(152), 0u);
}

// A "Mesh" member is drawn in place of the object's own geometry and lent
// for the draw only: a mesh the object already had stays one of its meshes.
TEST_F(VisualsRenderTest, AStandInMeshIsDrawnInsteadAndLentForTheDrawOnly)
{
    OX3dEntity* mirror = Shown("Mirror", NuVector(), Square("Mirror", 3.0f),
                               Flat("Mirror", NuColor(0.6f, 0.6f, 0.7f), 0.5f));
    OX3dEntity* ball =
        Shown("Ball", NuVector(0.0f, 2.0f, 1.0f), Box("Ball", NuVector(0.5f, 0.5f, 0.5f)), Flat("Ball", NuColor(0.1f, 0.9f, 0.1f)));
    OXMesh* standIn = Box("Stand In", NuVector(0.3f, 0.3f, 0.3f));
    standIn->SetAllFacesMaterial(Flat("Stand In", NuColor(0.9f, 0.1f, 0.9f)));
    standIn->BuildNormals();
    Mark(ball, ReflectedObjectAttribute, 1, standIn);
    OXMesh* own = ball->GetCurrentMesh();
    OXBehavior* reflection = Block(ReflectionGuid);
    Aim(reflection, mirror);
    FeedDefaults(reflection);
    const Picture mirrored = Frame("PlanarReflectionStandIn", reflection);
    int magenta = 0;
    for (int y = 0; y < mirrored.Height; ++y)
        for (int x = 0; x < mirrored.Width; ++x) {
            const unsigned char* rgb = mirrored.At(x, y);
            magenta += (rgb[0] > rgb[1] + 40 && rgb[2] > rgb[1] + 40) ? 1 : 0;
        }
    EXPECT_GT(magenta, 10) << "the stand-in's image";
    EXPECT_EQ(ball->GetCurrentMesh(), own);
    EXPECT_EQ(ball->GetMeshCount(), 1);
    ball->AddMesh(standIn);
    Frame("PlanarReflectionStandInOwned", reflection);
    EXPECT_EQ(ball->GetCurrentMesh(), own);
    EXPECT_EQ(ball->GetMeshCount(), 2);
}

} // namespace
