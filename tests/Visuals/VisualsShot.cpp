// The player's screenshot of the visuals composition, read at the probes
// its log reports: each shadow darker than the same surface beside it, the
// mirror's image green where the mirror alone is not, and the score's two
// digits at their place; the picture is kept for a person to look at.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <cstdio>
#include <string>

#include "VisualsComposition.h"

namespace {

using namespace visualscomposition;

struct Point
{
    int X = -1;
    int Y = -1;
};

// "Visuals Watch: <name> at <x> <y>", the name starting with "Probe ".
std::map<std::string, Point> ProbesOfTheLog()
{
    std::map<std::string, Point> probes;
    std::ifstream log(VISUALS_LOG);
    const std::string lead = "Visuals Watch: Probe ";
    for (std::string text; std::getline(log, text);) {
        const size_t start = text.find(lead);
        const size_t at = text.rfind(" at ");
        if (start == std::string::npos || at == std::string::npos || at < start)
            continue;
        Point point;
        if (std::sscanf(text.c_str() + at, " at %d %d", &point.X, &point.Y) == 2)
            probes[text.substr(start + lead.size() - 6, at - (start + lead.size() - 6))] = point;
    }
    return probes;
}

class Screenshot
{
public:
    explicit Screenshot(const char* file = VISUALS_SHOT) : m_Pixels(stbi_load(file, &m_Width, &m_Height, &m_Channels, 3)) {}
    ~Screenshot() { stbi_image_free(m_Pixels); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    bool Loaded() const { return m_Pixels != nullptr; }
    // The mean of the 3 x 3 pixels about the point, channel by channel.
    std::array<int, 3> Around(const Point& point) const
    {
        std::array<int, 3> sum = { 0, 0, 0 };
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int x = std::clamp(point.X + dx, 0, m_Width - 1);
                const int y = std::clamp(point.Y + dy, 0, m_Height - 1);
                const unsigned char* rgb = m_Pixels + 3 * (static_cast<size_t>(y) * m_Width + x);
                for (int channel = 0; channel < 3; ++channel)
                    sum[channel] += rgb[channel];
            }
        for (int& channel : sum)
            channel /= 9;
        return sum;
    }
    std::array<int, 3> At(const Point& point) const
    {
        const unsigned char* rgb = m_Pixels + 3 * (static_cast<size_t>(point.Y) * m_Width + point.X);
        return { rgb[0], rgb[1], rgb[2] };
    }
    // The pixels of the rectangle [x0, x1) x [y0, y1) that the test accepts.
    template <class Accept>
    int Count(int x0, int y0, int x1, int y1, Accept accept) const
    {
        int count = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, m_Height); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, m_Width); ++x)
                count += accept(At(Point{ x, y })) ? 1 : 0;
        return count;
    }
    void Keep(const std::string& file) const
    {
        stbi_write_png(file.c_str(), m_Width, m_Height, 3, m_Pixels, m_Width * 3);
    }

private:
    int m_Width = 0;
    int m_Height = 0;
    int m_Channels = 0;
    unsigned char* m_Pixels;
};

int Brightness(const std::array<int, 3>& rgb) { return rgb[0] + rgb[1] + rgb[2]; }

TEST(PlayerVisuals, EachEffectShowsAtItsProbe)
{
    Screenshot shot;
    ASSERT_TRUE(shot.Loaded()) << VISUALS_SHOT;
    std::filesystem::create_directories(VISUALS_PICTURES_DIR);
    shot.Keep(std::string(VISUALS_PICTURES_DIR) + "/VisualsComposition.png");
    const std::map<std::string, Point> probes = ProbesOfTheLog();
    ASSERT_EQ(probes.size(), Probes().size()) << "every probe reported";
    const auto at = [&](const char* name) { return shot.Around(probes.at(name)); };

    struct Pair
    {
        const char* Shadow;
        const char* Lit;
    };
    for (const Pair& pair : { Pair{ "Probe Planar Shadow", "Probe Floor Lit" },
                              Pair{ "Probe Caster Shadow", "Probe Receiver Lit" },
                              Pair{ "Probe Ground A Shadow", "Probe Ground Lit" },
                              Pair{ "Probe Ground B Shadow", "Probe Ground Lit" } }) {
        SCOPED_TRACE(pair.Shadow);
        EXPECT_LT(Brightness(at(pair.Shadow)) * 2, Brightness(at(pair.Lit)));
    }
    const auto image = at("Probe Mirror Image");
    const auto alone = at("Probe Mirror Alone");
    EXPECT_GT(image[1], image[0] + 40) << "green shows through the mirror";
    EXPECT_GT(image[1], image[2] + 40) << "green shows through the mirror";
    EXPECT_LT(alone[1], alone[0] + 20) << "the mirror alone is not green";

    // "4" lights its top right but not its top; "2", laid after the 4's
    // width, lights its top but not its lower right.
    const Point fourTopRight{ ScoreX + DigitWidth - 2, ScoreY + 5 };
    const Point fourTop{ ScoreX + DigitWidth / 2, ScoreY + 1 };
    const Point twoTop{ ScoreX + DigitWidth + DigitWidth / 2, ScoreY + 1 };
    const Point twoLowerRight{ ScoreX + 2 * DigitWidth - 2, ScoreY + DigitHeight - 7 };
    EXPECT_GT(Brightness(shot.At(fourTopRight)), 500);
    EXPECT_LT(Brightness(shot.At(fourTop)), 200);
    EXPECT_GT(Brightness(shot.At(twoTop)), 500);
    EXPECT_LT(Brightness(shot.At(twoLowerRight)), 200);
}

// The effects composition seen from its fixed eye: the curve's tube in its
// purple above the ground's far edge, and the chrome ball reflecting the
// blue background its probe's cube map was cleared to.
TEST(PlayerVisuals, TheTubeAndTheReflectionShowInTheEffectsPicture)
{
    Screenshot shot(VISUALS_EFFECTS_SHOT);
    ASSERT_TRUE(shot.Loaded()) << VISUALS_EFFECTS_SHOT;
    std::filesystem::create_directories(VISUALS_PICTURES_DIR);
    shot.Keep(std::string(VISUALS_PICTURES_DIR) + "/VisualsEffectsComposition.png");
    const int tube = shot.Count(150, 90, 480, 160, [](const std::array<int, 3>& rgb) {
        return rgb[0] > 120 && rgb[2] > 170 && rgb[1] < 110;
    });
    EXPECT_GT(tube, 2000) << "the tube's pixels";
    const int reflection = shot.Count(280, 150, 360, 215, [](const std::array<int, 3>& rgb) {
        return rgb[2] > 180 && rgb[0] < 110 && rgb[1] < 140;
    });
    EXPECT_GT(reflection, 1500) << "the reflected background's pixels";
}

} // namespace
