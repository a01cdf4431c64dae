/*
 * Checks pixel conversion, resizing, palettes, alpha and colour operations of the blit engine
 * against plain formulas written out here. Most tests build small images, run one operation on
 * both engines from Engines(), and compare pixels with an expected value computed one channel at a
 * time. Images are often prefilled with a marker byte, so that a write into row padding, or a blit
 * that should have been refused, shows up. Further tests cover the choice of row function,
 * concurrent palette blits, and agreement with libyuv where that library is installed.
 */
#include "NuBlitEngine.h"
#include "NuBlitAlphaKernels.h"
#include "NuBlitConvertKernels.h"
#include "NuBlitResampleKernels.h"
#include "NuBlitTestImage.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <bit>
#include <random>
#include <thread>
#include <vector>

namespace {

// A channel of n bits widened to m bits by repeating its bits from the top
// until the field is full, or narrowed to its top m bits.
uint32_t ReplicateBits(uint32_t value, int n, int m)
{
    // Narrowing cuts off low bits without rounding: 0xFF from 8 to 5 bits gives 0x1F, and 0x87
    // gives 0x10.
    if (m <= n)
        return value >> (n - m);
    uint32_t result = 0;
    // The index j % n starts again at the top bit after n bits. The 5-bit value 10110 widened to 8
    // bits becomes 10110101: the five bits, then their first three again.
    for (int j = 0; j < m; ++j)
        result = result << 1 | ((value >> (n - 1 - j % n)) & 1);
    return result;
}

// The conversion of one pixel between two formats, channel by channel; a
// source without alpha gives a fully opaque destination.
uint32_t ExpectedPixel(uint32_t value, NU_PIXELFORMAT source, NU_PIXELFORMAT destination)
{
    const NuPixelFormatInfo& s = NuGetPixelFormatInfo(source);
    const NuPixelFormatInfo& d = NuGetPixelFormatInfo(destination);
    const uint32_t sourceMasks[4] = { s.RedMask, s.GreenMask, s.BlueMask, s.AlphaMask };
    const uint32_t destinationMasks[4] = { d.RedMask, d.GreenMask, d.BlueMask, d.AlphaMask };
    uint32_t result = 0;
    for (int channel = 0; channel < 4; ++channel) {
        const uint32_t sm = sourceMasks[channel];
        const uint32_t dm = destinationMasks[channel];
        // A channel the destination lacks is dropped, and countr_zero of an empty mask would give
        // 32, an invalid shift count.
        if (dm == 0)
            continue;
        // Alpha is channel 3; setting the whole mask means full opacity at whatever width the
        // field has.
        if (channel == 3 && sm == 0) {
            result |= dm;
            continue;
        }
        // A missing colour channel leaves its destination field at zero, unlike missing alpha.
        if (sm == 0)
            continue;
        // The bit count of a mask serves as the channel width, so masks must be contiguous. For
        // 0x80FF8040 from ARGB8888 to ARGB4444 the channels 80, FF, 80, 40 shrink to 8, F, 8, 4
        // and are packed as 0x8F84.
        const uint32_t c = (value & sm) >> std::countr_zero(sm);
        result |= ReplicateBits(c, std::popcount(sm), std::popcount(dm)) << std::countr_zero(dm);
    }
    return result;
}

uint32_t UsedBits(NU_PIXELFORMAT format)
{
    // Bits outside the four masks carry no data, so a round trip through another format may lose
    // them.
    const NuPixelFormatInfo& info = NuGetPixelFormatInfo(format);
    return info.RedMask | info.GreenMask | info.BlueMask | info.AlphaMask;
}

// Every value of a 16-bit or 8-bit format; a fixed random sample otherwise.
std::vector<uint32_t> SourceValues(NU_PIXELFORMAT format)
{
    const int bits = NuGetPixelFormatInfo(format).BitsPerPixel;
    std::vector<uint32_t> values;
    if (bits <= 16) {
        for (uint32_t v = 0; v < (1u << bits); ++v)
            values.push_back(v);
        return values;
    }
    // The fixed seed makes a failure repeatable, as the standard defines the sequence of mt19937.
    std::mt19937 random(1234);
    // The extremes and the values around the middle of a byte come first, since a random sample
    // could miss them.
    values = { 0, 0xFFFFFFFF, 0x80808080, 0x7F7F7F7F, 0x01010101, 0xFEFEFEFE };
    while (values.size() < 4096)
        values.push_back(static_cast<uint32_t>(random()));
    // Shifting a 32-bit one by 32 is undefined, so the full mask is a separate case. For 24 bits
    // the mask is 0xFFFFFF.
    const uint32_t widthMask = bits >= 32 ? 0xFFFFFFFF : (1u << bits) - 1;
    for (uint32_t& v : values)
        v &= widthMask;
    return values;
}

NuBlitTestImage ImageOf(NU_PIXELFORMAT format, const std::vector<uint32_t>& values, int width = 256)
{
    // Rounds up so that a partly filled last row still gets its place: 257 values at width 256
    // need 2 rows.
    const int height = static_cast<int>((values.size() + width - 1) / width);
    NuBlitTestImage image(format, width, height, 3);
    for (size_t i = 0; i < values.size(); ++i)
        image.Set(static_cast<int>(i % width), static_cast<int>(i / width), values[i]);
    // Zeroes the rest of the last row. The 256, 4096 or 65536 values from SourceValues fill whole
    // rows of 256, so this matters for other counts or widths.
    for (size_t i = values.size(); i < static_cast<size_t>(width) * height; ++i)
        image.Set(static_cast<int>(i % width), static_cast<int>(i / width), 0);
    return image;
}

NuBlitTestImage RandomOf(NU_PIXELFORMAT format, int width, int height)
{
    NuBlitTestImage image(format, width, height);
    // Seeding by format gives each format its own bytes, the same on each run. Alpha and unused
    // bits are random too.
    std::mt19937 random(format * 101u);
    for (uint8_t& byte : image.Pixels)
        byte = static_cast<uint8_t>(random());
    return image;
}

struct ReferenceEngine : NuBlitEngine
{
    // Back end 1 selects mode 1, which ModesFollowTheBackEnd checks. Setting it in the constructor
    // fixes the mode before the first blit.
    ReferenceEngine() { ApplySIMDMode(1); }
};

// Every check runs on a reference engine and on the process's blitter with
// the kernels of this processor, which must give the same bytes.
std::vector<NuBlitEngine*> Engines()
{
    // The static object lives on after the return, so the pointers stay valid; callers do not own
    // them. Both engines keep their state from one test to the next.
    static ReferenceEngine reference;
    return { &reference, &TheBlitter };
}

bool ChannelsWiden(NU_PIXELFORMAT source, NU_PIXELFORMAT destination)
{
    const NuPixelFormatInfo& s = NuGetPixelFormatInfo(source);
    const NuPixelFormatInfo& d = NuGetPixelFormatInfo(destination);
    // Equal widths count as widening. A source without alpha passes the last test, because its
    // alpha width is 0. A source with alpha fails against a destination without it, as that alpha
    // could not be recovered.
    return std::popcount(d.RedMask) >= std::popcount(s.RedMask) &&
           std::popcount(d.GreenMask) >= std::popcount(s.GreenMask) &&
           std::popcount(d.BlueMask) >= std::popcount(s.BlueMask) &&
           std::popcount(d.AlphaMask) >= std::popcount(s.AlphaMask);
}

class NuBlitFormatPairs : public testing::TestWithParam<int>
{};

// The parameter is the source format and the loop runs over the destinations, so each source is
// reported as a test of its own. Both engines are held to the same expected values, which makes
// them agree with each other as well.
TEST_P(NuBlitFormatPairs, EveryPairMatchesTheChannelFormulaAndWideningRoundTrips)
{
    const NU_PIXELFORMAT source = static_cast<NU_PIXELFORMAT>(GetParam());
    const std::vector<uint32_t> values = SourceValues(source);
    const NuBlitTestImage input = ImageOf(source, values);
    for (int d = _32_ARGB8888; d <= _16_ABGR4444; ++d) {
        const NU_PIXELFORMAT destination = static_cast<NU_PIXELFORMAT>(d);
        std::vector<uint32_t> expected(values.size());
        // The same format is copied byte for byte, unused bits included.
        for (size_t i = 0; i < values.size(); ++i)
            expected[i] = source == destination ? values[i] : ExpectedPixel(values[i], source, destination);
        for (NuBlitEngine* engine : Engines()) {
            // Five padding bytes per row, prefilled with 0xAB, reveal a kernel that writes past
            // the last pixel.
            NuBlitTestImage output(destination, input.Desc.Width, input.Desc.Height, 5, 0xAB);
            engine->DoBlit(input.Desc, output.Desc);
            // Stops after five mismatches per output, since a wrong kernel could otherwise report
            // 65536 pixels.
            int failures = 0;
            for (size_t i = 0; i < values.size() && failures < 5; ++i) {
                // The divisor 256 is the default width of ImageOf and has to change together with
                // it.
                const uint32_t got = output.Get(static_cast<int>(i % 256), static_cast<int>(i / 256));
                if (got != expected[i]) {
                    ADD_FAILURE() << NuPixelFormat2String(source) << " -> " << NuPixelFormat2String(destination)
                                  << " mode " << engine->GetMode() << ": 0x" << std::hex << values[i] << " gave 0x"
                                  << got << ", expected 0x" << expected[i];
                    ++failures;
                }
            }
            // Row padding stays untouched.
            EXPECT_EQ(output.Pixels[output.Desc.BytesPerLine - 1], 0xAB);

            // The way back is exact only if no channel lost bits. Copying the same format was
            // already compared above.
            if (source == destination || !ChannelsWiden(source, destination))
                continue;
            // Replication keeps the original bits at the top of the wider field and narrowing
            // takes the top bits, so they return unchanged: 10110 becomes 10110101 and then 10110
            // again.
            NuBlitTestImage back(source, input.Desc.Width, input.Desc.Height, 0, 0);
            engine->DoBlit(output.Desc, back.Desc);
            for (size_t i = 0; i < values.size(); ++i) {
                const uint32_t got = back.Get(static_cast<int>(i % 256), static_cast<int>(i / 256));
                // Unused bits were dropped on the way out and must come back as zero.
                if (got != (values[i] & UsedBits(source))) {
                    ADD_FAILURE() << NuPixelFormat2String(source) << " -> " << NuPixelFormat2String(destination)
                                  << " and back lost 0x" << std::hex << values[i];
                    break;
                }
            }
        }
    }
}

// The end of testing::Range is excluded, so the parameters are 1 to 18. A format added to the
// enumeration needs a new end here and in the destination loop.
INSTANTIATE_TEST_SUITE_P(NuBlitEngine, NuBlitFormatPairs, testing::Range(1, 19));

TEST(NuBlitEngine, KnownPixelsConvert)
{
    struct Case
    {
        NU_PIXELFORMAT source;
        NU_PIXELFORMAT destination;
        uint32_t input;
        uint32_t expected;
    };
    // Fixed numbers, independent of ExpectedPixel. In the RGB565 case 0xF81F has red and blue at
    // 31 and green at 0, and gains full alpha. In the ARGB2222 case 0x40 is alpha 01, which
    // repeats to 01010101, or 0x55.
    const Case cases[] = {
        { _16_ARGB1555, _32_ARGB8888, 0x8000, 0xFF000000 },
        { _16_ARGB1555, _32_ARGB8888, 0x7FFF, 0x00FFFFFF },
        { _32_ARGB8888, _16_ARGB4444, 0x80FF8040, 0x8F84 },
        { _32_ARGB8888, _32_RGB888, 0x12345678, 0x00345678 },
        { _32_RGB888, _32_ARGB8888, 0x00345678, 0xFF345678 },
        { _32_ARGB8888, _32_RGBA8888, 0x11223344, 0x22334411 },
        { _32_RGBA8888, _32_ARGB8888, 0x22334411, 0x11223344 },
        { _32_ARGB8888, _32_BGRA8888, 0x11223344, 0x44332211 },
        { _32_ARGB8888, _32_ABGR8888, 0x11223344, 0x11443322 },
        { _16_RGB565, _32_ARGB8888, 0xF81F, 0xFFFF00FF },
        { _24_RGB888, _16_ARGB1555, 0x000000, 0x8000 },
        // Expansions fill the whole field: 1, 2 and 3 bits of ones give 0xFF.
        { _8_RGB332, _32_ARGB8888, 0xFF, 0xFFFFFFFF },
        { _8_ARGB2222, _32_ARGB8888, 0x40, 0x55000000 },
        { _16_ARGB1555, _32_ABGR8888, 0x8000, 0xFF000000 },
    };
    for (NuBlitEngine* engine : Engines()) {
        for (const Case& c : cases) {
            NuBlitTestImage input(c.source, 1, 1);
            NuBlitTestImage output(c.destination, 1, 1);
            input.Set(0, 0, c.input);
            engine->DoBlit(input.Desc, output.Desc);
            EXPECT_EQ(output.Get(0), c.expected) << NuPixelFormat2String(c.source) << " -> "
                                                 << NuPixelFormat2String(c.destination) << std::hex << " 0x" << c.input;
        }
    }
}

TEST(NuBlitEngine, LookupPrefersFormatPairsThenMaskConverters)
{
    // An engine in the reference mode keeps the expected function pointers independent of the
    // processor.
    ReferenceEngine engine;
    NuBlitTestImage argb(_32_ARGB8888, 1, 1);
    NuBlitTestImage rgb565(_16_RGB565, 1, 1);
    NuBlitTestImage rgb24(_24_RGB888, 1, 1);
    NuBlitTestImage dxt(32, 1, 1);
    // The image is created by bit count alone, and its description is then overwritten with the
    // compressed format. Only the lookup sees it, so its pixels do not matter.
    NuPixelFormat2ImageDesc(_DXT5, dxt.Desc);
    NuBlitTestImage wide(64, 1, 1);

    EXPECT_EQ(engine.GetBlitFunction(argb.Desc, rgb565.Desc), &NuBlitARGB8888ToRGB565);
    // No special function serves this pair, so the lookup falls back to the table by pixel size: 3
    // source bytes give row 2, 2 destination bytes give column 1, with four columns to a row.
    EXPECT_EQ(engine.GetBlitFunction(rgb24.Desc, rgb565.Desc), NuBlitGenericConverters[2 * 4 + 1]);
    EXPECT_EQ(engine.GetBlitFunction(rgb565.Desc, rgb565.Desc), &NuBlitCopyRow);
    // Compressed and 64-bit images have no row converter; the null result is how the lookup
    // reports that.
    EXPECT_EQ(engine.GetBlitFunction(dxt.Desc, argb.Desc), nullptr);
    EXPECT_EQ(engine.GetBlitFunction(argb.Desc, dxt.Desc), nullptr);
    EXPECT_EQ(engine.GetBlitFunction(wide.Desc, argb.Desc), nullptr);
    // Without an alpha mask there is nothing to write, so both alpha lookups return null.
    EXPECT_EQ(engine.GetSetAlphaFunction(rgb24.Desc), nullptr);
    EXPECT_NE(engine.GetSetAlphaFunction(argb.Desc), nullptr);
    EXPECT_EQ(engine.GetCopyAlphaFunction(rgb565.Desc), nullptr);
}

TEST(NuBlitEngine, ModesFollowTheBackEnd)
{
    NuBlitEngine engine;
    // Indexed by back end: 3, 4 and 5 share mode 3, while 0, 7 and negative numbers end up in mode
    // 1.
    const int expected[] = { 1, 1, 2, 3, 3, 3, 6, 1 };
    for (int backend = 0; backend < 8; ++backend) {
        engine.ApplySIMDMode(backend);
        EXPECT_EQ(engine.GetMode(), expected[backend]) << backend;
    }
    engine.ApplySIMDMode(-1);
    EXPECT_EQ(engine.GetMode(), 1);
}

TEST(NuBlitEngine, FirstOperationGetsStampTwo)
{
    // Each call moves the count on, so an engine that has already handed out stamps could not show
    // the first one.
    NuBlitEngine engine;
    EXPECT_EQ(engine.NextOperationStamp(), 2u);
    EXPECT_EQ(engine.NextOperationStamp(), 3u);
}

// Palettes: entries of blue, green, red (and alpha from 4 bytes on).
struct PalettedImage
{
    // Room for 256 entries whatever the declared count, so that an index past the count still
    // falls inside the buffer.
    std::vector<uint8_t> Palette;
    NuBlitTestImage Image;

