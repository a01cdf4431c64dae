// The player's screenshot of the fifth frame of the texture-font composition,
// when the labels are replayed from their compiled texts: each label's glyphs
// in its colour where it was queued and nowhere else, and of the two labels
// laid one on the other, the one the z-order sort draws last on top.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdint>
#include <filesystem>

#include "FontLabelsBlocks.h"

namespace {

// The ink of a label's three characters at scale 2 from its queued corner,
// with a pixel or two to spare, and of the two characters "L4" that labels
// 40 and 41 share. The counts below are about four fifths of the pixels a
// frame shows: a label's three characters hold 124 to 173.
constexpr int LabelWidth = 40;
constexpr int LabelHeight = 20;
constexpr int SharedWidth = 25;

struct Box
{
    int Left;
    int Top;
    int Right;
    int Bottom;

    bool Holds(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
};

Box LabelBox(int label)
{
    const FontLabelPlace place = FontLabelPlaceOf(label);
    return {place.Left, place.Top, place.Left + LabelWidth, place.Top + LabelHeight};
}

// A pixel a glyph of the colour covers for about 60 percent or more: its full
// channels at 150 or more, its empty ones at 80 or less. A glyph seen through
// another of the same coverage reaches at most a quarter of its channels.
bool Shows(const unsigned char* rgb, uint32_t color)
{
    for (int channel = 0; channel < 3; ++channel) {
        const bool full = ((color >> (16 - 8 * channel)) & 0xFF) != 0;
        if (full ? rgb[channel] < 150 : rgb[channel] > 80)
            return false;
    }
    return true;
}

class Screenshot
{
public:
    explicit Screenshot(const char* file) : Pixels(stbi_load(file, &Width, &Height, &Channels, 3)) {}
    ~Screenshot() { stbi_image_free(Pixels); }
    Screenshot(const Screenshot&) = delete;
    Screenshot& operator=(const Screenshot&) = delete;

    const unsigned char* At(int x, int y) const { return Pixels + 3 * (static_cast<ptrdiff_t>(y) * Width + x); }

    int Count(const Box& box, uint32_t color) const
    {
        int count = 0;
        for (int y = box.Top; y < box.Bottom; ++y)
            for (int x = box.Left; x < box.Right; ++x)
                count += Shows(At(x, y), color) ? 1 : 0;
        return count;
    }

    // Before the pixels, which the reader's call that fills them initialises.
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    unsigned char* Pixels;
};

} // namespace

TEST(FontLabelsShotTest, LabelsShowWhereQueuedInTheirColoursWithTheSmallerZOrderOnTop)
{
    const Screenshot shot(FONT_LABELS_SHOT);
    ASSERT_NE(shot.Pixels, nullptr) << stbi_failure_reason();
    std::filesystem::create_directories("pictures");
    stbi_write_png("pictures/TextureFontLabels.png", shot.Width, shot.Height, 3, shot.Pixels, shot.Width * 3);
    ASSERT_EQ(shot.Width, 640);
    ASSERT_EQ(shot.Height, 480);

    for (int label = 0; label < FontLabelCount; ++label) {
        if (label == FontLabelBelow)
            continue;
        EXPECT_GE(shot.Count(LabelBox(label), FontLabelColorOf(label)), 100) << "label " << label;
    }
    int strays = 0;
    for (int y = 0; y < shot.Height; ++y)
        for (int x = 0; x < shot.Width; ++x)
            for (int first = 0; first < 6; ++first) {
                const uint32_t color = FontLabelColorOf(first);
                if (!Shows(shot.At(x, y), color))
                    continue;
                bool queued = false;
                for (int label = first; label < FontLabelCount && !queued; label += 6)
                    queued = LabelBox(label).Holds(x, y);
                if (!queued && strays++ == 0)
                    ADD_FAILURE() << "colour " << std::hex << color << std::dec << " at " << x << ", " << y
                                  << " outside its labels";
            }
    EXPECT_EQ(strays, 0);

    // The z-order sort puts larger z-orders first, so label 40 is drawn
    // after label 41 although queued before it.
    const Box both = LabelBox(FontLabelAbove);
    const Box shared{both.Left, both.Top, both.Left + SharedWidth, both.Bottom};
    const Box last{shared.Right, both.Top, both.Right, both.Bottom};
    EXPECT_GE(shot.Count(shared, FontLabelColorOf(FontLabelAbove)), 75);
    EXPECT_EQ(shot.Count(shared, FontLabelColorOf(FontLabelBelow)), 0) << "label 41 over label 40";
    EXPECT_GE(shot.Count(last, FontLabelColorOf(FontLabelAbove)), 45) << "label 40's 0";
    EXPECT_GE(shot.Count(last, FontLabelColorOf(FontLabelBelow)), 15) << "label 41's 1 inside label 40's 0";
}
