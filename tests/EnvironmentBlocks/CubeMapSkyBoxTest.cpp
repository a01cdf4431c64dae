// "Sky Around(CubeMap)": its eight-corner box, the material its faces take,
// the distance it scales by, and the "TexGen" effect its material carries
// only while the box is drawn, the former effect and its parameter's value
// given back after.
#include <stb/stb_image_write.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "EnvironmentFixture.h"
#include "OXParameterLocal.h"

namespace {

using namespace environmenttest;

// Drives the block through its pins, inputs and callback messages, and reads the outcome from the
// box, its mesh, its material and the render context. SetUp makes the block and looks its box up
// by name, so the tests start with both at hand. Order counts: inputs are fed before the run that
// uses them, and a frame is drawn after that run. One test sees the material during the draw
// through the fixture's Draw and again after it, and another reads the rendered frame back and
// compares its centre pixel.
enum BoxPins { OnPin = 0, OffPin = 1 };
enum BoxParameters { MaterialParameter = 0, DistanceParameter };
constexpr int TexGen = 1;
constexpr int CombineTwoTextures = 5;
constexpr int CubeMapSkyMap = 32;
// SetValue gets this constant's address and size, so it has to stay an int variable and cannot
// become an enum value.
constexpr int Reflect = 2;

class CubeMapSkyBoxTest : public EnvironmentTest
{
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns only from that function, so the failure is
        // asked for here before the context is used.
        EnvironmentTest::SetUp();
        if (HasFatalFailure())
            return;
        // Made feeds the defaults and sends the create message, which builds the box; the lookup
        // by name works only after it.
        sky = Made(SkyAroundCubeMapGuid);
        box = Named("SkyAroundCubeMap");
        ASSERT_NE(box, nullptr);
    }

    int EffectValue(OXMaterial* material)
    {
        // The -1 stays when the material has no effect parameter, so a missing parameter cannot be
        // mistaken for generator 0.
        int value = -1;
        if (OXParameter* parameter = material->GetEffectParameter())
            parameter->GetValue(&value);
        return value;
    }

    OXBehavior* sky = nullptr;
    OX3dEntity* box = nullptr;
};

TEST_F(CubeMapSkyBoxTest, CreateBuildsAnEightCornerBoxWithoutMaterial)
{
    EXPECT_FALSE(box->IsVisible());
    EXPECT_EQ(box->GetStateFlags() & 0x380000u, 0x380000u);
    OXMesh* mesh = box->GetCurrentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "SkyAroundCubeMap-cube");
    EXPECT_EQ(mesh->GetVertexCount(), 8);
    EXPECT_EQ(mesh->GetFaceCount(), 12);
    // The faces start without a material because "On" fills only empty ones; a material set here
    // would keep the fed one out.
    for (int face = 0; face < 12; ++face)
        EXPECT_EQ(mesh->GetFaceMaterial(face), nullptr);
    NuVector corner;
    mesh->GetVertexPosition(6, &corner);
    // With a half-size of 10, the sum 30 is reached only by the corner (10, 10, 10), so one
    // comparison checks all three coordinates.
    EXPECT_EQ(corner.x + corner.y + corner.z, 30.0f);
}

// Only faces without a material take the one of "On"; "Distance" 5 makes
// the box's half-size 50; "Off" hides it and clears again.
TEST_F(CubeMapSkyBoxTest, OnGivesTheFacesItsMaterialAndDistanceScalesTheBox)
{
    OXRenderContext* renderContext = View();
    OXMaterial* first = Material("First Sky");
    OXMaterial* second = Material("Second Sky");
    FeedObject(sky, MaterialParameter, first);
    Feed(sky, DistanceParameter, 5.0f);
    const blockharness::BlockRun on = RunWith(sky, { OnPin });
    EXPECT_EQ(on.Result, OXBR_ACTIVATENEXTFRAME);
    EXPECT_EQ(on.Outputs, (std::vector<bool>{ true, false }));
    OXMesh* mesh = box->GetCurrentMesh();
    for (int face = 0; face < 12; ++face)
        EXPECT_EQ(mesh->GetFaceMaterial(face), first);
    EXPECT_TRUE(box->IsVisible());
    EXPECT_FALSE(renderContext->GetClearBackground());
    NuVector scale;
    box->GetScale(&scale);
    EXPECT_FLOAT_EQ(scale.x, 5.0f);
    // The local corner (10, 10, 10) goes through the box's world matrix; with scale 5 it lands 10
    // * 5 = 50 from the centre. The centre is subtracted so that the box's place does not matter.
    NuVector farCorner(10, 10, 10);
    box->Transform(&farCorner, &farCorner);
    NuVector centre;
    box->GetPosition(&centre);
    EXPECT_NEAR(farCorner.x - centre.x, 50.0f, 1e-4f);

    // The faces already hold the first material, so a second "On" with another one fed leaves them
    // as they are.
    FeedObject(sky, MaterialParameter, second);
    RunWith(sky, { OnPin });
    EXPECT_EQ(mesh->GetFaceMaterial(7), first);

    const blockharness::BlockRun off = RunWith(sky, { OffPin });
    EXPECT_EQ(off.Result, OXBR_OK);
    EXPECT_EQ(off.Outputs, (std::vector<bool>{ false, true }));
    EXPECT_FALSE(box->IsVisible());
    EXPECT_TRUE(renderContext->GetClearBackground());
}

