// The two quantizers of TheBlitter (neural network and median cut): their
// refusals, their palettes on small images, and their quality beside
// libimagequant (loaded at run time, so only this test depends on it).
#include "LibimagequantPeer.h"
#include "NuBlitEngine.h"
#include "NuBlitTestImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Quantizer = int (NuBlitEngine::*)(const NuImageDescEx&, const NuImageDescEx&);

// Lets a test loop over both quantizers and still say in a failure message which one broke; Name
// serves only those messages.
struct NamedQuantizer
{
    const char* Name;
    Quantizer Function;
};

const NamedQuantizer Quantizers[] = { { "neural", &NuBlitEngine::QuantizeImage },
                                      { "median cut", &NuBlitEngine::QuantizeImageMedianCut } };

// Calls through the member pointer on the global TheBlitter. The tests expect 1 for a finished
// quantization and 0 for a refusal.
int Quantize(Quantizer quantizer, const NuImageDescEx& source, const NuImageDescEx& destination)
{
    return (TheBlitter.*quantizer)(source, destination);
}

// An 8-bit paletted image: index rows (with optional padding) and a palette
// of 256 entries, followed by guard bytes that nothing may write.
struct PalettedImage
{
    // Size in bytes of the guard area that follows both Indices and Palette. It is filled with
    // 0xCD like the rest, so a write past the end shows up as a changed byte.
    static constexpr int Guard = 16;
    std::vector<uint8_t> Indices;
    std::vector<uint8_t> Palette;
    // Image and Palette in here point into the two vectors above. Copying a PalettedImage copies
    // those pointers unchanged, so the copy's Desc still refers to the original's buffers; use
    // copies only for comparing the vectors or reading through Index, Entry and Colour.
    NuImageDescEx Desc;

    PalettedImage(int width, int height, int entrySize = 4, int padding = 0, int entries = 256)
    {
        Desc.BitsPerPixel = 8;
        Desc.Width = width;
        Desc.Height = height;
        Desc.BytesPerLine = width + padding;
        Desc.BytesPerPaletteEntry = static_cast<int16_t>(entrySize);
        Desc.PaletteEntries = static_cast<int16_t>(entries);
        // Sized by the pitch, not the width: width 9 with padding 3 and height 7 gives 12 * 7 + 16
        // = 100 bytes. A negative padding makes rows overlap, and the buffer shrinks with them.
        Indices.assign(static_cast<size_t>(Desc.BytesPerLine) * (height > 0 ? height : 0) + Guard, 0xCD);
        // Room for 256 entries is reserved whatever the entries argument says. A quantizer that
        // ignored a smaller PaletteEntries would therefore write inside this buffer, where a
        // comparison finds it.
        Palette.assign(static_cast<size_t>(256 * (entrySize > 0 ? entrySize : 1)) + Guard, 0xCD);
        Desc.Image = Indices.data();
        Desc.Palette = Palette.data();
    }

    // Steps by BytesPerLine so that row padding is skipped: with width 9 and padding 3, pixel (2,
    // 1) is byte 14. The coordinates are not checked.
    uint8_t Index(int x, int y) const { return Indices[static_cast<size_t>(y) * Desc.BytesPerLine + x]; }

    // Blue, green, red of entry i, packed as 0xRRGGBB.
    uint32_t Entry(int i) const
    {
        // Works for entries of three and four bytes alike; the fourth byte never reaches the
        // result, so alpha has to be checked on Palette directly.
        const uint8_t* entry = Palette.data() + i * Desc.BytesPerPaletteEntry;
        return static_cast<uint32_t>(entry[2]) << 16 | static_cast<uint32_t>(entry[1]) << 8 | entry[0];
    }

    // Follows the pixel's index into the palette, giving a value that compares directly with
    // SourceColour.
    uint32_t Colour(int x, int y) const { return Entry(Index(x, y)); }
};

// Packs as 0xRRGGBB, the same layout Entry returns. The arguments must lie in 0 to 255, as nothing
// is masked and a larger or negative value would spill into the neighbouring channels.
uint32_t RGB(int red, int green, int blue)
{
    return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(blue);
}

