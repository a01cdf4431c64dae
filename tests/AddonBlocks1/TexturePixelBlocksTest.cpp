// The texture pixel blocks: blends and combinations of textures by their
// examples, the filter against OpenCV's filter2D with replicated borders on
// random images, its defaults' blur and its wide coefficients, and the
// ripple step's spreading, damping and slot swap.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <random>
#include <vector>

#include "AddonFixture.h"
#include "BlockAccess.h"
#include "NuColor.h"
#include "TexturePixelBlocks.h"

namespace {

// Packs a texel as 0xAARRGGBB: Argb(10, 15, 150, 127) is 0x0A0F967F. Nothing is masked, so each
// argument must lie in 0..255 or it spills into the channels above.
uint32_t Argb(int a, int r, int g, int b)
{
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

class TexturePixelTest : public addontest::AddonTest
{
protected:
    OXTexture* Texture(const char* name, int width, int height, uint32_t fill)
    {
        OXTexture* texture = dynamic_cast<OXTexture*>(context->CreateObject(OXCID_TEXTURE, name));
        EXPECT_NE(texture, nullptr);
        EXPECT_TRUE(texture->Create(width, height, 32, 0));
        Fill(*texture, fill);
        return texture;
    }

    static void Fill(OXTexture& texture, uint32_t fill, int slot = -1)
    {
        // The texels are written as one unbroken run of width x height, which relies on rows that
        // follow each other without padding.
        auto* texels = reinterpret_cast<uint32_t*>(texture.LockSurfacePtr(slot));
        std::fill(texels, texels + texture.GetWidth() * texture.GetHeight(), fill);
    }

    // A block in a script of the texture; null aims it at no object.
    OXBehavior* BlockOn(OXGUID guid, OXTexture* texture)
    {
        // A script needs an owner even when the block is to have no target, so a 1 x 1 texture
        // holds it and Aim then takes the target away.
        OXTexture* holder = texture ? texture : Texture("Holder", 1, 1, 0);
        OXBehavior* block = Block(guid, ScriptOf(holder));
        if (!texture)
            Aim(block, nullptr);
        FeedDefaults(block);
        return block;
    }
};

struct BlendCase
{
    float Factor;
    uint32_t Expected;
};

TEST_F(TexturePixelTest, BlendTexturesMixesChannelByChannel)
{
    OXTexture* target = Texture("Target", 4, 2, 0);
    // The same number of texels in another shape still blends.
    OXTexture* one = Texture("One", 2, 4, Argb(10, 10, 200, 0));
    OXTexture* two = Texture("Two", 8, 1, Argb(11, 20, 100, 255));
    OXBehavior* block = BlockOn(BlendTexturesGuid, target);
    FeedObject(block, 0, one);
    FeedObject(block, 1, two);
    // Each channel is one + (two - one) x factor, with the fraction dropped. At 0.5 alpha 10.5
    // becomes 10 and blue 127.5 becomes 127. At 2 red reaches 30 and green exactly 0, while blue
    // would be 510 and stops at 255.
    for (const BlendCase& blend : { BlendCase{ 0.0f, Argb(10, 10, 200, 0) }, BlendCase{ 1.0f, Argb(11, 20, 100, 255) },
                                    BlendCase{ 0.5f, Argb(10, 15, 150, 127) },
                                    // Outside 0..1 the channels are limited.
                                    BlendCase{ 2.0f, Argb(12, 30, 0, 255) } }) {
        Feed(block, 2, blend.Factor);
        const auto run = Run(block);
        EXPECT_TRUE(run.OutActive);
        // (3, 1) is the last of the target's eight texels, so a blend that stopped early would
        // show here.
        EXPECT_EQ(target->GetPixel(3, 1), blend.Expected) << blend.Factor;
    }
    // Another texel count leaves the target alone.
    OXTexture* small = Texture("Small", 2, 2, Argb(1, 1, 1, 1));
    FeedObject(block, 1, small);
    Run(block);
    // Four texels against eight: the target still holds the result of factor 2 from the loop's
    // last case.
    EXPECT_EQ(target->GetPixel(0, 0), Argb(12, 30, 0, 255));
}

TEST_F(TexturePixelTest, CombineTextureFiltersColoursAndTakesAlpha)
{
    OXTexture* target = Texture("Target", 3, 3, Argb(100, 100, 100, 100));
    OXTexture* color = Texture("Color", 3, 3, Argb(200, 0, 50, 250));
    OXTexture* alpha = Texture("Alpha", 3, 3, Argb(0, 0, 0, 77));
    OXBehavior* block = BlockOn(CombineTextureGuid, target);
    FeedObject(block, 0, color);
    Feed(block, 1, NuColor(0.0f, 0.0f, 0.0f, 0.0f));
    Run(block);
    EXPECT_EQ(target->GetPixel(1, 1), Argb(100, 100, 100, 100));
    // Blue and alpha half, red and green untouched.
    Feed(block, 1, NuColor(0.0f, 0.0f, 0.5f, 0.5f));
    Run(block);
    // Each channel moves from the target towards the colour texture by its own weight: alpha 100 +
    // (200 - 100) / 2 = 150, blue 100 + (250 - 100) / 2 = 175. The runs build on each other, as
    // the target is never refilled.
    EXPECT_EQ(target->GetPixel(1, 1), Argb(150, 100, 100, 175));
    Feed(block, 1, NuColor(1.0f, 1.0f, 1.0f, 1.0f));
    Run(block);
    EXPECT_EQ(target->GetPixel(2, 2), Argb(200, 0, 50, 250));
    // Only an alpha texture: the alpha byte alone changes.
    FeedObject(block, 0, nullptr);
    FeedObject(block, 2, alpha);
    Run(block);
    // Red, green and blue are what the full-weight run left. The filter colour is still all ones,
    // but without a colour texture it has nothing to mix in.
    EXPECT_EQ(target->GetPixel(0, 2), Argb(77, 0, 50, 250));
    // Not a texture: a target error once "Out" fired.
    const auto run = Run(BlockOn(CombineTextureGuid, nullptr));
    EXPECT_EQ(run.Result, BlockAccess::TargetError);
    EXPECT_TRUE(run.OutActive);
}

// The integer kernel the block applies, as OpenCV computes its sums: the
// block's channel is the sum divided by 256, rounded down, limited.
cv::Mat ReferenceFilter(const cv::Mat& image, const FilterKernel& kernel)
{
    cv::Mat coefficients(3, 3, CV_64F);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            coefficients.at<double>(row, column) = kernel.K[row][column];
    cv::Mat sums;
    // filter2D does not flip the kernel, so K[row][column] weights the neighbour at (x + column -
    // 1, y + row - 1), and the anchor (-1, -1) means the kernel's centre. Sums in doubles stay
    // exact and may go below 0 or beyond 255 until they are limited below.
    cv::filter2D(image, sums, CV_64F, coefficients, cv::Point(-1, -1), 0.0, cv::BORDER_REPLICATE);
    cv::Mat result(image.size(), image.type());
    for (int y = 0; y < image.rows; ++y)
        for (int x = 0; x < image.cols; ++x)
            for (int channel = 0; channel < 4; ++channel) {
                const double sum = sums.at<cv::Vec4d>(y, x)[channel];
                // A sum of 511 gives 1 and 65536 gives 256, limited to 255. Negative sums become 0
                // before any division. Alpha is filtered like the other three channels.
                result.at<cv::Vec4b>(y, x)[channel] =
                    static_cast<uchar>(sum < 0 ? 0 : std::min(255.0, std::floor(sum / 256.0)));
            }
    return result;
}

struct FilterCase
{
    int Matrix[3][3];
    int Scale;
};

TEST(FilterTexelsTest, AgreesWithOpenCVOnRandomImages)
{
    // A fixed seed gives the same images on every run, so a failure can be repeated.
    std::mt19937 random(70);
    const FilterCase cases[] = {
        { { { 1, 2, 1 }, { 2, 8, 2 }, { 1, 2, 1 } }, 0 },    // the defaults' blur
        { { { 0, -1, 0 }, { -1, 5, -1 }, { 0, -1, 0 } }, 0 }, // sharpen, sum 1
        { { { -1, -1, -1 }, { -1, 8, -1 }, { -1, -1, -1 } }, 0 }, // sum 0: over 1
        { { { 3, -7, 2 }, { 9, 1, -4 }, { 0, 5, 6 } }, 7 },
        // Coefficients beyond 16 bits.
        { { { 0, 0, 0 }, { 0, 200, 0 }, { 0, 0, -100 } }, 1 },
    };
    // One scratch buffer serves all sizes and kernels, so FilterTexels also meets it with contents
    // left by a larger image, as when 1 x 1 follows 64 x 33.
    std::vector<uint32_t> scratch;
    for (const FilterCase& filter : cases) {
        // At 1 x 1 all eight neighbours are the texel itself, repeated by the border rule.
        for (const auto& [width, height] : { std::pair{ 1, 1 }, std::pair{ 17, 5 }, std::pair{ 64, 33 } }) {
            cv::Mat image(height, width, CV_8UC4);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    for (int channel = 0; channel < 4; ++channel)
                        image.at<cv::Vec4b>(y, x)[channel] = static_cast<uchar>(random() & 0xFF);
            // The reference and the block share this kernel, so the test covers only how it is
            // applied. How the coefficients are made is checked by the next test.
            const FilterKernel kernel = MakeFilterKernel(filter.Matrix, filter.Scale);
            const cv::Mat expected = ReferenceFilter(image, kernel);
            std::vector<uint32_t> texels(static_cast<size_t>(width * height));
            std::memcpy(texels.data(), image.data, texels.size() * 4);
            // The filter works in place, so it gets a copy of the image, and the copy is then
            // compared with the reference byte for byte.
            FilterTexels(texels.data(), width, height, kernel, scratch);
            EXPECT_EQ(std::memcmp(texels.data(), expected.data, texels.size() * 4), 0)
                << width << "x" << height << " scale " << filter.Scale;
        }
    }
}

TEST(FilterTexelsTest, KernelCoefficientsTruncateAndStayWide)
{
    const int blur[3][3] = { { 1, 2, 1 }, { 2, 8, 2 }, { 1, 2, 1 } };
    const FilterKernel kernel = MakeFilterKernel(blur, 0);
    // Scale 0 divides by the sum of the matrix, here 20. In 256ths, 1 gives 256 / 20 = 12.8, cut
    // to 12; 2 gives 25.6, cut to 25; 8 gives 102.4, cut to 102.
    EXPECT_EQ(kernel.K[0][0], 12);
    EXPECT_EQ(kernel.K[0][1], 25);
    EXPECT_EQ(kernel.K[1][1], 102);
    // 200 x 256 would wrap in 16 bits; 32 bits keep it.
    const int wide[3][3] = { { 0, 0, 0 }, { 0, 200, 0 }, { 0, 0, 0 } };
    EXPECT_EQ(MakeFilterKernel(wide, 1).K[1][1], 51200);
    const int negative[3][3] = { { 0, 0, 0 }, { 0, -3, 0 }, { 0, 0, 0 } };
    EXPECT_EQ(MakeFilterKernel(negative, 2).K[1][1], -384);
}

struct FilterBlockCase
{
    NuVector Rows[3];
    int Scale;
    uint32_t Expected;
};

TEST_F(TexturePixelTest, FilterTextureByItsRows)
{
    OXTexture* target = Texture("Target", 5, 4, Argb(200, 200, 200, 200));
    OXBehavior* block = BlockOn(FilterTextureGuid, target);
    const NuVector identity[3] = { NuVector(0, 0, 0), NuVector(0, 1, 0), NuVector(0, 0, 0) };
    // Each case filters what the one before left. The blur's coefficients add up to 4 x 12 + 4 x
    // 25 + 102 = 250, so 200 becomes 200 x 250 / 256 = 195. The identity keeps 195. In the last
    // case 1.9 is cut to 1, and scale 2 makes it 128, so 195 becomes 97; an uncut 1.9 would give
    // far more.
    for (const FilterBlockCase& filter :
         { FilterBlockCase{ { NuVector(1, 2, 1), NuVector(2, 8, 2), NuVector(1, 2, 1) }, 0, Argb(195, 195, 195, 195) },
           FilterBlockCase{ { identity[0], identity[1], identity[2] }, 0, Argb(195, 195, 195, 195) },
           FilterBlockCase{ { identity[0], NuVector(0, 1.9f, 0), identity[2] }, 2, Argb(97, 97, 97, 97) } }) {
        for (int row = 0; row < 3; ++row)
            Feed(block, row, filter.Rows[row]);
        Feed(block, 3, filter.Scale);
        EXPECT_TRUE(Run(block).OutActive);
        EXPECT_EQ(target->GetPixel(2, 1), filter.Expected);
        // A corner must match the inside: with replicated borders a flat image stays flat, while a
        // border of 0 would darken the corner under the blur.
        EXPECT_EQ(target->GetPixel(0, 3), filter.Expected);
    }
}

TEST(WaterTextureStepTest, SpreadsDampsAndStaysFlat)
{
    std::vector<uint32_t> current(9, 0);
    std::vector<uint32_t> other(9, 0);
    WaterTextureStep(current.data(), other.data(), 3, 3, 0, 8);
    EXPECT_EQ(other, std::vector<uint32_t>(9, 0));
    // One texel of 255 in each channel: 126 to each of its four neighbours.
    current[4] = 0xFFFFFFFF;
    // The step reads the first image and writes into the second, which holds the older one. Half
    // of 255 is 127, rounded down to the even 126. The centre's own neighbours are 0, so it falls
    // to 0.
    WaterTextureStep(current.data(), other.data(), 3, 3, 0, 0);
    const uint32_t spread = Argb(126, 126, 126, 126);
    EXPECT_EQ(other, (std::vector<uint32_t>{ 0, spread, 0, spread, 0, spread, 0, spread, 0 }));
    // Damping 1 halves, 8 leaves 200 as it is; the older image is
    // subtracted; the border colour stands in for neighbours outside.
    const std::vector<uint32_t> flat(1, 0);
    for (const auto& [damping, expected] : { std::pair{ 1, 100u }, std::pair{ 8, 200u }, std::pair{ 31, 200u } }) {
        uint32_t single = 0;
        // With one texel all four neighbours are the border: 4 x 100 / 2 = 200. Damping takes away
        // the value shifted right by it, so 1 gives 200 - 100 and 8 or more takes nothing. The
        // border 100 sets only the lowest byte, so the other channels stay 0.
        WaterTextureStep(flat.data(), &single, 1, 1, 100, damping);
        EXPECT_EQ(single, expected) << damping;
    }
    uint32_t older = 50;
    WaterTextureStep(flat.data(), &older, 1, 1, 100, 0);
    // 200 less the older 50 is 150. Damping 0 means none at all; a shift by 0 would take away the
    // whole value.
    EXPECT_EQ(older, 150u);
}

TEST_F(TexturePixelTest, WaterTextureSwapsItsTwoSlotsAndSavesFlat)
{
    OXTexture* target = Texture("Water", 3, 3, 0);
    OXBehavior* block = BlockOn(WaterTextureGuid, target);
    block->CallCallbackFunction(OXCB_ATTACH);
    // The block adds the second slot when it is attached. The rest of the test writes to slot 1,
    // so it cannot go on without it.
    ASSERT_EQ(target->GetSlotCount(), 2);
    // A new image is opaque black; the surface starts still in every channel.
    Fill(*target, 0, 1);
    Feed(block, 0, 0);
    target->SetPixel(1, 1, 0xFFFFFFFF, 0);
    const auto run = Run(block);
    EXPECT_EQ(run.Result, BlockAccess::Done);
    EXPECT_TRUE(run.OutActive);
    // The drop went into slot 0; the step is written to slot 1, which then becomes current. The
    // second run goes back to slot 0.
    EXPECT_EQ(target->GetCurrentSlot(), 1);
    EXPECT_EQ(target->GetPixel(1, 0, 1), Argb(126, 126, 126, 126));
    Run(block);
    EXPECT_EQ(target->GetCurrentSlot(), 0);
    // Slot 1 held the 126s read above, so the zeros checked below, alpha included, come from this
    // message.
    block->CallCallbackFunction(OXCB_PRESAVE);
    for (int slot = 0; slot < 2; ++slot)
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(target->GetPixel(x, y, slot), 0u);
}

} // namespace