    PalettedImage(int entrySize, int entries, int width)
        : Palette(static_cast<size_t>(entrySize) * 256, 0), Image(_8_RGB332, width, 1)
    {
        // The description points into this object's own vector. A copy of the struct would still
        // refer to the palette of the object it was copied from, so the tests build each one in
        // place.
        Image.Desc.Palette = Palette.data();
        // The declared count may be below 256; indices from there on count as out of range.
        Image.Desc.PaletteEntries = static_cast<int16_t>(entries);
        Image.Desc.BytesPerPaletteEntry = static_cast<int16_t>(entrySize);
    }

    void SetEntry(int index, std::initializer_list<uint8_t> bytes)
    {
        int offset = 0;
        // Bytes go in without a check against the entry size. With 3-byte entries, four bytes for
        // entry 5 fill offsets 15 to 18, and 18 is already the first byte of entry 6. The last
        // byte must stay inside the buffer.
        for (uint8_t b : bytes)
            Palette[static_cast<size_t>(index) * Image.Desc.BytesPerPaletteEntry + offset++] = b;
    }
};

TEST(NuBlitEngine, PalettedSourcesPackByTheDestinationMasks)
{
    struct Case
    {
        int entrySize;
        NU_PIXELFORMAT destination;
        uint32_t expected; // index 5: blue 0x10, green 0x80, red 0xFF, alpha 0x80
    };
    // For RGB565, red 0xFF gives 31, green 0x80 gives 32 and blue 0x10 gives 2, packed as 0xF800 +
    // 0x400 + 2 = 0xFC02. Entries of 3 bytes have no alpha, so the result is opaque: 0xFF81
    // instead of 0x8F81.
    const Case cases[] = {
        { 4, _16_ARGB4444, 0x8F81 },     { 3, _16_ARGB4444, 0xFF81 },     { 4, _16_RGB565, 0xFC02 },
        { 4, _16_BGR565, 0x141F },       { 4, _16_RGB555, 0x7E02 },       { 4, _16_BGR555, 0x0A1F },
        { 4, _24_RGB888, 0xFF8010 },     { 4, _24_BGR888, 0x1080FF },     { 4, _32_ARGB8888, 0x80FF8010 },
        { 3, _32_ARGB8888, 0xFFFF8010 }, { 4, _32_ABGR8888, 0x801080FF }, { 4, _32_RGBA8888, 0xFF801080 },
    };
    for (NuBlitEngine* engine : Engines()) {
        for (const Case& c : cases) {
            // Six entries make 5 the last valid index.
            PalettedImage source(c.entrySize, 6, 3);
            source.SetEntry(5, { 0x10, 0x80, 0xFF, 0x80 });
            source.SetEntry(1, { 0xFF, 0xFF, 0xFF, 0xFF });
            source.Image.Set(0, 0, 5);
            source.Image.Set(1, 0, 6); // at the entry count: 0
            source.Image.Set(2, 0, 200);
            NuBlitTestImage output(c.destination, 3, 1);
            engine->DoBlit(source.Image.Desc, output.Desc);
            EXPECT_EQ(output.Get(0), c.expected) << NuPixelFormat2String(c.destination) << " " << c.entrySize;
            EXPECT_EQ(output.Get(1), 0u);
            // Out-of-range indices give zero in the whole pixel, alpha included, even where the
            // format would otherwise be opaque.
            EXPECT_EQ(output.Get(2), 0u);
        }
    }
}

TEST(NuBlitEngine, PaletteTablesAreRebuiltForEachOperation)
{
    // A lookup table kept from the first blit and recognized by its palette pointer would return
    // the old blue in the second.
    for (NuBlitEngine* engine : Engines()) {
        for (NU_PIXELFORMAT destination : { _16_RGB565, _16_ARGB4444, _32_ARGB8888 }) {
            PalettedImage source(4, 256, 2);
            source.SetEntry(0, { 0xFF, 0, 0, 0xFF });
            source.Image.Set(0, 0, 0);
            source.Image.Set(1, 0, 0);
            NuBlitTestImage first(destination, 2, 1);
            engine->DoBlit(source.Image.Desc, first.Desc);
            source.SetEntry(0, { 0, 0, 0xFF, 0xFF }); // same palette pointer, new colour
            NuBlitTestImage second(destination, 2, 1);
            engine->DoBlit(source.Image.Desc, second.Desc);
            EXPECT_NE(first.Get(0), second.Get(0)) << NuPixelFormat2String(destination);
            // The new entry is opaque red, written here as an ARGB8888 pixel and converted by the
            // same formula as ordinary pixels.
            EXPECT_EQ(second.Get(0), ExpectedPixel(0xFFFF0000, _32_ARGB8888, destination));
        }
    }
}

TEST(NuBlitEngine, ShortPaletteEntriesOnlyCopyIndices)
{
    for (NuBlitEngine* engine : Engines()) {
        // Two bytes per entry cannot hold blue, green and red, so no colour can be looked up. The
        // 16-bit output keeps its 0x55 fill, while the 8-bit output receives the raw indices.
        PalettedImage source(2, 256, 2);
        source.Image.Set(0, 0, 7);
        source.Image.Set(1, 0, 9);
        NuBlitTestImage sixteen(_16_RGB565, 2, 1, 0, 0x55);
        engine->DoBlit(source.Image.Desc, sixteen.Desc);
        EXPECT_EQ(sixteen.Get(0), 0x5555u);
        NuBlitTestImage eight(_8_RGB332, 2, 1);
        engine->DoBlit(source.Image.Desc, eight.Desc);
        EXPECT_EQ(eight.Get(0), 7u);
        EXPECT_EQ(eight.Get(1), 9u);
    }
}

TEST(NuBlitEngine, UnusableBlitsLeaveTheDestinationUntouched)
{
    for (NuBlitEngine* engine : Engines()) {
        // Sizes differ at 24 bits, a combination that is refused instead of resized; compare the
        // 32-bit resizing tests below.
        NuBlitTestImage small24(_24_RGB888, 10, 10, 0, 0x11);
        NuBlitTestImage large24(_24_RGB888, 20, 20, 0, 0x22);
        engine->DoBlit(small24.Desc, large24.Desc);
        EXPECT_EQ(large24.Pixels, std::vector<uint8_t>(large24.Pixels.size(), 0x22));

        NuBlitTestImage argb(_32_ARGB8888, 4, 4, 0, 0x33);
        NuBlitTestImage target(_16_RGB565, 4, 4, 0, 0x44);
        // Only the copied description is changed, so argb itself stays usable for the second case.
        NuImageDescEx noImage = argb.Desc;
        noImage.Image = nullptr;
        engine->DoBlit(noImage, target.Desc);
        NuImageDescEx noHeight = argb.Desc;
        noHeight.Height = 0;
        engine->DoBlit(noHeight, target.Desc);
        EXPECT_EQ(target.Pixels, std::vector<uint8_t>(target.Pixels.size(), 0x44));
    }
}

TEST(NuBlitEngine, ResizingBlitTakesNearestRowsAndInterpolatesColumns)
{
    for (NuBlitEngine* engine : Engines()) {
        NuBlitTestImage source(_32_ARGB8888, 2, 2);
        source.Set(0, 0, 0x00000000);
        source.Set(1, 0, 0xFFFFFFFF);
        source.Set(0, 1, 0xFF204060);
        source.Set(1, 1, 0xFF204060);
        NuBlitTestImage output(_32_ARGB8888, 4, 4);
        engine->DoBlit(source.Desc, output.Desc);
        // Four columns from two advance by half a pixel. Column 1 lies midway between 0x00 and
        // 0xFF, and 127.5 is cut to 0x7F. Column 3 would lie at 1.5, beyond the last pixel, and
        // repeats it. Rows 0 and 1 both come from source row 0.
        const uint32_t top[4] = { 0x00000000, 0x7F7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF };
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(output.Get(x, y), y < 2 ? top[x] : 0xFF204060u) << x << "," << y;

        // Resizing and format conversion in one blit: the single output pixel takes position (0,
        // 0) of the source, which is zero.
        NuBlitTestImage reduced(_16_RGB565, 1, 1);
        engine->DoBlit(source.Desc, reduced.Desc);
        EXPECT_EQ(reduced.Get(0), 0u);
    }
}

TEST(NuBlitEngine, ResizingBlitOfVeryWideRowsKeepsPositions)
{
    // 40000 x 65536 does not fit 32 bits.
    const int width = 40000;
    NuBlitTestImage source(_32_ARGB8888, width, 1);
    // Neighbouring columns differ and the pattern repeats after 251, so a position that has
    // drifted shows up as a wrong value.
    for (int x = 0; x < width; ++x)
        source.Set(x, 0, static_cast<uint32_t>(x % 251) * 0x01010101);
    NuBlitTestImage output(_32_ARGB8888, 2 * width, 1);
    TheBlitter.DoBlit(source.Desc, output.Desc);
    // Even columns fall on a source pixel, odd ones midway between two. The last source column is
    // left out because it has no right neighbour.
    for (int x = 0; x + 1 < width; ++x) {
        ASSERT_EQ(output.Get(2 * x), source.Get(x)) << x;
        // The mean is taken on one byte and then spread over the four channels, so nothing carries
        // from one channel into the next. Where the pattern wraps, 250 and 0 give 125.
        const uint32_t mean = ((x % 251 + (x + 1) % 251) / 2) * 0x01010101u;
        ASSERT_EQ(output.Get(2 * x + 1), mean) << x;
    }
}

TEST(NuBlitEngine, RowResamplers)
{
    struct Case
    {
        std::vector<uint32_t> input;
        int outputWidth;
        NuBlitResampleFunction resample;
        std::vector<uint32_t> expected;
    };
    // Reducing 4 to 2 steps by two pixels and takes 0 and 2 unmixed. Reducing 3 to 2 lands at 1.5,
    // so the last pixel is a mean: 0x10 and 0x11 give 0x10, rounded down.
    const Case cases[] = {
        { { 0x00000000, 0xFFFFFFFF }, 4, NuBlitResampleEnlarge, { 0x00000000, 0x7F7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF } },
        { { 0x01020304, 0x11121314, 0x21222324, 0x31323334 }, 2, NuBlitResampleReduce, { 0x01020304, 0x21222324 } },
        { { 0x00000000, 0x10203040, 0x11213141 }, 2, NuBlitResampleReduce, { 0x00000000, 0x10203040 } },
        { { 0x01020304, 0x05060708 }, 2, NuBlitResampleCopy, { 0x01020304, 0x05060708 } },
    };
    for (const Case& c : cases) {
        // The preset value exposes an output pixel that the resampler failed to write.
        std::vector<uint32_t> output(c.outputWidth, 0xDEADBEEF);
        NuBlitResizeInfo info{};
        info.SourceWidth = static_cast<int32_t>(c.input.size());
        info.DestinationWidth = c.outputWidth;
        // The step is the source distance per output pixel, with 65536 standing for one pixel. The
        // product is formed in 64 bits, as wide rows would overflow 32.
        info.HorizontalStep = static_cast<int64_t>(info.SourceWidth) * 65536 / c.outputWidth;
        info.InputRow = reinterpret_cast<const uint8_t*>(c.input.data());
        info.OutputRow = output.data();
        c.resample(info);
        EXPECT_EQ(output, c.expected);
    }
    // 3 to 2: output pixel 1 is the mean of source pixels 1 and 2, rounded down.
    const std::vector<uint32_t> three = { 0x12345678, 0x00000000, 0xFFFFFFFF };
    std::vector<uint32_t> two(2);
    NuBlitResizeInfo info{};
    info.SourceWidth = 3;
    info.DestinationWidth = 2;
    // 3 * 65536 / 2, a step of one and a half source pixels.
    info.HorizontalStep = 98304;
    info.InputRow = reinterpret_cast<const uint8_t*>(three.data());
    info.OutputRow = two.data();
    NuBlitResampleReduce(info);
    EXPECT_EQ(two[0], 0x12345678u);
    EXPECT_EQ(two[1], 0x7F7F7F7Fu);
}

TEST(NuBlitEngine, UpsideDownBlitFlipsRows)
{
    for (NuBlitEngine* engine : Engines()) {
        NuBlitTestImage source(_32_ARGB8888, 2, 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                source.Set(x, y, 0xFF000000u | static_cast<uint32_t>(y * 0x400000 + x * 0x10));
        // Row and column both go into the colour, so a swapped row or a mirrored column would be
        // noticed.
        NuBlitTestImage output(_24_RGB888, 2, 3);
        engine->DoBlitUpsideDown(source.Desc, output.Desc);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                EXPECT_EQ(output.Get(x, y), source.Get(x, 2 - y) & 0xFFFFFF);
        // Two rows against three: this operation does not resize, so the fill value has to
        // survive.
        NuBlitTestImage other(_24_RGB888, 2, 2, 0, 0x66);
        engine->DoBlitUpsideDown(source.Desc, other.Desc);
        EXPECT_EQ(other.Get(0), 0x666666u);
    }
}

TEST(NuBlitEngine, SetAlphaKeepsTheTopBitsOfTheValue)
{
    struct Case
    {
        NU_PIXELFORMAT format;
        uint32_t before;
        uint8_t alpha;
        uint32_t expected;
    };
    // The alpha value is cut to the width of the field: 0xC8 gives C in four bits and 1 in one
    // bit, while 0x7F gives 0 in one bit. The colour bits stay as they were.
    const Case cases[] = {
        { _16_ARGB4444, 0x0123, 0xC8, 0xC123 },         { _16_ARGB1555, 0x7FFF, 0xC8, 0xFFFF },
        { _16_ARGB1555, 0xFFFF, 0x7F, 0x7FFF },         { _8_ARGB2222, 0x3F, 0x80, 0xBF },
        { _32_ARGB8888, 0x00123456, 0xC8, 0xC8123456 }, { _32_RGBA8888, 0x12345600, 0x9A, 0x1234569A },
    };
    for (NuBlitEngine* engine : Engines()) {
        for (const Case& c : cases) {
            NuBlitTestImage image(c.format, 3, 2, 2, 0x77);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    image.Set(x, y, c.before);
            engine->DoAlphaBlit(image.Desc, c.alpha);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(image.Get(x, y), c.expected) << NuPixelFormat2String(c.format);
            EXPECT_EQ(image.Pixels[image.Desc.BytesPerLine - 1], 0x77); // padding
        }
        NuBlitTestImage opaque(_24_RGB888, 1, 1, 0, 0x10);
        // The cast picks the overload with a single value; a plain 0 could equally convert to a
        // null pointer for the overload that takes an array.
        engine->DoAlphaBlit(opaque.Desc, static_cast<uint8_t>(0));
        EXPECT_EQ(opaque.Get(0), 0x101010u);
    }
}

TEST(NuBlitEngine, CopyAlphaTakesOneBytePerPixelRowsPacked)
{
    struct Case
    {
        NU_PIXELFORMAT format;
        uint32_t before;
        uint32_t expected0x80;
        uint32_t expected0xFF;
    };
    const Case cases[] = {
        { _8_ARGB2222, 0x3F, 0xBF, 0xFF },
        { _16_ARGB1555, 0x7FFF, 0xFFFF, 0xFFFF },
        { _16_ARGB4444, 0x0FFF, 0x8FFF, 0xFFFF },
        { _32_ARGB8888, 0x00FFFFFF, 0x80FFFFFF, 0xFFFFFFFF },
        { _32_BGRA8888, 0xFFFFFF00, 0xFFFFFF80, 0xFFFFFFFF },
    };
    for (NuBlitEngine* engine : Engines()) {
        for (const Case& c : cases) {
            NuBlitTestImage image(c.format, 2, 2, 3, 0x77);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 2; ++x)
                    image.Set(x, y, c.before);
            // The image has 3 padding bytes per row but the alpha array has none, so row 1 starts
            // at alpha[2]. Stepping the array by the image's row size would read beyond its four
            // bytes.
            const uint8_t alpha[4] = { 0x80, 0xFF, 0x00, 0x80 };
            engine->DoAlphaBlit(image.Desc, alpha);
            EXPECT_EQ(image.Get(0, 0), c.expected0x80) << NuPixelFormat2String(c.format);
            EXPECT_EQ(image.Get(1, 0), c.expected0xFF) << NuPixelFormat2String(c.format);
            // Alpha zero must clear bits that were set, not merely add bits to the old pixel.
            EXPECT_EQ(image.Get(0, 1), c.before & ~image.Desc.AlphaMask) << NuPixelFormat2String(c.format);
            EXPECT_EQ(image.Get(1, 1), c.expected0x80) << NuPixelFormat2String(c.format);
            EXPECT_EQ(image.Pixels[image.Desc.BytesPerLine - 1], 0x77);
        }
    }
}

TEST(NuBlitEngine, FillWritesTheLowBytesOfTheValue)
{
    struct Case
    {
        int bits;
        uint32_t expected;
    };
    const Case cases[] = { { 32, 0xAA112233 }, { 24, 0x112233 }, { 16, 0x2233 }, { 8, 0x33 } };
    for (NuBlitEngine* engine : Engines()) {
        for (const Case& c : cases) {
            // An odd width of 37 leaves a tail after block writes; at 24 bits a row has 111 bytes
            // of pixels.
            NuBlitTestImage image(c.bits, 37, 3, 1, 0x99);
            engine->FillImage(image.Desc, 0xAA112233);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 37; ++x)
                    ASSERT_EQ(image.Get(x, y), c.expected) << c.bits;
            EXPECT_EQ(image.Pixels[image.Desc.BytesPerLine - 1], 0x99);
        }
        // A 64-bit pixel is wider than the fill value, and such an image is left as it was.
        NuBlitTestImage deep(64, 2, 2, 0, 0x99);
        engine->FillImage(deep.Desc, 0);
        EXPECT_EQ(deep.Pixels[0], 0x99);
    }
}