NuBlitTestImage UniformImage(int width, int height, uint32_t colour)
{
    NuBlitTestImage image(_32_ARGB8888, width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Set(x, y, 0xFF000000 | colour);
    return image;
}

// A smooth colour gradient with noise of +-12 on each channel: many distinct
// colours that no 256-entry palette holds exactly.
NuBlitTestImage GradientWithNoise(int width, int height, int bitsPerPixel = 32)
{
    NuBlitTestImage image = bitsPerPixel == 32 ? NuBlitTestImage(_32_ARGB8888, width, height, 8)
                                               : NuBlitTestImage(_24_RGB888, width, height, 5);
    // The fixed seed gives the same picture on each run, which the PSNR limits and the comparisons
    // between runs rely on. The standard fixes the generator's output but not how the distribution
    // maps it, so another standard library may produce different noise.
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> noise(-12, 12);
    // Needed because the noise can push a channel down to -12 or up to 267, which RGB would not
    // mask.
    const auto clamp = [](int value) { return value < 0 ? 0 : value > 255 ? 255 : value; };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red rises from left to right, green from top to bottom, and blue from the top right
            // corner to the bottom left. Width and height must be at least 2, or these divisions
            // are by zero. Separate statements also fix the order in which the three noise values
            // are drawn.
            const int red = clamp(x * 255 / (width - 1) + noise(random));
            const int green = clamp(y * 255 / (height - 1) + noise(random));
            const int blue = clamp((width - 1 - x + y) * 255 / (width + height - 2) + noise(random));
            image.Set(x, y, 0xFF000000 | RGB(red, green, blue));
        }
    }
    return image;
}

// Drops the alpha byte, since palette colours from Entry carry none and would otherwise never
// compare equal.
uint32_t SourceColour(const NuBlitTestImage& image, int x, int y) { return image.Get(x, y) & 0xFFFFFF; }

// Sums over the three channels of two 0xRRGGBB colours; 0x000000 against 0x030400 gives 9 + 16 =
// 25.
double SquaredError(uint32_t first, uint32_t second)
{
    double sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // The first operand becomes a double before the subtraction, as unsigned values would wrap
        // when the second channel is larger.
        const double difference = static_cast<double>((first >> shift) & 0xFF) - ((second >> shift) & 0xFF);
        sum += difference * difference;
    }
    return sum;
}

// Peak signal-to-noise ratio in decibels, higher being better. The samples are channel values,
// three per pixel, not pixels. A mean squared error of 65.025 gives 10 * log10(1000) = 30 dB.
double PSNR(double squaredErrorSum, double samples)
{
    const double meanSquaredError = squaredErrorSum / samples;
    // Identical images have no error to divide by; infinity still compares correctly against the
    // lower limits in the tests.
    return meanSquaredError == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / meanSquaredError);
}

double QuantizedPSNR(const NuBlitTestImage& source, const PalettedImage& quantized)
{
    double sum = 0;
    for (int y = 0; y < source.Desc.Height; ++y)
        for (int x = 0; x < source.Desc.Width; ++x)
            sum += SquaredError(SourceColour(source, x, y), quantized.Colour(x, y));
    // Starting with 3.0 makes the whole product a double, so large dimensions cannot overflow an
    // int.
    return PSNR(sum, 3.0 * source.Desc.Width * source.Desc.Height);
}

// PSNR of the peer's 256-colour remapping of source; NAN on failure.
double PeerQuantizedPSNR(const LibimagequantPeer& peer, const NuBlitTestImage& source)
{
    const int width = source.Desc.Width;
    const int height = source.Desc.Height;
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t colour = SourceColour(source, x, y);
            // The peer gets tightly packed rows, so the offset uses the width and not the source's
            // pitch.
            uint8_t* pixel = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
            pixel[0] = static_cast<uint8_t>(colour >> 16);
            pixel[1] = static_cast<uint8_t>(colour >> 8);
            pixel[2] = static_cast<uint8_t>(colour);
            // Full opacity throughout, so that transparency plays no part in the peer's choice of
            // colours.
            pixel[3] = 255;
        }
    }
    std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
    // Zeroed first because Quantize leaves the entries past the colours it found untouched.
    LibimagequantPeer::Palette palette{};
    // The caller must have checked Available(): Quantize calls the bound function pointers without
    // testing them.
    if (!peer.Quantize(rgba.data(), width, height, indices.data(), palette))
        return NAN;
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const liq_color& entry = palette[indices[static_cast<size_t>(y) * width + x]];
            sum += SquaredError(SourceColour(source, x, y), RGB(entry.r, entry.g, entry.b));
        }
    }
    return PSNR(sum, 3.0 * width * height);
}