// While the box is drawn its material carries "TexGen" with "CubeMap
// SkyMap"; after, the effect it had and that effect's parameter value are
// back, whatever the effect was.
TEST_F(CubeMapSkyBoxTest, TheMaterialCarriesTexGenOnlyWhileTheBoxIsDrawn)
{
    View();
    OXMaterial* material = Material("Cube Sky");
    FeedObject(sky, MaterialParameter, material);
    RunWith(sky, { OnPin });

    // No effect before: none after.
    DrawnWith plain;
    // Draw hooks the test's callback after the block's, so "plain" records the material as changed
    // for the draw, while the checks on "material" below see it once the frame is done.
    Draw(box, plain);
    ASSERT_EQ(plain.Draws, 1);
    EXPECT_EQ(plain.Effect, TexGen);
    EXPECT_EQ(plain.EffectValue, CubeMapSkyMap);
    EXPECT_EQ(material->GetEffect(), 0);
    EXPECT_EQ(material->GetEffectParameter(), nullptr);

    // The same effect with another generator: the generator is given back.
    material->SetEffect(TexGen);
    ASSERT_NE(material->GetEffectParameter(), nullptr);
    material->GetEffectParameter()->SetValue(&Reflect, static_cast<int>(sizeof(Reflect)));
    DrawnWith reflecting;
    // A run without pins stands for the next frame of a block that is still on, and comes before
    // each further draw.
    RunWith(sky, {});
    Draw(box, reflecting);
    EXPECT_EQ(reflecting.EffectValue, CubeMapSkyMap);
    EXPECT_EQ(material->GetEffect(), TexGen);
    EXPECT_EQ(EffectValue(material), Reflect);

    // Another effect: its parameter's value is given back too.
    material->SetEffect(CombineTwoTextures);
    OXParameter* combine = material->GetEffectParameter();
    ASSERT_NE(combine, nullptr);
    combine->SetStringValue("Add,Planar,NULL");
    char before[128] = {};
    // The string is read back before the draw, so that the later comparison is between two strings
    // the parameter itself wrote and not with the spelling set above.
    combine->GetStringValue(before);
    DrawnWith combined;
    RunWith(sky, {});
    Draw(box, combined);
    EXPECT_EQ(combined.Effect, TexGen);
    EXPECT_EQ(material->GetEffect(), CombineTwoTextures);
    char after[128] = {};
    // The parameter is asked for anew, since the draw switched the effect away and back and the
    // earlier pointer may no longer be the current one.
    ASSERT_NE(material->GetEffectParameter(), nullptr);
    material->GetEffectParameter()->GetStringValue(after);
    EXPECT_STREQ(after, before);
    // The equality above would also hold if setting the string had changed nothing; this rules out
    // one such value.
    EXPECT_STRNE(after, "Modulate,None,NULL");
}