// All 65536 (colour, alpha) pairs, one pixel each, with the colour in red,
// green and blue at once.
NuBlitTestImage AllBytePairs()
{
    // Alpha is the row and colour the column, so Get(c, a) finds a pair directly. Multiplying by
    // 0x010101 copies the byte into three channels.
    NuBlitTestImage image(_32_ARGB8888, 256, 256);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            image.Set(c, a, static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(c) * 0x010101);
    return image;
}

TEST(NuBlitEngine, PremultiplyAndUnpremultiplyOverAllBytePairs)
{
    for (NuBlitEngine* engine : Engines()) {
        NuBlitTestImage image = AllBytePairs();
        engine->PremultiplyAlpha(image.Desc);
        // The product is divided by 255 and rounded down, and alpha itself is kept. With alpha 0
        // the whole pixel becomes zero.
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c)
                ASSERT_EQ(image.Get(c, a), a << 24 | (c * a / 255) * 0x010101) << a << " " << c;

        // Starts from fresh pairs, not from the premultiplied image, so it includes colours larger
        // than their alpha.
        NuBlitTestImage restored = AllBytePairs();
        engine->UnpremultiplyAlpha(restored.Desc);
        for (uint32_t a = 0; a < 256; ++a)
            for (uint32_t c = 0; c < 256; ++c) {
                // Such colours would exceed a byte and are limited to 255: colour 200 at alpha 100
                // gives 510. Alpha 0 is handled first to avoid the division, and gives an empty
                // pixel.
                const uint32_t channel = a == 0 ? 0 : std::min<uint32_t>(255, c * 255 / a);
                const uint32_t expected = a == 0 ? 0 : a << 24 | channel * 0x010101;
                ASSERT_EQ(restored.Get(c, a), expected) << a << " " << c;
            }
        EXPECT_EQ(restored.Get(0x12, 255), 0xFF121212u);
    }
}

