/*
 * Tests image resizing, mipmaps, normal maps and bump maps, on small images whose results can be
 * worked out by hand and on random ones. Resizing runs through engines set to a given mode, while
 * the map kernels are mostly called straight from the reference and vector tables. The variants
 * must agree byte for byte, except in bilinear resizing and in normal maps from the full mask,
 * where a channel may differ by one. Many images have padded rows, so that a kernel which ignores
 * the stride fails.
 */
#include "NuImageKernels.h"
#include "NuBlitEngine.h"
#include "NuBlitTestImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <utility>

namespace {

// An engine with a mode of its own, applied on construction, so that a reference engine and a
// vector engine can be used side by side in one test.
struct EngineInMode : NuBlitEngine
{
    explicit EngineInMode(int backend) { ApplySIMDMode(backend); }
};

// Fills the pixels only; padding bytes keep the fill value of the image. The same seed and size
// give the same picture.
NuBlitTestImage RandomImage(NU_PIXELFORMAT format, int width, int height, unsigned seed, int padding = 0)
{
    NuBlitTestImage image(format, width, height, padding);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.Set(x, y, static_cast<uint32_t>(random()));
    return image;
}

const NuImageKernelTable* const kVariants[] = { &NuImageKernelsReference, &NuImageKernelsVector };

TEST(NuImageResize, BilinearEnlargementOfTwoPixels)
{
    for (int backend : { 1, 2, 6 }) {
        EngineInMode engine(backend);
        NuBlitTestImage source(_32_ARGB8888, 2, 1);
        source.Set(0, 0, 0xFF000000);
        source.Set(1, 0, 0xFFFFFFFF);
        NuBlitTestImage output(_32_ARGB8888, 4, 1);
        engine.ResizeImage(source.Desc, output.Desc);
        EXPECT_EQ(output.Get(0), 0xFF000000u) << backend;
        EXPECT_EQ(output.Get(1), 0xFF7F7F7Fu) << backend;
        EXPECT_EQ(output.Get(2), 0xFFFFFFFFu) << backend;
        EXPECT_EQ(output.Get(3), 0xFFFFFFFFu) << backend;
    }
}

TEST(NuImageResize, ModesAgreeWithinOneAndKeepUniformImages)
{
    struct Size
    {
        int sourceWidth, sourceHeight, width, height;
    };
    // Enlarging, reducing, single rows, single columns and an unchanged size.
    const Size sizes[] = { { 1, 1, 3, 3 },  { 7, 5, 3, 2 }, { 3, 3, 8, 5 },
                           { 13, 1, 4, 1 }, { 1, 9, 1, 4 }, { 5, 5, 5, 5 } };
    for (const Size& size : sizes) {
        const NuBlitTestImage source = RandomImage(_32_ARGB8888, size.sourceWidth, size.sourceHeight, 5, 4);
        EngineInMode reference(1);
        EngineInMode vector(2);
        NuBlitTestImage exact(_32_ARGB8888, size.width, size.height);
        NuBlitTestImage rounded(_32_ARGB8888, size.width, size.height);
        reference.ResizeImage(source.Desc, exact.Desc);
        vector.ResizeImage(source.Desc, rounded.Desc);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                for (int shift = 0; shift < 32; shift += 8)
                    EXPECT_LE(std::abs(static_cast<int>((exact.Get(x, y) >> shift) & 0xFF) -
                                       static_cast<int>((rounded.Get(x, y) >> shift) & 0xFF)),
                              1);
        // Pixel (0, 0) always samples source pixel (0, 0) alone.
        EXPECT_EQ(exact.Get(0, 0), source.Get(0, 0));
        // At fraction 0 the rounded weight is 65664 >> 8 = 256, the whole, so the blend returns
        // the source byte exactly.
        EXPECT_EQ(rounded.Get(0, 0), source.Get(0, 0));

        // Rounding must not darken an even area: the two weights sum to 256, so (w * v + (256 - w)
        // * v) >> 8 is v again.
        NuBlitTestImage uniform(_32_ARGB8888, size.sourceWidth, size.sourceHeight);
        for (int y = 0; y < size.sourceHeight; ++y)
            for (int x = 0; x < size.sourceWidth; ++x)
                uniform.Set(x, y, 0x80C0E0F0);
        for (EngineInMode* engine : { &reference, &vector }) {
            NuBlitTestImage output(_32_ARGB8888, size.width, size.height);
            engine->ResizeImage(uniform.Desc, output.Desc);
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x)
                    ASSERT_EQ(output.Get(x, y), 0x80C0E0F0u);
        }
    }
}

