// The player's run of the material composition, read back from its log and
// its last frame: the movie steps through its four slots in order, the
// floor's coordinates move by the scroller's step, the painted mark is in
// the canvas texture's pixels, the sphere's coordinates come from the view,
// the cube's material is recoloured and blended; and the screenshot shows
// the mark, the movie's slot, the blended cube, the mapped sphere and the
// floor where the render context put them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MaterialsRunValues.h"

namespace {

// One report line of the log. The fields stand in the order of MaterialsReportFormat, and the
// reader passes them to sscanf in that order.
struct MaterialsReport
{
    int Frame = 0;
    float Time = 0;
    int Slot = 0;
    float FloorU = 0, FloorV = 0;
    // The pixel read back from the canvas where the mark was painted, compared as a whole with
    // MarkColor.
    unsigned Mark = 0;
    float FacingU = 0, FacingV = 0, RightU = 0, RightV = 0;
    float Diffuse[4] = {};
    int Blend = 0, Source = 0, Destination = 0;
};

struct ScreenReport
{
    int Frame = 0;
    // Pixel positions as x and y, one row for each value of ScreenPlaces.
    float Places[5][2] = {};
};

// The order is that of the pairs in the log line; moving a name would make a test look at another
// object's pixel.
enum ScreenPlaces { CubePlace = 0, SpherePlace, MoviePlace, MarkPlace, FloorPlace };

std::vector<std::string> LinesOf(const char* path, const char* prefix)
{
    std::vector<std::string> lines;
    std::ifstream log(path);
    std::string line;
    // The prefix may stand anywhere in the line. What the log writes before it is cut off, because
    // sscanf matches the format from the first character. A missing log gives an empty list, which
    // the tests then reject by its size.
    while (std::getline(log, line))
        if (const size_t start = line.find(prefix); start != std::string::npos)
            lines.push_back(line.substr(start));
    return lines;
}

std::vector<MaterialsReport> ReadMaterialsReports()
{
    std::vector<MaterialsReport> reports;
    for (const std::string& line : LinesOf(MATERIALS_RUN_LOG, "Materials Report frame")) {
        MaterialsReport r;
        // sscanf returns how many values it stored, so a line cut short or written in another
        // format gives fewer than MaterialsReportFields and becomes a failure instead of a
        // half-filled report.
        const int read = std::sscanf(line.c_str(), MaterialsReportFormat, &r.Frame, &r.Time, &r.Slot, &r.FloorU,
                                     &r.FloorV, &r.Mark, &r.FacingU, &r.FacingV, &r.RightU, &r.RightV, &r.Diffuse[0],
                                     &r.Diffuse[1], &r.Diffuse[2], &r.Diffuse[3], &r.Blend, &r.Source,
                                     &r.Destination);
        if (read == MaterialsReportFields)
            reports.push_back(r);
        else
            ADD_FAILURE() << "unreadable report: " << line;
    }
    return reports;
}

std::vector<ScreenReport> ReadScreenReports()
{
    std::vector<ScreenReport> reports;
    for (const std::string& line : LinesOf(MATERIALS_RUN_LOG, "Screen Report frame")) {
        ScreenReport r;
        // The places lie in one block of ten floats, x before y, so p + 2 * place is the x of a
        // place.
        float* p = &r.Places[0][0];
        const int read =
            std::sscanf(line.c_str(), ScreenReportFormat, &r.Frame, p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6,
                        p + 7, p + 8, p + 9);
        if (read == ScreenReportFields)
            reports.push_back(r);
        else
            ADD_FAILURE() << "unreadable report: " << line;
    }
    return reports;
}

// The movie starts at the first frame and plays by the frames' times: a
// report shows the slot of its frame's time, or of the frame before when
// it ran before the movie in that frame.
TEST(MaterialsRunTest, TheMovieShowsTheSlotOfItsTime)
{
    const std::vector<MaterialsReport> reports = ReadMaterialsReports();
    ASSERT_GE(reports.size(), 40u);
    const auto slotAt = [&](size_t index) {
        // The remainder starts the movie again after each pass, which keeps the slot between 0 and
        // 3. A quarter of the way into the second pass gives slot 1, just as in the first.
        const float elapsed = std::fmod(reports[index].Time - reports[0].Time, MovieMilliseconds);
        return static_cast<int>(elapsed * 4.0f / MovieMilliseconds);
    };
    bool seen[4] = {};
    // Kept to decide below whether every slot had a chance to be seen.
    float longestFrame = 0.0f;
    for (size_t index = 1; index < reports.size(); ++index) {
        SCOPED_TRACE(reports[index].Frame);
        const int slot = reports[index].Slot;
        // Index 0 has no frame before it, so the loop starts at 1.
        EXPECT_TRUE(slot == slotAt(index) || slot == slotAt(index - 1)) << slot;
        if (slot >= 0 && slot < 4)
            seen[slot] = true;
        longestFrame = std::max(longestFrame, reports[index].Time - reports[index - 1].Time);
    }
    ASSERT_GE(reports.back().Time - reports.front().Time, MovieMilliseconds) << "the run lasts a pass";
    // A frame as long as a slot or longer can jump over one, so on a slow run the four slots are
    // not demanded.
    if (longestFrame < MovieMilliseconds / 4.0f) {
        EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]) << "frames shorter than a slot show every slot";
    }
}