TEST(NuBlitEngine, ColourOperationsKnownPixels)
{
    struct Case
    {
        // A pointer to a member function lets one loop run operations that share a signature.
        void (NuBlitEngine::*operation)(const NuImageDescEx&);
        uint32_t input;
        uint32_t expected;
    };
    // Premultiplying 0x80 by alpha 0x80 gives 16384 / 255 = 64, or 0x40. Going back, 64 * 255 /
    // 128 = 127.5 is cut to 0x7F, so the pair of operations does not restore each value exactly.
    // Gray for pure red is 77 * 255 >> 8 = 76, or 0x4C.
    const Case cases[] = {
        { &NuBlitEngine::PremultiplyAlpha, 0x80FF8040, 0x80804020 },
        { &NuBlitEngine::PremultiplyAlpha, 0x00FFFFFF, 0x00000000 },
        { &NuBlitEngine::PremultiplyAlpha, 0xFF123456, 0xFF123456 },
        { &NuBlitEngine::UnpremultiplyAlpha, 0x80804020, 0x80FF7F3F },
        { &NuBlitEngine::UnpremultiplyAlpha, 0x00123456, 0x00000000 },
        { &NuBlitEngine::UnpremultiplyAlpha, 0x10FF0000, 0x10FF0000 },
        { &NuBlitEngine::ConvertToGrayscale, 0xFFFFFFFF, 0xFFFFFFFF },
        { &NuBlitEngine::ConvertToGrayscale, 0x80FF0000, 0x804C4C4C },
        { &NuBlitEngine::ClearAlpha, 0x80FF8040, 0x00FF8040 },
        { &NuBlitEngine::SetFullAlpha, 0x00FF8040, 0xFFFF8040 },
        { &NuBlitEngine::InvertColors, 0x80FF8040, 0x80007FBF },
        { &NuBlitEngine::SwapRedBlue, 0x80FF8040, 0x804080FF },
    };
    for (NuBlitEngine* engine : Engines()) {
        for (const Case& c : cases) {
            // 70 pixels reach past every block size a vector kernel may use.
            NuBlitTestImage image(_32_ARGB8888, 70, 2, 4, 0x5A);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 70; ++x)
                    image.Set(x, y, c.input);
            (engine->*c.operation)(image.Desc);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 70; ++x)
                    ASSERT_EQ(image.Get(x, y), c.expected) << std::hex << c.input;
            EXPECT_EQ(image.Pixels[image.Desc.BytesPerLine - 1], 0x5A);
        }
        // Operations that need 32 bits (and an alpha mask) leave others alone.
        NuBlitTestImage rgb(_32_RGB888, 2, 1, 0, 0x80);
        engine->PremultiplyAlpha(rgb.Desc);
        NuBlitTestImage rgb24(_24_RGB888, 2, 1, 0, 0x80);
        engine->InvertColors(rgb24.Desc);
        EXPECT_EQ(rgb.Get(0), 0x80808080u);
        EXPECT_EQ(rgb24.Get(0), 0x808080u);
    }
}

