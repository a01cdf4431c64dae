// The player's screenshot of the effects composition (with the effects, or
// frames after the blocks stopped), kept as a picture a person can look at,
// against its reference picture: every pixel within a tolerance but for a
// hundredth of them (the rasterizer's rounding at edges).
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;
constexpr int Tolerance = 16;

class Picture
{
public:
    explicit Picture(const char* path) : m_Pixels(stbi_load(path, &m_Width, &m_Height, &m_Channels, 3)) {}
    ~Picture() { stbi_image_free(m_Pixels); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    bool Loaded() const { return m_Pixels && m_Width == Width && m_Height == Height; }
    const unsigned char* Pixels() const { return m_Pixels; }
    int At(int x, int y, int channel) const { return m_Pixels[3 * (y * m_Width + x) + channel]; }

private:
    int m_Width = 0;
    int m_Height = 0;
    int m_Channels = 0;
    unsigned char* m_Pixels;
};

TEST(PlayerEffects, TheShotIsTheReferenceWithinTheTolerance)
{
    Picture shot(EFFECTS_SHOT);
    ASSERT_TRUE(shot.Loaded()) << EFFECTS_SHOT;
    std::filesystem::create_directories(EFFECTS_PICTURES_DIR);
    stbi_write_png((std::string(EFFECTS_PICTURES_DIR) + "/" + EFFECTS_PICTURE).c_str(), Width, Height, 3,
                   shot.Pixels(), Width * 3);
    Picture reference(EFFECTS_REFERENCE);
    ASSERT_TRUE(reference.Loaded()) << EFFECTS_REFERENCE;
    int differing = 0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            for (int channel = 0; channel < 3; ++channel)
                if (std::abs(shot.At(x, y, channel) - reference.At(x, y, channel)) > Tolerance) {
                    ++differing;
                    break;
                }
    EXPECT_LE(differing, Width * Height / 100) << differing << " pixels differ from the reference";
}

#ifdef EFFECTS_FLARES_IN_THE_SKY
// Above the basin and right of the room only the flares lie on the empty
// sky. Their glow falls off smoothly: no two neighbouring pixels there differ
// by more than a few levels. A glow drawn blocky (point sampled, or its alpha
// cut to one bit) has steps of 10 levels and more between neighbours.
TEST(PlayerEffects, TheFlaresGlowFallsOffSmoothlyOverTheSky)
{
    constexpr int SkyLeft = 345, SkyRight = 636, SkyBottom = 200;
    constexpr int LargestStep = 8;
    Picture shot(EFFECTS_SHOT);
    ASSERT_TRUE(shot.Loaded()) << EFFECTS_SHOT;
    const auto brightness = [&shot](int x, int y) {
        return shot.At(x, y, 0) + shot.At(x, y, 1) + shot.At(x, y, 2);
    };
    int largest = 0, litPixels = 0, atX = 0, atY = 0;
    for (int y = 0; y < SkyBottom; ++y)
        for (int x = SkyLeft; x < SkyRight; ++x) {
            const int here = brightness(x, y);
            litPixels += here > 3 * 32;
            const int step = std::max(std::abs(brightness(x + 1, y) - here), std::abs(brightness(x, y + 1) - here));
            if (step > largest) {
                largest = step;
                atX = x;
                atY = y;
            }
        }
    EXPECT_GT(litPixels, (SkyRight - SkyLeft) * SkyBottom / 4) << "the flares hardly light the sky";
    EXPECT_LE(largest, 3 * LargestStep) << "a step of " << largest / 3.0 << " levels at " << atX << ", " << atY;
}
#endif

} // namespace