TEST(MaterialsRunTest, TheFloorScrollsByItsStepEveryFrame)
{
    const std::vector<MaterialsReport> reports = ReadMaterialsReports();
    ASSERT_GE(reports.size(), 40u);
    int steps = 0;
    for (size_t index = 1; index < reports.size(); ++index) {
        const float before = reports[index - 1].FloorU;
        // The whole part of the old coordinate is dropped before the next step counts. With a step
        // of 0.1, 0.95 goes to 1.05 and 1.05 goes to 0.15.
        const float expected = before + ScrollStep - std::trunc(before);
        if (std::fabs(reports[index].FloorU - expected) < 1e-4f)
            ++steps;
        // Exact equality: the floor scrolls along U alone, so V must not change by even a rounding
        // error.
        EXPECT_EQ(reports[index].FloorV, reports[0].FloorV);
        // A coordinate may pass 1 for one frame before its whole part is dropped, so the limit is
        // one step above 1.
        EXPECT_LT(std::fabs(reports[index].FloorU), 1.0f + ScrollStep);
    }
    // There is one pair fewer than there are reports, so two pairs may miss: of 40 reports, at
    // least 37 of the 39 pairs must show the step.
    EXPECT_GE(steps, static_cast<int>(reports.size()) - 3) << "one step in nearly every frame";
}

TEST(MaterialsRunTest, TheMarkIsPaintedIntoTheCanvasAndTheCubeRecoloured)
{
    const std::vector<MaterialsReport> reports = ReadMaterialsReports();
    ASSERT_GE(reports.size(), 40u);
    // The first report is not held to these values; from the second on, every report must show
    // them.
    for (size_t index = 1; index < reports.size(); ++index) {
        SCOPED_TRACE(reports[index].Frame);
        EXPECT_EQ(reports[index].Mark, MarkColor);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_FLOAT_EQ(reports[index].Diffuse[channel], CubeDiffuse[channel]);
        EXPECT_EQ(reports[index].Blend, 1);
        EXPECT_EQ(reports[index].Source, 5);
        EXPECT_EQ(reports[index].Destination, 6);
    }
}

// The vertex facing the camera maps near the centre, the one on the
// sphere's right near the edge; all within [0.05, 0.95].
TEST(MaterialsRunTest, TheSphereIsMappedFromTheView)
{
    const std::vector<MaterialsReport> reports = ReadMaterialsReports();
    ASSERT_GE(reports.size(), 40u);
    const MaterialsReport& last = reports.back();
    EXPECT_NEAR(last.FacingU, 0.5f, 0.15f);
    EXPECT_NEAR(last.FacingV, 0.5f, 0.15f);
    // The distance from the centre is taken without its sign, so the edge may be on either side: U
    // must be below 0.2 or above 0.8.
    EXPECT_GT(std::fabs(last.RightU - 0.5f), 0.3f);
    for (float value : { last.FacingU, last.FacingV, last.RightU, last.RightV }) {
        // The small margin allows for rounding in the logged numbers.
        EXPECT_GE(value, 0.05f - 1e-4f);
        EXPECT_LE(value, 0.95f + 1e-4f);
    }
}

