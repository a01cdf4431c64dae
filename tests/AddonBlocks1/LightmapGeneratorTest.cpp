// The generator's layout, light selection and texels against closed forms:
// lightmap sizes, lights that cannot reach a planar group, point and spot
// lights above a floor, an opaque and a tinting occluder under a
// directional light, the border and the blur passes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "AddonFixture.h"
#include "LightmapGenerator.h"

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr int PointLight = 1;
constexpr int SpotLight = 2;
constexpr int DirectionalLight = 3;

// Bake hands the generator its receivers and runs it; FirstPatch and FirstTexture then read the
// outcome from Results, so they have nothing to return before a bake.
class LightmapGeneratorTest : public addontest::AddonTest
{
protected:
    void SetUp() override
    {
        AddonTest::SetUp();
        // A fatal assertion in the base SetUp ends only that function, so the failure is looked up
        // here before the context is used.
        if (HasFatalFailure())
            return;
        Render();
        generator = std::make_unique<LightmapGenerator>(context);
    }

    void TearDown() override
    {
        // The generator was built on the fixture's context, so it goes before the base class tears
        // down. Resetting an empty pointer does nothing.
        generator.reset();
        AddonTest::TearDown();
    }

    // Bakes the receivers with every light and 3D object of the context.
    void Bake(std::initializer_list<OXBeObject*> receivers, float resolution = 1.0f, int supersampling = 1,
              int blurPasses = 0, float thresholdDegrees = 10.0f)
    {
        generator->SetReceivers(Group("Receivers", receivers), 0, -1);
        generator->SetOccluders(nullptr);
        generator->SetLights(nullptr);
        // Generate takes the cosine of the threshold, not the angle: the default 10 degrees go in
        // as about 0.985.
        generator->Generate(resolution, std::cos(thresholdDegrees * Pi / 180.0f), supersampling, blurPasses);
    }

    const LightmapPatch& FirstPatch() const { return generator->Results().at(0).Patches.at(0); }
    OXTexture* FirstTexture() { return dynamic_cast<OXTexture*>(context->GetObjectA(FirstPatch().Texture)); }

    std::vector<uint32_t> Texels(OXTexture& texture)
    {
        std::vector<uint32_t> texels;
        for (int y = 0; y < texture.GetHeight(); ++y)
            for (int x = 0; x < texture.GetWidth(); ++x)
                texels.push_back(texture.GetPixel(x, y));
        return texels;
    }

    // The world point a texel of the 10 × 10 floor about the origin is
    // sampled at once (its texels run along x, its rows along z).
    static NuVector FloorSample(int column, int row, int width, int height)
    {
        // Only the inner width − 2 columns span the floor, each sampled at its middle. With 32
        // columns one is 10 / 30 wide, so column 1 lies at −5 + 0.5 / 3 = −4.83 and column 30 at
        // 4.83. The height of 0.01 lifts the point just off the floor.
        return NuVector(-5.0f + (column - 0.5f) * 10.0f / (width - 2), 0.01f, -5.0f + (row - 0.5f) * 10.0f / (height - 2));
    }

    std::unique_ptr<LightmapGenerator> generator;
};

