// "Texture Render" through the recording render context: a render into the
// target with the options of the setting (never swapping buffers), the
// background and the viewpoint lent for it; the six faces of a cube map
// from the face table with the camera given back; face by face through the
// slots, modulo 6; the failures; and the first version's own texture.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OXCamera.h"
#include "OXSceneParameterTypes.h"
#include "OXTexture.h"
#include "TextureRender.h"
#include "VisualsFixture.h"

namespace {

using visualstest::VisualsTest;

constexpr OXGUID TextureRenderGuid(0x67FC7084, 0x141154F7);
enum RenderInputs { CameraInput = 0, BackgroundColorInput = 1 };
enum RenderLocals { OptionsSetting = 3, FaceByFaceSetting = 4 };
constexpr float QuarterTurn = 1.5707964f;

// What each render saw of the camera and the background.
struct SeenRender
{
    int Face = 0;
    NuMatrix CameraWorld;
    float Fov = 0.0f;
    int AspectWidth = 0;
    int AspectHeight = 0;
    NuColor Background;
};

class TextureRenderTest : public VisualsTest
{
protected:
    void SetUp() override
    {
        VisualsTest::SetUp();
        if (HasFatalFailure())
            return;
        background = AsMaterial(context->CreateObject(OXCID_MATERIAL, "Background"));
        background->SetDiffuse(NuColor(0.0f, 0.0f, 1.0f, 1.0f));
        Render().Background = background;
        viewer = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Viewer"));
        Render().Attached = viewer;
        probe = OXCamera::Cast(context->CreateObject(OXCID_CAMERA, "Probe"));
        probe->SetFov(0.7f);
        probe->SetAspectRatio(16, 9);
        probe->SetPosition(1.0f, 2.0f, 3.0f);
        texture = AsTexture(context->CreateObject(OXCID_TEXTURE, "Target"));
        block = BlockOn(TextureRenderGuid, texture);
        FeedDefaults(block);
        Aim(block, texture);
        Render().OnRender = [this] {
            OXCamera* camera = Render().Attached;
            SeenRender seen;
            seen.Face = Render().TargetFace;
            if (camera) {
                seen.CameraWorld = camera->GetWorldMatrix();
                seen.Fov = camera->GetFov();
                camera->GetAspectRatio(seen.AspectWidth, seen.AspectHeight);
            }
            seen.Background = background->GetDiffuse();
            renders.push_back(seen);
        };
    }

    void MakeCubeMap(int slots = 6)
    {
        texture->SetCubeMap(1);
        ASSERT_EQ(texture->SetSlotCount(slots), 1);
    }