struct Rgb
{
    int R, G, B;
};

// Takes the colour bytes from 0xAARRGGBB and leaves out alpha: 0xFF204060 gives 32, 64, 96.
Rgb RgbOf(uint32_t argb) { return { static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF) }; }

// The slot colour nearest in hue, the brightness set aside.
int NearestSlot(const Rgb& seen)
{
    int best = -1;
    double bestDistance = 1e9;
    // Dividing by the length leaves only the direction of the colour, so (200, 0, 0) and (100, 0,
    // 0) are equal and lighting does not change the match. For pure black the division gives no
    // number, no comparison succeeds and the result stays -1, which is no slot.
    const double seenLength = std::sqrt(double(seen.R) * seen.R + double(seen.G) * seen.G + double(seen.B) * seen.B);
    for (int slot = 0; slot < 4; ++slot) {
        const Rgb color = RgbOf(SlotColors[slot]);
        const double length = std::sqrt(double(color.R) * color.R + double(color.G) * color.G + double(color.B) * color.B);
        const double dr = seen.R / seenLength - color.R / length;
        const double dg = seen.G / seenLength - color.G / length;
        const double db = seen.B / seenLength - color.B / length;
        const double distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = slot;
        }
    }
    return best;
}

TEST(MaterialsRunTest, TheLastFrameShowsEveryBlocksWork)
{
    const std::vector<MaterialsReport> reports = ReadMaterialsReports();
    const std::vector<ScreenReport> screens = ReadScreenReports();
    ASSERT_FALSE(reports.empty());
    ASSERT_FALSE(screens.empty());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The last argument asks for three channels whatever the file holds; channels receives the
    // file's own count and is not used for addressing.
    unsigned char* pixels = stbi_load(MATERIALS_RUN_SHOT, &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    std::filesystem::create_directories("pictures");
    // A copy of the frame is kept beside the test's working files for a person to look at; the
    // checks use the pixels in memory.
    stbi_write_png("pictures/MaterialsRun.png", width, height, 3, pixels, width * 3);
    const auto at = [&](int place) {
        const int x = static_cast<int>(screens.back().Places[place][0]);
        const int y = static_cast<int>(screens.back().Places[place][1]);
        EXPECT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << "place " << place << " off the frame";
        // The check above records a position off the frame but does not stop, so the clamp keeps
        // the read inside the buffer. In a frame 640 wide, (10, 2) starts at byte 3 * (2 * 640 +
        // 10) = 3870.
        const unsigned char* pixel = pixels + 3 * (static_cast<ptrdiff_t>(std::clamp(y, 0, height - 1)) * width +
                                                   std::clamp(x, 0, width - 1));
        return Rgb{ pixel[0], pixel[1], pixel[2] };
    };
    const Rgb mark = at(MarkPlace);
    EXPECT_GT(mark.R, 180);
    EXPECT_LT(mark.G, 80);
    EXPECT_LT(mark.B, 80);
    // The screenshot and the last report must come from the same slot time, since one is compared
    // with the other.
    EXPECT_EQ(NearestSlot(at(MoviePlace)), reports.back().Slot) << "the movie panel shows the current slot";
    const Rgb cube = at(CubePlace);
    EXPECT_GT(cube.R, cube.G + 30) << "the cube is red";
    // Some green or blue has to come through from behind; an opaque, purely red cube would fail
    // here.
    EXPECT_GT(cube.G + cube.B, 20) << "blended over what lies behind it";
    const Rgb sphere = at(SpherePlace);
    EXPECT_GT(sphere.R + sphere.G + sphere.B, 120) << "the sphere shows its environment";
    const Rgb floor = at(FloorPlace);
    // Grey means that the three channels are nearly equal, so the two differences are added and
    // limited; the next check keeps black from passing as grey.
    EXPECT_LT(std::abs(floor.R - floor.G) + std::abs(floor.G - floor.B), 40) << "the floor's grey checker";
    EXPECT_GT(floor.R, 20);
    // The checks above are all EXPECT, so the test reaches this even after a failure; an ASSERT
    // among them would leave the image allocated.
    stbi_image_free(pixels);
}

} // namespace
