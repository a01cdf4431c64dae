// The player's last frame of the interface composition, after the mouse
// script pressed the button and dragged the panel: each block's drawing
// where the scene's layout puts it and nowhere else. The title, the
// button's caption, the sign's "3D Text" and the two bitmap lines are the
// only white ink; the button shows its released material with the pointer
// gone; the panel lies at its clamped drop; the grid's six icons fill the
// cells that margins and gaps of 10 leave, the frame's colour between them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>

#include "InterfaceScene.h"

namespace {

using namespace interfacescene;

bool IsInk(const unsigned char* rgb) { return rgb[0] >= 150 && rgb[1] >= 150 && rgb[2] >= 150; }

bool IsColor(const unsigned char* rgb, uint32_t argb)
{
    for (int channel = 0; channel < 3; ++channel)
        if (std::abs(static_cast<int>(rgb[channel]) - static_cast<int>((argb >> (16 - 8 * channel)) & 0xFF)) > 4)
            return false;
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

    template <class Test>
    int Count(const Box& box, Test&& test) const
    {
        int count = 0;
        for (int y = std::max(box.Top, 0); y < std::min(box.Bottom, Height); ++y)
            for (int x = std::max(box.Left, 0); x < std::min(box.Right, Width); ++x)
                count += test(At(x, y)) ? 1 : 0;
        return count;
    }
    int CountColor(const Box& box, uint32_t color) const
    {
        return Count(box, [color](const unsigned char* rgb) { return IsColor(rgb, color); });
    }
    int CountInk(const Box& box) const { return Count(box, IsInk); }

    // Before the pixels, which the reader's call that fills them initialises.
    int Width = 0;
    int Height = 0;
    int Channels = 0;
    unsigned char* Pixels;
};

constexpr int Area(const Box& box) { return (box.Right - box.Left) * (box.Bottom - box.Top); }
constexpr Box Inset(const Box& box, int by) { return { box.Left + by, box.Top + by, box.Right - by, box.Bottom - by }; }

// The grid's cell of an icon: the frame less its margins, shared out after
// the gaps between columns and rows.
Box GridCell(int row, int column)
{
    const float width = static_cast<float>(Grid.Right - Grid.Left - 2 * GridMargin - (GridColumns - 1) * GridGap) /
                        static_cast<float>(GridColumns);
    const float height = static_cast<float>(Grid.Bottom - Grid.Top - 2 * GridMargin - (GridRows - 1) * GridGap) /
                         static_cast<float>(GridRows);
    const float left = static_cast<float>(Grid.Left + GridMargin) + static_cast<float>(column) * (width + GridGap);
    const float top = static_cast<float>(Grid.Top + GridMargin) + static_cast<float>(row) * (height + GridGap);
    return { static_cast<int>(left), static_cast<int>(top), static_cast<int>(left + width),
             static_cast<int>(top + height) };
}

// The sign's face seen from the origin looking down +Z with a horizontal
// field of view of pi / 4: as many pixels a unit across as up.
Box SignOnScreen()
{
    const float perUnit = (Width / 2.0f) / (SignZ * std::tan(std::numbers::pi_v<float> / 8.0f));
    auto x = [perUnit](float world) { return static_cast<int>(std::lround(Width / 2.0f + world * perUnit)); };
    auto y = [perUnit](float world) { return static_cast<int>(std::lround(Height / 2.0f - world * perUnit)); };
    return { x(SignX - SignHalfWidth), y(SignY + SignHalfHeight), x(SignX + SignHalfWidth),
             y(SignY - SignHalfHeight) };
}

// A bitmap line: its glyphs from the block's position down, a line's
// spacing apart.
Box BitmapLine(int line)
{
    const int top = BitmapY + line * BitmapLineSpacing;
    return { BitmapX, top, Width, top + BitmapLineSpacing - 4 };
}

} // namespace

TEST(InterfaceShotTest, EachBlockDrawsWhereTheSceneLaysItOut)
{
    const Screenshot shot(INTERFACE_SHOT);
    ASSERT_NE(shot.Pixels, nullptr) << stbi_failure_reason();
    std::filesystem::create_directories("pictures");
    stbi_write_png("pictures/InterfaceBlocks.png", shot.Width, shot.Height, 3, shot.Pixels, shot.Width * 3);
    ASSERT_EQ(shot.Width, Width);
    ASSERT_EQ(shot.Height, Height);

    // The text of each block in its place: "Interface Blocks" at about 14
    // pixels, the caption, "3D TEXT" across the sign, the two bitmap lines.
    const Box sign = SignOnScreen();
    const Box inked[] = { Title, Button, sign, BitmapLine(0), BitmapLine(1) };
    const char* names[] = { "title", "caption", "3D text", "first bitmap line", "second bitmap line" };
    const int leastInk[] = { 300, 100, 300, 80, 80 };
    int inkInside = 0;
    for (int place = 0; place < 5; ++place) {
        const int ink = shot.CountInk(inked[place]);
        EXPECT_GE(ink, leastInk[place]) << names[place];
        inkInside += ink;
    }
    EXPECT_EQ(shot.CountInk({ 0, 0, Width, Height }), inkInside) << "white ink outside the texts";

    // The caption sits on the released material, the pointer being away.
    const int buttonArea = Area(Button);
    // The caption's smoothed edges are neither.
    EXPECT_GE(shot.CountColor(Button, ButtonReleased) + shot.CountInk(Button), buttonArea * 95 / 100);
    EXPECT_EQ(shot.CountColor({ 0, 0, Width, Height }, ButtonPressed), 0);
    EXPECT_EQ(shot.CountColor({ 0, 0, Width, Height }, ButtonOver), 0);

    // The panel at its drop, clamped to the limit's last pixel, and nothing
    // of it where it was picked up.
    EXPECT_GE(shot.CountColor(DroppedPanel, PanelColor), Area(DroppedPanel) * 98 / 100);
    EXPECT_EQ(shot.CountColor({ 0, 0, Width, Height }, PanelColor), shot.CountColor(DroppedPanel, PanelColor));

    // Six icons in their cells, the frame's colour in the margins and gaps.
    int iconPixels = 0;
    for (int row = 0; row < GridRows; ++row)
        for (int column = 0; column < GridColumns; ++column) {
            const Box cell = GridCell(row, column);
            const uint32_t color = IconColors[row * GridColumns + column];
            SCOPED_TRACE(testing::Message() << "icon " << row * GridColumns + column);
            EXPECT_EQ(shot.CountColor(Inset(cell, 1), color), Area(Inset(cell, 1)));
            EXPECT_LE(shot.CountColor({ 0, 0, Width, Height }, color), Area(Inset(cell, -1)));
            iconPixels += shot.CountColor(cell, color);
        }
    const int frameArea = Area(Grid);
    EXPECT_GE(shot.CountColor(Grid, GridColor) + iconPixels, frameArea * 97 / 100);
    EXPECT_GE(shot.CountColor(Grid, GridColor), frameArea - GridRows * GridColumns * Area(Inset(GridCell(0, 0), -1)));
}