// Restores the process-wide sampling factor when a test ends.
class SamplingFactorGuard
{
public:
    // Saves the factor in force at construction, so the guard must be created before the test
    // first changes it. Restoring in the destructor also covers a failed ASSERT, which returns
    // from the test early.
    SamplingFactorGuard() : m_Saved(GetQuantizationSamplingFactor()) {}
    ~SamplingFactorGuard() { SetQuantizationSamplingFactor(m_Saved); }
    SamplingFactorGuard(const SamplingFactorGuard&) = delete;
    SamplingFactorGuard& operator=(const SamplingFactorGuard&) = delete;

private:
    int m_Saved;
};

} // namespace

TEST(NuBlitQuantize, QuantizersRefuseUnusableImagesAndWriteNothing)
{
    struct Case
    {
        const char* Name;
        int SourceFormat;
        int SourceWidth;
        int DestinationWidth;
        int EntrySize;
        int Entries;
        bool NullPalette;
        bool NullSourceImage;
        bool NullDestinationImage;
        int DestinationPadding;
    };
    // Each row departs from a usable pair of images in a single respect, so a failure points at
    // one missing check. The padding of -1 in the last row gives a pitch of 3 bytes for a width of
    // 4.
    const Case cases[] = {
        { "255 palette entries", _32_ARGB8888, 4, 4, 4, 255, false, false, false, 0 },
        { "2-byte palette entries", _32_ARGB8888, 4, 4, 2, 256, false, false, false, 0 },
        { "no palette", _32_ARGB8888, 4, 4, 4, 256, true, false, false, 0 },
        { "16-bit source", _16_RGB565, 4, 4, 4, 256, false, false, false, 0 },
        { "8-bit source", _8_RGB332, 4, 4, 4, 256, false, false, false, 0 },
        { "no source pixels", _32_ARGB8888, 4, 4, 4, 256, false, true, false, 0 },
        { "no destination pixels", _24_RGB888, 4, 4, 4, 256, false, false, true, 0 },
        { "different widths", _32_ARGB8888, 4, 5, 4, 256, false, false, false, 0 },
        { "zero width", _32_ARGB8888, 0, 0, 4, 256, false, false, false, 0 },
        { "destination rows overlap", _32_ARGB8888, 4, 4, 4, 256, false, false, false, -1 },
    };
    for (const NamedQuantizer& quantizer : Quantizers) {
        for (const Case& test : cases) {
            NuBlitTestImage source(static_cast<NU_PIXELFORMAT>(test.SourceFormat), test.SourceWidth, 3, 0, 0x40);
            if (test.NullSourceImage)
                source.Desc.Image = nullptr;
            // The constructor takes the padding before the entry count, the reverse of their order
            // in Case.
            PalettedImage destination(test.DestinationWidth, 3, test.EntrySize, test.DestinationPadding, test.Entries);
            if (test.NullPalette)
                destination.Desc.Palette = nullptr;
            // Only the descriptor loses its pointer; the Indices vector remains, so the comparison
            // below still works.
            if (test.NullDestinationImage)
                destination.Desc.Image = nullptr;
            // The copy has vectors of its own, so anything the quantizer writes to destination
            // shows up as a difference from it.
            const PalettedImage untouched = destination;
            EXPECT_EQ(Quantize(quantizer.Function, source.Desc, destination.Desc), 0)
                << quantizer.Name << ": " << test.Name;
            // Comparing whole vectors covers pixels, padding and guard bytes together.
            EXPECT_EQ(destination.Indices, untouched.Indices) << quantizer.Name << ": " << test.Name;
            EXPECT_EQ(destination.Palette, untouched.Palette) << quantizer.Name << ": " << test.Name;
        }
    }
}