TEST(NuBlitEngine, GrayscaleAndInvertOverAllColours)
{
    // The generator sits outside the engine loop, so the second engine is tested with different
    // colours from the first.
    std::mt19937 random(77);
    for (NuBlitEngine* engine : Engines()) {
        NuBlitTestImage image(_32_ARGB8888, 97, 41);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 97; ++x)
                image.Set(x, y, static_cast<uint32_t>(random()));
        NuBlitTestImage original = image;
        // Inverting twice must restore each byte, and the image then serves as unchanged input for
        // the grayscale check.
        engine->InvertColors(image.Desc);
        engine->InvertColors(image.Desc);
        EXPECT_EQ(image.Pixels, original.Pixels);
        engine->ConvertToGrayscale(image.Desc);
        for (int y = 0; y < 41; ++y)
            for (int x = 0; x < 97; ++x) {
                const uint32_t p = original.Get(x, y);
                // The weights 77, 150 and 29 add up to 256, so white stays at 255 after the shift
                // by 8.
                const uint32_t gray = (77 * ((p >> 16) & 0xFF) + 150 * ((p >> 8) & 0xFF) + 29 * (p & 0xFF)) >> 8;
                ASSERT_EQ(image.Get(x, y), (p & 0xFF000000) | gray * 0x010101);
            }
    }
}

