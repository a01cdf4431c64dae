// The player's screenshot of the effects composition (with the effects, or
// frames after the blocks stopped), kept as a picture a person can look at,
// against its reference picture: every pixel within a tolerance but for a
// hundredth of them (the rasterizer's rounding at edges).
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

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

} // namespace