TEST(NuBlitQuantize, QuantizersComeNearLibimagequantOnGradientWithNoise)
{
    const LibimagequantPeer peer;
    if (!peer.Available())
        GTEST_SKIP() << "libimagequant.so.0 is not installed";
    const NuBlitTestImage source = GradientWithNoise(128, 128);
    const double peerPSNR = PeerQuantizedPSNR(peer, source);
    // A NaN means the peer failed, leaving no reference to measure against.
    ASSERT_FALSE(std::isnan(peerPSNR));

    // The peer refines its palette iteratively; one learning pass of the
    // network and a plain median cut stay within a few decibels of it. The
    // network learns from one pixel in 15 by default, from all with factor 1.
    struct Run
    {
        const char* Name;
        Quantizer Function;
        int SamplingFactor;
        // In decibels below the peer's PSNR. A shortfall of 2 dB allows about 1.6 times its mean
        // squared error, 5 dB about 3.2 times.
        double AllowedShortfall;
    };
    const Run runs[] = { { "neural, factor 1", &NuBlitEngine::QuantizeImage, 1, 2.0 },
                         { "neural, factor 15", &NuBlitEngine::QuantizeImage, 15, 5.0 },
                         { "median cut", &NuBlitEngine::QuantizeImageMedianCut, 15, 2.0 } };
    const SamplingFactorGuard guard;
    for (const Run& run : runs) {
        SetQuantizationSamplingFactor(run.SamplingFactor);
        PalettedImage destination(128, 128);
        ASSERT_EQ(Quantize(run.Function, source.Desc, destination.Desc), 1) << run.Name;
        const double psnr = QuantizedPSNR(source, destination);
        EXPECT_GE(psnr, peerPSNR - run.AllowedShortfall)
            << run.Name << " PSNR " << psnr << " dB, libimagequant " << peerPSNR << " dB";
        // An absolute floor beside the relative one, so a poor result from the peer cannot lower
        // the bar without limit. 27 dB is a mean squared error of about 130 per channel.
        EXPECT_GT(psnr, 27.0) << run.Name;
    }
}

TEST(NuBlitQuantize, QuantizersMapEachPixelToANearestEntry)
{
    const NuBlitTestImage source = GradientWithNoise(96, 80);
    // Splits a colour into signed ints, because the distances below subtract channels and an
    // unsigned difference would wrap.
    const auto channels = [](uint32_t colour) {
        return std::array<int, 3>{ static_cast<int>(colour >> 16), static_cast<int>((colour >> 8) & 0xFF),
                                   static_cast<int>(colour & 0xFF) };
    };
    // The network measures the sum of absolute differences; median cut
    // weighs red twice and green four times, squared, the lowest entry
    // winning ties.
    const auto absoluteDistance = [&](uint32_t first, uint32_t second) {
        const auto a = channels(first);
        const auto b = channels(second);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    };
    // Channel differences of 3, -4 and 5 give 2 * 9 + 4 * 16 + 25 = 107 here and 12 by
    // absoluteDistance. The largest possible value, 7 * 255 * 255, fits easily in an int.
    const auto weightedDistance = [&](uint32_t first, uint32_t second) {
        const auto a = channels(first);
        const auto b = channels(second);
        return 2 * (a[0] - b[0]) * (a[0] - b[0]) + 4 * (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    };

    PalettedImage neural(96, 80);
    ASSERT_EQ(TheBlitter.QuantizeImage(source.Desc, neural.Desc), 1);
    PalettedImage medianCut(96, 80);
    ASSERT_EQ(TheBlitter.QuantizeImageMedianCut(source.Desc, medianCut.Desc), 1);
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 96; ++x) {
            const uint32_t colour = SourceColour(source, x, y);
            // This one holds a distance while nearestMedianCut holds an entry number. The network
            // may pick any entry at the smallest distance, whereas median cut must pick one
            // particular entry.
            int nearestNeural = INT32_MAX;
            int nearestMedianCut = 0;
            for (int i = 0; i < 256; ++i) {
                nearestNeural = std::min(nearestNeural, absoluteDistance(colour, neural.Entry(i)));
                // The strict comparison keeps the earlier entry on a tie, which is the rule the
                // exact index check relies on.
                if (weightedDistance(colour, medianCut.Entry(i)) <
                    weightedDistance(colour, medianCut.Entry(nearestMedianCut)))
                    nearestMedianCut = i;
            }
            ASSERT_EQ(absoluteDistance(colour, neural.Colour(x, y)), nearestNeural) << x << "," << y;
            ASSERT_EQ(medianCut.Index(x, y), nearestMedianCut) << x << "," << y;
        }
    }
}