TEST(NuBlitEngine, MultiplyBlendRoundsTheProductOverAllBytePairs)
{
    for (NuBlitEngine* engine : Engines()) {
        NuBlitTestImage first(_32_ARGB8888, 256, 256);
        NuBlitTestImage second(_32_ARGB8888, 256, 256);
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d) {
                // The first image varies by row and the second by column, so together they meet
                // each pair of bytes once.
                first.Set(d, s, s * 0x01010101);
                second.Set(d, s, d * 0x01010101);
            }
        engine->MultiplyBlend(first.Desc, second.Desc);
        for (uint32_t s = 0; s < 256; ++s)
            for (uint32_t d = 0; d < 256; ++d)
                ASSERT_EQ(second.Get(d, s), ((s * d + 127) / 255) * 0x01010101) << s << " " << d;

        NuBlitTestImage one(_32_ARGB8888, 1, 1);
        NuBlitTestImage two(_32_ARGB8888, 1, 1);
        one.Set(0, 0, 0xFF808080);
        two.Set(0, 0, 0x80FFFFFF);
        engine->MultiplyBlend(one.Desc, two.Desc);
        EXPECT_EQ(two.Get(0), 0x80808080u);
        // Widths of 1 and 2 do not match, so the second image keeps its fill.
        NuBlitTestImage other(_32_ARGB8888, 2, 1, 0, 0x21);
        engine->MultiplyBlend(one.Desc, other.Desc);
        EXPECT_EQ(other.Get(0), 0x21212121u);
    }
}

