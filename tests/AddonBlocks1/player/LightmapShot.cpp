// The player's screenshot of the lightmap composition: every floor pixel
// well inside the box's shadow (by the slab test from the lamp) is dark,
// every floor pixel well inside the light is bright, pixels where the box
// itself hides the floor are passed over; the picture and the expected
// mask are kept for a person to look at. The decal sprayed on the floor
// is green inside its square.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "LightmapComposition.h"

namespace {

using namespace lightmapcomposition;

enum class Expected { Shadow, Lit, Decal, Unsure };

Expected ExpectedAt(int x, int y)
{
    const NuVector eye(0.0f, EyeHeight, 0.0f);
    // A pixel counts when its neighbourhood agrees: shadow edges and the
    // lightmap's texel size are left out.
    int shadowed = 0;
    int total = 0;
    for (int dy = -3; dy <= 3; dy += 3)
        for (int dx = -3; dx <= 3; dx += 3) {
            const NuVector floor = FloorUnderPixel(x + dx, y + dy);
            if (std::fabs(floor.x) > FloorHalf - 0.2f || std::fabs(floor.z) > FloorHalf - 0.2f)
                return Expected::Unsure;
            if (SegmentHitsBox(eye, floor) || InSprayedSquare(floor, -0.2f))
                return InSprayedSquare(FloorUnderPixel(x, y), 0.2f) ? Expected::Decal : Expected::Unsure;
            shadowed += SegmentHitsBox(LampAt, NuVector(floor.x, 0.01f, floor.z)) ? 1 : 0;
            ++total;
        }
    if (shadowed == total)
        return Expected::Shadow;
    return shadowed == 0 ? Expected::Lit : Expected::Unsure;
}

TEST(PlayerLightmap, TheBoxsShadowAndTheDecalLieOnTheFloorWhereTheyBelong)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(LIGHTMAP_SHOT, &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << LIGHTMAP_SHOT;
    ASSERT_EQ(width, ShotWidth);
    ASSERT_EQ(height, ShotHeight);
    std::filesystem::create_directories(LIGHTMAP_PICTURES_DIR);
    stbi_write_png((std::string(LIGHTMAP_PICTURES_DIR) + "/" + LIGHTMAP_PICTURE).c_str(), width, height, 3, pixels,
                   width * 3);
    std::vector<unsigned char> mask(static_cast<size_t>(width) * height * 3, 128);
    int shadowPixels = 0;
    int litPixels = 0;
    int decalPixels = 0;
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Expected expected = ExpectedAt(x, y);
            const unsigned char* rgb = pixels + 3 * (static_cast<size_t>(y) * width + x);
            const int brightness = rgb[0] + rgb[1] + rgb[2];
            unsigned char* marked = mask.data() + 3 * (static_cast<size_t>(y) * width + x);
            if (expected == Expected::Shadow) {
                ++shadowPixels;
                wrong += brightness > 3 * 60 ? 1 : 0;
                marked[0] = marked[1] = marked[2] = 0;
            } else if (expected == Expected::Decal) {
                ++decalPixels;
                wrong += (rgb[1] < 150 || rgb[0] > 100) ? 1 : 0;
                marked[0] = 0;
                marked[1] = 255;
                marked[2] = 0;
            } else if (expected == Expected::Lit) {
                ++litPixels;
                wrong += brightness < 3 * 120 ? 1 : 0;
                marked[0] = marked[1] = marked[2] = 255;
            }
        }
    stbi_write_png((std::string(LIGHTMAP_PICTURES_DIR) + "/LightmapExpectedMask.png").c_str(), width, height, 3,
                   mask.data(), width * 3);
    stbi_image_free(pixels);
    ASSERT_GT(shadowPixels, 1000);
    ASSERT_GT(litPixels, 10000);
    ASSERT_GT(decalPixels, 500);
    EXPECT_LE(wrong, (shadowPixels + litPixels + decalPixels) / 100) << wrong << " pixels disagree with the mask";
}

#ifdef LIGHTMAP_SAME_AS
// The frame drawn from the loaded lightmap is the frame drawn right after
// baking, but for the few steps the lightmap's texture loses in the file.
TEST(PlayerLightmap, TheLoadedLightmapDrawsTheFrameOfTheBake)
{
    int width = 0, height = 0, channels = 0;
    int bakedWidth = 0, bakedHeight = 0, bakedChannels = 0;
    unsigned char* loaded = stbi_load(LIGHTMAP_SHOT, &width, &height, &channels, 3);
    unsigned char* baked = stbi_load(LIGHTMAP_SAME_AS, &bakedWidth, &bakedHeight, &bakedChannels, 3);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(baked, nullptr);
    ASSERT_EQ(width, bakedWidth);
    ASSERT_EQ(height, bakedHeight);
    int differing = 0;
    for (size_t index = 0; index < static_cast<size_t>(width) * height * 3; ++index)
        differing += std::abs(static_cast<int>(loaded[index]) - static_cast<int>(baked[index])) > 24 ? 1 : 0;
    stbi_image_free(loaded);
    stbi_image_free(baked);
    EXPECT_LE(differing, width * height / 200);
}
#endif

} // namespace