TEST(NuBlitQuantize, QuantizersReproduceFewerColoursThanThePalette)
{
    // 64 distinct colours in blocks of 8 x 8 pixels.
    NuBlitTestImage source(_24_RGB888, 64, 64, 3);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Numbers the blocks 0 to 63, row by row.
            const int colour = x / 8 + (y / 8) * 8;
            // The block number's three base-4 digits become the channels, scaled to 0, 85, 170 or
            // 255. Pixel (40, 24) lies in block 5 + 3 * 8 = 29, which gives red 85, green 255 and
            // blue 85.
            source.Set(x, y, RGB((colour % 4) * 85, (colour / 4 % 4) * 85, (colour / 16) * 85));
        }
    }
    // Median cut ends with one box per colour, so the palette holds each
    // exactly.
    PalettedImage destination(64, 64, 3);
    ASSERT_EQ(TheBlitter.QuantizeImageMedianCut(source.Desc, destination.Desc), 1);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(destination.Colour(x, y), SourceColour(source, x, y)) << x << "," << y;
    // The palette started as 0xCD bytes, so zero shows that the unused entries were written as
    // black and not merely skipped.
    for (int i = 64; i < 256; ++i)
        EXPECT_EQ(destination.Entry(i), 0u) << i;

    // The network only approaches the colours (its last learning rate is
    // still 1/30 and its components are truncated), but closely.
    const SamplingFactorGuard guard;
    SetQuantizationSamplingFactor(1);
    PalettedImage neural(64, 64, 3);
    ASSERT_EQ(TheBlitter.QuantizeImage(source.Desc, neural.Desc), 1);
    EXPECT_GT(QuantizedPSNR(source, neural), 30.0);
}

TEST(NuBlitQuantize, UniformImageMapsEveryPixelToItsExactColour)
{
    const uint32_t colour = RGB(200, 90, 30);
    const NuBlitTestImage source = UniformImage(9, 7, colour);
    for (const NamedQuantizer& quantizer : Quantizers) {
        // A width of 9 with padding 3 makes rows of 12 bytes, so columns 9 to 11 must keep their
        // 0xCD.
        PalettedImage destination(9, 7, 4, 3);
        ASSERT_EQ(Quantize(quantizer.Function, source.Desc, destination.Desc), 1) << quantizer.Name;
        // The network's choice of entry is not prescribed, so the first pixel's index serves as
        // the reference for the others.
        const uint8_t index = destination.Index(0, 0);
        EXPECT_EQ(destination.Entry(index), colour) << quantizer.Name;
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(destination.Index(x, y), index) << quantizer.Name;
            for (int pad = 9; pad < 12; ++pad)
                EXPECT_EQ(destination.Indices[y * 12 + pad], 0xCD) << quantizer.Name << ": row padding written";
        }
    }

    // Median cut: one box, the rest of the palette black.
    PalettedImage destination(9, 7);
    ASSERT_EQ(TheBlitter.QuantizeImageMedianCut(source.Desc, destination.Desc), 1);
    EXPECT_EQ(destination.Index(4, 4), 0);
    EXPECT_EQ(destination.Entry(0), colour);
    for (int i = 1; i < 256; ++i)
        EXPECT_EQ(destination.Entry(i), 0u) << i;
}

TEST(NuBlitQuantize, SinglePixelGivesGreyRampFromTheNetwork)
{
    // The sum of absolute differences to a grey is smallest at the middle channel value, here 100.
    // Grey 100 is 240 away while 99 and 101 are both 241 away, so the expected index has no tie.
    const uint32_t colour = RGB(10, 100, 250);
    const NuBlitTestImage source = UniformImage(1, 1, colour);
    PalettedImage destination(1, 1);
    ASSERT_EQ(TheBlitter.QuantizeImage(source.Desc, destination.Desc), 1);
    // The ramp shows no trace of the pixel's own colour: a single pixel leaves the network's
    // palette unchanged by learning.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(destination.Entry(i), RGB(i, i, i)) << i;
    // Nearest by the sum of absolute differences: grey 100 (distance 90 + 0 + 150).
    EXPECT_EQ(destination.Index(0, 0), 100);

    PalettedImage medianCut(1, 1);
    ASSERT_EQ(TheBlitter.QuantizeImageMedianCut(source.Desc, medianCut.Desc), 1);
    EXPECT_EQ(medianCut.Index(0, 0), 0);
    EXPECT_EQ(medianCut.Entry(0), colour);
}