    OXMaterial* background = nullptr;
    OXCamera* viewer = nullptr;
    OXCamera* probe = nullptr;
    OXTexture* texture = nullptr;
    OXBehavior* block = nullptr;
    std::vector<SeenRender> renders;
};

// The default options are 0x138; Buffer Swapping in the setting is dropped.
TEST_F(TextureRenderTest, ATextureIsRenderedOnceWithTheBackgroundAndCameraLentForIt)
{
    Feed(block, BackgroundColorInput, NuColor(1.0f, 0.0f, 0.0f, 1.0f));
    FeedObject(block, CameraInput, probe);
    const auto run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    ASSERT_EQ(Render().Renders.size(), 1u);
    const RecordedRender& made = Render().Renders[0];
    EXPECT_EQ(made.Target, texture);
    EXPECT_EQ(made.Face, 0);
    EXPECT_EQ(made.Options, 0x138u);
    EXPECT_EQ(made.Camera, probe);
    EXPECT_EQ(renders[0].Background, NuColor(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(Render().Target, nullptr);
    EXPECT_EQ(Render().Attached, viewer);
    EXPECT_EQ(background->GetDiffuse(), NuColor(0.0f, 0.0f, 1.0f, 1.0f));

    SetLocal(block, OptionsSetting, 0xFFu);
    FeedObject(block, CameraInput, nullptr);
    Run(block);
    EXPECT_EQ(Render().Renders.back().Options, 0x7Fu);
    EXPECT_EQ(Render().Renders.back().Camera, viewer) << "without a camera, the current viewpoint";
}

// Each face from the probe's position along the face table's axes, at a
// quarter turn of view and a square aspect; the probe comes back whole.
TEST_F(TextureRenderTest, ACubeMapGetsSixFacesFromTheFaceTableAndTheCameraComesBack)
{
    MakeCubeMap();
    FeedObject(block, CameraInput, probe);
    const NuMatrix before = probe->GetWorldMatrix();
    EXPECT_EQ(Run(block).Result, BlockAccess::Done);
    ASSERT_EQ(renders.size(), 6u);
    const NuVector views[6] = { NuVector(1, 0, 0), NuVector(-1, 0, 0), NuVector(0, 1, 0),
                                NuVector(0, -1, 0), NuVector(0, 0, 1), NuVector(0, 0, -1) };
    for (int face = 0; face < 6; ++face) {
        const SeenRender& seen = renders[static_cast<size_t>(face)];
        EXPECT_EQ(seen.Face, face);
        EXPECT_EQ(seen.CameraWorld, CubeFaceMatrix(face, NuVector(1.0f, 2.0f, 3.0f)));
        EXPECT_EQ(NuVector(seen.CameraWorld.Data[2][0], seen.CameraWorld.Data[2][1], seen.CameraWorld.Data[2][2]),
                  views[face]);
        EXPECT_FLOAT_EQ(seen.Fov, QuarterTurn);
        EXPECT_EQ(seen.AspectWidth, 1);
        EXPECT_EQ(seen.AspectHeight, 1);
    }
    EXPECT_EQ(probe->GetWorldMatrix(), before);
    EXPECT_FLOAT_EQ(probe->GetFov(), 0.7f);
    int width = 0, height = 0;
    probe->GetAspectRatio(width, height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 9);
    EXPECT_EQ(Render().Attached, viewer);
}

// Slots 4, 5, then 0; a slot past the faces names the face it is modulo 6.
TEST_F(TextureRenderTest, FaceByFaceRendersTheCurrentSlotsFaceAndMovesOn)
{
    MakeCubeMap(9);
    SetLocal(block, FaceByFaceSetting, 1);
    texture->SetCurrentSlot(4);
    for (int expected : { 4, 5, 0 }) {
        Run(block);
        ASSERT_FALSE(renders.empty());
        EXPECT_EQ(renders.back().Face, expected);
        EXPECT_EQ(renders.back().CameraWorld, CubeFaceMatrix(expected, NuVector()));
    }
    EXPECT_EQ(texture->GetCurrentSlot(), 1);
    texture->SetCurrentSlot(8);
    Run(block);
    EXPECT_EQ(renders.back().Face, 2);
    EXPECT_EQ(texture->GetCurrentSlot(), 3);
    EXPECT_EQ(renders.size(), 4u);
}

TEST_F(TextureRenderTest, FailuresLeaveEverythingAsItWas)
{
    // A cube map without any camera.
    MakeCubeMap();
    Render().Attached = nullptr;
    const auto noCamera = Run(block);
    EXPECT_EQ(noCamera.Result, BlockAccess::TargetError);
    EXPECT_TRUE(noCamera.OutActive);
    EXPECT_TRUE(Render().Renders.empty());
    EXPECT_EQ(background->GetDiffuse(), NuColor(0.0f, 0.0f, 1.0f, 1.0f));

    // A target the render context refuses is skipped.
    Render().Attached = viewer;
    Render().AcceptsTargets = false;
    EXPECT_EQ(Run(block).Result, BlockAccess::Done);
    EXPECT_TRUE(Render().Renders.empty());

    // No texture.
    console.clear();
    Aim(block, probe);
    const auto noTexture = Run(block);
    EXPECT_EQ(noTexture.Result, BlockAccess::TargetError);
    EXPECT_TRUE(noTexture.InActive);
    EXPECT_FALSE(noTexture.OutActive);
    EXPECT_EQ(console, std::vector<std::string>{ "No texture Provided." });
}

// The first version renders into "RenderTexture", made when both sizes
// are powers of two and taken back on Load.
TEST_F(TextureRenderTest, TheFirstVersionRendersIntoItsOwnTexture)
{
    // Its behaviours have a second input and the texture as output.
    block->SetVersion(0x00010000);
    block->AddInput("Off");
    ASSERT_NE(block->CreateOutputParameter("Texture", OXTYPE_TEXTURE), nullptr);
    block->CallCallbackFunction(OXCB_LOAD);
    OXTexture* own = AsTexture(block->GetOutputParameterObject(0));
    ASSERT_NE(own, nullptr);
    EXPECT_STREQ(own->GetName(), OlderRenderTextureName);
    block->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(block->GetOutputParameterObject(0), own);
    const int textures = context->GetObjectsCountByClassID(OXCID_TEXTURE);
    block->CallCallbackFunction(OXCB_SETTINGSEDITED);
    EXPECT_EQ(context->GetObjectsCountByClassID(OXCID_TEXTURE), textures);
    Run(block);
    ASSERT_EQ(Render().Renders.size(), 1u);
    EXPECT_EQ(Render().Renders[0].Target, own);
    const OX_ID ownId = own->GetID();
    block->CallCallbackFunction(CallbackDelete);
    EXPECT_EQ(context->GetObjectA(ownId), nullptr);
}

} // namespace