TEST_F(LightmapGeneratorTest, SizesFollowTheResolutionFromFourUpwards)
{
    struct Case
    {
        float HalfX, HalfZ, Resolution;
        int Width, Height;
    };
    // Each expected side is the wanted number of texels rounded up to a power of two: 20 becomes
    // 32, 10 becomes 16. A resolution of 0 still gives 4.
    const Case cases[] = {
        { 5.0f, 2.5f, 1.0f, 32, 16 },   // 20 and 10 texels wanted
        { 2.5f, 5.0f, 1.0f, 32, 16 },   // the longer axis is u
        { 0.5f, 0.5f, 1.0f, 4, 4 },     // 2 wanted, 4 at least
        { 5.0f, 2.5f, 0.0f, 4, 4 },
    };
    // The range of 100 covers every floor of the table; a group no light reaches would get a 2 × 2
    // texture instead of these sizes.
    Light("Lamp", PointLight, NuVector(0, 1, 0), 100.0f);
    for (const Case& row : cases) {
        SCOPED_TRACE(row.HalfX);
        OX3dEntity* floor = Object("Quad", NuVector(), Floor("Quad", row.HalfX, row.HalfZ));
        Bake({ floor }, row.Resolution);
        ASSERT_EQ(generator->Results().size(), 1u);
        OXTexture* texture = FirstTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_STREQ(texture->GetName(), "Quad - face 0");
        EXPECT_EQ(texture->GetWidth(), row.Width);
        EXPECT_EQ(texture->GetHeight(), row.Height);
        // The box maps onto the interior texels.
        float minimumU = 1.0f;
        float maximumU = 0.0f;
        for (const LightmapVertex& vertex : FirstPatch().Vertices) {
            minimumU = std::min(minimumU, vertex.U);
            maximumU = std::max(maximumU, vertex.U);
        }
        // One texel stays free on each side as the border: a width of 32 gives u from 0.03125 to
        // 0.96875, a width of 4 from 0.25 to 0.75.
        EXPECT_FLOAT_EQ(minimumU, 1.0f / row.Width);
        EXPECT_FLOAT_EQ(maximumU, 1.0f - 1.0f / row.Width);
        // Bake takes every 3D object of the context as an occluder, so a floor left behind would
        // take part in the next row's bake.
        context->DestroyObject(floor);
    }
}

TEST_F(LightmapGeneratorTest, LightsThatCannotReachAPlanarGroupLeaveItAmbient)
{
    struct Case
    {
        const char* Name;
        NuVector Position;
        float Range;
        bool Curved;
        bool Lit;
    };
    // The lamp at (30, 2, 30) is only 2 from the floor's plane, well within its range of 10, but
    // about 25.1 from the nearest border line, x = 5. The last row repeats the lamp from behind
    // the plane with a curved receiver, where the plane must not rule it out.
    const Case cases[] = {
        { "above", NuVector(0, 2, 0), 10.0f, false, true },
        { "behind the plane", NuVector(0, -2, 0), 10.0f, false, false },
        { "farther than its range", NuVector(0, 12, 0), 10.0f, false, false },
        { "beside, out of range of every edge line", NuVector(30, 2, 30), 10.0f, false, false },
        { "behind a curved group", NuVector(0, -2, 0), 10.0f, true, true },
    };
    render->Ambient = 0x00404040;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.Name);
        OXLight* light = Light("Lamp", PointLight, row.Position, row.Range);
        // The curved receiver: a roof folded 20 degrees over shared vertices.
        const float angle = 20.0f * Pi / 180.0f;
        // The second slope reuses vertices 0 and 1 of the first. A fold this sharp over shared
        // vertices is what marks the group as curved.
        OXMesh* mesh = row.Curved ? Mesh("Roof",
                                         { NuVector(0, 0, -5), NuVector(0, 0, 5), NuVector(5, 0, 5), NuVector(5, 0, -5),
                                           NuVector(-5 * std::cos(angle), 5 * std::sin(angle), -5),
                                           NuVector(-5 * std::cos(angle), 5 * std::sin(angle), 5) },
                                         { 0, 1, 2, 0, 2, 3, 0, 4, 5, 0, 5, 1 })
                                  : Floor("Floor", 5.0f, 5.0f);
        OX3dEntity* receiver = Object("Receiver", NuVector(), mesh);
        // The threshold is 30 degrees because the default 10 would split the 20 degree fold into
        // two planar groups.
        Bake({ receiver }, 1.0f, 1, 0, 30.0f);
        OXTexture* texture = FirstTexture();
        ASSERT_NE(texture, nullptr);
        if (row.Lit) {
            EXPECT_GT(texture->GetWidth(), 2);
        } else {
            EXPECT_EQ(texture->GetWidth(), 2);
            EXPECT_EQ(texture->GetHeight(), 2);
            EXPECT_EQ(texture->GetPixel(1, 1), 0xFF404040u);
            for (const LightmapVertex& vertex : FirstPatch().Vertices) {
                EXPECT_EQ(vertex.U, 0.5f);
                EXPECT_EQ(vertex.V, 0.5f);
            }
        }
        context->DestroyObject(receiver);
        context->DestroyObject(light);
    }
}