// Outside the reference mode the weights are rounded to 1/256:
// w = (65536 + 128 - fraction) >> 8 for the nearer pixel.
uint8_t Bilinear256(const NuBlitTestImage& source, int64_t px, int64_t py, int channel)
{
    // Positions are 16.16 fixed point: the upper part is the column or row, the lower 16 bits the
    // fraction. The second neighbour is clamped to the edge.
    const int c0 = static_cast<int>(px >> 16);
    const int c1 = std::min(c0 + 1, source.Desc.Width - 1);
    const int r0 = static_cast<int>(py >> 16);
    const int r1 = std::min(r0 + 1, source.Desc.Height - 1);
    // A fraction of 0x8000 gives (65664 - 32768) >> 8 = 128, an even split. A fraction of 0xFFFF
    // gives 129 >> 8 = 0, so the second pixel takes all the weight.
    const uint32_t wx = (65664 - static_cast<uint32_t>(px & 0xFFFF)) >> 8;
    const uint32_t wy = (65664 - static_cast<uint32_t>(py & 0xFFFF)) >> 8;
    const auto at = [&](int x, int y) { return (source.Get(x, y) >> (8 * channel)) & 0xFF; };
    // Each row is blended and cut to a whole byte before the rows are blended with each other.
    // Blending all four pixels in one step would round differently and miss the expected bytes.
    const uint32_t top = (wx * at(c0, r0) + (256 - wx) * at(c1, r0)) >> 8;
    const uint32_t bottom = (wx * at(c0, r1) + (256 - wx) * at(c1, r1)) >> 8;
    return static_cast<uint8_t>((wy * top + (256 - wy) * bottom) >> 8);
}

TEST(NuImageResize, VectorModesUseRoundedWeights)
{
    const NuBlitTestImage source = RandomImage(_32_ARGB8888, 9, 7, 99, 4);
    for (int backend : { 2, 3, 6 }) {
        EngineInMode engine(backend);
        for (const auto& [width, height] :
             { std::pair{ 4, 3 }, std::pair{ 23, 17 }, std::pair{ 9, 7 }, std::pair{ 1, 1 } }) {
            NuBlitTestImage output(_32_ARGB8888, width, height, 8);
            engine.ResizeImage(source.Desc, output.Desc);
            // The step is cut to a whole 1/65536: for width 4 it is 147456, or 2.25 columns, and
            // for width 23 it is 25644. The position is a multiple of that cut step, so computing
            // x * 9 / width afresh could give another fraction.
            const int64_t hs = 9 * 65536 / width;
            const int64_t vs = 7 * 65536 / height;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int channel = 0; channel < 4; ++channel)
                        ASSERT_EQ((output.Get(x, y) >> (8 * channel)) & 0xFF,
                                  Bilinear256(source, x * hs, y * vs, channel))
                            << backend << " " << width << "x" << height << " at " << x << "," << y;
        }
    }
}

