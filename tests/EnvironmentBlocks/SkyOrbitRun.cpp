// The player's run of the sky composition, read back from its log and its
// last frame: the camera orbits the centre where the angles put it, stays
// upright and looks at the centre in every frame, takes the lens "Set
// Zoom" gave it and reaches the limits the arrow keys drive it to; the
// fog, the ambient light and the light's end colour are the composition's;
// the back buffer is not cleared, and the six sides of the sky fill the
// screenshot, the front one in the middle.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <glm/glm.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SkyRunValues.h"

namespace {

// Checks a finished run only through the files it left: LinesOf picks log lines by prefix, the two
// readers scan them into report structs, and SideOf assigns screenshot pixels to sides of the sky.
// The tests share no state and can run in any order, but the log and the screenshot must exist
// beforehand. The two log tests need at least 35 reports and treat the last one as the state the
// run settled in.
constexpr float Pi = 3.14159265f;
// Compared exactly with a number scanned from text. This works because 12345789 is below 2^24, so
// a float holds it without rounding.
constexpr float NotStarted = 12345789.0f;

// One report is 17 numbers: the frame, five vectors and the lens angle. In Initial and Offsets, x
// is the horizontal angle, y the vertical angle and z the distance from the centre.
struct OrbitReport
{
    int Frame = 0;
    glm::vec3 Camera{}, Up{}, Ahead{}, Initial{}, Offsets{};
    float Fov = 0;
};

struct SceneReport
{
    int Frame = 0;
    int Clearing = 0;
    int Fog = 0;
    float FogStart = 0;
    float FogEnd = 0;
    unsigned FogColor = 0;
    unsigned Ambient = 0;
    float Light[4] = {};
};

// The log's lines that hold the prefix, from the prefix on.
std::vector<std::string> LinesOf(const char* path, const char* prefix)
{
    // A log that cannot be opened gives an empty list, because getline fails at once; the tests
    // then stop at their check of the report count.
    std::vector<std::string> lines;
    std::ifstream log(path);
    std::string line;
    while (std::getline(log, line))
        if (const size_t start = line.find(prefix); start != std::string::npos)
            lines.push_back(line.substr(start));
    return lines;
}

std::vector<OrbitReport> ReadOrbitReports()
{
    std::vector<OrbitReport> reports;
    for (const std::string& line : LinesOf(SKY_ORBIT_LOG, "Orbit Report frame")) {
        OrbitReport r;
        // The result counts the converted fields, so a truncated line falls short of
        // OrbitReportFields and is reported instead of being used half filled. The addresses must
        // stay in the order of the format's fields.
        const int read = std::sscanf(line.c_str(), OrbitReportFormat, &r.Frame, &r.Camera.x, &r.Camera.y,
                                     &r.Camera.z, &r.Up.x, &r.Up.y, &r.Up.z, &r.Ahead.x, &r.Ahead.y, &r.Ahead.z,
                                     &r.Initial.x, &r.Initial.y, &r.Initial.z, &r.Offsets.x, &r.Offsets.y,
                                     &r.Offsets.z, &r.Fov);
        if (read == OrbitReportFields)
            reports.push_back(r);
        else
            ADD_FAILURE() << "unreadable report: " << line;
    }
    return reports;
}

std::vector<SceneReport> ReadSceneReports()
{
    std::vector<SceneReport> reports;
    for (const std::string& line : LinesOf(SKY_ORBIT_LOG, "Scene Report frame")) {
        SceneReport r;
        const int read = std::sscanf(line.c_str(), SceneReportFormat, &r.Frame, &r.Clearing, &r.Fog, &r.FogStart,
                                     &r.FogEnd, &r.FogColor, &r.Ambient, &r.Light[0], &r.Light[1], &r.Light[2],
                                     &r.Light[3]);
        if (read == SceneReportFields)
            reports.push_back(r);
        else
            ADD_FAILURE() << "unreadable report: " << line;
    }
    return reports;
}

// Drops the alpha byte and keeps channels in 0 to 255, the scale of the screenshot's bytes:
// 0xFF4080C0 gives (64, 128, 192).
glm::vec3 Rgb(uint32_t argb) { return glm::vec3((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

// The side whose colour, grid colour or a filtered mix of the two the pixel
// is, or -1.
int SideOf(const unsigned char* pixel)
{
    const glm::vec3 seen(pixel[0], pixel[1], pixel[2]);
    for (int side = 0; side < 6; ++side) {
        const glm::vec3 color = Rgb(SideColors[side]);
        // Halfway to white, as the writer draws its lines: a channel of 100 becomes 177.5 here and
        // 50 + 127 = 177 there.
        const glm::vec3 grid = (color + glm::vec3(255.0f)) * 0.5f;
        // Projects the pixel onto the line from the side's colour to its grid colour. For (200, 0,
        // 0) the grid is (227.5, 127.5, 127.5), and a pixel (214, 64, 64) lies about 0.5 along. A
        // pure white side would make this 0 / 0.
        const float along = glm::clamp(glm::dot(seen - color, grid - color) / glm::dot(grid - color, grid - color),
                                       0.0f, 1.0f);
        if (glm::distance(seen, color + along * (grid - color)) < 24.0f)
            return side;
    }
    return -1;
}

TEST(SkyOrbitRunTest, TheCameraOrbitsUprightToThePlacesTheAnglesGive)
{
    const std::vector<OrbitReport> reports = ReadOrbitReports();
    ASSERT_GE(reports.size(), 35u);
    int orbiting = 0;
    for (const OrbitReport& report : reports) {
        SCOPED_TRACE(report.Frame);
        EXPECT_NEAR(report.Fov, 2.0f * std::atan(18.0f / FocalLength), 1e-5f);
        // Frames before the orbit has stored its start are passed over. The real start is -Pi / 2,
        // so neither skipped value can hide it, and the count after the loop limits how many
        // frames may go unchecked.
        if (report.Initial.x == NotStarted || report.Initial.x == 0.0f)
            continue;
        ++orbiting;
        EXPECT_NEAR(report.Initial.x, -Pi / 2, 1e-5f);
        EXPECT_NEAR(report.Initial.y, Pi / 2, 1e-5f);
        EXPECT_NEAR(report.Initial.z, 10.0f, 1e-4f);
        const float h = report.Initial.x + report.Offsets.x;
        const float v = report.Initial.y + report.Offsets.y;
        const float r = report.Initial.z + report.Offsets.z;
        // At the start h = -Pi / 2, v = Pi / 2 and r = 10, which gives (0, 0, -10), the -Z side of
        // the centre.
        const glm::vec3 place = r * glm::vec3(std::sin(v) * std::cos(h), std::cos(v), std::sin(v) * std::sin(h));
        EXPECT_LT(glm::distance(report.Camera, place), 1e-3f);
        // A cosine of 0.99999 allows about a quarter of a degree.
        EXPECT_GT(glm::dot(report.Ahead, glm::normalize(-place)), 0.99999f);
        EXPECT_NEAR(glm::dot(report.Up, report.Ahead), 0.0f, 1e-4f);
        EXPECT_GT(report.Up.y, 0.9f) << "upright";
    }
    EXPECT_GE(orbiting, 30);
    const OrbitReport& last = reports.back();
    EXPECT_FLOAT_EQ(last.Offsets.x, OrbitMaxHorizontal);
    EXPECT_FLOAT_EQ(last.Offsets.y, OrbitMinVertical);
    EXPECT_EQ(last.Offsets.z, 0.0f);
}

TEST(SkyOrbitRunTest, FogAmbientLightAndTheLightsEndColourTakeEffect)
{
    const std::vector<SceneReport> reports = ReadSceneReports();
    ASSERT_GE(reports.size(), 35u);
    const SceneReport& last = reports.back();
    EXPECT_EQ(last.Fog, FogMode);
    EXPECT_FLOAT_EQ(last.FogStart, FogStart);
    EXPECT_FLOAT_EQ(last.FogEnd, FogEnd);
    EXPECT_EQ(last.FogColor, FogColor);
    EXPECT_EQ(last.Ambient, AmbientColor);
    for (int channel = 0; channel < 4; ++channel)
        EXPECT_FLOAT_EQ(last.Light[channel], EndColor[channel]) << channel;
    EXPECT_EQ(last.Clearing, 0);
}

TEST(SkyOrbitRunTest, TheSkyFillsTheLastFrame)
{
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels = stbi_load(SKY_ORBIT_SHOT, &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    std::filesystem::create_directories("pictures");
    // Written before the checks, so a failing run still leaves a picture to look at.
    stbi_write_png("pictures/SkyOrbit.png", width, height, 3, pixels, width * 3);
    int counts[6] = {};
    int strays = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int side = SideOf(pixels + 3 * (static_cast<ptrdiff_t>(y) * width + x));
            if (side < 0)
                ++strays;
            else
                ++counts[side];
        }
    // Has to be read before the pixels are freed.
    const int centre = SideOf(pixels + 3 * (static_cast<ptrdiff_t>(height / 2) * width + width / 2));
    stbi_image_free(pixels);
    // Up to 2 percent may match no side, 9600 pixels at 800 x 600.
    EXPECT_LT(strays, width * height / 50) << "pixels of no side of the sky";
    EXPECT_EQ(centre, 2) << "the front side ahead";
    int shown = 0;
    // A side counts as shown above 1 percent of the picture, so a few misjudged pixels cannot
    // stand in for the second side.
    for (int count : counts)
        shown += count > width * height / 100 ? 1 : 0;
    EXPECT_GE(shown, 2);
}

} // namespace
