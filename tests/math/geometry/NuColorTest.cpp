/*
 * Checks that float colours pack into 32-bit ARGB, alpha in the top byte, with each channel
 * clamped to 0..1 before scaling, and that unpacked bytes survive the way back.
 */
#include "NuColor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NuColor, PackingClampsAndTruncatesEachChannel)
{
    struct Case
    {
        NuColor color;
        uint32_t argb;
    };
    // In the second case 0.999 * 255 = 254.7 packs as 0xFE, and 0.0039 * 255 = 0.99 as 0.
    const Case cases[] = {
        { NuColor(1.0f, 0.5f, 0.0f, 2.0f), 0xFFFF7F00u }, // 0.5 * 255 truncates to 127
        { NuColor(-1.0f, 0.999f, 0.0039f, 0.0f), 0x0000FE00u },
        { NuColor(0.2f, 0.4f, 0.6f, 0.8f), 0xCC336699u },
        { NuColor(1e30f, -1e30f, 1.0f, 1.0f), 0xFFFF00FFu },
        // A NaN read from a file packs as 0.
        { NuColor(std::nanf(""), 1.0f, 1.0f, 1.0f), 0xFF00FFFFu },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.color.ToARGB(), c.argb) << std::hex << c.argb;
        EXPECT_EQ(PackColorARGB(c.color.r, c.color.g, c.color.b, c.color.a), c.argb) << std::hex << c.argb;
    }
}

TEST(NuColor, UnpackedBytesPackBackUnchanged)
{
    for (uint32_t argb : { 0x00000000u, 0xFFFFFFFFu, 0x80FF0001u, 0x12345678u })
        EXPECT_EQ(NuColor::FromARGB(argb).ToARGB(), argb) << std::hex << argb;
}