TEST(NuImageResize, DepthsChooseNearestOrTheConversionRoute)
{
    EngineInMode engine(1);
    NuBlitTestImage source(_16_RGB565, 2, 1);
    source.Set(0, 0, 0x0000);
    source.Set(1, 0, 0xFFFF);

    // Equal 16-bit depths take the nearest pixel. Positions 0, 0.5, 1 and 1.5 are rounded down to
    // columns 0, 0, 1 and 1, with no mixed colour between.
    NuBlitTestImage nearest(_16_RGB565, 4, 1);
    engine.ResizeImage(source.Desc, nearest.Desc);
    const uint32_t expectedNearest[4] = { 0, 0, 0xFFFF, 0xFFFF };
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(nearest.Get(x), expectedNearest[x]);

    // With a 32-bit output the same source is blended, and its missing alpha comes out as 0xFF.
    NuBlitTestImage bilinear(_32_ARGB8888, 4, 1);
    engine.ResizeImage(source.Desc, bilinear.Desc);
    const uint32_t expectedBilinear[4] = { 0xFF000000, 0xFF7F7F7F, 0xFFFFFFFF, 0xFFFFFFFF };
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(bilinear.Get(x), expectedBilinear[x]);

    NuBlitTestImage rgb24(_24_RGB888, 2, 1);
    rgb24.Set(0, 0, 0x000000);
    rgb24.Set(1, 0, 0xFFFFFF);
    NuBlitTestImage bilinear24(_24_RGB888, 4, 1);
    engine.ResizeImage(rgb24.Desc, bilinear24.Desc);
    EXPECT_EQ(bilinear24.Get(1), 0x7F7F7Fu);

    NuBlitTestImage indices(_8_RGB332, 2, 1);
    indices.Set(0, 0, 0x12);
    indices.Set(1, 0, 0x34);
    NuBlitTestImage expanded(_32_ARGB8888, 4, 1);
    engine.ResizeImage(indices.Desc, expanded.Desc);
    // An 8-bit source without a palette is not blended: each index lands in the low byte of the
    // nearest pixels, with the upper three bytes set to 0xFF.
    const uint32_t expectedExpanded[4] = { 0xFFFFFF12, 0xFFFFFF12, 0xFFFFFF34, 0xFFFFFF34 };
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(expanded.Get(x), expectedExpanded[x]);

    // A source without columns must leave the output at its fill value.
    NuBlitTestImage untouched(_32_ARGB8888, 4, 1, 0, 0x42);
    NuImageDescEx empty = source.Desc;
    empty.Width = 0;
    engine.ResizeImage(empty, untouched.Desc);
    EXPECT_EQ(untouched.Get(0), 0x42424242u);
}

TEST(NuImageResize, VeryWideImagesKeepTheirPositions)
{
    // In 16.16 fixed point 40000 columns are 2621440000, more than a signed 32-bit integer holds.
    // Halving gives a step of 131072, so positions pass 2^31 from output pixel 16384 on.
    const int width = 40000;
    NuBlitTestImage source(_32_ARGB8888, width, 1);
    for (int x = 0; x < width; ++x)
        source.Set(x, 0, static_cast<uint32_t>(x % 253) * 0x01010101);
    for (int backend : { 1, 2 }) {
        EngineInMode engine(backend);
        NuBlitTestImage half(_32_ARGB8888, width / 2, 1);
        engine.ResizeImage(source.Desc, half.Desc);
        // The step is exactly 2, so the fraction is 0 and each output pixel is a plain copy of the
        // even source pixel.
        for (int x = 0; x < width / 2; ++x)
            ASSERT_EQ(half.Get(x), source.Get(2 * x)) << x;
    }
}