TEST_F(LightmapGeneratorTest, APointLightAboveAFloorGivesNDotLTimesItsAttenuation)
{
    const NuVector lamp(1.0f, 3.0f, -2.0f);
    const float range = 9.0f;
    Light("Lamp", PointLight, lamp, range, 0.0f, 1.0f, 0.0f);
    OX3dEntity* floor = Object("Floor", NuVector(), Floor("Floor", 5.0f, 5.0f));
    Bake({ floor });
    OXTexture* texture = FirstTexture();
    ASSERT_NE(texture, nullptr);
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    ASSERT_EQ(width, 32);
    int darkTexels = 0;
    // The outermost rows and columns are extrapolated, not sampled, so the closed form holds for
    // the interior alone.
    for (int row = 1; row <= height - 2; ++row)
        for (int column = 1; column <= width - 2; ++column) {
            const NuVector toLight = lamp - FloorSample(column, row, width, height);
            const float distance = toLight.Magnitude();
            const float value = distance < range ? (toLight.y / distance) * (range - distance) / range : 0.0f;
            // The byte is cut, not rounded. At a point right under the lamp the distance is 2.99,
            // so the value is 6.01 / 9 = 0.668 and the byte 170.
            const int expected = value >= 1.0f ? 255 : static_cast<int>(std::max(value, 0.0f) * 255.0f);
            const uint32_t texel = texture->GetPixel(column, row);
            EXPECT_NEAR(Red(texel), expected, 1) << column << ", " << row;
            EXPECT_EQ(texel >> 24, 0xFFu);
            darkTexels += expected == 0 ? 1 : 0;
        }
    // The sample nearest the corner (−5, 5) is about 9.47 from the lamp, past the range of 9.
    // Without such texels the cut at the range would go untested.
    EXPECT_GT(darkTexels, 0) << "the range ends on the floor";
}

TEST_F(LightmapGeneratorTest, ALightExactlyAtASamplePointAddsNothingThere)
{
    // Texel (16, 16) of the 32 × 32 floor is sampled at this very point.
    const NuVector sample = FloorSample(16, 16, 32, 32);
    // The vector to the light has length zero at that sample, so there is no direction to
    // normalise; the texel is expected to stay black.
    Light("Lamp", PointLight, sample, 6.0f);
    OX3dEntity* floor = Object("Floor", NuVector(), Floor("Floor", 5.0f, 5.0f));
    Bake({ floor });
    OXTexture* texture = FirstTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetWidth(), 32);
    EXPECT_EQ(texture->GetPixel(16, 16), 0xFF000000u);
    // This sample is 2/3 away, well inside the range of 6, but lamp and sample share the height
    // 0.01, so N·L is 0.
    EXPECT_EQ(texture->GetPixel(18, 16), 0xFF000000u) << "light in the plane grazes its neighbours";
}

TEST_F(LightmapGeneratorTest, AnUnnamedReceiverNamesItsLightmapsWithTheEmptyText)
{
    Light("Lamp", PointLight, NuVector(0, 2, 0), 20.0f);
    OX3dEntity* unnamed = OX3dEntity::Cast(context->CreateObject(OXCID_3DOBJECT, nullptr));
    ASSERT_NE(unnamed, nullptr);
    // Two groups: the floor and a wall standing on it.
    unnamed->SetCurrentMesh(Mesh("Corner",
                                 { NuVector(-1, 0, -1), NuVector(-1, 0, 1), NuVector(1, 0, 1), NuVector(1, 0, -1),
                                   NuVector(-1, 2, 1), NuVector(1, 2, 1) },
                                 { 0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2 }),
                            1);
    level->AddObject(unnamed);
    Bake({ unnamed });
    ASSERT_EQ(generator->Results().size(), 1u);
    OXTexture* texture = FirstTexture();
    ASSERT_NE(texture, nullptr);
    // The wall stands at 90 degrees to the floor, past the threshold, so there are two groups and
    // the texture carries the atlas name. A null object name adds nothing to it, and the trailing
    // space stays.
    EXPECT_STREQ(texture->GetName(), "LightMap ");
}

