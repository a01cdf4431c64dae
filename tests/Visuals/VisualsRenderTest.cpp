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
#include "VisualsRenderFixture.h"

namespace {

constexpr OXGUID PlanarShadowGuid(0x731072FA, 0x56CF087F);
constexpr OXGUID ReflectionGuid(0x44FE1B3C, 0x29BA3445);
using visualstest::DifferingPixels;
using visualstest::Picture;
using visualstest::VisualsRenderTest;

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