TEST(NuImageKernels, MipMapAveragesBlocksAndDropsOddEdges)
{
    for (const NuImageKernelTable* kernels : kVariants) {
        // A 5 by 3 image gives a level of 2 by 1, and the last column and last row are left out.
        // Pixel n holds n times 0x04030201, so the first block averages (0 + 1 + 5 + 6) / 4 = 3
        // and the second (2 + 3 + 7 + 8) / 4 = 5.
        NuBlitTestImage source(_32_ARGB8888, 5, 3, 8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                source.Set(x, y, static_cast<uint32_t>(y * 5 + x) * 0x04030201);
        uint32_t level[2] = {};
        kernels->GenerateMipMap(source.Desc, reinterpret_cast<uint8_t*>(level));
        // Pixels 0, 1, 5, 6 and 2, 3, 7, 8, rounded down per channel.
        EXPECT_EQ(level[0], 3u * 0x04030201);
        EXPECT_EQ(level[1], 5u * 0x04030201);

        // With a width of 1 only the height is halved, and pairs are averaged: (1 + 2) / 2 = 1,
        // and (0xFF + 0xFE) / 2 = 0xFE.
        NuBlitTestImage column(_32_ARGB8888, 1, 4);
        const uint32_t columnPixels[4] = { 0x01010101, 0x02020202, 0xFFFFFFFF, 0xFEFEFEFE };
        for (int y = 0; y < 4; ++y)
            column.Set(0, y, columnPixels[y]);
        uint32_t columnLevel[2] = {};
        kernels->GenerateMipMap(column.Desc, reinterpret_cast<uint8_t*>(columnLevel));
        EXPECT_EQ(columnLevel[0], 0x01010101u);
        EXPECT_EQ(columnLevel[1], 0xFEFEFEFEu);

        // A single pixel has no smaller level, so nothing may be written.
        NuBlitTestImage single(_32_ARGB8888, 1, 1);
        uint32_t untouched = 0x5A5A5A5A;
        kernels->GenerateMipMap(single.Desc, reinterpret_cast<uint8_t*>(&untouched));
        EXPECT_EQ(untouched, 0x5A5A5A5Au);
    }
}

TEST(NuImageKernels, MipMapVariantsGiveTheSameBytes)
{
    for (int height = 1; height <= 9; ++height)
        for (int width = 1; width <= 13; ++width) {
            // Nothing is written for a single pixel, so the two vectors would keep their different
            // start values and the comparison would fail.
            if (width == 1 && height == 1)
                continue;
            const NuBlitTestImage source = RandomImage(_32_ARGB8888, width, height, width * 31 + height, 4);
            const size_t pixels = static_cast<size_t>(std::max(width / 2, 1)) * std::max(height / 2, 1);
            // The start values differ on purpose: a level pixel that both variants leave unwritten
            // then shows up as a mismatch.
            std::vector<uint32_t> reference(pixels, 1), vector(pixels, 2);
            NuImageKernelsReference.GenerateMipMap(source.Desc, reinterpret_cast<uint8_t*>(reference.data()));
            NuImageKernelsVector.GenerateMipMap(source.Desc, reinterpret_cast<uint8_t*>(vector.data()));
            ASSERT_EQ(reference, vector) << width << "x" << height;
        }
}

TEST(NuImageKernels, NormalMapOfUniformImagesKeepsAThirdOfTheColourSum)
{
    for (const NuImageKernelTable* kernels : kVariants)
        for (uint32_t sum = 0; sum <= 765; ++sum) {
            // The sum spread over blue, green and red; alpha plays no part.
            const uint32_t blue = std::min<uint32_t>(sum, 255);
            // Blue is filled first, then green, then red: a sum of 300 becomes 255, 45 and 0. The
            // sum runs to 765 = 3 * 255, which covers each possible third.
            const uint32_t green = std::min<uint32_t>(sum - blue, 255);
            const uint32_t red = sum - blue - green;
            const uint32_t pixel = 0x5A000000 | red << 16 | green << 8 | blue;
            NuBlitTestImage image(_32_ARGB8888, 11, 3, 4, 0x33);
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 11; ++x)
                    image.Set(x, y, pixel);
            kernels->ConvertToNormalMap(image.Desc, 0xFFFFFFFF);
            // With no slope the normal points straight out, 0x8080FF, and the height goes into
            // alpha: sum 300 gives 100.
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 11; ++x)
                    ASSERT_EQ(image.Get(x, y), (sum / 3) << 24 | 0x8080FF) << sum;
            // The last padding byte of the first row, which a kernel writing whole vectors could
            // overrun.
            EXPECT_EQ(image.Pixels[image.Desc.BytesPerLine - 1], 0x33);
        }
}