TEST(NuBlitQuantize, MedianCutSplitsTwoColoursAlongTheirWidestChannel)
{
    struct Case
    {
        uint32_t First;   // placed in the left half
        uint32_t Second;  // placed in the right half
        uint32_t Smaller; // the one with the smaller value in the split channel
    };
    // In each row the split channel orders the two colours the opposite way from both other
    // channels. The order of the first two palette entries therefore reveals which channel was
    // split. In the fourth row red and green both span 50: splitting on green would put (50, 0, 0)
    // first, not (0, 50, 5).
    const Case cases[] = {
        { RGB(250, 10, 10), RGB(5, 20, 30), RGB(5, 20, 30) },   // red is widest
        { RGB(10, 200, 40), RGB(20, 10, 50), RGB(20, 10, 50) }, // green
        { RGB(10, 10, 220), RGB(12, 14, 3), RGB(12, 14, 3) },   // blue
        { RGB(0, 50, 5), RGB(50, 0, 0), RGB(0, 50, 5) },        // red wins over an equal green
        { RGB(100, 50, 0), RGB(101, 0, 50), RGB(101, 0, 50) },  // green wins over an equal blue
    };
    for (const Case& test : cases) {
        NuBlitTestImage source(_32_ARGB8888, 6, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                source.Set(x, y, x < 3 ? test.First : test.Second);
        PalettedImage destination(6, 2);
        ASSERT_EQ(TheBlitter.QuantizeImageMedianCut(source.Desc, destination.Desc), 1);
        const uint32_t larger = test.Smaller == test.First ? test.Second : test.First;
        // The half with the smaller values in the split channel takes the lower palette entry.
        EXPECT_EQ(destination.Entry(0), test.Smaller);
        EXPECT_EQ(destination.Entry(1), larger);
        for (int i = 2; i < 256; ++i)
            EXPECT_EQ(destination.Entry(i), 0u) << i;
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(destination.Colour(x, y), x < 3 ? test.First : test.Second);
    }
}

TEST(NuBlitQuantize, PaletteEntriesOfFourBytesAreOpaqueAndThreeByteEntriesStayInPlace)
{
    const NuBlitTestImage source = GradientWithNoise(24, 24, 24);
    for (const NamedQuantizer& quantizer : Quantizers) {
        PalettedImage fourBytes(24, 24, 4);
        ASSERT_EQ(Quantize(quantizer.Function, source.Desc, fourBytes.Desc), 1) << quantizer.Name;
        // The fourth byte is read straight from Palette because Entry leaves it out.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(fourBytes.Palette[i * 4 + 3], 255) << quantizer.Name << " entry " << i;

        PalettedImage threeBytes(24, 24, 3);
        ASSERT_EQ(Quantize(quantizer.Function, source.Desc, threeBytes.Desc), 1) << quantizer.Name;
        // The entry size may change only where entries are stored, not which colours are found or
        // how pixels map to them.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(threeBytes.Entry(i), fourBytes.Entry(i)) << quantizer.Name << " entry " << i;
        EXPECT_EQ(threeBytes.Indices, fourBytes.Indices) << quantizer.Name;
        // The 256 entries of three bytes end at byte 768. Writing a fourth byte for the last
        // entry, at 255 * 3 + 3, would land on the first guard byte.
        for (int guard = 0; guard < PalettedImage::Guard; ++guard)
            EXPECT_EQ(threeBytes.Palette[768 + guard], 0xCD) << quantizer.Name << ": wrote past the palette";
    }
}

TEST(NuBlitQuantize, QuantizersAreDeterministicAndIgnoreTheSourceMasks)
{
    const NuBlitTestImage source = GradientWithNoise(40, 30);
    // The same bytes described as ABGR are still read as blue, green, red.
    NuBlitTestImage relabelled = source;
    NuPixelFormat2ImageDesc(_32_ABGR8888, relabelled.Desc);
    for (const NamedQuantizer& quantizer : Quantizers) {
        PalettedImage first(40, 30);
        PalettedImage second(40, 30);
        PalettedImage third(40, 30);
        ASSERT_EQ(Quantize(quantizer.Function, source.Desc, first.Desc), 1);
        ASSERT_EQ(Quantize(quantizer.Function, source.Desc, second.Desc), 1);
        // If the masks were honoured, red and blue would trade places and the palette would differ
        // from the first.
        ASSERT_EQ(Quantize(quantizer.Function, relabelled.Desc, third.Desc), 1);
        EXPECT_EQ(first.Indices, second.Indices) << quantizer.Name;
        EXPECT_EQ(first.Palette, second.Palette) << quantizer.Name;
        EXPECT_EQ(first.Indices, third.Indices) << quantizer.Name;
        EXPECT_EQ(first.Palette, third.Palette) << quantizer.Name;
    }
}

TEST(NuBlitQuantize, SamplingFactorIsClampedToOneThroughThirty)
{
    const SamplingFactorGuard guard;
    // Checks the default, and with it that earlier tests in the same process restored the factor
    // they changed.
    EXPECT_EQ(GetQuantizationSamplingFactor(), 15);
    const NuBlitTestImage source = GradientWithNoise(48, 40);
    const auto quantizeWith = [&](int factor) {
        SetQuantizationSamplingFactor(factor);
        // The getter returns the factor exactly as set, even 0, -5 or 100. The limits therefore
        // show only in the quantizer's results.
        EXPECT_EQ(GetQuantizationSamplingFactor(), factor);
        PalettedImage destination(48, 40);
        // EXPECT is needed here because a failing ASSERT returns without a value, which this
        // lambda cannot do.
        EXPECT_EQ(TheBlitter.QuantizeImage(source.Desc, destination.Desc), 1);
        return destination;
    };
    const PalettedImage one = quantizeWith(1);
    const PalettedImage thirty = quantizeWith(30);
    // Shows that the factor matters for this image; without a difference the comparisons below
    // would prove nothing.
    EXPECT_NE(one.Palette, thirty.Palette);
    for (const int factor : { 0, -5 }) {
        const PalettedImage clamped = quantizeWith(factor);
        EXPECT_EQ(clamped.Palette, one.Palette) << factor;
        EXPECT_EQ(clamped.Indices, one.Indices) << factor;
    }
    const PalettedImage clamped = quantizeWith(100);
    EXPECT_EQ(clamped.Palette, thirty.Palette);
    EXPECT_EQ(clamped.Indices, thirty.Indices);
}

TEST(NuBlitQuantize, BlitIntoPalettedDestinationQuantizes)
{
    for (const int bitsPerPixel : { 32, 24 }) {
        const NuBlitTestImage source = GradientWithNoise(64, 48, bitsPerPixel);
        PalettedImage expected(64, 48, 4, 2);
        ASSERT_EQ(TheBlitter.QuantizeImage(source.Desc, expected.Desc), 1);

        PalettedImage blitted(64, 48, 4, 2);
        NuDoBlit(source.Desc, blitted.Desc);
        // Includes the two padding bytes of each row, so the blit must leave them alone just as
        // the direct call does.
        EXPECT_EQ(blitted.Indices, expected.Indices) << bitsPerPixel;
        EXPECT_EQ(blitted.Palette, expected.Palette) << bitsPerPixel;

        PalettedImage flipped(64, 48, 4, 2);
        NuDoBlitUpsideDown(source.Desc, flipped.Desc);
        // The palette must match the upright result, and the rows must be its rows in reverse: row
        // 0 equals row 47.
        EXPECT_EQ(flipped.Palette, expected.Palette) << bitsPerPixel;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(flipped.Index(x, y), expected.Index(x, 47 - y)) << bitsPerPixel << ": " << x << "," << y;

        // The paletted result blits back to 32 bits as the palette colours.
        NuBlitTestImage expanded(_32_ARGB8888, 64, 48);
        // Alpha is masked off in the comparison, as Colour holds only red, green and blue.
        NuDoBlit(blitted.Desc, expanded.Desc);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                ASSERT_EQ(expanded.Get(x, y) & 0xFFFFFF, blitted.Colour(x, y)) << x << "," << y;
    }

    // A refused quantization leaves the destination as it was; the
    // upside-down blit quantizes into a buffer of Height x pitch bytes, which
    // a pitch shorter than a row would overrun.
    const NuBlitTestImage source = GradientWithNoise(8, 8);
    PalettedImage sixteenEntries(8, 8, 4, 0, 16);
    // The pitch is 6 bytes for rows of 8 pixels. A buffer of 8 * 6 = 48 bytes would be overrun by
    // the last row, which starts at byte 42 and ends at 50.
    PalettedImage shortPitch(8, 8, 4, -2);
    // Pointers avoid copying the images, since a copy's descriptor would still point at the
    // original's buffers.
    for (PalettedImage* refused : { &sixteenEntries, &shortPitch }) {
        const PalettedImage untouched = *refused;
        NuDoBlit(source.Desc, refused->Desc);
        NuDoBlitUpsideDown(source.Desc, refused->Desc);
        EXPECT_EQ(refused->Indices, untouched.Indices);
        EXPECT_EQ(refused->Palette, untouched.Palette);
    }
}