TEST_F(LightmapGeneratorTest, ASpotLightRampsWithItsFallOffShape)
{
    // Both are full cone angles, so the closed form uses their halves, 15 and 45 degrees, with
    // cosines 0.966 and 0.707.
    const float hotSpot = 30.0f * Pi / 180.0f;
    const float fallOff = 90.0f * Pi / 180.0f;
    OXLight* spot = Light("Spot", SpotLight, NuVector(0, 4, 0), 50.0f);
    Orient(spot, NuVector(0, -1, 0), NuVector(0, 0, 1));
    spot->SetHotSpot(hotSpot);
    spot->SetFallOff(fallOff);
    spot->SetFallOffShape(2.0f);
    OX3dEntity* floor = Object("Floor", NuVector(), Floor("Floor", 5.0f, 5.0f));
    Bake({ floor });
    OXTexture* texture = FirstTexture();
    ASSERT_NE(texture, nullptr);
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    int ramped = 0;
    for (int row = 1; row <= height - 2; ++row)
        for (int column = 1; column <= width - 2; ++column) {
            const NuVector toLight = NuVector(0, 4, 0) - FloorSample(column, row, width, height);
            const float distance = toLight.Magnitude();
            // The lamp points straight down and the floor faces straight up, so one cosine serves
            // both as N·L and as the angle off the cone's axis.
            const float c = toLight.y / distance;
            const float cosHot = std::cos(hotSpot / 2);
            const float cosFall = std::cos(fallOff / 2);
            float spotFactor = 0.0f;
            if (c > cosFall) {
                // The fall-off shape is the ramp's exponent. For c = 0.8 the ramp is (0.8 − 0.707)
                // / (0.966 − 0.707) = 0.359, squared 0.129; times c that gives 0.103 and byte 26.
                spotFactor = c > cosHot ? 1.0f : std::pow((c - cosFall) / (cosHot - cosFall), 2.0f);
                ramped += c > cosHot ? 0 : 1;
            }
            const float value = c * spotFactor;
            const int expected = value >= 1.0f ? 255 : static_cast<int>(value * 255.0f);
            EXPECT_NEAR(Red(texture->GetPixel(column, row)), expected, 1) << column << ", " << row;
        }
    EXPECT_GT(ramped, 0);
}

struct OccluderCase
{
    const char* Name;
    bool Transparent;
    uint32_t Shadowed;
};

class OccluderTest : public LightmapGeneratorTest, public ::testing::WithParamInterface<OccluderCase>
{
};