TEST(NuImageKernels, NormalMapSlopesAndRefusals)
{
    // A step up to the right: dx = 1 at the step, k = 1 / sqrt(2).
    NuBlitTestImage step(_32_ARGB8888, 2, 2);
    step.Set(0, 0, 0x000000);
    step.Set(1, 0, 0xFFFFFF);
    step.Set(0, 1, 0x000000);
    step.Set(1, 1, 0xFFFFFF);
    EXPECT_EQ(NuConvertToNormalMap(step.Desc, 0xFFFFFFFF), 1);
    // The same float steps as the expected result, cut to an integer: 0.7071 * 127 + 128 = 217.8
    // becomes 217.
    const uint32_t slope = static_cast<uint32_t>(static_cast<int>(0.70710677f * 127.0f + 128.0f));
    const uint32_t tilt = static_cast<uint32_t>(static_cast<int>(0.70710677f * 1.0f * 127.0f + 128.0f));
    EXPECT_EQ(step.Get(0, 0), tilt << 16 | 0x80u << 8 | slope);
    // The last column comes out flat, so no step is seen between it and the first column of the
    // row. Its alpha is 765 / 3 = 255.
    EXPECT_EQ(step.Get(1, 0), 0xFF8080FFu);
    EXPECT_EQ(step.Get(0, 1), step.Get(0, 0));
    EXPECT_EQ(step.Get(1, 1), step.Get(1, 0));

    // One channel by mask: alpha as the height.
    NuBlitTestImage alpha(_32_ARGB8888, 1, 2);
    // The colours differ but both alpha values are 0x80, so a flat result shows that the mask
    // alone decides the height.
    alpha.Set(0, 0, 0x80FFFFFF);
    alpha.Set(0, 1, 0x80000000);
    EXPECT_EQ(NuConvertToNormalMap(alpha.Desc, 0xFF000000), 1);
    EXPECT_EQ(alpha.Get(0, 0) >> 24, 0x80u);
    EXPECT_EQ(alpha.Get(0, 0) & 0xFFFFFF, 0x8080FFu);

    NuBlitTestImage row(_32_ARGB8888, 3, 1, 0, 0x21);
    // A single row is accepted with result 1, yet its pixels stay unchanged. The refusals below
    // return 0 instead.
    EXPECT_EQ(NuConvertToNormalMap(row.Desc, 0xFFFFFFFF), 1);
    EXPECT_EQ(row.Get(0), 0x21212121u);

    NuBlitTestImage rgb24(_24_RGB888, 3, 3, 0, 0x21);
    EXPECT_EQ(NuConvertToNormalMap(rgb24.Desc, 0xFFFFFFFF), 0);
    NuImageDescEx noImage = row.Desc;
    noImage.Image = nullptr;
    EXPECT_EQ(NuConvertToNormalMap(noImage, 0xFFFFFFFF), 0);
    NuImageDescEx noWidth = row.Desc;
    noWidth.Width = 0;
    EXPECT_EQ(NuConvertToNormalMap(noWidth, 0xFFFFFFFF), 0);
    EXPECT_EQ(rgb24.Get(0), 0x212121u);
}

TEST(NuImageKernels, NormalMapVariantsDifferByAtMostOne)
{
    for (unsigned mask : { 0xFFFFFFFFu, 0x0000FF00u })
        for (int width : { 3, 8, 9, 17, 70 }) {
            NuBlitTestImage reference = RandomImage(_32_ARGB8888, width, 4, width + mask % 7, 4);
            NuBlitTestImage vector = reference;
            NuImageKernelsReference.ConvertToNormalMap(reference.Desc, mask);
            NuImageKernelsVector.ConvertToNormalMap(vector.Desc, mask);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < width; ++x)
                    for (int shift = 0; shift < 32; shift += 8) {
                        const int a = static_cast<int>((reference.Get(x, y) >> shift) & 0xFF);
                        const int b = static_cast<int>((vector.Get(x, y) >> shift) & 0xFF);
                        // With the full mask the height is a third of a sum and the variants may
                        // round apart by one; with a single channel they must be equal.
                        ASSERT_LE(std::abs(a - b), mask == 0xFFFFFFFF ? 1 : 0) << width << " " << x << "," << y;
                    }
        }
}