TEST(NuBlitEngine, ThreadsBlittingPalettesAtOnceEachGetTheirOwnColours)
{
    std::vector<std::thread> threads;
    // One slot per thread, so no lock is needed; the sums are read after all threads have been
    // joined. Counting here leaves a single assertion for the main thread.
    std::vector<int> mismatches(4, 0);
    // The thread number is captured by value, because the loop variable changes while earlier
    // threads are still running.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &mismatches] {
            PalettedImage source(4, 256, 64);
            // Blue equals the index and green depends on the thread, so a table built by another
            // thread changes the green field: t * 40 >> 2 gives 0, 10, 20 and 30.
            for (int i = 0; i < 256; ++i)
                source.SetEntry(i, { static_cast<uint8_t>(i), static_cast<uint8_t>(t * 40), 0xF0, 0xFF });
            for (int x = 0; x < 64; ++x)
                source.Image.Set(x, 0, static_cast<uint32_t>((x * 7 + t) & 0xFF));
            // Many short blits raise the chance that the threads really overlap.
            for (int round = 0; round < 200; ++round) {
                NuBlitTestImage output(_16_RGB565, 64, 1);
                NuDoBlit(source.Image.Desc, output.Desc);
                for (int x = 0; x < 64; ++x) {
                    const uint32_t index = (x * 7 + t) & 0xFF;
                    // RGB565 packed by hand: red 0xF0 becomes 30, green loses two bits and blue
                    // three.
                    const uint32_t expected = (0xF0 >> 3) << 11 | ((t * 40) >> 2) << 5 | index >> 3;
                    mismatches[t] += output.Get(x) != expected;
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// libyuv's "ARGB", "ABGR", "BGRA", "RGBA", "RGB24", "RAW" lie in memory as
// our _32_ARGB8888, _32_ABGR8888, _32_BGRA8888, _32_RGBA8888, _24_RGB888 and
// _24_BGR888, and its 16-bit formats as ours; for these pairs both reduce by
// truncation and expand by replication, so the bytes must agree exactly.
TEST(NuBlitEngine, CommonPairsMatchLibyuv)
{
    // Loading at run time keeps libyuv an optional dependency: without it the test is skipped, not
    // failed.
    void* library = dlopen("libyuv.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        GTEST_SKIP() << "libyuv.so.0 is not installed";
    // (source, source stride, destination, destination stride, width, height)
    using Converter = int (*)(const uint8_t*, int, uint8_t*, int, int, int);
    struct Case
    {
        const char* function;
        NU_PIXELFORMAT source;
        NU_PIXELFORMAT destination;
    };
    const Case cases[] = {
        { "ARGBToRGB565", _32_ARGB8888, _16_RGB565 },     { "RGB565ToARGB", _16_RGB565, _32_ARGB8888 },
        { "ARGBToARGB1555", _32_ARGB8888, _16_ARGB1555 }, { "ARGB1555ToARGB", _16_ARGB1555, _32_ARGB8888 },
        { "ARGBToARGB4444", _32_ARGB8888, _16_ARGB4444 }, { "ARGB4444ToARGB", _16_ARGB4444, _32_ARGB8888 },
        { "ARGBToRGB24", _32_ARGB8888, _24_RGB888 },      { "RGB24ToARGB", _24_RGB888, _32_ARGB8888 },
        { "ARGBToRAW", _32_ARGB8888, _24_BGR888 },        { "ARGBToABGR", _32_ARGB8888, _32_ABGR8888 },
        { "ABGRToARGB", _32_ABGR8888, _32_ARGB8888 },     { "ARGBToBGRA", _32_ARGB8888, _32_BGRA8888 },
        { "BGRAToARGB", _32_BGRA8888, _32_ARGB8888 },     { "ARGBToRGBA", _32_ARGB8888, _32_RGBA8888 },
        { "RGBAToARGB", _32_RGBA8888, _32_ARGB8888 },
    };
    // An odd width, so that both libraries' vector loops leave a tail.
    const int width = 263;
    const int height = 17;
    for (const Case& c : cases) {
        // A missing symbol has to stop the test, since the pointer is called below.
        const Converter convert = reinterpret_cast<Converter>(dlsym(library, c.function));
        ASSERT_NE(convert, nullptr) << c.function;
        NuBlitTestImage source = RandomOf(c.source, width, height);
        for (NuBlitEngine* engine : Engines()) {
            // Both outputs start from zero, so bytes that neither library writes compare equal and
            // whole buffers can be compared.
            NuBlitTestImage ours(c.destination, width, height, 0, 0);
            NuBlitTestImage theirs(c.destination, width, height, 0, 0);
            engine->DoBlit(source.Desc, ours.Desc);
            convert(source.Desc.Image, source.Desc.BytesPerLine, theirs.Desc.Image, theirs.Desc.BytesPerLine, width,
                    height);
            EXPECT_EQ(ours.Pixels, theirs.Pixels) << c.function << " mode " << engine->GetMode();
        }
    }
    // Closed after the last conversion, because the function pointers refer to code inside the
    // library.
    dlclose(library);
}

} // namespace