// Drawn through the rasterizer, the box shows in the middle of the view the
// cube-map face of the direction the camera looks in; the frames are written
// to "pictures/CubeMapSky<face>.png".
TEST_F(CubeMapSkyBoxTest, ShowsTheCubeFaceTheCameraLooksAt)
{
    OXRenderContext* renderContext = View();
    // Faces +X, -X, +Y, -Y, +Z, -Z.
    const uint32_t faceColors[6] = { 0xFFE03020, 0xFF20E030, 0xFF2040E0, 0xFFE0E020, 0xFF20E0E0, 0xFFE020E0 };
    OXTexture* cube = Texture("Cube Sky");
    ASSERT_NE(cube, nullptr);
    // Texture() made slot 0 only; the six slots must exist before each face is created and filled
    // under its own index.
    ASSERT_TRUE(cube->SetSlotCount(6));
    for (int face = 0; face < 6; ++face) {
        ASSERT_TRUE(cube->Create(8, 8, 32, face));
        uint8_t* pixels = cube->LockSurfacePtr(face);
        ASSERT_NE(pixels, nullptr);
        for (int pixel = 0; pixel < 8 * 8; ++pixel)
            std::memcpy(pixels + pixel * 4, &faceColors[face], 4);
        cube->ReleaseSurfacePtr(face);
    }
    cube->SetCubeMap(1);
    OXMaterial* material = Material("Cube Sky Material");
    material->SetTexture0(cube);
    FeedObject(sky, MaterialParameter, material);
    RunWith(sky, { OnPin });
    view->AddObject(box);

    // Each row pairs a direction with the face expected there. Looking along +Y or -Y, the up
    // vector moves to the Z axis, because (0, 1, 0) would be parallel to the view and give no
    // orientation.
    const struct {
        NuVector Ahead;
        NuVector Up;
        int Face;
    } views[] = { { NuVector(0, 0, 1), NuVector(0, 1, 0), 4 }, { NuVector(1, 0, 0), NuVector(0, 1, 0), 0 },
                  { NuVector(0, 0, -1), NuVector(0, 1, 0), 5 }, { NuVector(-1, 0, 0), NuVector(0, 1, 0), 1 },
                  { NuVector(0, 1, 0), NuVector(0, 0, -1), 2 }, { NuVector(0, -1, 0), NuVector(0, 0, 1), 3 } };
    for (const auto& looking : views) {
        SCOPED_TRACE(looking.Face);
        // The camera turns first, then the block runs, then the frame is rendered, so the picture
        // belongs to this row's direction.
        camera->SetOrientation(&looking.Ahead, &looking.Up);
        RunWith(sky, {});
        renderContext->Render();
        NuImageDescEx image;
        // The first call has no buffer and yields the description and the byte count; the second,
        // with image.Image set, copies the pixels.
        const int bytes = renderContext->DumpToMemory(nullptr, 1, &image);
        ASSERT_GT(bytes, 0) << "the render context reads no frame back";
        const int pixelBytes = image.BitsPerPixel / 8;
        ASSERT_TRUE(pixelBytes == 2 || pixelBytes == 4) << image.BitsPerPixel;
        std::vector<uint8_t> frame(static_cast<size_t>(bytes));
        image.Image = frame.data();
        ASSERT_GT(renderContext->DumpToMemory(nullptr, 1, &image), 0);
        // A channel of the frame's format, on 0 to 255.
        const auto channel = [](uint32_t pixel, uint32_t mask) {
            // An absent channel has mask 0, for which the shift would be 32 and the division below
            // would be by zero.
            if (!mask)
                return 0;
            // With mask 0xF800 the shift is 11 and the largest value 31, so a stored 28 becomes 28
            // * 255 / 31 = 230.
            const int shift = std::countr_zero(mask);
            const uint32_t largest = mask >> shift;
            return static_cast<int>(((pixel & mask) >> shift) * 255 / largest);
        };
        std::vector<uint8_t> rgb;
        for (int y = 0; y < image.Height; ++y)
            for (int x = 0; x < image.Width; ++x) {
                // Starting from zero keeps the upper half clear when only two bytes are copied.
                uint32_t pixel = 0;
                // Rows are stepped by BytesPerLine, since a row of the frame may be longer than
                // its pixels.
                std::memcpy(&pixel, frame.data() + y * image.BytesPerLine + x * pixelBytes,
                            static_cast<size_t>(pixelBytes));
                for (uint32_t mask : { image.RedMask, image.GreenMask, image.BlueMask })
                    rgb.push_back(static_cast<uint8_t>(channel(pixel, mask)));
            }
        std::filesystem::create_directories("pictures");
        const std::string picture = "pictures/CubeMapSky" + std::to_string(looking.Face) + ".png";
        stbi_write_png(picture.c_str(), image.Width, image.Height, 3, rgb.data(), image.Width * 3);
        // In a 320 x 240 frame this is pixel 120 * 320 + 160 = 38560, at byte 115680.
        const uint8_t* centre = rgb.data() + 3 * (static_cast<size_t>(image.Height / 2) * image.Width + image.Width / 2);
        const uint32_t expected = faceColors[looking.Face];
        // The tolerance of 12 leaves room for 16-bit frames: red 224 kept in five bits comes back
        // as 230.
        EXPECT_NEAR(centre[0], static_cast<int>((expected >> 16) & 0xFF), 12);
        EXPECT_NEAR(centre[1], static_cast<int>((expected >> 8) & 0xFF), 12);
        EXPECT_NEAR(centre[2], static_cast<int>(expected & 0xFF), 12);
    }
}

TEST_F(CubeMapSkyBoxTest, LoadTakesTheBoxBackAndARecordTooShortIsRefused)
{
    const OX_ID first = box->GetID();
    sky->CallCallbackFunction(OXCB_LOAD);
    EXPECT_EQ(Named("SkyAroundCubeMap")->GetID(), first);
    EXPECT_EQ(CountNamed("SkyAroundCubeMap"), 1);
    EXPECT_EQ(CountNamed("SkyAroundCubeMap-cube"), 1);
    // The record is refused for its length in a run as well as in a callback message; both answer
    // with a parameter error.
    const std::vector<uint8_t> shortRecord(20, 0xFF);
    sky->SetLocalParameterValue(0, shortRecord.data(), static_cast<int>(shortRecord.size()));
    EXPECT_EQ(RunWith(sky, { OnPin }).Result, OXBR_PARAMETERERROR);
    EXPECT_EQ(sky->CallCallbackFunction(OXCB_ACTIVATESCRIPT), OXBR_PARAMETERERROR);
}

} // namespace