TEST(NuImageKernels, BumpMapOfUniformImagesAndWrappingNeighbours)
{
    for (const NuImageKernelTable* kernels : kVariants) {
        for (uint32_t pixel : { 0x00000000u, 0xFF000001u, 0x00020000u, 0x12345678u }) {
            NuBlitTestImage image(_32_ARGB8888, 9, 3, 4);
            std::vector<uint8_t> copy;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 9; ++x)
                    image.Set(x, y, pixel);
            // The kernel overwrites the image while it still needs the original neighbours, so it
            // reads them from this copy. The copy has to be taken after the pixels are set and
            // keeps the same stride.
            copy = image.Pixels;
            kernels->ConvertToBumpMap(image.Desc, copy.data());
            // Without slopes only the low byte remains: 127 for colour 0 or 1, and 63 for the
            // brighter ones. The alpha of 0xFF000001 does not make it bright.
            const uint32_t expected = (pixel & 0xFFFFFF) <= 0x000001 || pixel == 0xFF000001u ? 127 : 63;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 9; ++x)
                    ASSERT_EQ(image.Get(x, y), expected) << std::hex << pixel;
        }
    }
    // Sums 0, 30, 90: left of pixel 0 is pixel 2, right of pixel 2 is pixel 0;
    // one row is its own upper and lower neighbour.
    NuBlitTestImage row(_32_ARGB8888, 3, 1);
    row.Set(0, 0, 0x000000);
    row.Set(1, 0, 0x0A0A0A);
    row.Set(2, 0, 0x1E1E1E);
    EXPECT_EQ(NuConvertToBumpMap(row.Desc), 1);
    // The red byte is left minus right, kept modulo 256: 90 - 30 = 60 for pixel 0, and 0 - 90 =
    // -90, stored as 166, for pixel 1.
    EXPECT_EQ(row.Get(0), static_cast<uint32_t>((90 - 30) & 0xFF) << 16 | 127);
    EXPECT_EQ(row.Get(1), static_cast<uint32_t>((0 - 90) & 0xFF) << 16 | 63);
    EXPECT_EQ(row.Get(2), static_cast<uint32_t>((30 - 0) & 0xFF) << 16 | 63);

    // A width of 1 is refused, and the image must stay as it was.
    NuBlitTestImage narrow(_32_ARGB8888, 1, 4, 0, 0x21);
    EXPECT_EQ(NuConvertToBumpMap(narrow.Desc), 0);
    EXPECT_EQ(narrow.Get(0, 0), 0x21212121u);
}

TEST(NuImageKernels, BumpMapVariantsGiveTheSameBytes)
{
    for (int width = 2; width <= 21; ++width)
        for (int height : { 1, 2, 5 }) {
            NuBlitTestImage reference = RandomImage(_32_ARGB8888, width, height, width * 7 + height, 8);
            NuBlitTestImage vector = reference;
            // Taken before either kernel runs; both read their neighbours from this one unchanged
            // copy. Widths start at 2, the smallest that the bump map accepts.
            const std::vector<uint8_t> copy = reference.Pixels;
            NuImageKernelsReference.ConvertToBumpMap(reference.Desc, copy.data());
            NuImageKernelsVector.ConvertToBumpMap(vector.Desc, copy.data());
            // Compares the whole buffers, so the padding after each row must be untouched as well.
            ASSERT_EQ(reference.Pixels, vector.Pixels) << width << "x" << height;
        }
}

TEST(NuImageKernels, SelectionFollowsTheBackEnd)
{
    // The selection is shared by the whole program, so the table in force is noted first and
    // chosen again at the end, by a back-end number that leads to the same table.
    const NuImageKernelTable* before = &NuImageKernels();
    NuSelectImageKernels(1);
    EXPECT_EQ(&NuImageKernels(), &NuImageKernelsReference);
    NuSelectImageKernels(2);
    EXPECT_EQ(&NuImageKernels(), &NuImageKernelsVector);
    NuSelectImageKernels(before == &NuImageKernelsReference ? 1 : 2);
}

} // namespace