// A directional light straight down over a floor with a 2 × 2 box hovering
// above its middle: the texels under the box see the box's effect.
TEST_P(OccluderTest, ADirectionalLightIsBlockedOrTintedByTheFirstOccluder)
{
    const OccluderCase& occluder = GetParam();
    OXLight* sun = Light("Sun", DirectionalLight, NuVector(0, 50, 0));
    Orient(sun, NuVector(0, -1, 0), NuVector(0, 0, 1));
    OX3dEntity* floor = Object("Floor", NuVector(), Floor("Floor", 5.0f, 5.0f));
    OXMesh* boxMesh = Box("Block", NuVector(1, 1, 1));
    if (occluder.Transparent) {
        auto* glass = dynamic_cast<OXMaterial*>(context->CreateObject(OXCID_MATERIAL, "Glass"));
        ASSERT_NE(glass, nullptr);
        // Red at half alpha leaves the red of the white light whole and halves the other channels:
        // 0.5 × 255 = 127.5 is cut to 0x7F, which gives the 0xFFFF7F7F of the table.
        glass->SetDiffuse(NuColor(1.0f, 0.0f, 0.0f, 0.5f));
        glass->EnableAlphaBlend(1);
        glass->SetSourceBlend(5);
        glass->SetDestBlend(6);
        boxMesh->SetAllFacesMaterial(glass);
    }
    // The block is not among the receivers; it takes part because Bake uses every 3D object as an
    // occluder.
    Object("Block", NuVector(0, 3, 0), boxMesh);
    Bake({ floor });
    OXTexture* texture = FirstTexture();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetWidth(), 32);
    // Column 16 samples x = 0.17, row 16 z = 0.17: under the box; texel 3
    // samples -4.2, in the open.
    EXPECT_EQ(texture->GetPixel(16, 16), occluder.Shadowed);
    EXPECT_EQ(texture->GetPixel(3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(texture->GetPixel(3, 16), 0xFFFFFFFFu);
}

INSTANTIATE_TEST_SUITE_P(Occluders, OccluderTest,
                         ::testing::Values(OccluderCase{ "Opaque", false, 0xFF000000u },
                                           OccluderCase{ "AlphaTransparentRed", true, 0xFFFF7F7Fu }),
                         [](const ::testing::TestParamInfo<OccluderCase>& info) { return info.param.Name; });

TEST(LightmapTexels, TheBorderContinuesLinearlyAndClamps)
{
    // 4 × 4 with interior columns 1, 2 of red 250 and 100 (then 10 and 200 on row 2).
    std::vector<uint32_t> texels(16, 0);
    texels[1 * 4 + 1] = 0x00FA0000;
    texels[1 * 4 + 2] = 0x00640000;
    texels[2 * 4 + 1] = 0x000A0000;
    texels[2 * 4 + 2] = 0x00C80000;
    ExtrapolateBorderTexels(texels.data(), 4, 4);
    EXPECT_EQ(texels[1 * 4 + 0], 0xFFFF0000u) << "2 × 250 − 100 clamps to 255";
    EXPECT_EQ(texels[1 * 4 + 3], 0xFF000000u) << "2 × 100 − 250 clamps to 0";
    // 2 × 10 − 200 clamps to 0, and at the other end of the row 2 × 200 − 10 clamps to 255.
    EXPECT_EQ(texels[2 * 4 + 0], 0xFF000000u);
    EXPECT_EQ(texels[2 * 4 + 3], 0xFFFF0000u);
    // Rows come after the columns, corners included.
    EXPECT_EQ(texels[0 * 4 + 0], 0xFFFF0000u);
    // Here 2 × 250 − 10 clamps to 255. The corner beside it comes from column 0 as 2 × 255 − 0,
    // which works only because the columns were filled first.
    EXPECT_EQ(texels[0 * 4 + 1], 0xFFFF0000u);
    EXPECT_EQ(texels[3 * 4 + 1], 0xFF000000u);
}

TEST(LightmapTexels, TheBlurWeighsNeighboursOfTheImageAsItWas)
{
    std::vector<uint32_t> texels(25, 0);
    texels[2 * 5 + 2] = 0xFFF0F0F0; // the middle texel alone
    // The weights add up to 24, the divisor. A side neighbour gets 4 × 240 / 24 = 40 = 0x28 in
    // colour and 4 × 255 / 24 = 42.5, cut to 0x2A, in alpha.
    const int kernel[9] = { 2, 4, 2, 4, 0, 4, 2, 4, 2 };
    FilterTexels3x3(texels.data(), 5, 5, kernel, 0);
    // A filter that read its own output would find the texels above and to the left already
    // blurred and leave something other than 0 here.
    EXPECT_EQ(texels[2 * 5 + 2], 0u) << "the texel itself weighs nothing";
    EXPECT_EQ(texels[1 * 5 + 2], 0x2A282828u) << "a side neighbour: 4 × byte / 24";
    EXPECT_EQ(texels[1 * 5 + 1], 0x15141414u) << "a diagonal neighbour: 2 × byte / 24";
    EXPECT_EQ(texels[0 * 5 + 2], 0u) << "the border is left";
}

TEST_F(LightmapGeneratorTest, BlurPassesAlternateWithTheBorder)
{
    Light("Lamp", PointLight, NuVector(1, 2, 1), 8.0f, 0.0f, 1.0f, 0.0f);
    OX3dEntity* floor = Object("Floor", NuVector(), Floor("Floor", 5.0f, 5.0f));
    Bake({ floor }, 1.0f, 1, 0);
    OXTexture* texture = FirstTexture();
    ASSERT_NE(texture, nullptr);
    std::vector<uint32_t> expected = Texels(*texture);
    const int width = texture->GetWidth();
    const int height = texture->GetHeight();
    const int kernel[9] = { 2, 4, 2, 4, 0, 4, 2, 4, 2 };
    // The filter reads the border for the outer interior texels but does not write it, so it is
    // filled before each pass. After the last pass the border still holds what was extrapolated
    // before that pass, and the exact comparison below covers it.
    for (int pass = 0; pass < 2; ++pass) {
        ExtrapolateBorderTexels(expected.data(), width, height);
        FilterTexels3x3(expected.data(), width, height, kernel, 0);
    }
    Bake({ floor }, 1.0f, 1, 2);
    OXTexture* blurred = FirstTexture();
    ASSERT_NE(blurred, nullptr);
    EXPECT_EQ(Texels(*blurred), expected);
}

} // namespace
