/*
 * Checks the conversions between pixel formats, their names and the masks that describe them.
 * Descriptions are built by hand or from a format, turned into the other form and compared.
 * Several tests start with odd mask values such as 1, 2, 3, 4, so that a field which should have
 * been cleared, or left alone, can be told from one that was written.
 */
#include "NuImageDescEx.h"
#include "NuBlitEngine.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

NuImageDescEx DescOf(int bits, uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha, uint32_t flags = 0)
{
    NuImageDescEx desc;
    desc.BitsPerPixel = bits;
    desc.RedMask = red;
    desc.GreenMask = green;
    desc.BlueMask = blue;
    desc.AlphaMask = alpha;
    desc.Flags = flags;
    return desc;
}

TEST(NuImageDescEx, FormatOfDescriptionNeedsExactMasks)
{
    struct Case
    {
        NuImageDescEx desc;
        NU_PIXELFORMAT expected;
    };
    // The masks have to fit as a whole: an alpha mask of 0xFF over blue, or any alpha at 24 bits,
    // matches nothing. The masks 0xFF and 0xFF00 at 16 bits mean _16_V8U8 only with flag 24. Flag
    // 28 names no format, so the masks decide.
    const Case cases[] = {
        { DescOf(32, 0xFF0000, 0xFF00, 0xFF, 0), _32_RGB888 },
        { DescOf(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), _32_ARGB8888 },
        { DescOf(32, 0xFF0000, 0xFF00, 0xFF, 0xFF), UNKNOWN_PF },
        { DescOf(24, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), UNKNOWN_PF },
        { DescOf(16, 0xFF, 0xFF00, 0, 0), UNKNOWN_PF },
        { DescOf(16, 0xFF, 0xFF00, 0, 0, 24), _16_V8U8 },
        { DescOf(16, 0x1F, 0x3E0, 0x7C00, 0), _16_BGR555 },
        { DescOf(32, 0, 0, 0, 0, 19), _DXT1 },
        { DescOf(32, 0xFF0000, 0xFF00, 0xFF, 0, 28), _32_RGB888 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(NuImageDesc2PixelFormat(c.desc), c.expected) << c.desc.BitsPerPixel << " " << c.desc.Flags;
}

TEST(NuImageDescEx, EveryFormatRoundTripsThroughItsDescription)
{
    for (int format = _32_ARGB8888; format < MAX_PIXEL_FORMATS; ++format) {
        NuImageDescEx desc;
        NuPixelFormat2ImageDesc(static_cast<NU_PIXELFORMAT>(format), desc);
        EXPECT_EQ(NuImageDesc2PixelFormat(desc), format);
        // From _DXT1 on, the description carries the format number in Flags; the formats before it
        // are told by their masks and leave Flags at 0.
        EXPECT_EQ(desc.Flags, format >= _DXT1 ? static_cast<uint32_t>(format) : 0u);
    }
    NuImageDescEx dxt;
    // A leftover mask, which the conversion to a format without masks has to clear.
    dxt.RedMask = 7;
    NuPixelFormat2ImageDesc(_DXT1, dxt);
    EXPECT_EQ(dxt.BitsPerPixel, 4);
    EXPECT_EQ(dxt.RedMask | dxt.GreenMask | dxt.BlueMask | dxt.AlphaMask, 0u);
    EXPECT_EQ(dxt.Flags, 19u);

    // Neither UNKNOWN_PF nor a number past the last format may change the description.
    NuImageDescEx untouched = DescOf(24, 1, 2, 3, 4, 5);
    NuPixelFormat2ImageDesc(UNKNOWN_PF, untouched);
    NuPixelFormat2ImageDesc(static_cast<NU_PIXELFORMAT>(28), untouched);
    EXPECT_EQ(untouched.BitsPerPixel, 24);
    EXPECT_EQ(untouched.RedMask, 1u);
    EXPECT_EQ(untouched.Flags, 5u);
}

TEST(NuImageDescEx, NamesMatchWithoutCaseAndOnlyWhole)
{
    for (int format = 0; format < MAX_PIXEL_FORMATS; ++format) {
        const NuPixelFormatInfo& info = NuGetPixelFormatInfo(static_cast<NU_PIXELFORMAT>(format));
        EXPECT_EQ(NuString2PixelFormat(info.Identifier), format) << info.Identifier;
        EXPECT_EQ(NuString2PixelFormat(info.Description), format) << info.Description;
        EXPECT_STREQ(NuPixelFormat2String(static_cast<NU_PIXELFORMAT>(format)), info.Description);
    }
    EXPECT_EQ(NuString2PixelFormat("_32_argb8888"), _32_ARGB8888);
    EXPECT_EQ(NuString2PixelFormat("32 BITS ARGB 8888"), _32_ARGB8888);
    // Near misses: a name one character short and one with a trailing space must both fail, so
    // neither prefixes nor trimmed text count as a match.
    EXPECT_EQ(NuString2PixelFormat("_32_ARGB888"), UNKNOWN_PF);
    EXPECT_EQ(NuString2PixelFormat("32 bits ARGB 8888 "), UNKNOWN_PF);
    EXPECT_EQ(NuString2PixelFormat("32 bits RGB 888"), UNKNOWN_PF); // the name has two spaces
    EXPECT_EQ(NuString2PixelFormat(""), UNKNOWN_PF);
    EXPECT_EQ(NuString2PixelFormat(nullptr), UNKNOWN_PF);
    EXPECT_STREQ(NuPixelFormat2String(static_cast<NU_PIXELFORMAT>(28)), "");
    EXPECT_STREQ(NuPixelFormat2String(static_cast<NU_PIXELFORMAT>(-1)), "");
}

TEST(NuImageDescEx, BitCountsAndShiftsOfMasks)
{
    // A mask of zero has no lowest set bit, and both functions answer 0. The mask 0x7E0 covers
    // bits 5 to 10, hence count 6 and shift 5.
    EXPECT_EQ(GetBitCount(0), 0u);
    EXPECT_EQ(GetBitShift(0), 0u);
    EXPECT_EQ(GetBitShift(0xFF000000), 24u);
    EXPECT_EQ(GetBitCount(0x7E0), 6u);
    EXPECT_EQ(GetBitShift(0x7E0), 5u);

    NuImageDescEx desc;
    NuPixelFormat2ImageDesc(_16_ARGB4444, desc);
    unsigned r, g, b, a;
    NuGetBitCounts(desc, r, g, b, a);
    EXPECT_EQ(r + g + b + a, 16u);
    NuGetBitShifts(desc, r, g, b, a);
    EXPECT_EQ(r, 8u);
    EXPECT_EQ(g, 4u);
    EXPECT_EQ(b, 0u);
    EXPECT_EQ(a, 12u);
}

TEST(NuImageDescEx, MasksFromBitsPerPixel)
{
    struct Case
    {
        int bits;
        uint32_t red, green, blue, alpha;
    };
    // Sixteen bits give the 5-5-5 masks, not 5-6-5. A depth without default masks, such as 12,
    // keeps the values 1 to 4 that were there before.
    const Case cases[] = {
        { 8, 0xE0, 0x1C, 0x3, 0 },
        { 15, 0x7C00, 0x3E0, 0x1F, 0 },
        { 16, 0x7C00, 0x3E0, 0x1F, 0 },
        { 24, 0xFF0000, 0xFF00, 0xFF, 0 },
        { 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000 },
        { 12, 1, 2, 3, 4 },
    };
    for (const Case& c : cases) {
        NuImageDescEx desc = DescOf(c.bits, 1, 2, 3, 4);
        NuBppToMask(desc);
        EXPECT_EQ(desc.RedMask, c.red) << c.bits;
        EXPECT_EQ(desc.GreenMask, c.green) << c.bits;
        EXPECT_EQ(desc.BlueMask, c.blue) << c.bits;
        EXPECT_EQ(desc.AlphaMask, c.alpha) << c.bits;
    }
}

} // namespace
